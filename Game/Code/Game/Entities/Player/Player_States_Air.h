// The air and impact states of a player character: Jumping, Falling, Landing, Ground_Stomp,
// Ground_Slide and Power_Dash.
#pragma once

#include "Game/Entities/Player/Player_Move_State.h"

#include "Audio/Audio_Event_Control.h"

// Declares the airborne and impact states as separate final classes over Player_Move_State. Every
// constructor passes a fixed state id to the base, so the creator supplies just the machine and
// the player. The work is split over the same four overrides: Enter, Update with the time step,
// Apply_Anim_Vars and Exit. Phases, timers and one-byte flags are private members, so they carry
// over from one call to the next. Their initialisers run once, when the object is built, and not
// on a later Enter.
class State_Jumping final : public Player_Move_State {
public:
    State_Jumping(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Jumping, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    JQZ_ORVO::u32 m_phase = 0;
    JQZ_ORVO::u8 m_running = 0;
    float m_turn_timer = 0.0f;
    JQZ_ORVO::u8 m_late_turn = 0;
    JQZ_ORVO::u8 m_wall_touched = 0;
    JQZ_ORVO::u8 m_re_pressed = 0;
    float m_air_time = 0.0f;
};

// Gives other code a look at its phase through Get_Phase, which is const and returns a copy, so a
// caller can read the phase but not change it.
class State_Falling final : public Player_Move_State {
public:
    State_Falling(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Falling, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

    /// 0 falling from a jump, 1 normal, 2 fast, 3 very fast.
    JQZ_ORVO::u32 Get_Phase() const { return m_phase; }

private:
    // Starts at 1, the normal fall in the list above, so Get_Phase returns a listed value even
    // before Enter has run.
    JQZ_ORVO::u32 m_phase = 1;
    JQZ_ORVO::u8 m_running = 0;
    float m_slide_off_timer = 0.0f;
    float m_wall_delay = 0.0f;
    JQZ_ORVO::u8 m_low_box = 0;
};

class State_Landing final : public Player_Move_State {
public:
    State_Landing(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Landing, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    float m_time = 0.0f;
    JQZ_ORVO::u8 m_jump_queued = 0;
    JQZ_ORVO::u8 m_quiet = 0;
};

class State_Ground_Stomp final : public Player_Move_State {
public:
    State_Ground_Stomp(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Ground_Stomp, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    // Also the starting value of m_phase, so a newly built object is already in the preparing
    // phase.
    static constexpr JQZ_ORVO::u32 phase_preparing = 3;
    JQZ_ORVO::u32 m_phase = phase_preparing;
    float m_prep_time = 0.0f;
    JQZ_ORVO::u32 m_ground_steps = 0;
};

class State_Ground_Slide final : public Player_Move_State {
public:
    State_Ground_Slide(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Ground_Slide, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    /// The ledge hook touched during the slide (object id), grabbed when the slide leaves the edge.
    JQZ_ORVO::u32 m_ledge_hook = 0xFFFFFFFFu;
    float m_slide_time = 0.0f;
    JQZ_ORVO::u8 m_attack_queued = 0;
    float m_reverse_timer = 0.0f;
    // Held by value, so the handle lives as long as the state object and every method of the state
    // can reach it.
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_slide_sound;
};

class State_Power_Dash final : public Player_Move_State {
public:
    State_Power_Dash(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Power_Dash, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    void Launch();

    // Private to this class. State_Ground_Stomp has its own constant with the same name and value,
    // so changing one leaves the other as it was.
    static constexpr JQZ_ORVO::u32 phase_preparing = 3;
    JQZ_ORVO::u32 m_phase = phase_preparing;
    JQZ_ORVO::u8 m_launched = 0;
    JQZ_ORVO::u8 m_started = 0;
    JQZ_ORVO::u8 m_long_dash = 0;
    JQZ_ORVO::Vec2 m_dash_vel = {0.0f, 0.0f};
    float m_dash_time = 0.0f;
    JQZ_ORVO::Vec2 m_dash_dir = {0.0f, 0.0f};
};
