// The settings file on the preference folder and display 0, and applying it to the shown window.
#include "Display/Display_Control.h"
#include "Engine/Engine_Runner.h"
#include "Engine/Window_Settings.h"
#include "SDL_Platform/SDL_Platform.h"

#include <SDL.h>

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Used when SDL cannot tell the display's mode (no video).
constexpr JQZ_ORVO::s32 Fallback_Width = 1280;
constexpr JQZ_ORVO::s32 Fallback_Height = 720;

bool Is_Platform_Display_Mode(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height)
{
    return vzn::Is_Display_Mode(vzn::Platform_Size{width, height});
}

Settings_Display Read_Display_0()
{
    Settings_Display display = {Fallback_Width, Fallback_Height, Fallback_Width, Fallback_Height,
                                Is_Platform_Display_Mode};
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0) {
        display.current_width = mode.w;
        display.current_height = mode.h;
    }
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        display.desktop_width = mode.w;
        display.desktop_height = mode.h;
    } else {
        display.desktop_width = display.current_width;
        display.desktop_height = display.current_height;
    }
    return display;
}

} // namespace

void Read_Settings_File(Window_Settings& out)
{
    Read_Settings_From(vzn::Get_Preference_Path(), Read_Display_0(), out);
}

void Write_Settings_File(const Window_Settings& settings)
{
    Write_Settings_To(vzn::Get_Preference_Path(), settings);
}

void Apply_Window_Settings()
{
    Window_Settings settings;
    Read_Settings_File(settings);
    // There is no separate console window on this platform: its rectangle is only kept in the file.
    Display_Control* display = Display_Control::Instance();
    vzn::Show_Window(display != nullptr && display->Is_Window_Shown());
    vzn::Set_Window_Rect(vzn::Platform_Rect{settings.main_x, settings.main_y, settings.main_x + settings.main_width,
                                            settings.main_y + settings.main_height});
    if (display != nullptr)
        display->Set_Vsync(settings.vsync);
    if (SDL_Window* window = vzn::Get_Main_Window())
        SDL_RaiseWindow(window);
    if (Engine_Controls* controls = Get_Engine_Controls())
        controls->Set_Rumble_Enabled(settings.rumble);
}

} // namespace JQZ_Ombrelite_Jul_2007
