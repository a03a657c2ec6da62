// Views: one camera's look at one scene, drawn slot by slot when its render entry comes up.
#pragma once

#include "Engine/Component_Interface.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Minidex;
class Tridex_Object_Processor;
struct View_Setup;

/// A view registered under its component id; render entries reach it through weak handles.
class Tridex_View : public Component_Interface_Base<Tridex_View> {
public:
    ~Tridex_View() override = default;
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
