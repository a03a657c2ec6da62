// State shared by the platform layer's source files (all process-wide, main thread only).
#pragma once

#include "SDL_Platform/SDL_Platform.h"

namespace vzn::detail {

/// One controller slot.
struct Controller_Slot {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance_id = -1;
    SDL_Haptic* haptic = nullptr;
    int effect_id = -1;
    /// SDL_HapticQuery of this slot's haptic device (kept per slot so that one pad's device
    /// never decides how another rumbles).
    unsigned int haptic_capabilities = 0;
    Uint8 buttons[Controller_Button_Count] = {};
    Sint16 axes[Controller_Axis_Count] = {};
};

/// The four slots.
Controller_Slot* Slots();

/// A joystick was plugged in at SDL device index.
void Device_Plugged_In(int device_index);
/// The joystick with instance id was pulled out.
void Device_Unplugged(SDL_JoystickID instance_id);
/// Queues a controller button event for the next poll.
void Queue_Button_Event(const SDL_ControllerButtonEvent& event);
/// Passes text (never a format) to the log callback, prefixed.
void Log_Text(const char* text);

} // namespace vzn::detail
