// The input library's key codes and their translation from SDL scancodes.
#pragma once

#include "Base/Types.h"

namespace JQZ_Pivrex_Sep_2002 {

/// Number of key codes.
constexpr JQZ_ORVO::s32 Key_Code_Count = 96;

/// Key codes (digits 0-9 are 0-9, letters A-Z are 10-35, F1-F12 are 84-95).
enum Key_Code : JQZ_ORVO::s32 {
    Key_0 = 0,
    Key_A = 10,
    Key_Shift = 36,
    Key_Control = 39,
    Key_Alt = 42,
    Key_Return = 48,
    Key_Space = 49,
    Key_Backspace = 51,
    Key_Delete = 54,
    Key_Up = 56,
    Key_Down = 57,
    Key_Left = 58,
    Key_Right = 59,
    Key_Minus = 78,
    Key_Plus = 79,
    Key_Period = 80,
    Key_F1 = 84,
};

/// The key code fed by an SDL scancode, -1 for none (also for scancodes outside 0 to 255).
JQZ_ORVO::s32 Translate_Scancode(JQZ_ORVO::s32 scancode);

} // namespace JQZ_Pivrex_Sep_2002
