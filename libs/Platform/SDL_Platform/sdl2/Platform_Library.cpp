// The table of run-time libraries and functions the game looks up by name.
#include "SDL_Platform/Platform_Library.h"
#include "SDL_Platform/SDL_Platform.h"

#include <cstring>

namespace vzn {

// Answers library and function lookups from a fixed table, without loading anything.
// Load_Platform_Library hands out a pointer to a static entry, which the caller must not free, and
// Find_Platform_Function gives the same rumble function for either entry.
struct Platform_Library {
    const char* name;
};

namespace {

Platform_Library g_libraries[] = {{"XInput1_4.dll"}, {"XInput1_3.dll"}};

JQZ_ORVO::u32 XInput_Set_State(JQZ_ORVO::u32 pad, XINPUT_VIBRATION* vibration)
{
    // The range is checked while pad is still unsigned, so a huge value cannot turn into a
    // negative slot in the cast below.
    if (!vibration || pad >= JQZ_ORVO::u32(Controller_Slot_Count))
        return ERROR_DEVICE_NOT_CONNECTED;
    return Set_Controller_Rumble(vibration->wLeftMotorSpeed, vibration->wRightMotorSpeed, int(pad))
               ? ERROR_SUCCESS
               : ERROR_DEVICE_NOT_CONNECTED;
}

} // namespace

Platform_Library* Load_Platform_Library(const char* name)
{
    if (!name)
        return nullptr;
    for (Platform_Library& library : g_libraries)
        if (std::strcmp(library.name, name) == 0)
            return &library;
    return nullptr;
}

void* Find_Platform_Function(Platform_Library* library, const char* name)
{
    if (!library || !name)
        return nullptr;
    if (std::strcmp(name, "XInputSetState") == 0)
        return reinterpret_cast<void*>(&XInput_Set_State);
    return nullptr;
}

} // namespace vzn
