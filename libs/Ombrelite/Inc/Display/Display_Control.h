// The display control: the window's presentation, its settings and the rendering-suspended flag.
#pragma once

#include "Base/Types.h"
#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Device_Holder;

/// What the engine runner hands the display control's factory.
struct Display_Control_Start {
    /// Window size in pixels.
    JQZ_ORVO::s32 width;
    JQZ_ORVO::s32 height;
    /// width / height.
    float aspect;
    /// The main window (an SDL_Window).
    void* native_window;
    /// Full screen at start.
    bool fullscreen;
    /// Wait for the vertical blank when presenting.
    bool vsync;
    /// 0 to 3.
    JQZ_ORVO::s32 graphics_quality;
};

/// Three values of the display: its size and its aspect ratio.
struct Display_Settings {
    JQZ_ORVO::s32 width;
    JQZ_ORVO::s32 height;
    /// Width over height; full-screen quads span it horizontally.
    float aspect;
};

/// The process-wide display control.
class Display_Control : public JQZ_ORVO::Global_Singleton<Display_Control> {
public:
    /// The display's settings record.
    virtual const Display_Settings* Get_Settings() = 0;
    /// The frame cap the runner set (frames per second).
    virtual void Set_Frame_Cap(float cap) = 0;
    /// The renderer's frame starts (before any view is updated); nothing by default.
    virtual void On_Render_Begin(Device_Holder& device) { (void)device; }
    /// Presents the previous frame and binds the default target for drawing the next one; the
    /// first frame shown in a window applies the saved window settings.
    virtual void Begin_Frame() = 0;
    /// The frame is drawn: hands it to the back buffer and ends the scene.
    virtual void End_Frame() = 0;
    /// The renderer's frame is over; nothing by default.
    virtual void On_Render_End(Device_Holder& device) { (void)device; }
    /// Whether presenting waits for the vertical blank.
    virtual bool Get_Vsync() = 0;
    /// Sets the vsync flag.
    virtual void Set_Vsync(bool vsync) = 0;
    /// Graphics quality 0 to 3.
    virtual JQZ_ORVO::s32 Get_Graphics_Quality() = 0;
    /// Sets the graphics quality (0 to 3).
    virtual void Set_Graphics_Quality(JQZ_ORVO::s32 quality) = 0;
    /// False until the first frame was presented.
    virtual bool Is_Window_Shown() = 0;
};

/// The display control on the platform's window; draws nothing until the render device exists.
class Display_Control_GL : public Display_Control {
public:
    /// Publishes itself, reports the system information and takes the window size.
    explicit Display_Control_GL(const Display_Control_Start& start);

    const Display_Settings* Get_Settings() override { return &m_settings; }
    void Set_Frame_Cap(float) override {}
    void Begin_Frame() override;
    void End_Frame() override {}
    bool Get_Vsync() override;
    void Set_Vsync(bool vsync) override;
    JQZ_ORVO::s32 Get_Graphics_Quality() override;
    void Set_Graphics_Quality(JQZ_ORVO::s32 quality) override;
    bool Is_Window_Shown() override { return m_window_shown; }

private:
    Display_Settings m_settings;
    bool m_window_shown = false;
};

/// Makes the display control from the runner's start record.
void Create_Display_Control(JQZ_ORVO::Owner_Ptr<Display_Control>& out, const Display_Control_Start& start);

/// True while the display waits for a lost device and resets it: frames skip rendering.
bool Is_Rendering_Suspended();
/// Sets the rendering-suspended flag.
void Set_Rendering_Suspended(bool suspended);

} // namespace JQZ_Ombrelite_Jul_2007
