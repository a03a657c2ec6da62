// Player_Aura_Look: how the flow aura shows the player's state: sparks drawn in while power gathers,
// left behind on fast moves, swollen while healing or upgrading, none while dying.
#pragma once

#include "Game/Entities/Player/Player_States.h"
#include "Game/Gfx_Effects/Flow_Aura.h"

#include "Base/Types.h"

struct Player_Aura_Look {
    float size;
    JQZ_ORVO::u32 mode;
};

/// The aura for a player in state (Player_States id); gathering is true while a charge or a special
/// builds up.
inline Player_Aura_Look Choose_Player_Aura_Look(JQZ_ORVO::u32 state, bool alive, bool gathering)
{
    if (!alive || state == Player_States::State_Dying)
        return {0.0f, Flow_Aura::mode_on_body};
    switch (state) {
    case Player_States::State_Healing:
    case Player_States::State_Upgrading:
        return {3.0f, Flow_Aura::mode_drawn_in};
    case Player_States::State_Ground_Slide:
    case Player_States::State_Power_Dash:
    case Player_States::State_Ground_Stomp:
    case Player_States::State_Wall_Jump:
        return {1.0f, Flow_Aura::mode_left_behind};
    case Player_States::State_Charge_Attack:
        return {1.0f, Flow_Aura::mode_drawn_in};
    default:
        return {1.0f, gathering ? Flow_Aura::mode_drawn_in : Flow_Aura::mode_on_body};
    }
}
