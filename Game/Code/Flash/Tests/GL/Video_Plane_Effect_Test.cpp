// The video plane's effect on the OpenGL device: known Y'CbCr colours of limited range come out as
// their RGB colours, and texture coordinates outside the clip give the letterbox's black.
#include "GL_Fixture.h"

#include <fstream>
#include <sstream>

using namespace JQZ_D3D9_Test;

namespace {

// The field order gives the byte offsets that SetUp declares: position at 0, texture coordinates
// at 12, colour at 20. The struct is also the stream's stride, so a change here must be matched
// there.
struct Vertex {
    float x, y, z, u, v, r, g, b, a;
};

class Video_Plane_Effect_Test : public GL_Test {
protected:
    void SetUp() override
    {
        GL_Test::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so without this check the
        // code below would run on a device that may not exist.
        if (HasFatalFailure())
            return;
        std::ifstream file(TESSERY_VIDEO_PLANE_FX);
        std::stringstream text;
        text << file.rdbuf();
        // A file that cannot be opened also reads as empty text, so this catches a wrong path
        // before the effect is compiled.
        ASSERT_FALSE(text.str().empty()) << TESSERY_VIDEO_PLANE_FX;
        m_effect = Make_Effect(text.str());
        ASSERT_NE(nullptr, m_effect);
        m_device->SetVertexDeclaration(Make_Declaration({{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                         {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                                         {0, 20, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0},
                                                         D3DDECL_END()}));
    }

    /// A dynamic L8 texture of width x height texels, all of value.
    IDirect3DTexture9* Plane(UINT width, UINT height, unsigned char value)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3D_OK, m_device->CreateTexture(width, height, 1, D3DUSAGE_DYNAMIC, D3DFMT_L8, D3DPOOL_DEFAULT,
                                                  &texture, nullptr));
        if (!texture)
            return nullptr;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD));
        // Rows are stepped by Pitch, which may be larger than width because the driver can pad
        // them.
        for (UINT y = 0; y < height; ++y)
            std::memset(static_cast<unsigned char*>(locked.pBits) + y * locked.Pitch, value, width);
        texture->UnlockRect(0);
        m_objects.push_back(texture);
        return texture;
    }

    /// Draws the planes over the whole target with texture coordinates u0..u1 across it.
    void Draw(unsigned char y, unsigned char cb, unsigned char cr, float u0, float u1)
    {
        // Each chroma plane has half the width and half the height of the luma plane, as in 4:2:0
        // video.
        IDirect3DTexture9* planes[3] = {Plane(4, 2, y), Plane(2, 1, cb), Plane(2, 1, cr)};
        const char* const names[3] = {"VIDEO_Y", "VIDEO_U", "VIDEO_V"};
        for (int p = 0; p < 3; ++p) {
            IDirect3DBaseTexture9* texture = planes[p];
            // For a texture parameter SetValue takes the address of the interface pointer and that
            // pointer's size, hence the local of base type.
            m_effect->SetValue(m_effect->GetParameterBySemantic(nullptr, names[p]), &texture, sizeof texture);
        }
        // The quad's corners are already in clip space, from -1 to 1, so the transformation must
        // leave them alone. Its size is 16 floats of 4 bytes, 64 in all.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        m_effect->SetValue(m_effect->GetParameterBySemantic(nullptr, "TRANSFORMATION"), identity, 64);
        const Vertex quad[4] = {{-1, 1, 0, u0, 0, 1, 1, 1, 1},
                                {-1, -1, 0, u0, 1, 1, 1, 1, 1},
                                {1, 1, 0, u1, 0, 1, 1, 1, 1},
                                {1, -1, 0, u1, 1, 1, 1, 1, 1}};
        m_device->SetStreamSource(0, Make_Vertices(quad, sizeof quad), 0, sizeof(Vertex));
        // Cleared to grey, so a black or white pixel read back must have come from the draw.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
        UINT passes = 0;
        m_effect->Begin(&passes, 0);
        m_effect->BeginPass(0);
        m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        m_effect->EndPass();
        m_effect->End();
    }

    void TearDown() override
    {
        // The bindings are dropped before the base class tears the device down. m_device is null
        // if the set-up failed early.
        if (m_device)
            Unbind();
        GL_Test::TearDown();
    }

    ID3DXEffect* m_effect = nullptr;
};

// Allows each channel, alpha included, to be off by 2 for rounding: 0xFE passes for 0xFF. The
// channels are held as int so that the differences can go negative.
bool Close(D3DCOLOR expected, D3DCOLOR actual)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int e = int((expected >> shift) & 0xFF), a = int((actual >> shift) & 0xFF);
        if (e - a > 2 || a - e > 2)
            return false;
    }
    return true;
}

TEST_F(Video_Plane_Effect_Test, Limited_Range_Colours_Come_Out_As_Their_RGB)
{
    struct Case {
        const char* name;
        unsigned char y, cb, cr;
        D3DCOLOR rgb;
    };
    // Limited range puts black at 16 and white at 235, with neutral chroma at 128. Grey is (126 -
    // 16) * 255 / 219, about 128, or 0x80.
    const Case cases[] = {
        {"black", 16, 128, 128, 0xFF000000}, {"white", 235, 128, 128, 0xFFFFFFFF},
        {"grey", 126, 128, 128, 0xFF808080}, {"red", 81, 90, 240, 0xFFFE0000},
        {"green", 145, 54, 34, 0xFF00FF01},  {"blue", 41, 240, 110, 0xFF0000FF},
        // Below black and above white: clamped.
        {"under", 0, 128, 128, 0xFF000000},  {"over", 255, 128, 128, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        Draw(c.y, c.cb, c.cr, 0.0f, 1.0f);
        for (UINT x : {1u, 32u, 62u})
            EXPECT_TRUE(Close(c.rgb, Pixel(x, 32))) << c.name << " at " << x << ": " << std::hex << Pixel(x, 32);
    }
}

TEST_F(Video_Plane_Effect_Test, Outside_The_Clip_Is_The_Letterbox_Black)
{
    // The clip covers the middle half of the target: a quarter of black on each side.
    Draw(235, 128, 128, -0.5f, 1.5f);
    // Across 64 pixels u is about x / 32 - 0.5, so the clip spans x from 16 to 48. Pixels 14 and
    // 49 fall just outside it, 18 and 45 just inside, clear of the filtered edge.
    for (UINT x : {1u, 14u, 49u, 62u})
        EXPECT_EQ(0xFF000000u, Pixel(x, 32)) << x;
    for (UINT x : {18u, 32u, 45u})
        EXPECT_TRUE(Close(0xFFFFFFFF, Pixel(x, 32))) << x << ": " << std::hex << Pixel(x, 32);
}

} // namespace
