// The ground states of a player character: Standing, Crouching, Walking, Stopping and Pushing_Wall.
#pragma once

#include "Game/Entities/Player/Player_Move_State.h"

#include "Audio/Audio_Event_Control.h"

// Gives five ground states one shape: each constructor hands the base its own id, the state
// machine and the actor, and the work is split over Enter, Update, Apply_Anim_Vars and Exit. What
// a state remembers sits in private members whose initialisers run at construction only, so an
// object entered a second time still holds its last values until code resets them. Standing,
// Walking and Stopping let other code read one of these values through a const getter.
class State_Standing final : public Player_Move_State {
public:
    State_Standing(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Standing, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

    /// 0 normal, 1 injured, 2 at a ledge, 3 soft landing, 4 ethereal landing, 5 from pushing a wall.
    JQZ_ORVO::u32 Get_Stand_Type() const { return m_stand_type; }

private:
    JQZ_ORVO::u32 m_stand_type = 0;
    JQZ_ORVO::u8 m_second_player = 0;
    float m_settle_timer = 0.0f;
};

class State_Crouching final : public Player_Move_State {
public:
    State_Crouching(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Crouching, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    JQZ_ORVO::u8 m_braking_out = 0;
    float m_slide_delay = 0.0f;
    JQZ_ORVO::u8 m_jump_held = 0;
};

class State_Walking final : public Player_Move_State {
public:
    State_Walking(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Walking, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    // Leaving the walk undoes nothing here, so a sound or setting added to Enter that must end
    // with the walk also needs code in this override.
    void Exit() override {}

    JQZ_ORVO::u32 Get_Phase() const { return m_phase; }

private:
    // Starts at 8, not 0, so Get_Phase returns 8 until a phase is first stored.
    JQZ_ORVO::u32 m_phase = 8;
    float m_last_speed = 0.0f;
    JQZ_ORVO::u8 m_phase_change = 0;
};

class State_Stopping final : public Player_Move_State {
public:
    State_Stopping(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Stopping, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

    /// 0 normal, 1 slow, 2 low ledge ahead, 3 high ledge ahead, 4 wall ahead.
    JQZ_ORVO::u32 Get_Stop_Type() const { return m_stop_type; }

private:
    void Refine_Stop_Type();

    JQZ_ORVO::u32 m_stop_type = 0;
    JQZ_ORVO::u8 m_refined = 0;
    JQZ_ORVO::s32 m_start_facing = 1;
    // Held as a member so that the handle outlives the call that fills it and a later method can
    // still reach the sound.
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_braking_sound;
};

class State_Pushing_Wall final : public Player_Move_State {
public:
    State_Pushing_Wall(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Pushing_Wall, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override {}

private:
    JQZ_ORVO::u32 m_push_phase = 0;
};
