// The game renderer: draws and presents one frame per call.
#pragma once

#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"
#include "Render/Render_Slot_Settings.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// The process-wide game renderer.
class Game_Renderer : public JQZ_ORVO::Global_Singleton<Game_Renderer> {
public:
    /// Draws and presents one frame.
    virtual void Render() = 0;
};

/// The single-threaded renderer; draws nothing yet but the debug console's view when there is one.
class Game_Renderer_Impl_ST : public Game_Renderer {
public:
    /// Keeps the slot settings (not owned) and initialises the parameter mapping.
    explicit Game_Renderer_Impl_ST(const Render_Slot_Settings* slots);
    /// Deletes the parameter mapping.
    ~Game_Renderer_Impl_ST() override;
    void Render() override;

private:
    const Render_Slot_Settings* m_slots;
};

/// The game's factory of its renderer, handed to the engine runner.
using Game_Renderer_Factory = void (*)(JQZ_ORVO::Owner_Ptr<Game_Renderer>& out, const Render_Slot_Settings* slots);

/// Makes a Game_Renderer_Impl_ST over the slot settings.
void Create_Game_Renderer(JQZ_ORVO::Owner_Ptr<Game_Renderer>& out, const Render_Slot_Settings* slots);

} // namespace JQZ_Ombrelite_Jul_2007
