// Transition_State_Machine: a gate transition runs 4 -> 5 -> 1 -> 6 -> 7, a forced one 6 -> 7; after
// the load Level_Start leads through 2 -> 3 -> 8 or straight to 8, and 8 returns to 0.
#include "Game/Transition_State_Machine.h"

#include "Core/Log.h"
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Level_Flow_Host.h"
#include "Game/Session_Presentation.h"
#include "System/Command_Line_Options.h"
#include "System/Input/Tessery_Controls.h"

using namespace JQZ_ORVO;

Transition_State_Machine::Transition_State_Machine(Level_Flow_Host& host) : m_host(host)
{
    if (Game_Controls* controls = m_host.Get_Controls())
        m_saved_rumble = controls->Is_Rumble_Enabled();
}

s32 Transition_State_Machine::Overlay_Effect() const
{
    switch (m_pending_event.m_type) {
    case Transition_Type::death_restart:
        return 4;
    case Transition_Type::checkpoint_reset:
    case Transition_Type::other_entry_2:
        return 5;
    default:
        return 1;
    }
}

void Transition_State_Machine::On_Event(const Transition_Gate_Event* payload)
{
    JQZ_LOG("Transition_State_Machine: Gate Event");
    if (Is_Transition_Active()) {
        JQZ_LOG("Transition_State_Machine: Event ignored, already has an active level transition.");
        return;
    }
    m_pending_event = {Transition_Type::door, payload->m_item_id, 0, 0};
    Set_State(transition_state_waiting_door);
}

void Transition_State_Machine::On_Event(const Transition_Forced_Event* payload)
{
    const Transition_Record forced = {payload->m_type, 0, payload->m_level, payload->m_value};
    if (!m_host.Starts_Transitions_In_Steps()) {
        m_pending_event = forced;
        Set_State(transition_state_effect_out);
        return;
    }
    const bool fading =
        m_transition_state == transition_state_effect_out || m_transition_state == transition_state_initiate;
    if (fading && m_pending_event.m_type == Transition_Type::invalid) {
        // The partner's request was stepped before the event reached this machine.
        m_pending_event = forced;
        return;
    }
    if (fading)
        return;
    m_forced_event = forced;
    m_host.Ask_Transition_Start();
}

void Transition_State_Machine::Begin_Forced_In_Step()
{
    if (m_transition_state == transition_state_effect_out || m_transition_state == transition_state_initiate)
        return;
    m_pending_event = m_forced_event;
    m_forced_event = {Transition_Type::invalid, 0, 0, 0};
    Set_State(transition_state_effect_out);
}

void Transition_State_Machine::Fade_In()
{
    if (m_fade_in_sound)
        m_host.Play_Game_Sound(sound_level_start);
    else
        m_fade_in_sound = true;
    if (Screen_Transition* overlay = Get_Screen_Transition())
        overlay->Start_Effect(Overlay_Effect(), false, false);
}

void Transition_State_Machine::Set_State(s32 state)
{
    if (state == m_transition_state)
        return;
    const s32 before = m_transition_state;
    m_transition_state = state;
    switch (state) {
    case transition_state_running_out:
        JQZ_LOG("Transition_State_Machine: Player(s) running out");
        m_state_timer = running_out_time;
        m_transition = m_host.Find_Transition_Obj(m_pending_event.m_source_portal_id);
        if (m_transition != nullptr)
            m_transition->m_flags |= Transition_Obj::flag_in_use;
        break;
    case transition_state_waiting_ground:
        // A player who jumped into the gate may never land (past the gate lies no floor): the
        // wait for the ground is bounded like the run out.
        m_state_timer = running_out_time;
        break;
    case transition_state_running_in: {
        JQZ_LOG("Transition_State_Machine: Player(s) running in");
        // The tuning value is read at each entry: the definition script may set it at any time.
        m_state_timer = g_transition_delay_in;
        if (Transition_Obj* portal = m_host.Find_Transition_Obj(m_pending_event.m_target_portal_id)) {
            portal->Open_For_Entry();
            portal->m_flags |= Transition_Obj::flag_in_use;
            // They come in from beyond the gate and walk through it into the level.
            if (Player_Manager* players = m_host.Get_Player_Manager()) {
                players->Teleport_Players(portal->Get_Exit_Point(), true);
                players->Walk_Players_To(portal->m_walk_in_x);
                // The gate is the last place reached: a player who falls out comes back beside it.
                players->Set_Respawn_Pos(portal->Get_Entry_Point());
            }
        }
        break;
    }
    case transition_state_effect_out: {
        JQZ_LOG("Transition_State_Machine: Effect out");
        if (m_fade_out_sound)
            m_host.Play_Game_Sound(sound_level_end);
        else
            m_fade_out_sound = true;
        Screen_Transition* overlay = Get_Screen_Transition();
        // Test runs that skip the level waits go black at once.
        const bool instant = Get_Skip_Level_Waits_Option();
        m_fade_duration = overlay != nullptr ? overlay->Start_Effect(Overlay_Effect(), true, instant) : 0.0f;
        m_fade_timer = 0.0f;
        if (Game_Controls* controls = m_host.Get_Controls()) {
            m_saved_rumble = controls->Is_Rumble_Enabled();
            controls->Set_Rumble_Enabled(false);
        }
        break;
    }
    case transition_state_initiate:
        JQZ_LOG("Transition_State_Machine: Initiate");
        m_transition = nullptr; // its level is about to go
        if (Event_Manager* events = Get_System_Event_Manager())
            events->Post(Event_Ids::transition_execute, &m_pending_event, sizeof(m_pending_event),
                         Event_Post_Local);
        break;
    case transition_state_done:
        JQZ_LOG("Transition_State_Machine: Done");
        m_pending_event = {Transition_Type::invalid, 0, 0, 0};
        if (before == transition_state_waiting_players)
            if (Player_Manager* players = m_host.Get_Player_Manager())
                players->Set_Input_Enabled(true);
        Set_State(transition_state_none);
        break;
    default:
        break;
    }
}

