// Views: one camera's look at one scene, drawn slot by slot when its render entry comes up.
#pragma once

#include "Engine/Component_Interface.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Camera_Provider;
class Minidex;
class Tridex_Object_Processor;
struct View_Setup;

/// A view registered under its component id; render entries reach it through weak handles.
class Tridex_View : public Component_Interface_Base<Tridex_View> {
public:
    ~Tridex_View() override = default;
    /// The rectangle {x0, y0, x1, y1} the view covers: x over [-aspect, aspect], y over [-1, 1]
    /// (top to bottom) of render target 0. The setters below do nothing unless a view keeps them.
    virtual void Set_Viewport(float x0, float y0, float x1, float y1) { (void)x0, (void)y0, (void)x1, (void)y1; }
    /// The camera read at the next Update_From_Camera.
    virtual void Set_Camera(const Weak_Handle<Camera_Provider>& camera) { (void)camera; }
    /// The scene shown (an empty handle: none).
    virtual void Set_Scene(const Weak_Handle<Minidex>& scene) { (void)scene; }
    /// The viewport over the whole of render target 0 (or the display's default target).
    virtual void Reset_Viewport() {}
    /// The four viewport values, or null.
    virtual const float* Get_Viewport() { return nullptr; }
    /// Whether Prepare clears depth and stencil.
    virtual void Set_Clear_Depth(bool clear) { (void)clear; }
    /// Whether Prepare clears the colour target.
    virtual void Set_Clear_Color_Enabled(bool clear) { (void)clear; }
    /// The clear colour; c3 becomes the packed alpha, c2 red, c1 green, c0 blue.
    virtual void Set_Clear_Color(float c0, float c1, float c2, float c3) { (void)c0, (void)c1, (void)c2, (void)c3; }
    /// User clip plane index (0 to 3), handed to the scene at every Prepare.
    virtual void Set_Clip_Plane(JQZ_ORVO::u32 index, bool enabled, const float plane[4])
    {
        (void)index, (void)enabled, (void)plane;
    }
    /// Sets or clears one bit of the view's mask (not read when drawing).
    virtual void Set_Mask_Bit(JQZ_ORVO::u32 bit, bool value) { (void)bit, (void)value; }
    /// The layer mask becomes 1 << layer.
    virtual void Set_Layer(JQZ_ORVO::u32 layer) { (void)layer; }
    /// A stored byte (not read when drawing).
    virtual void Set_Flag(JQZ_ORVO::u8 flag) { (void)flag; }
    /// The scene shown, or null.
    virtual Minidex* Get_Scene() = 0;
    /// Copies the camera's values for this frame (the renderer calls it once per frame).
    virtual void Update_From_Camera() = 0;
    /// Viewport, clears, the view's transform record and its scene's visible objects filed into
    /// processor.
    virtual void Prepare(Tridex_Object_Processor& processor) = 0;
    /// The transform record of the last Prepare.
    virtual const View_Setup& Get_View_Setup() = 0;
};

} // namespace JQZ_Ombrelite_Jul_2007
