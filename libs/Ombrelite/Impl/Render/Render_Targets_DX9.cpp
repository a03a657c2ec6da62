// Texture render targets and depth buffers: a stable texture cell, held through the resource collector.
#include "Render/Render_Targets_DX9.h"

#include "Core/Log.h"
#include "Exceptions/Assert.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render_Target_Swap.h"

#include <cmath>
#include <memory>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Implements colour targets and depth buffers as default-pool textures, each with an optional
// multisampled surface. Drawing goes into the samples where they exist and into the texture
// otherwise; a colour target copies its samples into the texture when resolved, so readers of the
// texture need that step first. Device objects are created through the resource collector, and
// resizing makes both texture and samples anew. The texture pointer sits in a cell of its own
// whose address stays the same while the texture is replaced or swapped.
const char Texture_Expression[] =
    "(((HRESULT)(vzn::g_D3D9ResourceCollector->CreateTexture( m_size(0), m_size(1), 1, m_usage, m_format, "
    "D3DPOOL_DEFAULT, mp_texture_out->p_hw_texture.Reset_Ptr_Ptr(), 0 ))) >= 0). ";
const char Depth_Texture_Expression[] =
    "(((HRESULT)(vzn::g_D3D9ResourceCollector->CreateTexture( m_size(0), m_size(1), 1, (0x00000002L), m_format, "
    "D3DPOOL_DEFAULT, mp_texture_out->p_hw_texture.Reset_Ptr_Ptr(), 0 ))) >= 0). ";
const char Index_Expression[] = "Index == 0. ";

/// What texture targets and depth buffers share: the cell, the level-0 surface and the size.
class Texture_Surface {
public:
    // The cell is allocated before the body runs because Create_Texture writes through it. The
    // failure text is kept as a pointer and must outlive the object.
    Texture_Surface(Render_Size size, D3DFORMAT format, DWORD usage, const char* failure)
        : m_cell(std::make_unique<Texture_Cell>()), m_size(size), m_format(format), m_usage(usage), m_failure(failure)
    {
        Create_Texture();
    }
    ~Texture_Surface()
    {
        Release_Surfaces();
    }
    Texture_Surface(const Texture_Surface&) = delete;
    Texture_Surface& operator=(const Texture_Surface&) = delete;

    // Makes the texture again at the current size; a failure leaves the cell empty.
    void Create_Texture()
    {
        // The old texture is let go before the new one is made, so this holder does not keep both
        // alive.
        Release_Device_Resource(&m_cell->p_hw_texture);
        // Starts as a failure, so a missing collector or an empty size ends in the same report as
        // a refused creation.
        HRESULT hr = D3DERR_INVALIDCALL;
        if (g_D3D9ResourceCollector && m_size.width > 0 && m_size.height > 0)
            hr = g_D3D9ResourceCollector->CreateTexture(UINT(m_size.width), UINT(m_size.height), 1, m_usage,
                                                        m_format, D3DPOOL_DEFAULT, &m_cell->p_hw_texture, nullptr);
        if (FAILED(hr)) {
            m_cell->p_hw_texture = nullptr;
            JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, m_failure, nullptr);
        }
    }
    // The level-0 surface, fetched again; null while there is no texture.
    IDirect3DSurface9* Surface()
    {
        Release_Device_Resource(&m_surface);
        if (m_cell->p_hw_texture && g_D3D9ResourceCollector &&
            FAILED(g_D3D9ResourceCollector->GetSurfaceLevel(m_cell->p_hw_texture, 0, &m_surface)))
            m_surface = nullptr;
        return m_surface;
    }
    // The cell itself stays and holds null, so code keeping its address sees that the texture is
    // gone. Resize makes a texture again.
    void Release_Surfaces()
    {
        Release_Device_Resource(&m_cell->p_hw_texture);
        Release_Device_Resource(&m_surface);
    }
    void Resize(s32 width, s32 height)
    {
        m_size = {width, height};
        Create_Texture();
    }
    void Swap_Surface(IDirect3DSurface9** holder)
    {
        // Fetched first so that the holder receives the surface of the texture now in the cell.
        Surface();
        Swap_Held(&m_surface, holder, &D3D9ResourceCollector::AddRef_Surface, &D3D9ResourceCollector::Release_Surface);
    }
    // Only the pointers change places; m_size and m_format stay, so the other texture should match
    // them.
    void Swap_Texture(IDirect3DTexture9** holder)
    {
        Swap_Held(&m_cell->p_hw_texture, holder, &D3D9ResourceCollector::AddRef_Texture,
                  &D3D9ResourceCollector::Release_Texture);
    }

    // On the heap so that others can keep its address across Create_Texture and Swap_Texture.
    std::unique_ptr<Texture_Cell> m_cell;
    IDirect3DSurface9* m_surface = nullptr;
    Render_Size m_size;
    D3DFORMAT m_format;
    DWORD m_usage;
    const char* m_failure;
};

