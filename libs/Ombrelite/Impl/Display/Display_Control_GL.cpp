// The display control on the platform's window: settings and first-frame window set-up; no device yet.
#include "Display/Display_Control.h"

#include "Engine/Sys_Info.h"
#include "Engine/Window_Settings.h"
#include "SDL_Platform/SDL_Platform.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Kept process-wide: the video options change them while the display lives.
bool g_vsync = true;
JQZ_ORVO::s32 g_graphics_quality = 2;
bool g_rendering_suspended = false;

} // namespace

Display_Control_GL::Display_Control_GL(const Display_Control_Start& start)
    : m_settings{start.width, start.height, start.aspect}
{
    g_vsync = start.vsync;
    g_graphics_quality = start.graphics_quality;
    Log_System_Info(nullptr, false);
    Print_System_Info();
}

void Display_Control_GL::Begin_Frame()
{
    if (!m_window_shown && !vzn::Is_Window_Fullscreen()) {
        m_window_shown = true;
        Apply_Window_Settings();
    }
}

bool Display_Control_GL::Get_Vsync() { return g_vsync; }
void Display_Control_GL::Set_Vsync(bool vsync) { g_vsync = vsync; }
JQZ_ORVO::s32 Display_Control_GL::Get_Graphics_Quality() { return g_graphics_quality; }
void Display_Control_GL::Set_Graphics_Quality(JQZ_ORVO::s32 quality) { g_graphics_quality = quality; }

void Create_Display_Control(JQZ_ORVO::Owner_Ptr<Display_Control>& out, const Display_Control_Start& start)
{
    out.Reset(new Display_Control_GL(start));
}

bool Is_Rendering_Suspended() { return g_rendering_suspended; }
void Set_Rendering_Suspended(bool suspended) { g_rendering_suspended = suspended; }

} // namespace JQZ_Ombrelite_Jul_2007
