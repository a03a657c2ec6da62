// Run-time libraries the game asks for by name, answered by our own table: the pad library's
// rumble call resolves to SDL's controller rumble.
#pragma once

#include "Base/Types.h"

namespace vzn {

/// The two motor speeds a pad library's set-state call takes.
struct XINPUT_VIBRATION {
    JQZ_ORVO::u16 wLeftMotorSpeed;
    JQZ_ORVO::u16 wRightMotorSpeed;
};

/// Success of the pad library's calls.
constexpr JQZ_ORVO::u32 ERROR_SUCCESS = 0;
/// The pad library's answer for a pad that is not there (or cannot rumble).
constexpr JQZ_ORVO::u32 ERROR_DEVICE_NOT_CONNECTED = 1167;

/// Signature of "XInputSetState": pad number, motor speeds -> error code.
using XInput_Set_State_Function = JQZ_ORVO::u32 (*)(JQZ_ORVO::u32 pad, XINPUT_VIBRATION* vibration);

/// A library of the table.
struct Platform_Library;

/// The library of that name, or null when the table has none ("XInput1_4.dll" and
/// "XInput1_3.dll" are known).
Platform_Library* Load_Platform_Library(const char* name);
/// The function of that name in the library, or null ("XInputSetState" is known; pads are
/// read through SDL, so "XInputGetState" is not).
void* Find_Platform_Function(Platform_Library* library, const char* name);

} // namespace vzn
