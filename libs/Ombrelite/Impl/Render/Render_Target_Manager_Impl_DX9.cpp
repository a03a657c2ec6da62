// The render target manager on the render device: slots as weak handles, viewport maths, clears.
#include "Render/Render_Target_Manager.h"

#include "Engine/Component_Id_Registry.h"
#include "Exceptions/Assert.h"
#include "Render/Device_Holder.h"

#include <algorithm>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Shader model 3 devices bind up to four targets at once.
constexpr u32 Max_Target_Slots = 4;

// Text given to the assertion report when the device refuses a render target.
const char Result_Expression[] = "(((HRESULT)(Result)) >= 0). ";

// Binding happens in two steps. The setters only store weak handles and clear m_applied;
// Apply_Targets then hands the surfaces to the device, begins a scene and resets the viewport.
// Reset_Targets ends the scene, resolves what was drawn and lets go of the handles. Without a
// device the handles and viewport values are still kept, so queries go on working.
class Render_Target_Manager_Impl_DX9 final : public Render_Target_Manager {
public:
    Render_Target_Manager_Impl_DX9()
    {
        // The device says how many targets it binds at once; with no device yet, bindings are only kept.
        D3DCAPS9 caps{};
        // A device reporting 8 targets gives a count of 4, one reporting 1 gives 1. If there is no
        // device or the query fails, the count stays at 4.
        IDirect3DDevice9* device = Get_Device_Holder().Get();
        if (device && SUCCEEDED(device->GetDeviceCaps(&caps)))
            m_count = std::min<u32>(caps.NumSimultaneousRTs, Max_Target_Slots);
    }
    ~Render_Target_Manager_Impl_DX9() override
    {
        m_depth.Release();
        for (Weak_Handle<Render_Target>& slot : m_targets)
            slot.Release();
    }

    u32 Get_Target_Count() override { return m_count; }

    bool Can_Set_Render_Target(const Weak_Handle<Render_Target>& target, u32 index) override
    {
        if (index >= m_count)
            return false;
        // An empty handle may always go into a valid slot, since it only unbinds.
        return !target || Matches_Bound(target->Get_Size());
    }

    bool Can_Set_Depth_Buffer(const Weak_Handle<Depth_Buffer>& buffer) override
    {
        return !buffer || Matches_Bound(buffer->Get_Size());
    }

    void Set_Render_Target(const Weak_Handle<Render_Target>& target, u32 index) override
    {
        if (index >= m_count) // callers ask Can_Set_Render_Target first
            return;
        m_targets[index].Copy_From(target);
        // Nothing reaches the device yet; the next Apply_Targets binds all slots again.
        m_applied = false;
    }

    void Set_Depth_Buffer(const Weak_Handle<Depth_Buffer>& buffer) override
    {
        m_depth.Copy_From(buffer);
        m_applied = false;
    }

    void Get_Render_Target(u32 index, Weak_Handle<Render_Target>& out) override
    {
        if (index < m_count)
            out.Copy_From(m_targets[index]);
        else
            out.Release();
    }

    void Get_Depth_Buffer(Weak_Handle<Depth_Buffer>& out) override { out.Copy_From(m_depth); }

    void Reset_Targets() override
    {
        IDirect3DDevice9* device = Get_Device_Holder().Get();
        // The scene begun by Apply_Targets is closed before its targets are resolved and unbound.
        if (device)
            device->EndScene();
        for (u32 i = 0; i < m_count; ++i) {
            // What was drawn into samples reaches the texture before anything can read it.
            if (m_applied && m_targets[i])
                m_targets[i]->Resolve();
            m_targets[i].Release();
            // Direct3D 9 takes no null for target 0, so only the higher slots are unbound on the
            // device, while slot 0's handle is merely released.
            if (i > 0 && device)
                device->SetRenderTarget(i, nullptr);
        }
        if (device)
            device->SetDepthStencilSurface(nullptr);
        m_depth.Release();
    }

