// The SDL platform layer: start-up, preference folder, main window, display modes, event routing,
// the key queue and up to four game controllers with their rumble.
#pragma once

#include "Base/Types.h"

#include <SDL.h>

namespace vzn {

/// Receives every message of the layer as finished text.
using Platform_Log_Callback = void (*)(const char* text);

/// Number of controller slots.
constexpr int Controller_Slot_Count = 4;
/// Button bytes kept per slot (SDL game-controller button numbers 0 to 15).
constexpr int Controller_Button_Count = 16;
/// Axis values kept per slot (SDL game-controller axis numbers 0 to 5).
constexpr int Controller_Axis_Count = 6;

/// {width, height} in pixels.
struct Platform_Size {
    JQZ_ORVO::s32 width;
    JQZ_ORVO::s32 height;
};

/// {left, top, right, bottom} in pixels.
struct Platform_Rect {
    JQZ_ORVO::s32 left;
    JQZ_ORVO::s32 top;
    JQZ_ORVO::s32 right;
    JQZ_ORVO::s32 bottom;
};

// Start and end -----------------------------------------------------------------------------

/// Starts SDL, makes the program's folder the current directory and keeps the preference path.
/// SIGINT and SIGTERM (where not ignored) are blocked from here on, in this thread and every thread
/// started later, and wait for Take_Quit_Signal: no handler interrupts any thread.
void Init_Platform(Platform_Log_Callback log_callback);
/// True when a SIGINT or SIGTERM arrived since the last call (the event pump turns it into a quit).
bool Take_Quit_Signal();
/// Closes the controllers and the window, then SDL.
void Shutdown_Platform();
/// The layer's own messages: "VZNSDL: " and the formatted text to the log callback.
void Platform_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// The preference folder (ends with a separator), or "" when SDL gave none.
const char* Get_Preference_Path();
/// True when the file was deleted.
bool Delete_File(const char* path);

// Assertion dialog --------------------------------------------------------------------------

/// Installs Show_SDL_Assertion_Dialog as the dialog of failed assertions (the program does this
/// at start-up; SDL need not be started yet).
void Install_Assertion_Dialog();
/// The assertion dialog as an SDL message box ("Fail" on Return and Escape; "Copy to clipboard "
/// copies the report and keeps the box open): the answer chosen, -1 when no box can be shown.
int Show_SDL_Assertion_Dialog(const char* report);

// Window and display modes ------------------------------------------------------------------

/// Creates the main window (destroying an existing one) centred both ways; hidden unless flags
/// contain SDL_WINDOW_SHOWN. False when SDL could not create it.
bool Create_Window(int width, int height, const char* title, Uint32 flags);
/// Destroys the main window.
void Destroy_Window();
/// The main window, or null.
SDL_Window* Get_Main_Window();
/// Size of the window now; {0, 0} without a window.
Platform_Size Get_Window_Size();
/// {x, y, x + width, y + height} of the window now; nothing when out is null.
void Get_Window_Rect(Platform_Rect* out);
/// The size given at creation or by the last Set_Window_Rect.
Platform_Size Get_Remembered_Window_Size();
/// Remembers and sets the size, then the position.
void Set_Window_Rect(const Platform_Rect& rect);
/// True when the window exists and is full-screen.
bool Is_Window_Fullscreen();
/// Applies SDL full-screen flags to the window.
void Set_Window_Fullscreen(Uint32 flags);
/// Shows or hides the window.
void Show_Window(bool show);
/// Shows or hides the mouse cursor.
void Show_Cursor(bool show);
/// Fills the list with the display's modes of its current pixel format, each size once.
void List_Display_Modes(int display_index);
/// True when the size is in the list.
bool Is_Display_Mode(const Platform_Size& size);
/// Index of the remembered size in the list; -1 without a window, list or entry.
int Find_Current_Display_Mode();
/// Mode index; -1 gives the remembered size, an index outside the list {0, 0}.
Platform_Size Get_Display_Mode(int index);
/// Number of modes in the list.
int Get_Display_Mode_Count();

// Events and keys ---------------------------------------------------------------------------

/// Routes one SDL event: keys to the key queue, joystick plug and unplug to the controller
/// slots, controller buttons to the pending button events, a size or state change of the main
/// window to the window-change mark; other events are ignored.
void Handle_Platform_Event(const SDL_Event& event);
/// True when the main window was resized, maximised, restored or switched to or from full screen
/// since the last call (by the user, the window manager or the program itself); clears the mark.
bool Take_Window_Change();
/// Empties the key queue (the keyboard device starts).
void Start_Key_Queue();
/// Empties the key queue (the keyboard device ends).
void Stop_Key_Queue();
/// Copies out and removes the oldest key event; false when the queue is empty.
bool Pop_Key_Event(SDL_Event* out);
/// Number of key events waiting.
JQZ_ORVO::u32 Get_Key_Queue_Size();

// Controllers (slot -1 means all four slots where noted) -----------------------------------

/// Clears every slot's buttons and axes, then opens the attached controllers.
void Reset_Controllers();
/// Opens every attached device that no slot holds yet.
void Open_All_Controllers();
/// Closes every slot's controller and clears every slot's state.
void Close_All_Controllers();
/// Applies the pending button events and reads the axes of every attached controller.
void Poll_Controllers();
/// 0 or 1; slot -1 ORs all slots; a slot above 3 or an unknown button gives 0.
int Get_Controller_Button(int button, int slot);
/// -32767 to 32767; slot -1 sums all slots (clamped); a slot above 3 gives 0.
JQZ_ORVO::s16 Get_Controller_Axis(int axis, int slot);
/// Slot -1: any slot; a slot above 3 gives false.
bool Is_Controller_Attached(int slot);
/// Joystick instance id of the slot's controller, -1 when none.
SDL_JoystickID Get_Controller_Instance_Id(int slot);
/// Rumbles the slot's haptic device (slot -1: all four) with two 16-bit magnitudes.
void Set_Rumble(Uint16 large, Uint16 small, int slot);
/// Runs both motors of the slot's controller through SDL's controller rumble. False when the
/// slot has no controller or the controller cannot rumble.
bool Set_Controller_Rumble(Uint16 large, Uint16 small, int slot);

/// The haptic effect Set_Rumble runs for a device with the given capabilities (empty when it
/// supports neither left-right nor sine effects).
SDL_HapticEffect Make_Rumble_Effect(unsigned int capabilities, Uint16 large, Uint16 small);

/// Writes "GUID,name,mapping" for a joystick that SDL does not know, keeping the name from
/// breaking the mapping's fields (commas and control characters become spaces). False when
/// it does not fit.
bool Build_Default_Mapping(char* out, JQZ_ORVO::u32 size, const char* guid, const char* name);

/// The mapping given to every joystick that SDL does not know.
inline constexpr const char Default_Controller_Mapping[] =
    "a:b0,b:b1,back:b6,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,guide:b8,leftshoulder:b4,"
    "leftstick:b9,lefttrigger:a2,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b10,"
    "righttrigger:a5,rightx:a3,righty:a4,start:b7,x:b2,y:b3,";

} // namespace vzn
