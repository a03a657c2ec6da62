// Attack-like states of a player character that need no attack handler of their own: the charged
// attack, the smite and healing the co-op partner.
#pragma once

#include "Game/Entities/Player/Player_Move_State.h"

// Declares three states that share the same four overrides but keep different data. The two
// attacks hold a timer that gates when they may be left, while healing holds nothing, because its
// Update waits for an animation event.
class State_Charge_Attack final : public Player_Move_State {
public:
    State_Charge_Attack(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Charge_Attack, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    // Seconds since Enter, summed from the time steps.
    float m_time = 0.0f;
};

class State_Special_Smite_Attack final : public Player_Move_State {
public:
    State_Special_Smite_Attack(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Special_Smite_Attack, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    // Set in Enter when the smite starts off the ground; it lets an idle character stand up after
    // 0.6 s.
    JQZ_ORVO::u8 m_air_smite = 0;
    float m_time = 0.0f;
};

class State_Healing final : public Player_Move_State {
public:
    State_Healing(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Healing, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;
};
