// The game renderer: walks the current render sequence once per frame and draws its entries.
#pragma once

#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "Core/Timer.h"
#include "Render/Render_Sequence.h"
#include "Render/Render_Slot_Settings.h"

#include <deque>

namespace JQZ_Ombrelite_Jul_2007 {

class Cycler_Clock;
class Mesh_Blender;
class Render_Target_Manager;
class Tridex_Object_Sorter;

/// The process-wide game renderer.
class Game_Renderer : public JQZ_ORVO::Global_Singleton<Game_Renderer> {
public:
    /// Draws one frame; presenting happens at the start of the next one.
    virtual void Render() = 0;
    /// The program's clock, which the renderer reads its time steps from (null: the high-resolution
    /// timer); a paced run's clock moves a step a frame, so its pictures do not depend on the machine.
    virtual void Set_Clock(Cycler_Clock* clock) { (void)clock; }
    /// A view is going away (every view's destructor tells the renderer); nothing by default.
    virtual void On_View_Destroyed(Tridex_View* view) { (void)view; }
    /// The frame callbacks, run after each frame while someone else still holds them.
    virtual JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Render_Callback>>& Get_Callbacks() = 0;
};

/// A renderer driven by a render sequence.
class Sequence_Renderer : public Game_Renderer {
public:
    /// Draws sequence from the next frame on (it is read every frame, so it may still be filled).
    virtual void Set_Render_Sequence(JQZ_ORVO::Ref_Ptr<Render_Sequence> sequence) = 0;
    /// A new, empty sequence.
    virtual JQZ_ORVO::Ref_Ptr<Render_Sequence> Create_Render_Sequence() = 0;
};

/// The single-threaded renderer.
class Game_Renderer_Impl_ST : public Sequence_Renderer {
public:
    /// Registers as the renderer, makes the render target manager, the object sorter over the
    /// slots' capacities and the mesh blender, and initialises the parameter mapping.
    explicit Game_Renderer_Impl_ST(const Render_Slot_Settings* slots);
    /// Tears down in reverse and deletes the parameter mapping.
    ~Game_Renderer_Impl_ST() override;

    void Render() override;
    /// From now on the time steps are read from clock (null: the timer); the next counts from now.
    void Set_Clock(Cycler_Clock* clock) override;
    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Render_Callback>>& Get_Callbacks() override { return m_callbacks; }
    void Set_Render_Sequence(JQZ_ORVO::Ref_Ptr<Render_Sequence> sequence) override;
    JQZ_ORVO::Ref_Ptr<Render_Sequence> Create_Render_Sequence() override;

    /// True while the queue is being drawn.
    bool Is_Rendering() const { return m_rendering; }
    /// The object sorter.
    Tridex_Object_Sorter& Get_Sorter() { return *m_sorter; }

private:
    void Draw_Queue();
    void Draw_View(Tridex_View& view, JQZ_ORVO::u32 first_slot, JQZ_ORVO::u32 last_slot);
    void Draw_Overlay_View(Tridex_View& view);
    void Run_Frame_Callbacks();
    JQZ_Core_Dec_2005::Timer_Reading Now() const;

    JQZ_ORVO::Owner_Ptr<Render_Target_Manager> m_target_manager;
    Cycler_Clock* m_clock = nullptr;
    JQZ_Core_Dec_2005::Timer_Reading m_previous_time = 0; // the reading at the previous Render
    bool m_rendering = false;
    JQZ_ORVO::Ref_Ptr<Render_Sequence> m_sequence;
    std::deque<Render_Entry> m_queue;
    JQZ_ORVO::Owner_Ptr<Tridex_Object_Sorter> m_sorter;
    JQZ_ORVO::Vector<JQZ_ORVO::u32> m_sort_modes;
    JQZ_ORVO::Vector<JQZ_ORVO::u32> m_capacities;
    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Render_Callback>> m_callbacks;
    JQZ_ORVO::Owner_Ptr<Mesh_Blender> m_mesh_blender;
};

/// The game's factory of its renderer, handed to the engine runner.
using Game_Renderer_Factory = void (*)(JQZ_ORVO::Owner_Ptr<Game_Renderer>& out, const Render_Slot_Settings* slots);

/// Makes a Game_Renderer_Impl_ST over the slot settings.
void Create_Game_Renderer(JQZ_ORVO::Owner_Ptr<Game_Renderer>& out, const Render_Slot_Settings* slots);

} // namespace JQZ_Ombrelite_Jul_2007
