// The render target manager: binds targets and a depth buffer to the device, keeps the viewport.
#pragma once

#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"
#include "Render/Render_Target.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Code that draws tells the manager which target goes into which slot and which depth buffer to
/// use, then asks it to apply; the manager ends and begins the device scene around every change.
class Render_Target_Manager : public JQZ_ORVO::Global_Singleton<Render_Target_Manager> {
public:
    ~Render_Target_Manager() override = default;
    /// Number of render-target slots.
    virtual JQZ_ORVO::u32 Get_Target_Count() = 0;
    /// False for an index past the slots, or a target whose size differs from the bound ones'.
    virtual bool Can_Set_Render_Target(const Weak_Handle<Render_Target>& target, JQZ_ORVO::u32 index) = 0;
    /// False for a depth buffer whose size differs from the bound targets'.
    virtual bool Can_Set_Depth_Buffer(const Weak_Handle<Depth_Buffer>& buffer) = 0;
    /// Binds target to slot index at the next Apply_Targets (the index is not checked here).
    virtual void Set_Render_Target(const Weak_Handle<Render_Target>& target, JQZ_ORVO::u32 index) = 0;
    /// Binds buffer at the next Apply_Targets.
    virtual void Set_Depth_Buffer(const Weak_Handle<Depth_Buffer>& buffer) = 0;
    /// Points out at the target of slot index (empty for an empty slot or an index past the slots).
    virtual void Get_Render_Target(JQZ_ORVO::u32 index, Weak_Handle<Render_Target>& out) = 0;
    /// Points out at the bound depth buffer.
    virtual void Get_Depth_Buffer(Weak_Handle<Depth_Buffer>& out) = 0;
    /// Ends the scene and unbinds every target and the depth buffer.
    virtual void Reset_Targets() = 0;
    /// Binds the slots and the depth buffer, begins the scene and covers slot 0's target with the
    /// viewport; nothing when already applied.
    virtual void Apply_Targets() = 0;
    /// Clears the viewport of the bound targets: colour, and depth with stencil, as asked.
    virtual void Clear(bool clear_color, bool clear_depth, D3DCOLOR color) = 0;
    /// Sets the viewport from a rectangle {x0, y0, x1, y1} in view units: x over [-aspect, aspect],
    /// y over [-1, 1] (top to bottom) of slot 0's target.
    virtual void Set_Viewport_From_View_Rect(const float rect[4]) = 0;
    /// Sets the viewport from p0 to p1 (p1 exclusive), clamped to slot 0's target on the device.
    virtual void Set_Viewport(Render_Point p0, Render_Point p1) = 0;
    /// The viewport as last asked for (not clamped).
    virtual Render_Point Get_Viewport_Origin() = 0;
    virtual Render_Size Get_Viewport_Size() = 0;
    /// The viewport over the whole of slot 0's target.
    virtual void Reset_Viewport() = 0;

    /// The target of slot index, or null (no handle is made).
    virtual Render_Target* Peek_Render_Target(JQZ_ORVO::u32 index) = 0;
};

/// Makes the manager (it becomes the singleton) with empty slots.
void Create_Render_Target_Manager(JQZ_ORVO::Owner_Ptr<Render_Target_Manager>& out);

} // namespace JQZ_Ombrelite_Jul_2007