    void Apply_Targets() override
    {
        // Repeated calls cost nothing and begin no second scene while the bindings are unchanged.
        if (m_applied)
            return;
        IDirect3DDevice9* device = Get_Device_Holder().Get();
        if (device) {
            for (u32 i = 0; i < m_count; ++i) {
                // Every slot up to the count is set, empty ones with null, so no target from an
                // earlier binding stays on a higher slot.
                IDirect3DSurface9* surface = m_targets[i] ? m_targets[i]->Get_Bind_Surface() : nullptr;
                if (FAILED(device->SetRenderTarget(i, surface)))
                    JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, Result_Expression, nullptr);
            }
            device->SetDepthStencilSurface(m_depth ? m_depth->Get_Bind_Surface() : nullptr);
        }
        m_applied = true;
        if (device)
            device->BeginScene();
        // Brings the stored origin and size in line with the new slot 0, replacing any viewport
        // set for the previous targets.
        Reset_Viewport();
    }

    void Clear(bool clear_color, bool clear_depth, D3DCOLOR color) override
    {
        IDirect3DDevice9* device = Get_Device_Holder().Get();
        if (!device)
            return;
        DWORD flags = 0;
        if (clear_color)
            flags |= D3DCLEAR_TARGET;
        // Stencil goes along with depth: depth is cleared to 1.0, the far end, and stencil to 0.
        // Direct3D 9 confines the clear to the current viewport.
        if (clear_depth)
            flags |= D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
        device->Clear(0, nullptr, flags, color, 1.0f, 0);
    }

    // Turns a view rectangle into pixels. Vertically -1 to 1 spans the target, horizontally minus
    // aspect to plus aspect does. On a 1280 by 640 target with pixel aspect 1 the aspect is 2, so
    // x from -1 to 1 becomes 320 to 960 and y from -1 to 1 becomes 0 to 640. Without a target in
    // slot 0 the viewport is left as it was.
    void Set_Viewport_From_View_Rect(const float rect[4]) override
    {
        Render_Target* target = m_targets[0].Get();
        if (!target)
            return;
        const Render_Size size = target->Get_Size();
        const float w = float(size.width);
        const float h = float(size.height);
        const float aspect = target->Get_Pixel_Aspect() * w / h;
        const Render_Point p0 = {s32((rect[0] / aspect * 0.5f + 0.5f) * w), s32((rect[1] * 0.5f + 0.5f) * h)};
        const Render_Point p1 = {s32((rect[2] / aspect * 0.5f + 0.5f) * w), s32((rect[3] * 0.5f + 0.5f) * h)};
        Set_Viewport(p0, p1);
    }

    void Set_Viewport(Render_Point p0, Render_Point p1) override
    {
        // The stored values are those asked for, before clipping. With p0 at (640, 0) and p1 at
        // (1400, 720) on a 1280 by 720 target, the stored width is 760 while the device gets 640.
        m_origin = p0;
        m_size = {p1.x - p0.x, p1.y - p0.y};
        const s32 x = std::max(p0.x, 0);
        const s32 y = std::max(p0.y, 0);
        s32 width = p1.x - p0.x;
        s32 height = p1.y - p0.y;
        // The right and lower edges are clipped to target 0, as the device accepts no viewport
        // reaching beyond it.
        if (Render_Target* target = m_targets[0].Get()) {
            const Render_Size size = target->Get_Size();
            width = std::min(width, size.width - x);
            height = std::min(height, size.height - y);
        }
        if (IDirect3DDevice9* device = Get_Device_Holder().Get()) {
            const D3DVIEWPORT9 viewport = {DWORD(x), DWORD(y), DWORD(width), DWORD(height), 0.0f, 1.0f};
            device->SetViewport(&viewport);
        }
    }

    Render_Point Get_Viewport_Origin() override { return m_origin; }
    Render_Size Get_Viewport_Size() override { return m_size; }

    void Reset_Viewport() override
    {
        // With slot 0 empty the viewport becomes 0 by 0.
        const Render_Size size = m_targets[0] ? m_targets[0]->Get_Size() : Render_Size{0, 0};
        Set_Viewport({0, 0}, {size.width, size.height});
    }

    // Null for an index past the count as well as for an empty slot.
    Render_Target* Peek_Render_Target(u32 index) override
    {
        return index < m_count ? m_targets[index].Get() : nullptr;
    }

private:
    // Every bound target and the bound depth buffer have this size.
    bool Matches_Bound(Render_Size size)
    {
        // The slot about to be replaced is compared too, so going from 800 by 600 to another size
        // means emptying the bound slots and the depth buffer first.
        for (u32 i = 0; i < m_count; ++i)
            if (Weak_Handle<Render_Target>& slot = m_targets[i]; slot && !Same(slot->Get_Size(), size))
                return false;
        return !m_depth || Same(m_depth->Get_Size(), size);
    }
    static bool Same(Render_Size a, Render_Size b) { return a.width == b.width && a.height == b.height; }

    Weak_Handle<Render_Target> m_targets[Max_Target_Slots];
    u32 m_count = Max_Target_Slots;
    Weak_Handle<Depth_Buffer> m_depth;
    Render_Point m_origin = {0, 0};
    Render_Size m_size = {0, 0};
    // True when the stored handles have been handed over since the last setter call.
    bool m_applied = false;
};

} // namespace

void Create_Render_Target_Manager(JQZ_ORVO::Owner_Ptr<Render_Target_Manager>& out)
{
    out.Reset(new Render_Target_Manager_Impl_DX9);
}

void Find_Render_Target_Handle(const char* name, Weak_Handle<Render_Target>& handle)
{
    Find_Render_Target_Handle(Get_Component_Id_Registry().Get_Id(name), handle);
}

} // namespace JQZ_Ombrelite_Jul_2007
