// The melee state of a player character: slashes, combos and uppercuts through the attack handler.
#pragma once

#include "Game/Entities/Player/Player_Move_State.h"

class State_Attack final : public Player_Move_State {
public:
    State_Attack(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Attack, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

private:
    bool Is_Air() const;
    bool Is_Crouch() const;
    /// A new attack of type, its mode chosen by the character.
    void Start(JQZ_ORVO::u32 type);

    JQZ_ORVO::u8 m_combo_requested = 0;
    float m_jump_cancel = 0.0f;
    float m_time = 0.0f;
};
