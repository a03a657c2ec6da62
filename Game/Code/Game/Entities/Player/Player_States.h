// Player_States and Player_Control_Flags: the ids of a player's states and the bits of its control block.
#pragma once

#include "Base/Types.h"

namespace Player_States {

/// State ids; State_Undefined is "none" in every id field and also an empty state of its own.
enum : JQZ_ORVO::u32 {
    State_Standing = 0,
    State_Crouching = 1,
    State_Walking = 2,
    State_Stopping = 3,
    State_Pushing_Wall = 4,
    State_Jumping = 5,
    State_Falling = 6,
    State_Landing = 7,
    State_Ground_Stomp = 8,
    State_Ground_Slide = 9,
    State_Power_Dash = 10,
    State_Attack = 11,
    State_Charge_Attack = 12,
    State_Special_Bullet_Absorb = 13,
    State_Special_Beam_Attack = 14,
    State_Special_Smite_Attack = 15,
    State_Healing = 16,
    State_Upgrading = 17,
    State_Hit = 18,
    State_Dying = 19,
    State_Hanging_Ledge = 20,
    State_Climbing_Ledge = 21,
    State_Climbing_Ladder = 22,
    State_Wall_Attach = 23,
    State_Wall_Jump = 24,
    State_Tractor_Beam = 25,
    State_Undefined = 26,
    Count = 27,
};

/// The state's name ("State_Standing" ... "State_Undefined"); "State_Invalid" for an id past 26.
const char* Get_Name(JQZ_ORVO::u32 id);

} // namespace Player_States

namespace Player_Control_Flags {

/// Bits of the control block's flag word: what the character's own step may do while set.
enum : JQZ_ORVO::u32 {
    Allow_Melee = 0x1,      ///< an attack press may start State_Attack
    Face_Input = 0x2,       ///< facing follows the horizontal input
    Move_Input = 0x4,       ///< horizontal input accelerates the character
    Air_Move = 0x8,         ///< input moves by the air rule instead of the ground rule
    Mover_Physics = 0x10,   ///< the mover integrates the position from the velocity
    Gravity = 0x20,         ///< scaled gravity is added to the vertical velocity
    Flow_Switch = 0x40,     ///< the flow-switch button may switch light and dark
    Ledge_Grab = 0x80,      ///< ledge hooks in reach are grabbed
    Jump_Buffer = 0x200,    ///< a jump press arms the jump buffer; without it the buffer stays 0
    Launch = 0x400,         ///< a launch object under the character may start State_Power_Dash
    Allow_Special = 0x1000, ///< the special buttons may start the special attacks
    Allow_Charge = 0x2000,  ///< the charge trigger charges and releases a charged attack
    Face_Velocity = 0x4000, ///< facing follows the horizontal velocity instead of the input
    Allow_Revive = 0x8000,  ///< a co-op revive may start State_Healing
    Defaults = 0xB477,      ///< what every change of state restores
};

static_assert(Defaults == (Allow_Melee | Face_Input | Move_Input | Mover_Physics | Gravity | Flow_Switch | Launch |
                           Allow_Special | Allow_Charge | Allow_Revive));

} // namespace Player_Control_Flags
