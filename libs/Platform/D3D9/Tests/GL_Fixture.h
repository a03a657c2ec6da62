// An OpenGL device on a hidden window with a lockable 64 x 64 target bound, for pixel tests.
#pragma once

#include "D3D9/D3DX9.h"
#include "D3D9/gl33/GL33_Direct3D.h"
#include "Recording_Fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace JQZ_D3D9_Test {

// Sets up an OpenGL-backed Direct3D 9 device for each test and gives helpers to make resources,
// bind them and read pixels back. SetUp creates the device and a cleared target; a test then makes
// its effect and buffers, draws, and compares what Read or Pixel returns. The Make_ helpers other
// than Make_Target put what they create in m_objects, which owns one reference to each entry until
// TearDown, so tests must not release those pointers. Unbind belongs after the last draw, before
// that release.
class GL_Test : public ::testing::Test {
protected:
    static constexpr UINT k_size = 64;

    void SetUp() override
    {
        m_d3d = JQZ_D3D9::Create_GL33_Direct3D();
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks its pointers for null.
        ASSERT_NE(nullptr, m_d3d) << "no OpenGL 3.3 core context (SDL_VIDEODRIVER=offscreen needs Mesa's EGL)";
        D3DPRESENT_PARAMETERS pp = Windowed_Parameters(k_size, k_size);
        ASSERT_EQ(D3D_OK, m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x56, &pp, &m_device));
        m_target = Make_Target(k_size, k_size);
        ASSERT_EQ(D3D_OK, m_device->SetRenderTarget(0, m_target));
        // Every test starts from opaque black and the farthest depth, 1.0.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }
    void TearDown() override
    {
        // Resources go first, then the target, the device and last the Direct3D object that made
        // it.
        for (IUnknown* object : m_objects) {
            object->Release();
        }
        if (m_target) {
            m_target->Release();
        }
        if (m_device) {
            m_device->Release();
        }
        if (m_d3d) {
            m_d3d->Release();
        }
    }

    /// A lockable A8R8G8B8 render target.
    IDirect3DSurface9* Make_Target(UINT width, UINT height)
    {
        // The caller owns the returned reference. The TRUE in the call makes the surface lockable,
        // which Read depends on.
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(D3D_OK, m_device->CreateRenderTarget(width, height, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                       &surface, nullptr));
        return surface;
    }

