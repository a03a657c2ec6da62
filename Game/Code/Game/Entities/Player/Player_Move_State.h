// Player_Move_State: what every concrete player state shares: its character, the control block,
// the input, and the names of the animation inputs and events the states use.
#pragma once

#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_State.h"
#include "Game/Entities/Player/Player_State_Machine.h"

#include "Base/Types.h"

#include <algorithm>

/// The minimd5 ids of the animation inputs, their text values and the animation events.
struct Player_Anim_Names {
    Player_Anim_Names();

    // Inputs.
    JQZ_ORVO::u32 player_state, player_action, anim_state, anim_index, anim_speed, blend_time, player_vel_x,
        midair_dash_state;
    // Common values.
    JQZ_ORVO::u32 none, action_none, state_on_ground, state_midair;
    // Events.
    JQZ_ORVO::u32 anim_footstep, event_walk_start_complete, event_stopped_complete, anim_ledge_play_sound,
        event_stop_wall_complete, event_jump_fall_complete, event_normal_fall_complete, anim_attack_start,
        event_land_complete, anim_interrupt, event_stand_intro_done, event_hit_complete;
    // Hit and dying.
    JQZ_ORVO::u32 hit_state, action_hit, action_dying, action_dying_midair;
    // Attacks and healing.
    JQZ_ORVO::u32 action_attack, healing, event_attack_complete, event_healing_complete;
    /// The launch frame of the stomp and the power dash, known only by its id.
    static constexpr JQZ_ORVO::u32 launch = 0xaca1940du;
};

/// The table, made once.
const Player_Anim_Names& Anim_Names();

/// A real state of a player character.
class Player_Move_State : public Player_State {
protected:
    Player_Move_State(JQZ_ORVO::u32 id, Player_State_Machine& machine, Player_Actor& player)
        : Player_State(id, machine), m_player(&player)
    {
    }

    Player_Controls& Controls() const { return m_machine->Get_Controls(); }
    void Set_Flags(JQZ_ORVO::u32 bits) const { Controls().flags |= bits; }
    void Clear_Flags(JQZ_ORVO::u32 bits) const { Controls().flags &= ~bits; }
    bool Has_Flags(JQZ_ORVO::u32 bits) const { return (Controls().flags & bits) == bits; }
    Player_Input_State& Input() const { return m_player->Get_Input_State(); }

    void Anim_Text(JQZ_ORVO::u32 input, JQZ_ORVO::u32 symbol) const { m_player->Set_Anim_Input(input, symbol); }
    void Anim_Number(JQZ_ORVO::u32 input, float value) const { m_player->Set_Anim_Input_Number(input, value); }
    /// Cross-fade time; never negative.
    void Blend_Time(float seconds) const { Anim_Number(Anim_Names().blend_time, std::max(0.0f, seconds)); }
    bool Anim_Event(JQZ_ORVO::u32 id) const { return m_player->Has_Anim_Event(id); }

    float Facing() const { return static_cast<float>(m_player->Get_Facing_Dir()); }
    bool Facing_Right() const { return m_player->Get_Facing_Dir() > 0; }
    float Vel_X() const { return m_player->Get_Velocity().x; }
    float Vel_Y() const { return m_player->Get_Velocity().y; }
    void Set_Vel(float x, float y) const { m_player->Set_Velocity({x, y}); }
    bool Mover_Ground() const { return m_player->Get_Mover_Result().on_ground; }
    /// The mover leans on (touches) a wall this step.
    bool Wall_Lean() const { return m_player->Get_Mover_Result().wall_direction != 0.0f; }
    bool Can_Stand() const
    {
        const Character_Mover* mover = m_player->Get_Mover();
        return mover == nullptr || mover->Can_Stand_Up();
    }

    Player_Actor* m_player;
};

/// -1, 0 or 1.
inline float Sign_Of(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
