// Player_State: the base of a player's state objects, the empty State_Undefined and the inert state of a
// machine without a character.
#pragma once

#include "Game/Entities/Player/Player_States.h"

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"

class Player_State_Machine;

/// One state of a player's state machine. The machine runs Enter, Update once per logic step and
/// Exit; Apply_Anim_Vars feeds the animation graph at entry and every frame. A state asks for a
/// change by assigning m_next_id in Enter or Update; the last assignment of a step wins.
class Player_State : public JQZ_ORVO::Ref_Counted {
public:
    /// A state with the given id, owned by machine's table.
    Player_State(JQZ_ORVO::u32 state_id, Player_State_Machine& machine)
        : m_state_id(state_id), m_machine(&machine)
    {
    }
    ~Player_State() override;

    virtual void Enter() = 0;
    /// One logic step of dt seconds.
    virtual void Update(float dt) = 0;
    virtual void Apply_Anim_Vars() = 0;
    /// Runs after m_next_id names the state being entered.
    virtual void Exit() = 0;

    /// The state's own id.
    JQZ_ORVO::u32 Get_State_Id() const { return m_state_id; }
    /// The state that was current before this one was entered (State_Undefined before the first entry).
    JQZ_ORVO::u32 Get_Prev_State_Id() const { return m_prev_id; }
    /// The state this one requests; State_Undefined = stay.
    JQZ_ORVO::u32 Get_Next_State_Id() const { return m_next_id; }
    Player_State_Machine& Get_Machine() const { return *m_machine; }

protected:
    JQZ_ORVO::u32 m_state_id;
    Player_State_Machine* m_machine;
    JQZ_ORVO::u32 m_prev_id = Player_States::State_Undefined;
    JQZ_ORVO::u32 m_next_id = Player_States::State_Undefined;

    friend class Player_State_Machine;
};

/// The state "none": does nothing in any operation.
class State_Undefined final : public Player_State {
public:
    explicit State_Undefined(Player_State_Machine& machine) : Player_State(Player_States::State_Undefined, machine) {}

    void Enter() override {}
    void Update(float) override {}
    void Apply_Anim_Vars() override {}
    void Exit() override {}
};

/// A real state id (0 .. 25) in a machine without a character (the machine's own tests): it does
/// nothing and never asks to leave, so the machine stays in it until something else changes state.
class Player_State_Empty final : public Player_State {
public:
    Player_State_Empty(JQZ_ORVO::u32 state_id, Player_State_Machine& machine) : Player_State(state_id, machine) {}

    void Enter() override {}
    void Update(float) override {}
    void Apply_Anim_Vars() override {}
    void Exit() override {}
};
