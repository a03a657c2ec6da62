// The special-move states of a player character: the bullet absorb, the focus beam and upgrading
// at a shrine.
#pragma once

#include "Game/Entities/Player/Player_Move_State.h"

// Declares the special-move states, which share the Enter, Update, Apply_Anim_Vars and Exit hooks
// of Player_Move_State. The bullet absorb is the only one with data of its own: a mode that
// decides its animation and its ways out. The beam state reads the player's beam object instead,
// and the upgrading state follows animation events to time the purchase.
class State_Special_Bullet_Absorb final : public Player_Move_State {
public:
    State_Special_Bullet_Absorb(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Special_Bullet_Absorb, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;

    /// 0 charging, 1 failed (nothing caught), 2 exploding.
    JQZ_ORVO::u32 Get_Mode() const { return m_mode; }

private:
    void End_State();

    JQZ_ORVO::u32 m_mode = 0;
    // Trails the absorber's progress for the animation only; the outcome is decided from the real
    // progress.
    float m_shown_progress = 0.0f;
};

class State_Special_Beam_Attack final : public Player_Move_State {
public:
    State_Special_Beam_Attack(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Special_Beam_Attack, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;
};

class State_Upgrading final : public Player_Move_State {
public:
    State_Upgrading(Player_State_Machine& machine, Player_Actor& player)
        : Player_Move_State(Player_States::State_Upgrading, machine, player)
    {
    }
    void Enter() override;
    void Update(float dt) override;
    void Apply_Anim_Vars() override;
    void Exit() override;
};
