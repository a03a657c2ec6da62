// Cutscene_State_Machine: entry actions per state; the update only counts the fades and the skips.
#include "Game/Cutscene_State_Machine.h"

#include "Game/Camera/Camera_Offsets.h"
#include "Core/Log.h"
#include "Events/Event_Manager.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/World/Game_Events.h"
#include "Game/Level_Flow_Host.h"
#include "Game/Session_Presentation.h"
#include "Network/Lockstep/Controller_Buffer.h"
#include "System/Input/Tessery_Controls.h"

using namespace JQZ_ORVO;

namespace {

// A slot without a camera is skipped, so this also works when only one of the two exists.
void Set_Cameras_Cutscene_Mode(Level_Flow_Host& host, bool on)
{
    for (u32 i = 0; i < 2; ++i)
        if (Ingame_Camera* camera = host.Get_Ingame_Camera(i))
            camera->Set_Cutscene_Mode(on);
}

void Show_Hud(Level_Flow_Host& host, bool visible)
{
    if (Hud_Sink* hud = host.Get_Hud_Overlay())
        hud->Set_Visible(visible);
}

} // namespace

// Returns how long the effect lasts, which the fades use as m_duration. Without an overlay it is
// 0, so a fade ends on the first Update with a positive dt.
float Cutscene_State_Machine::Start_Overlay(int effect, bool reversed, bool instant) const
{
    Screen_Transition* overlay = Get_Screen_Transition();
    return overlay != nullptr ? overlay->Start_Effect(effect, reversed, instant) : 0.0f;
}

// The payload takes m_cutscene_id as it is now, so events must be posted before state_none clears
// it.
void Cutscene_State_Machine::Post(u32 event_id) const
{
    const Cutscene_Event payload = {m_cutscene_id};
    if (Event_Manager* events = Get_Event_Manager())
        events->Post(event_id, &payload, sizeof(payload), Event_Post_Local);
}

void Cutscene_State_Machine::Start(u32 cutscene_id, bool use_overlay, bool keep_control)
{
    Player_Manager* players = m_host.Get_Player_Manager();
    // A refused start changes nothing: state, id and player input stay as they were.
    if (players != nullptr && players->Are_Death_Conditions_Met())
        return;
    if (players != nullptr) {
        players->Set_Input_Enabled(false);
        players->Set_Awesome(true);
    }
    // Set before Set_State, because entering state_fading_out reads m_use_overlay at once.
    m_cutscene_id = cutscene_id;
    m_use_overlay = use_overlay;
    m_keep_control = keep_control;
    Set_State(state_fading_out);
}

void Cutscene_State_Machine::Skip()
{
    // Ignored during the fades and after the end, so a late call cannot run the end actions twice.
    if (m_state == state_playing || m_state == state_skip_requested)
        Set_State(m_keep_control ? state_ended : state_fading_back);
}

