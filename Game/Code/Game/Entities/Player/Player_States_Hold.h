// The states that hold a player character on level geometry or carry it: hanging from and climbing
// over a ledge, the ladder, attaching to and jumping off a wall, and the tractor beam.
#pragma once

#include "Game/Entities/Player/Player_Move_State.h"
#include "Game/Entities/Player/Combat_Effects.h"

#include "Audio/Audio_Event_Control.h"

// Keeps a player on a ledge, ladder, wall or beam, with one class for each stage. Enter resets a
// state's timers and latches, Update reads input and picks the next id, Apply_Anim_Vars writes the
// animation variables, and most states clean up in Exit. Hanging leads into climbing with the hook
// still attached, and attaching to a wall leads into the wall jump or a fall. The u8 members are
// latches that carry a press or an event from one update to a later one, or facts fixed on entry.
class State_Hanging_Ledge final : public Player_Move_State {
public:
    State_Hanging_Ledge(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Hanging_Ledge, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

    /// 0 normal, 1 fast sideways, 2 falling fast, 3 from a slide, 4 hanging (prepared).
    JQZ_ORVO::u32 Get_Hang_Type() const { return m_hang_type; }

private:
    // Set by Enter from the speed or the previous state, then moved to 4 by Apply_Anim_Vars when
    // the preparing animation ends, so it changes during the hang.
    JQZ_ORVO::u32 m_hang_type = 0;
    JQZ_ORVO::u8 m_wall_below = 0;
    // Set only while m_input_lock is above zero; Exit reads it to choose between the fast and the
    // normal climb.
    JQZ_ORVO::u8 m_climb_requested = 0;
    float m_input_lock = 0.0f;
    // Release checks start when this drops below zero; it begins at 0.2 after a slide and at 0
    // otherwise.
    float m_drop_delay = 0.0f;
};

class State_Climbing_Ledge final : public Player_Move_State {
public:
    State_Climbing_Ledge(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Climbing_Ledge, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    JQZ_ORVO::u8 m_wall_below = 0;
    JQZ_ORVO::u8 m_fast = 0;
    // Makes sure mover physics is switched back on once, on the first update after the scripted
    // climb.
    JQZ_ORVO::u8 m_released = 0;
    float m_attack_timer = 0.0f;
};

class State_Climbing_Ladder final : public Player_Move_State {
public:
    State_Climbing_Ladder(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Climbing_Ladder, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    JQZ_ORVO::u32 m_ladder_state = 0;
    // Started silent in Enter and kept here so that its volume and position can follow the player
    // until Exit stops it.
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_slide_sound;
};

class State_Wall_Attach final : public Player_Move_State {
public:
    State_Wall_Attach(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Wall_Attach, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

    // True from the animation event that starts the slide until the next Enter, so it keeps its
    // value after the state is left.
    bool Is_Sliding() const { return m_sliding != 0; }

private:
    float m_attach_timer = 0.0f;
    JQZ_ORVO::u8 m_jump_requested = 0;
    JQZ_ORVO::u8 m_sliding = 0;
    // Latched from an animation event; once the scripted move has ended it sends the player into a
    // fall.
    JQZ_ORVO::u8 m_dropped = 0;
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_slide_sound;
    Combat_Effects::Effect_Ref m_attach_effect;
};

class State_Wall_Jump final : public Player_Move_State {
public:
    State_Wall_Jump(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Wall_Jump, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override {}

private:
    // Seconds since the jump began, compared with the separate delays for attacking and for air
    // movement.
    float m_time = 0.0f;
    JQZ_ORVO::u8 m_attack_requested = 0;
    // Needed at the top of the jump: without an earlier lean on a wall the player falls instead of
    // attaching.
    JQZ_ORVO::u8 m_wall_touched = 0;
};

class State_Tractor_Beam final : public Player_Move_State {
public:
    State_Tractor_Beam(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Tractor_Beam, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override {}
};