    /// An A8R8G8B8 render-target texture and its one level, both released after the test.
    IDirect3DSurface9* Make_Texture_Target(UINT width, UINT height, IDirect3DTexture9** texture_out = nullptr)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3D_OK, m_device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                  D3DPOOL_DEFAULT, &texture, nullptr));
        if (texture == nullptr)
            return nullptr;
        // Registered before the level is asked for, so the texture is released even if that fails.
        m_objects.push_back(texture);
        IDirect3DSurface9* level = nullptr;
        // GetSurfaceLevel adds a reference of its own, so the level gets a separate entry. The
        // pointer given out through texture_out is only borrowed.
        EXPECT_EQ(D3D_OK, texture->GetSurfaceLevel(0, &level));
        if (level != nullptr)
            m_objects.push_back(level);
        if (texture_out != nullptr)
            *texture_out = texture;
        return level;
    }

    /// The pixels of a lockable A8R8G8B8 surface, top row first.
    std::vector<D3DCOLOR> Read(IDirect3DSurface9* surface)
    {
        D3DSURFACE_DESC desc{};
        surface->GetDesc(&desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        std::vector<D3DCOLOR> pixels(desc.Width * desc.Height);
        // Copied row by row, since Pitch is in bytes and may be larger than Width * 4; the result
        // is packed with no gaps.
        for (UINT y = 0; y < desc.Height; ++y) {
            std::memcpy(&pixels[y * desc.Width], static_cast<unsigned char*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * 4);
        }
        surface->UnlockRect();
        return pixels;
    }

    // Locks and copies the whole target on each call. x and y must be below 64 and are not
    // checked: (50, 10) is index 10 * 64 + 50 = 690.
    D3DCOLOR Pixel(UINT x, UINT y) { return Read(m_target)[y * k_size + x]; }

    /// An effect that must compile; the object is released after the test.
    ID3DXEffect* Make_Effect(const std::string& text)
    {
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        const HRESULT hr = D3DXCreateEffect(m_device, text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr,
                                            &effect, &errors);
        // The compiler's text joins the failure message, so it has to be read before the buffer is
        // released below.
        EXPECT_EQ(D3D_OK, hr) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        if (errors) {
            errors->Release();
        }
        if (effect) {
            m_objects.push_back(effect);
        }
        return effect;
    }

    // Copies size bytes into a new buffer, so the caller's array may be a local one.
    IDirect3DVertexBuffer9* Make_Vertices(const void* data, UINT size)
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(D3D_OK, m_device->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr));
        void* bytes = nullptr;
        buffer->Lock(0, 0, &bytes, D3DLOCK_NOSYSLOCK);
        std::memcpy(bytes, data, size);
        buffer->Unlock();
        m_objects.push_back(buffer);
        return buffer;
    }

    // Indices are 16 bits wide, hence two bytes each in both the buffer size and the copy.
    IDirect3DIndexBuffer9* Make_Indices(const std::vector<unsigned short>& indices)
    {
        IDirect3DIndexBuffer9* buffer = nullptr;
        EXPECT_EQ(D3D_OK, m_device->CreateIndexBuffer(UINT(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                      &buffer, nullptr));
        void* bytes = nullptr;
        buffer->Lock(0, 0, &bytes, 0);
        std::memcpy(bytes, indices.data(), indices.size() * 2);
        buffer->Unlock();
        m_objects.push_back(buffer);
        return buffer;
    }

    // The list must end with D3DDECL_END, because the call gets no element count.
    IDirect3DVertexDeclaration9* Make_Declaration(const std::vector<D3DVERTEXELEMENT9>& elements)
    {
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(D3D_OK, m_device->CreateVertexDeclaration(elements.data(), &declaration));
        m_objects.push_back(declaration);
        return declaration;
    }

    /// Binds 2-D positions (x, y pairs of floats) as stream 0, with their declaration.
    void Bind_Positions_2D(const float* xy, UINT size)
    {
        // Two floats per vertex give the stride of 8 below. A shader's vec4 input gets z = 0 and w
        // = 1 for the components not supplied.
        m_device->SetVertexDeclaration(
            Make_Declaration({{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()}));
        m_device->SetStreamSource(0, Make_Vertices(xy, size), 0, 8);
    }

    /// Unbinds streams, indices, declaration and textures so the device holds nothing of the test's.
    void Unbind()
    {
        // Covers streams 0 to 3 and texture stages 0 to 15; a test that binds beyond these has to
        // clear them itself. A frequency of 1 is the plain setting without instancing.
        for (UINT i = 0; i < 4; ++i) {
            m_device->SetStreamSource(i, nullptr, 0, 0);
            m_device->SetStreamSourceFreq(i, 1);
        }
        for (UINT i = 0; i < 16; ++i) {
            m_device->SetTexture(i, nullptr);
        }
        m_device->SetIndices(nullptr);
        m_device->SetVertexDeclaration(nullptr);
    }

    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DSurface9* m_target = nullptr;
    // One owned reference per entry; an object added twice would be released twice.
    std::vector<IUnknown*> m_objects;
};

/// Pixel-centre position in clip space of pixel (x, y) of a size x size target.
inline float Clip_X(float x, float size) { return 2.0f * x / size - 1.0f; }
// Pixel rows count downwards and clip space upwards, hence the reversed sign: for size 64, y = 0
// gives 1, 32 gives 0 and 64 gives -1.
inline float Clip_Y(float y, float size) { return 1.0f - 2.0f * y / size; }

/// True when two colours differ by at most one unit per channel.
inline bool Near(D3DCOLOR a, D3DCOLOR b)
{
    // Each channel is compared by itself, as signed int so that either order works: 0x7F and 0x80
    // match, 0x7E and 0x80 do not. Comparing whole values would take 0x0100 and 0x00FF for
    // neighbours, though their blue differs by 255.
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        if (ca - cb > 1 || cb - ca > 1) {
            return false;
        }
    }
    return true;
}

} // namespace JQZ_D3D9_Test
