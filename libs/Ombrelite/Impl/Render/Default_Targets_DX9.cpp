// The device's own render targets and depth-stencil surface as engine targets.
#include "Render/Render_Targets_DX9.h"

#include "Exceptions/Assert.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render_Target_Swap.h"

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Presents the surfaces already bound to the device as an engine render target and depth buffer.
// Both classes fetch them through the resource collector, which lists their members as fetched
// surfaces and empties them for a device reset. The collector does not fill such members again, so
// Resize has to be called afterwards to fetch the new ones. Failures are reported through Fail and
// leave the object in place, possibly with null surfaces.
constexpr u32 Surface_Count = 4;

// These texts are only passed to the report. The tests themselves are written out separately where
// Fail is called, so a change to one does not carry over to the other.
const char Fetch_Expression[] =
    "(((HRESULT)(hr)) >= 0) || hr == ((HRESULT) (((unsigned long)(1)<<31) | ((unsigned long)(0x876)<<16) | "
    "((unsigned long)(2150))) ). ";
const char Desc_Expression[] = "(((HRESULT)(mp_surfaces[0]->GetDesc(&desc))) >= 0). ";
const char Depth_Fetch_Expression[] =
    "(((HRESULT)(vzn::g_D3D9ResourceCollector->GetDepthStencilSurface(mp_zbuffer.Reset_Ptr_Ptr()))) >= 0). ";
const char Depth_Desc_Expression[] = "(((HRESULT)(mp_zbuffer->GetDesc(&desc))) >= 0). ";
const char Index_Expression[] = "Index < 4. ";

// Returns false so that a caller can report and return in one statement. The line in the report is
// the one in this function, so it is the expression that tells failures apart.
bool Fail(const char* expression)
{
    JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, expression, nullptr);
    return false;
}

class Default_Render_Target_Impl_DX9 final : public Render_Target {
public:
    Default_Render_Target_Impl_DX9(u32 id, float aspect)
    {
        Set_Id(id, this);
        // The surfaces must be fetched before Describe, which reads slot 0. If that fails, the
        // size stays 0 by 0 and the format unknown.
        Fetch_Surfaces();
        D3DSURFACE_DESC desc{};
        if (Describe(desc)) {
            m_size = Fit_Aspect(s32(desc.Width), s32(desc.Height), aspect);
            m_format = desc.Format;
            m_multisample = desc.MultiSampleType;
        }
    }
    ~Default_Render_Target_Impl_DX9() override { Release_Surfaces(); }

    float Get_Pixel_Aspect() override { return 1.0f; }
    Render_Size Get_Size() override { return m_size; }
    IDirect3DSurface9* Get_Surface(u32 index) override
    {
        if (index >= Surface_Count)
            return Fail(Index_Expression), nullptr;
        return mp_surfaces[index];
    }
    void Release_Surfaces() override
    {
        for (IDirect3DSurface9*& surface : mp_surfaces)
            Release_Device_Resource(&surface);
    }
    // Takes the size as given, without the aspect fit of the constructor. The description only
    // serves to report a missing surface; format and multisample type keep their first values.
    void Resize(s32 width, s32 height) override
    {
        m_size = {width, height};
        Fetch_Surfaces();
        D3DSURFACE_DESC desc{};
        Describe(desc);
    }
    D3DFORMAT Get_Format() override { return m_format; }
    D3DMULTISAMPLE_TYPE Get_Multisample() override { return m_multisample; }
    IDirect3DSurface9* Get_Bind_Surface() override { return mp_surfaces[0]; }
    void Swap_Surface(u32 index, IDirect3DSurface9** holder) override
    {
        if (index >= Surface_Count) {
            Fail(Index_Expression);
            return;
        }
        // The collector's own add and release functions go along, so that its holder lists can
        // follow the exchange.
        Swap_Held(&mp_surfaces[index], holder, &D3D9ResourceCollector::AddRef_Surface,
                  &D3D9ResourceCollector::Release_Surface);
    }

private:
    void Fetch_Surfaces()
    {
        for (u32 i = 0; i < Surface_Count; ++i) {
            // GetRenderTarget overwrites the pointer, so the old reference has to be dropped first
            // or it would leak.
            Release_Device_Resource(&mp_surfaces[i]);
            // A missing collector is turned into an error other than D3DERR_NOTFOUND, so it is
            // reported.
            const HRESULT hr =
                g_D3D9ResourceCollector ? g_D3D9ResourceCollector->GetRenderTarget(i, &mp_surfaces[i]) : D3DERR_INVALIDCALL;
            if (FAILED(hr)) {
                mp_surfaces[i] = nullptr;
                // With a single bound target, slot 0 is filled and slots 1 to 3 end up null
                // without a report. An empty slot 0 is caught later by Describe.
                if (hr != D3DERR_NOTFOUND) // no target in that slot
                    Fail(Fetch_Expression);
            }
        }
    }
    bool Describe(D3DSURFACE_DESC& desc)
    {
        if (!mp_surfaces[0] || FAILED(mp_surfaces[0]->GetDesc(&desc)))
            return Fail(Desc_Expression);
        return true;
    }

