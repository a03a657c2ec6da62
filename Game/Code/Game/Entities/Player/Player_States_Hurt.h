// The states of a hurt player character: Hit and Dying.
#pragma once

#include "Game/Entities/Player/Player_Move_State.h"

// Declares the states that take over when a player is hurt, each passing its own id and the shared
// machine and actor to Player_Move_State. Both override the same four hooks, from Enter to Exit,
// and keep their timers and flags privately in the state object. Only State_Hit lets outside code
// read a value back, through Get_Hit_Flags.
class State_Hit final : public Player_Move_State {
public:
    State_Hit(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Hit, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

    /// The hit behaviour bits of the hit that led here.
    JQZ_ORVO::u32 Get_Hit_Flags() const { return m_hit_flags; }

private:
    JQZ_ORVO::u32 m_hit_flags = 0;
    JQZ_ORVO::u8 m_knocked_down = 0;
    float m_time = 0.0f;
    JQZ_ORVO::u8 m_side = 0;
};

class State_Dying final : public Player_Move_State {
public:
    State_Dying(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Dying, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    float m_time = 0.0f;
    JQZ_ORVO::u8 m_fell_forward = 0;
    JQZ_ORVO::u8 m_died_in_air = 0;
};
