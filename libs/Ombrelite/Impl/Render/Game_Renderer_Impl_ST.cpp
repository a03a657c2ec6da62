// The game renderer: camera copies and scene updates, the queue walk, the console overlay, callbacks.
#include "Render/Game_Renderer.h"

#include "Debug/Debug_Console.h"
#include "Debug/Ingame_Profiler.h"
#include "Display/Display_Control.h"
#include "Engine/System_Cycler.h"
#include "Render/Device_Holder.h"
#include "Render/Frame_Stats.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "Render/Render_Target_Manager.h"
#include "Render/Tridex_Object_Sorter.h"
#include "Scenery/Draw_Sorted_Objects.h"
#include "Scenery/Mesh_Blender.h"
#include "Scenery/Minidex.h"

using JQZ_Core_Dec_2005::Read_Timer;
using JQZ_Core_Dec_2005::Timer_Reading;
using JQZ_Core_Dec_2005::Timer_Seconds_Between;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Passes 0 to 3.
constexpr u32 All_Passes = 15;
// Slots 0 to 2 are drawn with the visibility test on.
constexpr u32 Last_Tested_Slot = 2;

// Null when there is no console; the loops over the overlays skip it.
Tridex_View* Overlay_View()
{
    Debug_Console* console = Debug_Console::Instance();
    return console ? console->Get_Render_View() : nullptr;
}

// The profiler's bars, over everything else.
Tridex_View* Profiler_View()
{
    Ingame_Profiler* profiler = Ingame_Profiler::Instance();
    return profiler ? profiler->Get_Render_View() : nullptr;
}

} // namespace

// The slot settings are copied before the sorter is made, because the sorter is built from the
// capacities. Without settings both arrays keep their default state.
Game_Renderer_Impl_ST::Game_Renderer_Impl_ST(const Render_Slot_Settings* slots)
{
    Create_Render_Target_Manager(m_target_manager);
    // The first frame's step counts from here, not from the timer's origin.
    m_previous_time = Read_Timer();
    if (slots) {
        m_sort_modes = slots->m_sort_modes;
        m_capacities = slots->m_capacities;
    }
    m_sorter.Reset(new Tridex_Object_Sorter(m_capacities.Begin(), m_capacities.End()));
    Create_Mesh_Blender(m_mesh_blender);
    Initialize_Parameter_Mappings();
}

// The queue and the sequence, whose entries can refer to render targets, are let go before the
// target manager.
Game_Renderer_Impl_ST::~Game_Renderer_Impl_ST()
{
    m_mesh_blender.Reset();
    m_callbacks.Free();
    m_sort_modes.Free();
    m_capacities.Free();
    m_sorter.Reset();
    m_queue.clear();
    m_sequence.Reset();
    m_target_manager.Reset();
    Set_Fog_Source(nullptr);
    Shutdown_Parameter_Mappings();
}

void Game_Renderer_Impl_ST::Set_Render_Sequence(Ref_Ptr<Render_Sequence> sequence) { m_sequence = sequence; }

Ref_Ptr<Render_Sequence> Game_Renderer_Impl_ST::Create_Render_Sequence() { return Create_Render_Sequence_Impl(); }

// A null clock goes back to the system timer. The previous time is read again from the new source,
// so the next step is not the difference between two unrelated clocks.
void Game_Renderer_Impl_ST::Set_Clock(Cycler_Clock* clock)
{
    m_clock = clock;
    m_previous_time = Now();
}

Timer_Reading Game_Renderer_Impl_ST::Now() const { return m_clock != nullptr ? m_clock->Now() : Read_Timer(); }

