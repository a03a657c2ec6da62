// Player_State_Machine: a player's 27 state objects, the current state and the control block the states shape.
#pragma once

#include "Game/Entities/Player/Player_State.h"
#include "Game/Entities/Player/Player_States.h"

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"

class Player_Actor;

/// What the current state lets the character's own movement and input code do. Every change of
/// state restores the defaults before the new state's Enter.
struct Player_Controls {
    JQZ_ORVO::u32 flags;     ///< Player_Control_Flags bits
    float gravity_scale;     ///< multiplies gravity
    float accel_scale;       ///< multiplies the ground acceleration
    float decel_scale;       ///< multiplies the ground braking
    float jump_buffer_time;  ///< seconds a jump press stays in the jump buffer
};

class Player_State_Machine;

/// The game's states by id: the built ones for a character, an inert Player_State_Empty for the rest
/// (and for every real id without a character), State_Undefined for 26.
Player_State* Create_Player_State(JQZ_ORVO::u32 id, Player_State_Machine& machine, Player_Actor* player);

/// One per player character. Ids outside 0 .. 26 are refused with an error line wherever they
/// are given, so no request can reach past the table.
class Player_State_Machine {
public:
    /// Makes the state object of id (0 .. 26) for machine and player; null when it cannot.
    using State_Factory = Player_State* (*)(JQZ_ORVO::u32 id, Player_State_Machine& machine, Player_Actor* player);

    /// Builds the 27 states through factory in id order, then enters initial_state.
    Player_State_Machine(Player_Actor* player, JQZ_ORVO::u32 initial_state,
                         State_Factory factory = &Create_Player_State);
    Player_State_Machine(const Player_State_Machine&) = delete;
    Player_State_Machine& operator=(const Player_State_Machine&) = delete;

    /// Flags Player_Control_Flags::Defaults, scales 1, jump buffer time g_jump_threshold_timeout.
    void Reset_Controls();
    /// The control block; its address stays the same for the machine's life.
    Player_Controls& Get_Controls() { return m_controls; }
    const Player_Controls& Get_Controls() const { return m_controls; }

    JQZ_ORVO::u32 Get_Cur_State_Id() const { return m_cur_state_id; }
    /// The pending request; State_Undefined when none.
    JQZ_ORVO::u32 Get_Next_State_Id() const { return m_next_id; }
    JQZ_ORVO::u32 Get_Prev_State_Id() const { return m_prev_id; }

    /// Requests id for the next Update (also as the current state's next id); a later request
    /// before that Update replaces it, and a pending request skips the current state's Update.
    void Set_Next_State(JQZ_ORVO::u32 id);
    /// Leaves the current state for id at once: Exit, Reset_Controls, Enter, Apply_Anim_Vars.
    /// Nothing happens when id is the current state.
    void Change_State(JQZ_ORVO::u32 id);
    /// One logic step: the current state's Update unless a change is pending, then the change.
    void Update(float dt);
    /// Sets the current state's animation inputs.
    void Apply_Anim_Vars();

    /// The state object of id; null for an id past 26.
    Player_State* Get_State(JQZ_ORVO::u32 id) const;
    Player_State* Get_Cur_State() const { return m_states[m_cur_state_id].Get(); }
    Player_Actor* Get_Player() const { return m_player; }

private:
    /// True for 0 .. 26; logs what was refused otherwise.
    static bool Check_Id(JQZ_ORVO::u32 id, const char* operation);

    Player_Controls m_controls;
    JQZ_ORVO::u32 m_cur_state_id;
    JQZ_ORVO::u32 m_prev_id;
    JQZ_ORVO::u32 m_next_id;
    Player_Actor* m_player;
    JQZ_ORVO::Ref_Ptr<Player_State> m_states[Player_States::Count];
};