void Cutscene_State_Machine::Set_State(s32 state)
{
    // Entry actions run once per change of state. m_state is written before them because some
    // cases call Set_State again, and the inner call's state must be the one that stays.
    if (state == m_state)
        return;
    m_state = state;
    switch (state) {
    case state_none:
        m_cutscene_id = 0;
        break;
    case state_fading_out:
        m_skip_1 = false;
        // Outside a coop game the second vote counts as given, so the first player's press is
        // enough.
        m_skip_2 = !m_host.Is_Coop_Game();
        m_timer = 0.0f;
        m_duration = Start_Overlay(m_use_overlay ? 3 : 2, true, false);
        break;
    case state_playing:
        m_host.Pause_All_Entities();
        if (m_use_overlay) {
            Start_Overlay(3, false, false);
            // Without m_use_overlay, effect 2 was already run reversed by the fade out. With it,
            // effect 3 did the fade, so effect 2 is set here instantly; state_ended later plays it
            // forward on either path.
            Start_Overlay(2, true, true);
        }
        Set_Cameras_Cutscene_Mode(m_host, true);
        Show_Hud(m_host, false);
        Post(Event_Ids::cutscene_start);
        break;
    case state_skip_requested:
        // Passes straight on within the same call. With neither kept control nor overlay, one
        // request runs through state_fading_back to state_ended before Set_State returns.
        Set_State(m_keep_control ? state_ended : state_fading_back);
        break;
    case state_fading_back:
        if (m_use_overlay) {
            m_timer = 0.0f;
            m_duration = Start_Overlay(3, true, false);
        } else {
            Set_State(state_ended);
        }
        break;
    case state_ended:
        if (Game_Controls* controls = m_host.Get_Controls())
            controls->Stop_All_Rumble();
        Stop_Camera_Shake();
        // With m_keep_control the cameras stay in cutscene mode, the entities stay paused and the
        // players' input stays off. The HUD waits for On_Level_Start, which m_restore_hud tells to
        // show it.
        if (m_keep_control) {
            Start_Overlay(2, false, false);
            m_restore_hud = true;
        } else {
            if (m_use_overlay) {
                Start_Overlay(2, false, true);
                Start_Overlay(3, false, false);
            } else {
                Start_Overlay(2, false, false);
            }
            Set_Cameras_Cutscene_Mode(m_host, false);
            if (Player_Manager* players = m_host.Get_Player_Manager()) {
                players->Set_Input_Enabled(true);
                players->Set_Awesome(false);
            }
            m_host.Resume_All_Entities();
            Show_Hud(m_host, true);
        }
        // Posted on both paths, after entities and players are restored where that applies. The id
        // is still set, since only state_none clears it.
        Post(Event_Ids::cutscene_end);
        break;
    default:
        break;
    }
}

void Cutscene_State_Machine::Update(float dt, const Player_Input_Frame& frame_1, const Player_Input_Frame* frame_2)
{
    switch (m_state) {
    case state_fading_out:
        m_timer += dt;
        if (m_timer > m_duration)
            Set_State(state_playing);
        break;
    case state_playing:
        // Presses are remembered, so in a coop game the two players need not press in the same
        // frame. A null frame_2 adds no vote.
        if (frame_1.Is_Pressed(action_skip))
            m_skip_1 = true;
        if (frame_2 != nullptr && frame_2->Is_Pressed(action_skip))
            m_skip_2 = true;
        if (m_skip_1 && m_skip_2)
            Set_State(state_skip_requested);
        break;
    case state_fading_back:
        m_timer += dt;
        if (m_timer > m_duration)
            Set_State(state_ended);
        break;
    default:
        break;
    }
}

void Cutscene_State_Machine::On_Level_Destroy()
{
    // Only notes the fact; the reset itself waits for On_Level_Enter.
    m_was_active_on_destroy = m_state != state_none;
    if (m_was_active_on_destroy)
        JQZ_LOG_WARNING("Cutscene active on Level_Destroy!");
}

void Cutscene_State_Machine::On_Level_Enter()
{
    if (!m_was_active_on_destroy)
        return;
    m_was_active_on_destroy = false;
    JQZ_LOG_WARNING("Cutscene was active on Level_Destroy, resetting state.");
    // Both effects are played forward instantly and the state is dropped without posting
    // cutscene_end.
    Start_Overlay(3, false, true);
    Start_Overlay(2, false, true);
    m_state = state_none;
    m_cutscene_id = 0;
}

void Cutscene_State_Machine::On_Level_Start()
{
    // The flag is cleared on use, so a cutscene that kept control brings the HUD back once, at the
    // next level start.
    if (m_restore_hud) {
        m_restore_hud = false;
        Show_Hud(m_host, true);
    }
    // A cutscene still active here has its transitions reset first, then effect 3 is put reversed
    // at once, so Reset_All must not come after it.
    if (Is_Active()) {
        if (Screen_Transition* overlay = Get_Screen_Transition())
            overlay->Reset_All();
        Start_Overlay(3, true, true);
    }
}

void Cutscene_State_Machine::Record_State(Entity_State_Recorder& recorder, u32 owner_id) const
{
    // Flags and timers are turned into u32 values so that the recorded block is eight equal words
    // with no padding bytes in it.
    const u32 state[8] = {m_cutscene_id,  u32(m_skip_1),     u32(m_skip_2),     State_Bits(m_timer),
                          State_Bits(m_duration), u32(m_state), u32(m_keep_control), u32(m_use_overlay)};
    recorder.Record(owner_id, 1, state, sizeof state, 0);
}