// Runs a frame in three stages: all cameras and scenes are updated, then everything is drawn, then
// the scenes are told that the frame is over. Updating first means that no view is drawn while
// another still waits for its update.
void Game_Renderer_Impl_ST::Render()
{
    Device_Holder& device = Get_Device_Holder();
    Display_Control* display = Display_Control::Instance();
    if (display)
        display->On_Render_Begin(device);

    const Timer_Reading now = Now();
    // Seconds since the last call: 0.016 for a frame of 16 ms.
    const float dt = Timer_Seconds_Between(now, m_previous_time);
    m_previous_time = now;

    // Each view's camera for the whole frame; a scene shown by several views updates once.
    if (m_sequence)
        for (const Render_Entry& entry : m_sequence->Get_Entries())
            if (Tridex_View* view = entry.view.Get()) {
                view->Update_From_Camera();
                if (Minidex* scene = view->Get_Scene()) {
                    scene->Begin_Frame();
                    scene->Update(dt);
                }
            }
    // Overlay scenes get the time step but neither Begin_Frame nor End_Frame.
    for (Tridex_View* overlay : {Overlay_View(), Profiler_View()})
        if (overlay) {
            overlay->Update_From_Camera();
            if (Minidex* scene = overlay->Get_Scene())
                scene->Update(dt);
        }

    Draw_Queue();

    if (m_sequence)
        for (const Render_Entry& entry : m_sequence->Get_Entries())
            if (Tridex_View* view = entry.view.Get())
                if (Minidex* scene = view->Get_Scene())
                    scene->End_Frame();
    if (display)
        display->On_Render_End(device);
}

// Walks a copy of the sequence, entry by entry, then adds the overlays and the frame callbacks,
// and records how long both parts took.
void Game_Renderer_Impl_ST::Draw_Queue()
{
    m_rendering = true;
    // The walk uses its own copies, so a callback that edits the sequence does not disturb the
    // entries being walked.
    if (m_sequence)
        for (const Render_Entry& entry : m_sequence->Get_Entries())
            m_queue.push_back(entry);
    Display_Control* display = Display_Control::Instance();
    if (display)
        display->Begin_Frame();
    // The timings use the system timer even when a clock is set, so they show real time rather
    // than game time.
    const Timer_Reading t0 = Read_Timer();

    if (m_sequence) {
        // True while target changes are collected but not applied. Two targets, a depth buffer and
        // then a view cost one reset, three sets and one apply, made just before the view is
        // drawn.
        bool change_open = false;
        auto apply = [&] {
            if (change_open) {
                m_target_manager->Apply_Targets();
                change_open = false;
            }
        };
        while (!m_queue.empty()) {
            const Render_Entry& entry = m_queue.front();
            // The first member that is set decides the kind of entry, in the order view, effect,
            // render target, depth buffer, callback. An entry with none of them is just removed.
            if (Tridex_View* view = entry.view.Get()) {
                apply();
                Draw_View(*view, entry.first_slot, entry.last_slot);
            } else if (Full_Screen_Effect* effect = entry.effect.Get()) {
                apply();
                effect->Render();
            } else if (entry.render_target) {
                if (!change_open) {
                    m_target_manager->Reset_Targets();
                    change_open = true;
                }
                m_target_manager->Set_Render_Target(entry.render_target, u32(entry.target_index));
            } else if (entry.depth_buffer) {
                if (!change_open) {
                    m_target_manager->Reset_Targets();
                    change_open = true;
                }
                m_target_manager->Set_Depth_Buffer(entry.depth_buffer);
            } else if (entry.callback) {
                apply();
                s32 context = 0;
                entry.callback->Call(&context);
            }
            // Only now, since entry refers to the front element and would dangle after the pop.
            m_queue.pop_front();
        }
        // Changes at the end of the sequence have no drawing entry after them; applying them here
        // puts them in force for the overlays and frame callbacks.
        apply();
    }
    // The scenes drawn may be gone by the next frame: no fog outlives the walk.
    Set_Fog_Source(nullptr);

    if (m_mesh_blender)
        m_mesh_blender->On_Queue_Drawn();
    // The console comes first and the profiler on top of it. Both go to whatever target the walk
    // left in place, and are left out if there is none.
    for (Tridex_View* overlay : {Overlay_View(), Profiler_View()})
        if (overlay && m_target_manager->Peek_Render_Target(0))
            Draw_Overlay_View(*overlay);
    Run_Frame_Callbacks();

    const Timer_Reading t1 = Read_Timer();
    if (m_mesh_blender)
        m_mesh_blender->On_Frame_End();
    if (display)
        display->End_Frame();
    const Timer_Reading t2 = Read_Timer();
    m_rendering = false;

    Frame_Timings& timings = Get_Frame_Timings();
    // Covers the walk, the overlays and the callbacks; other_ms covers the blender's end of frame
    // and the display's End_Frame. Seconds become milliseconds, so 0.004 is stored as 4.
    timings.render_ms = Timer_Seconds_Between(t1, t0) * 1000.0f;
    timings.other_ms = Timer_Seconds_Between(t2, t1) * 1000.0f;
}