    IDirect3DSurface9* mp_surfaces[Surface_Count] = {};
    Render_Size m_size = {0, 0};
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    D3DMULTISAMPLE_TYPE m_multisample = D3DMULTISAMPLE_NONE;
};

class Default_Depth_Buffer_DX9 final : public Depth_Buffer {
public:
    explicit Default_Depth_Buffer_DX9(u32 id)
    {
        Set_Id(id, this);
        D3DSURFACE_DESC desc{};
        if (Fetch(desc))
            m_size = {s32(desc.Width), s32(desc.Height)};
    }
    ~Default_Depth_Buffer_DX9() override { Release_Surfaces(); }

    Render_Size Get_Size() override { return m_size; }
    D3DFORMAT Get_Format() override { return m_format; }
    D3DMULTISAMPLE_TYPE Get_Multisample() override { return m_multisample; }
    void Release_Surfaces() override { Release_Device_Resource(&mp_zbuffer); }
    void Resize(s32 width, s32 height) override
    {
        m_size = {width, height};
        D3DSURFACE_DESC desc{};
        Fetch(desc);
    }
    IDirect3DSurface9* Get_Bind_Surface() override { return mp_zbuffer; }

private:
    // Drops the old surface before fetching, and refreshes format and multisample type each time,
    // so Resize updates them too. Having no depth surface counts as a failure here, unlike an
    // empty render target slot.
    bool Fetch(D3DSURFACE_DESC& desc)
    {
        Release_Device_Resource(&mp_zbuffer);
        if (!g_D3D9ResourceCollector || FAILED(g_D3D9ResourceCollector->GetDepthStencilSurface(&mp_zbuffer))) {
            mp_zbuffer = nullptr;
            return Fail(Depth_Fetch_Expression);
        }
        // If only the description fails, the surface stays held while format and multisample type
        // keep their earlier values.
        if (FAILED(mp_zbuffer->GetDesc(&desc)))
            return Fail(Depth_Desc_Expression);
        m_format = desc.Format;
        m_multisample = desc.MultiSampleType;
        return true;
    }

    Render_Size m_size = {0, 0};
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    D3DMULTISAMPLE_TYPE m_multisample = D3DMULTISAMPLE_NONE;
    IDirect3DSurface9* mp_zbuffer = nullptr;
};

} // namespace

void Create_Default_Render_Target(JQZ_ORVO::Owner_Ptr<Render_Target>& out, u32 id, float aspect)
{
    out.Reset(new Default_Render_Target_Impl_DX9(id, aspect));
}

// The aspect is ignored: the size comes straight from the surface's description.
void Create_Default_Depth_Buffer(JQZ_ORVO::Owner_Ptr<Depth_Buffer>& out, u32 id, float)
{
    out.Reset(new Default_Depth_Buffer_DX9(id));
}

} // namespace JQZ_Ombrelite_Jul_2007
