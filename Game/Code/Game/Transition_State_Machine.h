// Transition_State_Machine: leaving a level through a portal or a forced transition, the fade to
// black that starts the level start-up, and the fade and walk-in of the next level.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/World/Game_Events.h"

class Entity_State_Recorder;
class Level_Flow_Host;
class Transition_Obj;

/// Held by value by the game manager; starts on transition_gate and transition_forced.
class Transition_State_Machine : private System_Event_Handler<Transition_Gate_Event>,
                                 private System_Event_Handler<Transition_Forced_Event> {
public:
    enum State : JQZ_ORVO::s32 {
        transition_state_none = 0,
        transition_state_running_out = 1,
        transition_state_running_in = 2,
        transition_state_waiting_players = 3,
        transition_state_waiting_door = 4,
        transition_state_waiting_ground = 5,
        transition_state_effect_out = 6,
        transition_state_initiate = 7,
        transition_state_done = 8,
    };
    /// Game audio events of the fades.
    static constexpr JQZ_ORVO::s32 sound_level_end = 5;
    static constexpr JQZ_ORVO::s32 sound_level_start = 6;
    /// Seconds the players have to walk out of a portal.
    static constexpr float running_out_time = 3.0f;

    explicit Transition_State_Machine(Level_Flow_Host& host);

    /// Every step in every game-manager state: the fade to black.
    void Pre_Update(float dt);
    /// Every gameplay step.
    void Update(float dt);
    /// The new level starts (target portal id 0: no portal).
    void Level_Start(JQZ_ORVO::u32 target_portal_id);
    bool Is_Transition_Active() const { return m_transition_state != transition_state_none; }
    /// A step took a forced transition's start from the input frames (lock-step): the fade begins
    /// now, with the event's destination if it has come, else as soon as it comes; a fade already
    /// running is left as it is.
    void Begin_Forced_In_Step();
    /// The entry actions of s; setting the current state again does nothing.
    void Set_State(JQZ_ORVO::s32 state);

    /// The fade to black before a level change runs (its last two states).
    bool Is_Fading() const
    {
        return m_transition_state == transition_state_effect_out || m_transition_state == transition_state_initiate;
    }
    /// A forced transition's event has come and waits for the step that starts it.
    bool Has_Forced_Event() const { return m_forced_event.m_type != Transition_Type::invalid; }

    JQZ_ORVO::s32 Get_State() const { return m_transition_state; }
    const Transition_Record& Get_Pending_Event() const { return m_pending_event; }
    /// Offers the deterministic members to recorder under owner_id (the step hash).
    void Record_State(Entity_State_Recorder& recorder, JQZ_ORVO::u32 owner_id) const;

private:
    void On_Event(const Transition_Gate_Event* payload) override;
    void On_Event(const Transition_Forced_Event* payload) override;
    void Fade_In();
    JQZ_ORVO::s32 Overlay_Effect() const;

    Level_Flow_Host& m_host;
    JQZ_ORVO::s32 m_transition_state = transition_state_none;
    float m_state_timer = 0.0f;
    Transition_Record m_pending_event = {9, 0, 0, 0};
    float m_fade_timer = 0.0f;
    float m_fade_duration = 0.0f;
    bool m_saved_rumble = true;
    bool m_fade_in_sound = false;
    bool m_fade_out_sound = false;
    Transition_Obj* m_transition = nullptr;
    /// A forced transition's event that waits for its step (lock-step only).
    Transition_Record m_forced_event = {Transition_Type::invalid, 0, 0, 0};
};
