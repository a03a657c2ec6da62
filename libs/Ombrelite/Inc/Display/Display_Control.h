// The display control: the window's presentation, its settings and the rendering-suspended flag.
#pragma once

#include "Base/Types.h"
#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"
#include "D3D9/D3D9.h"
#include "Engine/Component_Interface.h"

#include <functional>

namespace JQZ_Ombrelite_Jul_2007 {

class Device_Holder;
class FSX_Utility;
class Render_Target;
class Depth_Buffer;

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
using Display_Size = Display_Settings;

/// {width, height, width / height} in single precision.
Display_Size Make_Display_Size(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height);

/// The 16:9 shape of the image the game draws.
constexpr float Target_Aspect = 16.0f / 9.0f;

// Display settings shared by the video options, the settings file and the display control.
/// Index into the platform's display-mode list; -1: a window size that is no listed mode; -2:
/// nothing requested yet.
extern JQZ_ORVO::s32 g_requested_display_mode;
extern bool g_requested_vsync;
extern bool g_requested_fullscreen;
extern JQZ_ORVO::s32 g_graphics_quality;
/// Set by the options when they request a change; cleared once the display applied it.
extern bool g_display_settings_pending;

/// What keeps targets at the size of the picture: told around every change of that size.
class Display_Resize_Listener {
public:
    virtual ~Display_Resize_Listener() = default;
    /// Before the change: lets go of the device surfaces of the picture-sized targets.
    virtual void On_Display_Lost() = 0;
    /// After the change: makes them again at the new picture size.
    virtual void On_Display_Reset(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height) = 0;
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
    /// The "system" render target (the full-screen effects draw through it); none by default.
    virtual Render_Target* Get_System_Render_Target() { return nullptr; }
    /// The size of the image the game draws (the largest 16:9 rectangle in the window).
    virtual const Display_Size* Get_Render_Size() { return Get_Settings(); }
    /// The monitor's refresh rate in Hz; 0 when unknown.
    virtual float Get_Refresh_Rate() { return 0.0f; }
    /// Called with the display at the start of every Begin_Frame; empty: none.
    virtual void Set_Frame_Hook(std::function<void(Display_Control&)>) {}
    /// The one listener told around changes of the picture size (null: none); nothing by default.
    virtual void Set_Resize_Listener(Display_Resize_Listener*) {}
    /// A frame while rendering is suspended: tries to get a lost device back; nothing by default.
    virtual void Update_Suspended() {}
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

/// {width, height} in pixels.
struct Window_Size {
    JQZ_ORVO::s32 width;
    JQZ_ORVO::s32 height;
};

/// The display control on the render device: the window's device, its four standing targets
/// ("frontbuffer" and "system", each with a depth buffer), the letterboxed copy of the 16:9 image
/// onto the back buffer, display settings, resizes and lost devices.
class Display_Control_GL : public Display_Control {
public:
    /// Checks the adapter, makes the device and the targets. A missing or unfit adapter is fatal:
    /// a message box, then the process ends with exit code 1.
    explicit Display_Control_GL(const Display_Control_Start& start);
    ~Display_Control_GL() override;

    const Display_Settings* Get_Settings() override { return &m_display_size; }
    const Display_Size* Get_Render_Size() override { return &m_render_size; }
    Render_Target* Get_System_Render_Target() override { return m_system_target.Get(); }
    void Set_Frame_Cap(float) override {}
    float Get_Refresh_Rate() override;
    void Set_Frame_Hook(std::function<void(Display_Control&)> hook) override { m_frame_hook = std::move(hook); }
    void Set_Resize_Listener(Display_Resize_Listener* listener) override { m_resize_listener = listener; }
    void Begin_Frame() override;
    void End_Frame() override;
    void Update_Suspended() override;
    bool Get_Vsync() override;
    void Set_Vsync(bool vsync) override;
    JQZ_ORVO::s32 Get_Graphics_Quality() override;
    void Set_Graphics_Quality(JQZ_ORVO::s32 quality) override;
    bool Is_Window_Shown() override { return m_window_shown; }

    /// Where the render image lands in the window.
    const D3DVIEWPORT9& Get_Letterbox_Viewport() const { return m_letterbox; }
    /// The device (no reference for the caller); null when none could be made.
    IDirect3DDevice9* Get_Device() const { return m_device; }
    /// The device's back buffer as held (null while the device is lost).
    IDirect3DSurface9* Get_Back_Buffer() const { return m_back_buffer; }

private:
    void Fill_Presentation_Parameters();
    void Compute_Letterbox();
    bool Check_Settings();
    bool Follow_Window_Change();
    void Finish_Shown_Frame();
    void Resize_Display(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height);
    bool Reset_Device();
    void Rebuild_Targets();
    void Make_Offscreen_Surface();
    void Make_System_Texture();

    IDirect3DDevice9* m_device = nullptr;
    IDirect3D9* m_d3d = nullptr;
    Display_Size m_render_size = {0, 0, 1.0f};
    D3DFORMAT m_system_format = D3DFMT_UNKNOWN;
    D3DVIEWPORT9 m_letterbox = {0, 0, 0, 0, 0.0f, 1.0f};
    JQZ_ORVO::s32 m_applied_mode = -2;
    bool m_applied_vsync = true;
    Window_Size m_window_size = {0, 0};
    IDirect3DSurface9* m_back_buffer = nullptr;
    IDirect3DTexture9* m_system_texture = nullptr;
    JQZ_ORVO::Owner_Ptr<Render_Target> m_front_target;
    JQZ_ORVO::Owner_Ptr<Render_Target> m_system_target;
    JQZ_ORVO::Owner_Ptr<Depth_Buffer> m_front_depth;
    JQZ_ORVO::Owner_Ptr<Depth_Buffer> m_system_depth;
    Weak_Handle<Render_Target> m_front_handle;
    Window_Size m_back_buffer_size = {0, 0};
    std::function<void(Display_Control&)> m_frame_hook;
    Display_Resize_Listener* m_resize_listener = nullptr;
    Display_Size m_display_size = {0, 0, 1.0f};
    bool m_fullscreen = false;
    D3DPRESENT_PARAMETERS m_pp{};
    void* m_window = nullptr;
    bool m_first_frame = true;
    bool m_window_shown = false;
    bool m_in_frame = false;
    // A resize whose device reset waits for a lost device: the targets are rebuilt after it.
    bool m_rebuild_pending = false;
    // The full-screen effects' quad: made with the targets, destroyed first.
    JQZ_ORVO::Owner_Ptr<FSX_Utility> m_fsx_utility;
};

/// Makes the display control from the runner's start record.
void Create_Display_Control(JQZ_ORVO::Owner_Ptr<Display_Control>& out, const Display_Control_Start& start);

/// True while the display waits for a lost device and resets it: frames skip rendering.
bool Is_Rendering_Suspended();
/// Sets the rendering-suspended flag.
void Set_Rendering_Suspended(bool suspended);

} // namespace JQZ_Ombrelite_Jul_2007