/// A multisampled surface beside a target's texture or in place of a depth texture. Where the device
/// has no such sample count the surface stays empty and its owner draws single-sampled.
class Sample_Surface {
public:
    // Only notes what is wanted; the surface comes with Create, once the size is known.
    Sample_Surface(D3DMULTISAMPLE_TYPE samples, bool depth) : m_samples(samples), m_depth(depth) {}
    ~Sample_Surface() { Release(); }
    Sample_Surface(const Sample_Surface&) = delete;
    Sample_Surface& operator=(const Sample_Surface&) = delete;

    // Tries the requested sample count at size; true when the surface exists.
    bool Create(Render_Size size, D3DFORMAT format)
    {
        // The former surface goes first, so after a failure or an early return m_surface is null
        // and not left at an old size.
        Release();
        if (m_samples == D3DMULTISAMPLE_NONE || !g_D3D9ResourceCollector || size.width <= 0 || size.height <= 0)
            return false;
        // Both calls ask for quality level 0 and pass FALSE last, which means no discarding for
        // depth and no locking for colour.
        const HRESULT hr =
            m_depth ? g_D3D9ResourceCollector->CreateDepthStencilSurface(UINT(size.width), UINT(size.height), format,
                                                                         m_samples, 0, FALSE, &m_surface, nullptr)
                    : g_D3D9ResourceCollector->CreateRenderTarget(UINT(size.width), UINT(size.height), format,
                                                                  m_samples, 0, FALSE, &m_surface, nullptr);
        if (FAILED(hr))
            m_surface = nullptr;
        return m_surface != nullptr;
    }
    void Release() { Release_Device_Resource(&m_surface); }
    // Reports what exists, not what was asked for: after a request for four samples that the
    // device refused, this gives D3DMULTISAMPLE_NONE.
    D3DMULTISAMPLE_TYPE Samples() const { return m_surface ? m_samples : D3DMULTISAMPLE_NONE; }

    // The wish is kept after a failure, so each later Create tries the same count again.
    D3DMULTISAMPLE_TYPE m_samples;
    bool m_depth;
    IDirect3DSurface9* m_surface = nullptr;
};

class Render_Target_Impl_DX9 final : public Render_Target {
public:
    // The id is set inside the first initialiser, so it is in place before the texture is created.
    // A dynamic target gets dynamic usage instead of render-target usage and no samples, as its
    // contents are not drawn by the device.
    Render_Target_Impl_DX9(u32 id, Render_Size size, D3DFORMAT format, bool dynamic, D3DMULTISAMPLE_TYPE samples)
        : m_texture((Set_Id(id, this), size), format, dynamic ? D3DUSAGE_DYNAMIC : D3DUSAGE_RENDERTARGET,
                    Texture_Expression),
          m_samples(dynamic ? D3DMULTISAMPLE_NONE : samples, false)
    {
        m_samples.Create(size, format);
    }
    float Get_Pixel_Aspect() override { return 1.0f; }
    Render_Size Get_Size() override { return m_texture.m_size; }
    Texture_Cell* Get_Texture_Cell() override { return m_texture.m_cell.get(); }
    IDirect3DSurface9* Get_Surface(u32 index) override
    {
        // The texture has a single level and surface, so any other index is reported and gives
        // null.
        if (index != 0) {
            JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, Index_Expression, nullptr);
            return nullptr;
        }
        return m_texture.Surface();
    }
    void Release_Surfaces() override
    {
        m_samples.Release();
        m_texture.Release_Surfaces();
    }
    void Resize(s32 width, s32 height) override
    {
        m_texture.Resize(width, height);
        // Uses the size just stored by the texture, keeping samples and texture equal in size as
        // the resolve copies one whole surface onto the other.
        m_samples.Create(m_texture.m_size, m_texture.m_format);
    }
    D3DFORMAT Get_Format() override { return m_texture.m_format; }
    D3DMULTISAMPLE_TYPE Get_Multisample() override { return m_samples.Samples(); }
    // Drawing goes into the samples when there are some; readers take the texture after Resolve.
    IDirect3DSurface9* Get_Bind_Surface() override
    {
        // A target whose samples could not be made is drawn straight into its texture, and Resolve
        // then has nothing to do.
        return m_samples.m_surface ? m_samples.m_surface : m_texture.Surface();
    }
    void Resolve() override
    {
        // Null without samples, which skips the copy below. The surface is fetched anew, so after
        // a texture swap the samples land in the texture now in the cell.
        IDirect3DSurface9* texture = m_samples.m_surface ? m_texture.Surface() : nullptr;
        IDirect3DDevice9* device = g_D3D9ResourceCollector ? g_D3D9ResourceCollector->Device() : nullptr;
        if (texture && device && FAILED(device->StretchRect(m_samples.m_surface, nullptr, texture, nullptr,
                                                            D3DTEXF_NONE)) && !m_resolve_failed) {
            // Once: the picture then keeps the texture's last contents, and every frame would repeat it.
            JQZ_LOG_ERROR("Render target %u: its samples could not be resolved", Get_Id());
            // Never cleared, so a target logs this at most once in its life; the copy is still
            // tried on each call.
            m_resolve_failed = true;
        }
    }
    void Swap_Surface(u32 index, IDirect3DSurface9** holder) override
    {
        if (index != 0) {
            JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, Index_Expression, nullptr);
            return;
        }
        m_texture.Swap_Surface(holder);
    }
    // The samples stay with this target; only the texture changes hands.
    void Swap_Texture(IDirect3DTexture9** holder) override { m_texture.Swap_Texture(holder); }