void Transition_State_Machine::Pre_Update(float dt)
{
    if (m_transition_state != transition_state_effect_out)
        return;
    m_fade_timer += dt;
    // A fade begun by the partner's request waits for the event that names where it leads.
    if (m_fade_duration < m_fade_timer && m_pending_event.m_type != Transition_Type::invalid &&
        m_host.May_Leave_Level()) {
        JQZ_LOG("Transition_State_Machine: Screen is black");
        Set_State(transition_state_initiate);
    }
}

void Transition_State_Machine::Update(float dt)
{
    Player_Manager* players = m_host.Get_Player_Manager();
    switch (m_transition_state) {
    case transition_state_running_out: {
        m_state_timer -= dt;
        bool out = false;
        if (m_transition != nullptr && players != nullptr) {
            const View_Box bounds = players->Get_Players_Bounds();
            const float p = m_transition->m_x;
            out = m_transition->m_faces_positive ? p < bounds.min_x : p > bounds.max_x;
        }
        if (out || m_state_timer < 0.0f)
            Set_State(transition_state_effect_out);
        break;
    }
    case transition_state_running_in:
        m_state_timer -= dt;
        if (m_state_timer < 0.0f) {
            JQZ_LOG("Transition_State_Machine: Waiting this player");
            Set_State(transition_state_waiting_players);
            Fade_In();
        }
        break;
    case transition_state_waiting_players:
        if (players == nullptr || !players->Is_Any_Player_Walking()) {
            JQZ_LOG("Transition_State_Machine: This player done running");
            // Looked up again: the portal belongs to the level that was built after the fade.
            if (Transition_Obj* portal = m_host.Find_Transition_Obj(m_pending_event.m_target_portal_id))
                portal->Close();
            Set_State(transition_state_done);
        }
        break;
    case transition_state_waiting_door: {
        const Transition_Obj* gate = m_host.Find_Transition_Obj(m_pending_event.m_source_portal_id);
        if (gate != nullptr && gate->m_state == Transition_Obj::state_open) {
            JQZ_LOG("Transition_State_Machine: Door is open");
            Set_State(transition_state_waiting_ground);
        }
        break;
    }
    case transition_state_waiting_ground:
        m_state_timer -= dt;
        if (players == nullptr || players->Are_All_Players_On_Ground()) {
            JQZ_LOG("Transition_State_Machine: Players are on ground");
            Set_State(transition_state_running_out);
        } else if (m_state_timer < 0.0f) {
            JQZ_LOG("Transition_State_Machine: Players still in the air; running out");
            Set_State(transition_state_running_out);
        }
        break;
    default:
        break;
    }
}

void Transition_State_Machine::Level_Start(u32 target_portal_id)
{
    JQZ_LOG("Transition_State_Machine: Level_Start");
    m_pending_event.m_target_portal_id = target_portal_id;
    m_forced_event = {Transition_Type::invalid, 0, 0, 0};
    if (target_portal_id != 0) {
        JQZ_LOG("Transition_State_Machine: Doing a portal transition");
        Set_State(transition_state_running_in);
    } else {
        Fade_In();
        Set_State(transition_state_done);
    }
    if (Game_Controls* controls = m_host.Get_Controls())
        controls->Set_Rumble_Enabled(m_saved_rumble);
}

void Transition_State_Machine::Record_State(Entity_State_Recorder& recorder, u32 owner_id) const
{
    // The fade to black runs on each machine's own frames and overlay, so its timer, its length and
    // the moment it hands over to the level change are each machine's own: the two states of the
    // fade count as one, and its timers and the gate it lets go of are left out. The gate by its
    // object id (its address differs between machines).
    const bool fading =
        m_transition_state == transition_state_effect_out || m_transition_state == transition_state_initiate;
    const s32 state = fading ? s32(transition_state_effect_out) : m_transition_state;
    // While it fades, where it leads is left out too: a forced transition's event may reach one
    // machine after the step that began the fade on both.
    const Transition_Record pending = fading ? Transition_Record{Transition_Type::invalid, 0, 0, 0} : m_pending_event;
    const u32 record[7] = {u32(state),
                           State_Bits(m_state_timer),
                           pending.m_type,
                           pending.m_source_portal_id,
                           pending.m_level_id,
                           pending.m_target_portal_id,
                           m_transition != nullptr && !fading ? m_transition->Get_Obj_Id() : 0xFFFFFFFFu};
    recorder.Record(owner_id, 1, record, sizeof record, 0);
}
