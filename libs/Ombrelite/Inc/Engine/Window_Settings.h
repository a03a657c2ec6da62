// "settings.cfg": the window and console rectangles, full screen, vsync, rumble, graphics quality.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Steps between two step hashes unless the file says otherwise.
constexpr JQZ_ORVO::s32 Settings_Default_Step_Hash_Interval = 60;

/// The settings record; all zero before reading.
struct Window_Settings {
    bool fullscreen = false;
    bool vsync = false;
    bool rumble = false;
    /// Main window rectangle in pixels.
    JQZ_ORVO::s32 main_x = 0;
    JQZ_ORVO::s32 main_y = 0;
    JQZ_ORVO::s32 main_width = 0;
    JQZ_ORVO::s32 main_height = 0;
    /// Console window rectangle in pixels.
    JQZ_ORVO::s32 console_x = 0;
    JQZ_ORVO::s32 console_y = 0;
    JQZ_ORVO::s32 console_width = 0;
    JQZ_ORVO::s32 console_height = 0;
    /// 0 to 3.
    JQZ_ORVO::s32 graphics_quality = 0;
    /// Gameplay steps between two logged (and, in co-op, compared) step hashes, 1 to 3600. The
    /// optional seventh line; written only when it differs from the default.
    JQZ_ORVO::s32 step_hash_interval = Settings_Default_Step_Hash_Interval;
};

/// What reading needs to know of display 0.
struct Settings_Display {
    /// The current display mode's size (the default window size).
    JQZ_ORVO::s32 current_width;
    JQZ_ORVO::s32 current_height;
    /// The desktop display mode's size.
    JQZ_ORVO::s32 desktop_width;
    JQZ_ORVO::s32 desktop_height;
    /// True when width x height is one of the display's modes (null: none is).
    bool (*is_display_mode)(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height);
};

/// SDL's value for a centred window position.
constexpr JQZ_ORVO::s32 Window_Pos_Centred = 0x2FFF0000;

/// Largest window width or height taken from the file; others fall back to the display's size.
constexpr JQZ_ORVO::s32 Settings_Max_Window_Size = 16384;

/// Longest settings file read; the rest is ignored.
constexpr JQZ_ORVO::u32 Settings_File_Max_Size = 4096;

/// Matches the six line formats one after the other against text, as formatted reading does: a
/// line that does not match is not consumed, numbers read before a mismatch stay read. The flag
/// words go through flag_word (32 bytes, starts empty for a file).
void Parse_Settings_Text(const char* text, Window_Settings& settings, char (&flag_word)[32]);

/// The six lines of the file for settings into out (at most size bytes, always terminated).
void Format_Settings_Text(const Window_Settings& settings, char* out, JQZ_ORVO::u32 size);

/// Defaults, the old "window_pos.cfg" converted, "settings.cfg" read, then the position and
/// size corrected against the display. folder ends with a separator.
void Read_Settings_From(const char* folder, const Settings_Display& display, Window_Settings& out);

/// Writes "settings.cfg" into folder whole (through a temporary file) unless saving the window
/// rectangle is off; a file that cannot be written is skipped.
void Write_Settings_To(const char* folder, const Window_Settings& settings);

/// Read_Settings_From on the preference folder and display 0.
void Read_Settings_File(Window_Settings& out);
/// Write_Settings_To on the preference folder.
void Write_Settings_File(const Window_Settings& settings);

/// Re-reads the settings and applies them to the shown main window (the display control calls
/// it when it presents its first frame in a window).
void Apply_Window_Settings();

/// The step hash interval read at start (the default before).
JQZ_ORVO::s32 Get_Step_Hash_Interval();
/// Sets the step hash interval the game reads.
void Set_Step_Hash_Interval(JQZ_ORVO::s32 interval);

/// Whether the window rectangle is saved at exit (default true; "-nowinpos" clears it).
bool Get_Save_Window_Rect();
/// Sets whether the window rectangle is saved.
void Set_Save_Window_Rect(bool save);

/// Whether the window is created full screen (from the settings and the command line).
bool Get_Fullscreen_At_Start();
/// Sets the full-screen-at-start flag.
void Set_Fullscreen_At_Start(bool fullscreen);

} // namespace JQZ_Ombrelite_Jul_2007