private:
    Texture_Surface m_texture;
    Sample_Surface m_samples;
    bool m_resolve_failed = false;
};

// Unlike the colour target it has no resolve: with samples present, depth is written to them alone
// and the texture behind the cell does not receive it.
class Depth_Buffer_Impl_DX9 final : public Depth_Buffer {
public:
    // The id is set before the texture is created, as for colour targets. Texture and samples
    // share the D24S8 format, so stencil is there in either case.
    Depth_Buffer_Impl_DX9(u32 id, Render_Size size, D3DMULTISAMPLE_TYPE samples)
        : m_texture((Set_Id(id, this), size), D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL, Depth_Texture_Expression),
          m_samples(samples, true)
    {
        m_samples.Create(size, D3DFMT_D24S8);
    }
    Render_Size Get_Size() override { return m_texture.m_size; }
    D3DFORMAT Get_Format() override { return m_texture.m_format; }
    D3DMULTISAMPLE_TYPE Get_Multisample() override { return m_samples.Samples(); }
    Texture_Cell* Get_Texture_Cell() override { return m_texture.m_cell.get(); }
    void Release_Surfaces() override
    {
        // Both go, so nothing is left to bind until Resize creates them again.
        m_samples.Release();
        m_texture.Release_Surfaces();
    }
    void Resize(s32 width, s32 height) override
    {
        m_texture.Resize(width, height);
        m_samples.Create(m_texture.m_size, D3DFMT_D24S8);
    }
    // Samples of depth are never read: the texture stays the single-sample fallback.
    IDirect3DSurface9* Get_Bind_Surface() override
    {
        return m_samples.m_surface ? m_samples.m_surface : m_texture.Surface();
    }
    void Swap_Texture(IDirect3DTexture9** holder) override { m_texture.Swap_Texture(holder); }

private:
    Texture_Surface m_texture;
    Sample_Surface m_samples;
};

} // namespace

void Create_Render_Target(JQZ_ORVO::Owner_Ptr<Render_Target>& out, u32 id, Render_Size size, D3DFORMAT format,
                          bool dynamic, D3DMULTISAMPLE_TYPE samples)
{
    // The object is handed out even when its texture could not be created; its surfaces are then
    // null until a Resize succeeds.
    out.Reset(new Render_Target_Impl_DX9(id, size, format, dynamic, samples));
}

void Create_Depth_Buffer(JQZ_ORVO::Owner_Ptr<Depth_Buffer>& out, u32 id, Render_Size size,
                         D3DMULTISAMPLE_TYPE samples)
{
    out.Reset(new Depth_Buffer_Impl_DX9(id, size, samples));
}

// Shrinks one side so that the result has the given aspect and fits inside width by height. For
// 1920 by 1080 and aspect 4/3 the ratio 1.78 is too wide, so the width becomes 1440; for 1280 by
// 1024 and 16/9 the ratio 1.25 is too narrow, so the height becomes 720. An exact match is
// returned unchanged.
Render_Size Fit_Aspect(s32 width, s32 height, float aspect)
{
    Render_Size size = {width, height};
    const float ratio = float(width) / float(height);
    // Adding 0.5 before the floor rounds to the nearest pixel instead of cutting the fraction off.
    if (ratio > aspect)
        size.width = s32(std::floor(double(float(height) * aspect) + 0.5));
    else if (ratio < aspect)
        size.height = s32(std::floor(double(float(width) / aspect) + 0.5));
    return size;
}

} // namespace JQZ_Ombrelite_Jul_2007