// Prepare fills the shared sorter, whose slots are then sorted, drawn and emptied in rising order.
// Both ends of the slot range are included.
void Game_Renderer_Impl_ST::Draw_View(Tridex_View& view, u32 first_slot, u32 last_slot)
{
    view.Prepare(*m_sorter);
    if (Minidex* scene = view.Get_Scene()) {
        const Ref_Ptr<Fog_Control> fog = scene->Get_Fog_Control();
        Set_Fog_Source(fog.Get());
    }
    const View_Setup& setup = view.Get_View_Setup();
    const u32 slots = m_sorter->Get_Slot_Count();
    for (u32 slot = 0; slot < slots; ++slot) {
        // A slot beyond the configured modes is not sorted.
        m_sorter->Sort_Slot(slot, slot < m_sort_modes.Size() ? m_sort_modes[slot] : u32(Sort_None));
        if (first_slot <= slot && slot <= last_slot) {
            Sort_Entry* const* first = nullptr;
            Sort_Entry* const* end = nullptr;
            m_sorter->Get_Slot_List(slot, first, end);
            Draw_Sorted_Objects(setup, first, end, slot <= Last_Tested_Slot, All_Passes);
        }
        // Slots outside the range are emptied too, or their objects would turn up in the next
        // view. With five slots and a range of 1 to 2, two are drawn and five cleared.
        m_sorter->Clear_Slot(slot);
    }
}

// Unlike Draw_View, this draws all slots in descending order with the visibility test off, and
// sets no fog; the walk has already cleared it.
void Game_Renderer_Impl_ST::Draw_Overlay_View(Tridex_View& view)
{
    view.Prepare(*m_sorter);
    const View_Setup& setup = view.Get_View_Setup();
    const u32 slots = m_sorter->Get_Slot_Count();
    for (u32 slot = 0; slot < slots; ++slot) {
        m_sorter->Sort_Slot(slot, Sort_Descending);
        Sort_Entry* const* first = nullptr;
        Sort_Entry* const* end = nullptr;
        m_sorter->Get_Slot_List(slot, first, end);
        Draw_Sorted_Objects(setup, first, end, false, All_Passes);
        m_sorter->Clear_Slot(slot);
    }
}

void Game_Renderer_Impl_ST::Run_Frame_Callbacks()
{
    u32 i = 0;
    while (i < m_callbacks.Size()) {
        // A callback that only this array still holds is dropped, unordered.
        if (m_callbacks[i] && m_callbacks[i]->Ref_Count() > 1) {
            // This extra reference keeps the callback alive through its own call, even if the
            // other owners let go of it meanwhile.
            Ref_Ptr<Render_Callback> callback = m_callbacks[i];
            s32 context = 0;
            callback->Call(&context);
            ++i;
        } else {
            // The last element fills the gap and i stays put, so the moved one is checked next:
            // dropping A from A, B, C leaves C, B.
            m_callbacks[i] = m_callbacks.Back();
            m_callbacks.Pop_Back();
        }
    }
}

void Create_Game_Renderer(JQZ_ORVO::Owner_Ptr<Game_Renderer>& out, const Render_Slot_Settings* slots)
{
    out.Reset(new Game_Renderer_Impl_ST(slots));
}

} // namespace JQZ_Ombrelite_Jul_2007
