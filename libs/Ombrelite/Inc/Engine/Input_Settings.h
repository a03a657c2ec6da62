// The process-wide input settings that the engine runner fills and the pad controllers read.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Copied out whole by Get_Input_Settings.
struct Input_Settings {
    /// 1 = Xbox 360 button layout (the default), 0 = PS2 layout.
    JQZ_ORVO::s32 controller_type = 1;
    /// True: pad input is taken only while the main window has the keyboard focus.
    bool control_focus = true;
    /// The main window (an SDL_Window), null until it exists.
    void* main_window = nullptr;
};

/// Copies the settings to out.
void Get_Input_Settings(Input_Settings* out);
/// Replaces the settings (the engine runner, from its options and its window).
void Set_Input_Settings(const Input_Settings& settings);

} // namespace JQZ_Ombrelite_Jul_2007
