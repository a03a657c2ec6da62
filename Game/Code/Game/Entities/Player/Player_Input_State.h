// Player_Input_State: the 36-byte record of one step's input that drives a player character.
#pragma once

#include "Base/Types.h"

#include <cstddef>
#include <cstring>

/// The controls a player reads: its actions in the control table (13 and 14 are the axes).
enum Player_Control : JQZ_ORVO::u32 {
    Control_Jump = 0,
    Control_Attack = 1,
    Control_Flow_Switch = 2,
    Control_Revive = 3,
    Control_Special_1 = 4,
    Control_Special_2 = 5,
    Control_Special_3 = 6,
    Control_Charge = 7,
    Control_Left = 9,
    Control_Right = 10,
    Control_Up = 11,
    Control_Down = 12,
    Control_Axis_X = 13,
    Control_Axis_Y = 14,
};

/// One step of a player's input, condensed from a controller, an auto-walk or a recording. Plain
/// data without a constructor: it is copied, replayed and hashed as its 36 bytes.
struct Player_Input_State {
    JQZ_ORVO::u32 frame_word;         ///< copied with the frame; a controller never writes it
    float input_x;                    ///< horizontal input, -1 (left) .. 1 (right)
    float input_y;                    ///< vertical input, -1 (down) .. 1 (up)
    JQZ_ORVO::u8 jump_pressed;        ///< jump went down this step
    JQZ_ORVO::u8 jump_held;           ///< jump is down
    JQZ_ORVO::u8 flow_switch_pressed; ///< flow switch went down this step
    JQZ_ORVO::u8 attack_pressed;      ///< attack went down this step
    JQZ_ORVO::u8 charge_held;         ///< the charge trigger is past 0.8
    JQZ_ORVO::u8 revive_held;         ///< the co-op revive trigger is past 0.8
    JQZ_ORVO::u8 special_1_pressed;   ///< smite went down this step
    JQZ_ORVO::u8 special_3_pressed;   ///< bullet absorb went down this step
    JQZ_ORVO::u8 special_2_pressed;   ///< focus beam went down this step
    JQZ_ORVO::u8 pad[3];              ///< zero; keeps the floats aligned
    float jump_counter;               ///< jump buffer: seconds a jump press stays usable
    float attack_counter;             ///< attack buffer: seconds an attack press stays usable
    float launch_jumping_counter;     ///< launch buffer: seconds a mid-air jump press may launch
};

static_assert(offsetof(Player_Input_State, frame_word) == 0);
static_assert(offsetof(Player_Input_State, input_x) == 4);
static_assert(offsetof(Player_Input_State, input_y) == 8);
static_assert(offsetof(Player_Input_State, jump_pressed) == 12);
static_assert(offsetof(Player_Input_State, jump_held) == 13);
static_assert(offsetof(Player_Input_State, flow_switch_pressed) == 14);
static_assert(offsetof(Player_Input_State, attack_pressed) == 15);
static_assert(offsetof(Player_Input_State, charge_held) == 16);
static_assert(offsetof(Player_Input_State, revive_held) == 17);
static_assert(offsetof(Player_Input_State, special_1_pressed) == 18);
static_assert(offsetof(Player_Input_State, special_3_pressed) == 19);
static_assert(offsetof(Player_Input_State, special_2_pressed) == 20);
static_assert(offsetof(Player_Input_State, pad) == 21);
static_assert(offsetof(Player_Input_State, jump_counter) == 24);
static_assert(offsetof(Player_Input_State, attack_counter) == 28);
static_assert(offsetof(Player_Input_State, launch_jumping_counter) == 32);
static_assert(sizeof(Player_Input_State) == 36, "the input record is 36 bytes in both programs");
static_assert(alignof(Player_Input_State) == 4);

/// All 36 bytes to zero, padding included, so that equal inputs have equal images.
inline void Clear_Input_State(Player_Input_State& state)
{
    std::memset(&state, 0, sizeof(state));
}
