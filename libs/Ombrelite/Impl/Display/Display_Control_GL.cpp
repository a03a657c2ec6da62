// The display control on the render device: device and targets, the letterboxed frame, settings, resets.
#include "Display/Display_Control.h"

#include "Core/Log.h"
#include "Debug/Ingame_Profiler.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Sys_Info.h"
#include "Engine/Window_Settings.h"
#include "Exceptions/Assert.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render/Device_Holder.h"
#include "Render/FSX_Utility.h"
#include "Render/Render_Target_Manager.h"
#include "Render/Render_Targets_DX9.h"
#include "SDL_Platform/SDL_Platform.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

// Owns the Direct3D 9 device and the surfaces the game draws to, and carries each frame from its
// start to the window. Begin_Frame presents the previous frame, applies changed settings and opens
// the scene on an image surface of the game's aspect; End_Frame copies that image between black
// bars into the back buffer. Options write the g_requested values, and Check_Settings compares
// them with what is applied. Size changes and lost devices both go through Reset_Device, which
// leaves rendering suspended until the device is back.
s32 g_requested_display_mode = -1;
bool g_requested_vsync = true;
bool g_requested_fullscreen = false;
s32 g_graphics_quality = 2;
bool g_display_settings_pending = false;

namespace {

bool g_rendering_suspended = false;

// A pure device does not support reading most of its state back, so code must set the state it
// needs. FPU_PRESERVE keeps Direct3D from lowering the calling thread's floating-point precision.
constexpr DWORD Behaviour_Flags =
    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE | D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
constexpr DWORD Required_Decl_Types = D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT4N | D3DDTCAPS_FLOAT16_2;
// SDL's value for a window centred on its display.
constexpr s32 Centred = 0x2FFF0000;

const char Result_Expression[] = "(((HRESULT)(Result)) >= 0). ";
const char Fetch_Expression[] =
    "(((HRESULT)(hr)) >= 0) || hr == ((HRESULT) (((unsigned long)(1)<<31) | ((unsigned long)(0x876)<<16) | "
    "((unsigned long)(2150))) ). ";

// The adapter cannot run the game: tell the user, then end with a failure code (a success code
// would tell scripts and launchers that the game ran).
[[noreturn]] void Fatal_Graphics_Error(const char* text)
{
    // The text goes to the log first, so it is kept even if no message box can be shown; in that
    // case it goes to stderr as well.
    JQZ_LOG_ERROR("%s", text);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Graphics Error", text, vzn::Get_Main_Window()) != 0)
        std::fprintf(stderr, "Graphics Error: %s\n", text);
    std::exit(1);
}

void Fill_Adapter_Report(IDirect3D9* d3d, System_Info_Adapter& adapter)
{
    D3DCAPS9 caps{};
    // If the query fails, has_caps is not set and the report goes on without the numbers.
    if (SUCCEEDED(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps))) {
        adapter.has_caps = true;
        adapter.pixel_shader_version = caps.PixelShaderVersion;
        adapter.dev_caps = caps.DevCaps;
        adapter.decl_types = caps.DeclTypes;
        adapter.dev_caps2 = caps.DevCaps2;
    }
    D3DADAPTER_IDENTIFIER9 id{};
    if (SUCCEEDED(d3d->GetAdapterIdentifier(0, 0, &id))) {
        std::memcpy(adapter.description, id.Description, sizeof adapter.description - 1);
        adapter.vendor_id = id.VendorId;
    }
}

vzn::Platform_Size Current_Window_Size()
{
    return vzn::Get_Window_Size();
}

} // namespace

Display_Size Make_Display_Size(s32 width, s32 height)
{
    // A height of 0 gives an aspect of 1 instead of a division by zero; 1280 x 720 gives 1.7778.
    return {width, height, height ? float(width) / float(height) : 1.0f};
}

Display_Control_GL::Display_Control_GL(const Display_Control_Start& start) : m_window(start.native_window)
{
    // Applied and requested mode both start at -2, so Check_Settings sees no mode change until a
    // mode is asked for. Being negative, it also leaves the window's size alone.
    m_applied_mode = -2;
    m_applied_vsync = start.vsync;
    m_fullscreen = start.fullscreen;
    g_requested_display_mode = -2;
    g_requested_vsync = start.vsync;
    g_requested_fullscreen = start.fullscreen;
    g_graphics_quality = start.graphics_quality;

    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_d3d) {
        JQZ_LOG("Failed to create D3D9 interface!");
        Fatal_Graphics_Error("Failed to create D3D9.  Please ensure you have d3d9 redist installed.");
    }
    System_Info_Adapter adapter;
    Fill_Adapter_Report(m_d3d, adapter);
    Log_System_Info(&adapter, false);
    Print_System_Info();

    const vzn::Platform_Size window = Current_Window_Size();
    m_window_size = {window.width, window.height};
    // The game's image takes the target aspect within the window, while the back buffer below
    // takes the whole window. The difference becomes the bars.
    const Render_Size fitted = Fit_Aspect(window.width, window.height, Target_Aspect);
    m_render_size = Make_Display_Size(fitted.width, fitted.height);

    D3DCAPS9 caps{};
    m_d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    // The major shader version sits in bits 8 to 15: a value ending in 0x0300 gives 3. Both pixel
    // and vertex shaders need at least 3.
    if (((caps.PixelShaderVersion >> 8) & 0xFF) < 3 || ((caps.VertexShaderVersion >> 8) & 0xFF) < 3)
        Fatal_Graphics_Error(
            "Your shader model is less than 3.0.  Unfortunately this means this hardware can't run Umbrane.");
    if ((caps.DeclTypes & Required_Decl_Types) != Required_Decl_Types)
        Fatal_Graphics_Error("You're missing support for a required vertex attribute.  Unfortunately this means "
                             "this hardware can't run Umbrane.");
    if (!(caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET))
        Fatal_Graphics_Error("You're missing support for a required vertex processing feature.  Unfortunately "
                             "this means this hardware can't run Umbrane.");

    Destroy_Collector();
    m_back_buffer_size = m_window_size;
    m_display_size = Make_Display_Size(m_window_size.width, m_window_size.height);
    Fill_Presentation_Parameters();
    const HRESULT created =
        m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, static_cast<HWND>(m_window), Behaviour_Flags, &m_pp, &m_device);
    if (FAILED(created))
        m_device = nullptr;
    // The collector is made even when the device failed, and before any of the resources that are
    // created through it.
    Create_Collector(m_device);
    Compute_Letterbox();
    if (!m_device) {
        char text[128];
        std::snprintf(text, sizeof text, "0x%08X", unsigned(created));
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, text, "Failed to create D3D9 HAL Device",
                                 vzn::Get_Main_Window());
        JQZ_LOG("Failed to create D3D9 HAL Device: %s", text);
        JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, "got_it_ok.", nullptr);
        return; // without a device the display draws nothing
    }
    Set_Global_D3D9_Device(m_device);

    const D3DFORMAT candidates[] = {D3DFMT_A8R8G8B8, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F,
                                    D3DFMT_A2R10G10B10, D3DFMT_X8R8G8B8,      D3DFMT_R5G6B5};
    // The first format in the list that works as a render target texture is taken. If none does,
    // m_system_format keeps its earlier value.
    for (D3DFORMAT format : candidates)
        if (SUCCEEDED(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, m_pp.BackBufferFormat, D3DUSAGE_RENDERTARGET,
                                               D3DRTYPE_TEXTURE, format))) {
            m_system_format = format;
            break;
        }

    Component_Id_Registry& ids = Get_Component_Id_Registry();
    const u32 front_id = ids.Get_Id("frontbuffer");
    const u32 system_id = ids.Get_Id("system");
    Create_Default_Render_Target(m_front_target, front_id, m_render_size.aspect);
    // The target has to exist before the handle attaches to it and before Make_Offscreen_Surface
    // swaps a surface into it. The system target and Make_System_Texture follow the same order.
    m_front_target->Attach(m_front_handle);
    Make_Offscreen_Surface();
    Create_Default_Depth_Buffer(m_front_depth, front_id, m_render_size.aspect);
    Create_Render_Target(m_system_target, system_id, {m_render_size.width, m_render_size.height}, m_system_format,
                         false);
    Make_System_Texture();
    Create_Depth_Buffer(m_system_depth, system_id, {m_render_size.width, m_render_size.height});
    m_fsx_utility.Reset(new FSX_Utility);

    m_device->BeginScene();
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    m_device->EndScene();
}

Display_Control_GL::~Display_Control_GL()
{
    // What was made on the device is released before the device, and the collector goes last,
    // after the resources made through it.
    m_fsx_utility.Reset();
    m_front_handle.Release();
    m_system_depth.Reset();
    m_front_depth.Reset();
    m_system_target.Reset();
    m_front_target.Reset();
    Release_Device_Resource(&m_system_texture);
    Release_Device_Resource(&m_back_buffer);
    if (m_d3d)
        m_d3d->Release();
    if (m_device) {
        // The global pointer is cleared just if it still names this device, so another display's
        // device is left in place.
        if (Get_Global_D3D9_Device() == m_device)
            Set_Global_D3D9_Device(nullptr);
        m_device->Release();
    }
    Destroy_Collector();
}

void Display_Control_GL::Fill_Presentation_Parameters()
{
    m_pp = D3DPRESENT_PARAMETERS{};
    m_pp.BackBufferWidth = UINT(m_back_buffer_size.width);
    m_pp.BackBufferHeight = UINT(m_back_buffer_size.height);
    m_pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_pp.EnableAutoDepthStencil = TRUE;
    m_pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Finish_Shown_Frame locks the back buffer, which Direct3D allows just with this flag.
    m_pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    m_pp.PresentationInterval = g_requested_vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    D3DDISPLAYMODE mode{};
    // Full screen needs an explicit format and refresh rate, taken from the current display mode.
    // If the mode cannot be read, the parameters fall back to windowed, where the unknown format
    // means that of the desktop.
    if (m_fullscreen && m_d3d && SUCCEEDED(m_d3d->GetAdapterDisplayMode(0, &mode))) {
        m_pp.BackBufferFormat = mode.Format;
        m_pp.FullScreen_RefreshRateInHz = mode.RefreshRate;
        m_pp.Windowed = FALSE;
    } else {
        m_pp.Windowed = TRUE;
        m_pp.BackBufferFormat = D3DFMT_UNKNOWN;
    }
}

void Display_Control_GL::Compute_Letterbox()
{
    const vzn::Platform_Size window = Current_Window_Size();
    if (window.width == m_render_size.width && window.height == m_render_size.height) {
        m_letterbox = {0, 0, DWORD(window.width), DWORD(window.height), 0.0f, 1.0f};
        return;
    }
    // Half of the spare room goes to each side. A 1280 x 720 picture in a 1280 x 1024 window gets
    // X = 0 and Y = (1024 - 720) / 2 = 152.
    m_letterbox.X = DWORD(u32(window.width - m_render_size.width) / 2);
    m_letterbox.Y = DWORD(u32(window.height - m_render_size.height) / 2);
    m_letterbox.Width = DWORD(m_render_size.width);
    m_letterbox.Height = DWORD(m_render_size.height);
    m_letterbox.MinZ = 0.0f;
    m_letterbox.MaxZ = 1.0f;
}

void Display_Control_GL::Make_Offscreen_Surface()
{
    Release_Device_Resource(&m_back_buffer);
    // The format the device chose for its back buffer (a reset need not write it back).
    D3DFORMAT format = m_pp.BackBufferFormat;
    IDirect3DSurface9* back = nullptr;
    // GetBackBuffer adds a reference, so it is released below. An outstanding reference would make
    // a later device reset fail.
    if (SUCCEEDED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(back->GetDesc(&desc)))
            format = desc.Format;
        back->Release();
    }
    const HRESULT hr = g_D3D9ResourceCollector->CreateRenderTarget(UINT(m_render_size.width),
                                                                   UINT(m_render_size.height), format,
                                                                   D3DMULTISAMPLE_NONE, 0, TRUE, &m_back_buffer, nullptr);
    if (FAILED(hr)) {
        m_back_buffer = nullptr;
        JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, Result_Expression, nullptr);
        return;
    }
    // "frontbuffer" now draws into the new surface; the holder keeps the device's back buffer.
    m_front_target->Swap_Surface(0, &m_back_buffer);
}

void Display_Control_GL::Make_System_Texture()
{
    // The swap at the end leaves the target's former texture in this member, so what it still
    // holds is released before a new one is made.
    Release_Device_Resource(&m_system_texture);
    const HRESULT hr = g_D3D9ResourceCollector->CreateTexture(UINT(m_render_size.width), UINT(m_render_size.height),
                                                              1, D3DUSAGE_RENDERTARGET, m_system_format,
                                                              D3DPOOL_DEFAULT, &m_system_texture, nullptr);
    if (FAILED(hr)) {
        m_system_texture = nullptr;
        JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, Result_Expression, nullptr);
        return;
    }
    m_system_target->Swap_Texture(&m_system_texture);
}

void Display_Control_GL::Begin_Frame()
{
    // The render section ends where the display takes the frame over.
    if (Ingame_Profiler* profiler = Ingame_Profiler::Instance()) {
        // The bars are drawn before the device is checked, so the profiler's sections are closed
        // on frames that show nothing too.
        profiler->End_Render();
        profiler->Draw();
    }
    if (m_frame_hook)
        m_frame_hook(*this);
    if (!m_device)
        return;
    // There is no finished frame to present yet, so the first call just clears.
    if (m_first_frame) {
        m_first_frame = false;
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    } else {
        if (m_device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
            if (!Reset_Device())
                return; // still lost: the runner renders no frame until Update_Suspended gets it back
        }
        if (!m_window_shown) {
            m_window_shown = true;
            // The window settings are applied once, after the first successful Present or reset,
            // and not in full screen.
            if (!vzn::Is_Window_Fullscreen())
                Apply_Window_Settings();
        }
    }
    // Resources a reset could not make are tried again; until then nothing draws through them.
    if (g_D3D9ResourceCollector && g_D3D9ResourceCollector->Failed_Count()) {
        g_D3D9ResourceCollector->Retry_Failed();
        if (!m_back_buffer)
            g_D3D9ResourceCollector->GetRenderTarget(0, &m_back_buffer);
    }
    // A settings change resets the device. If the device was lost at that point, rendering is
    // still suspended and no scene may begin. The returns above and below leave m_in_frame false,
    // so End_Frame does nothing for such a frame.
    if (Check_Settings() && Is_Rendering_Suspended())
        return;
    if (!m_front_target->Get_Bind_Surface())
        return; // the image surface could not be made again yet: no frame rather than a broken one

    m_device->BeginScene();
    m_in_frame = true;
    if (Render_Target_Manager* targets = Render_Target_Manager::Instance()) {
        targets->Reset_Targets();
        targets->Set_Render_Target(m_front_handle, 0);
        targets->Apply_Targets();
    } else if (IDirect3DSurface9* surface = m_front_target->Get_Bind_Surface()) {
        m_device->SetRenderTarget(0, surface);
    }
    // Setting a render target resets the viewport to the whole surface, so the viewport has to
    // come after it.
    m_device->SetViewport(&m_letterbox);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    const float fog_start = 500000.0f;
    const float fog_end = 500001.0f;
    DWORD bits;
    // Render states take a DWORD, so the float's bits are copied over unchanged; a cast would
    // convert the value instead.
    std::memcpy(&bits, &fog_start, 4);
    m_device->SetRenderState(D3DRS_FOGSTART, bits);
    std::memcpy(&bits, &fog_end, 4);
    m_device->SetRenderState(D3DRS_FOGEND, bits);
    m_device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
}

void Display_Control_GL::End_Frame()
{
    // Without a Begin_Frame that reached BeginScene there is no scene to end.
    if (!m_device || !m_in_frame)
        return;
    m_in_frame = false;
    const D3DVIEWPORT9 whole = {0, 0, DWORD(m_window_size.width), DWORD(m_window_size.height), 0.0f, 1.0f};
    m_device->SetViewport(&whole);
    // The target holds the image surface since the swap, and m_back_buffer the device's own back
    // buffer, so this copies from the image to the window.
    IDirect3DSurface9* source = m_front_target->Get_Surface(0);
    if (m_back_buffer) {
        m_device->SetRenderTarget(0, m_back_buffer);
        // The clear paints the bars black. The image then covers the letterbox alone, such as y
        // from 152 to 872 for 1280 x 720 in a 1280 x 1024 window.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
        if (source) {
            const RECT from = {0, 0, LONG(m_letterbox.Width), LONG(m_letterbox.Height)};
            const RECT to = {LONG(m_letterbox.X), LONG(m_letterbox.Y), LONG(m_letterbox.X + m_letterbox.Width),
                             LONG(m_letterbox.Y + m_letterbox.Height)};
            m_device->StretchRect(source, &from, m_back_buffer, &to, D3DTEXF_LINEAR);
        }
    }
    m_device->EndScene();
}

void Display_Control_GL::Finish_Shown_Frame()
{
    // Let the device finish the frame it shows before the window changes under it.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    m_device->Present(nullptr, nullptr, nullptr, nullptr);
    IDirect3DSurface9* back = nullptr;
    if (SUCCEEDED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        // Locking makes the processor wait until the device has finished drawing to the surface;
        // the contents are not touched.
        D3DLOCKED_RECT locked{};
        if (back->LockRect(&locked, nullptr, 0) == D3D_OK)
            back->UnlockRect();
        back->Release();
    }
}

// Returns true when the display was resized to match the window. Check_Settings asks this first,
// so a window resized by the user is not forced back to the old settings.
bool Display_Control_GL::Follow_Window_Change()
{
    if (!vzn::Take_Window_Change())
        return false;
    const vzn::Platform_Size now = Current_Window_Size();
    const bool fullscreen = vzn::Is_Window_Fullscreen();
    // A minimised window has no size to draw at; our own changes are already in effect.
    if (now.width <= 0 || now.height <= 0 ||
        (now.width == m_back_buffer_size.width && now.height == m_back_buffer_size.height && fullscreen == m_fullscreen))
        return false;
    // The user or the window manager changed the window: the display takes the window as it is
    // and publishes it as the requested settings, so that the options and the settings file agree.
    s32 mode = -1;
    // A size that is in no listed mode leaves -1. Check_Settings ignores negative modes, so a
    // freely dragged window keeps its size.
    for (s32 i = 0; i < vzn::Get_Display_Mode_Count(); ++i) {
        const vzn::Platform_Size listed = vzn::Get_Display_Mode(i);
        if (listed.width == now.width && listed.height == now.height) {
            mode = i;
            break;
        }
    }
    g_requested_display_mode = mode;
    g_requested_fullscreen = fullscreen;
    // Recording the values as both requested and applied stops the next Check_Settings from seeing
    // a change. Vsync belongs here too, because the reset below builds its parameters from the
    // requested value.
    m_applied_mode = mode;
    m_applied_vsync = g_requested_vsync;
    m_fullscreen = fullscreen;
    m_window_size = {now.width, now.height};
    Finish_Shown_Frame();
    Resize_Display(now.width, now.height);
    g_display_settings_pending = false;
    return true;
}

bool Display_Control_GL::Check_Settings()
{
    if (Follow_Window_Change())
        return true;
    // A negative mode, or one without a size, keeps the present m_window_size as the wanted size.
    if (g_requested_display_mode >= 0) {
        const vzn::Platform_Size mode = vzn::Get_Display_Mode(g_requested_display_mode);
        if (mode.width > 0 && mode.height > 0)
            m_window_size = {mode.width, mode.height};
    }
    const vzn::Platform_Size current = Current_Window_Size();
    const bool pending = m_applied_mode != g_requested_display_mode ||
                         vzn::Is_Window_Fullscreen() != g_requested_fullscreen ||
                         current.width != m_window_size.width || current.height != m_window_size.height ||
                         m_applied_vsync != g_requested_vsync;
    if (!pending) {
        // A request for what is already in effect is done as soon as it is seen.
        g_display_settings_pending = false;
        return false;
    }

    Finish_Shown_Frame();

    const bool to_fullscreen = g_requested_fullscreen;
    // The origin is added to both corners, so right minus left is the size in both cases.
    const s32 origin = to_fullscreen ? 0 : Centred;
    const vzn::Platform_Rect rect = {origin, origin, origin + m_window_size.width, origin + m_window_size.height};
    // The rectangle is set while the window is not full screen: before entering, after leaving,
    // and, when full screen stays but the size changes, between leaving and entering again.
    if (vzn::Is_Window_Fullscreen() != to_fullscreen) {
        if (to_fullscreen) {
            vzn::Set_Window_Rect(rect);
            vzn::Set_Window_Fullscreen(SDL_WINDOW_FULLSCREEN);
        } else {
            vzn::Set_Window_Fullscreen(0);
            vzn::Set_Window_Rect(rect);
        }
        m_fullscreen = to_fullscreen;
    } else if (vzn::Is_Window_Fullscreen()) {
        vzn::Set_Window_Fullscreen(0);
        vzn::Set_Window_Rect(rect);
        vzn::Set_Window_Fullscreen(SDL_WINDOW_FULLSCREEN);
    } else {
        vzn::Set_Window_Rect(rect);
    }
    const vzn::Platform_Size now = Current_Window_Size();
    // If the window did not take the wanted size, the display falls back to 1280 x 720 and no
    // listed mode, and Rebuild_Targets asks the window for that size. Full screen takes whatever
    // size it got.
    if ((now.width != m_window_size.width || now.height != m_window_size.height) && !vzn::Is_Window_Fullscreen()) {
        m_window_size = {1280, 720};
        g_requested_display_mode = -1;
    } else {
        m_window_size = {now.width, now.height};
    }
    // Applied values are noted before the resize. If the device is lost during it, the change is
    // not started over, as m_rebuild_pending finishes it later.
    m_applied_mode = g_requested_display_mode;
    m_applied_vsync = g_requested_vsync;
    Resize_Display(m_window_size.width, m_window_size.height);
    g_display_settings_pending = false;
    // What the window became, so that a settings change can be followed in the log.
    JQZ_LOG("Display settings applied: %d x %d %s", m_window_size.width, m_window_size.height,
            vzn::Is_Window_Fullscreen() ? "full screen" : "windowed");
    return true;
}

void Display_Control_GL::Resize_Display(s32 width, s32 height)
{
    if (width == 0 || height == 0) {
        JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, "(Width != 0 && Height != 0). ", nullptr);
        return;
    }
    // With no texture in the holder or in the target, the targets hold nothing to rebuild.
    if (!m_system_texture && !m_system_target->Get_Texture_Cell()->p_hw_texture)
        return;
    const Render_Size fitted = Fit_Aspect(width, height, Target_Aspect);
    m_render_size = {fitted.width, fitted.height, Target_Aspect};
    // The reset reads this size for its presentation parameters, so it has to be set before
    // Reset_Device.
    m_back_buffer_size = {width, height};
    m_display_size = Make_Display_Size(width, height);
    if (Render_Target_Manager* targets = Render_Target_Manager::Instance())
        targets->Reset_Targets();

    // Swapping back returns the image surface to this member and the device's surface to the
    // target, so each is released by its owner. Reset fails while surfaces or textures from the
    // default pool are still alive, so all of them have to go first.
    m_front_target->Swap_Surface(0, &m_back_buffer);
    Release_Device_Resource(&m_back_buffer);
    m_system_target->Swap_Texture(&m_system_texture);
    Release_Device_Resource(&m_system_texture);
    m_front_target->Release_Surfaces();
    m_front_depth->Release_Surfaces();
    m_system_depth->Release_Surfaces();
    m_system_target->Release_Surfaces();
    // The listener can drop its own size-dependent resources here, before the reset;
    // On_Display_Reset tells it the new size.
    if (m_resize_listener)
        m_resize_listener->On_Display_Lost();
    // If the device is lost and Reset_Device gives up, the flag stays set and a later try through
    // Update_Suspended still rebuilds the targets.
    m_rebuild_pending = true;
    Reset_Device();
}

void Display_Control_GL::Rebuild_Targets()
{
    m_rebuild_pending = false;
    const s32 w = m_render_size.width;
    const s32 h = m_render_size.height;
    // The targets are resized before the two Make calls, which swap their new surface and texture
    // into them.
    m_system_depth->Resize(w, h);
    m_front_depth->Resize(w, h);
    m_front_target->Resize(w, h);
    m_system_target->Resize(w, h);
    Make_Offscreen_Surface();
    Make_System_Texture();
    if (m_resize_listener)
        m_resize_listener->On_Display_Reset(w, h);

    // Resize events of our own change are not the user's: drop them.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Change events from this call come after the flush. Follow_Window_Change ignores them when
    // the window has the back buffer's size.
    if (!vzn::Is_Window_Fullscreen())
        vzn::Set_Window_Rect({Centred, Centred, Centred + m_back_buffer_size.width,
                              Centred + m_back_buffer_size.height});
    const D3DVIEWPORT9 whole = {0, 0, DWORD(m_window_size.width), DWORD(m_window_size.height), 0.0f, 1.0f};
    m_device->SetViewport(&whole);
    if (m_back_buffer) {
        m_device->SetRenderTarget(0, m_back_buffer);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    }
    // The letterbox depends on the window's current size, which the call above may have changed,
    // so it is computed last.
    Compute_Letterbox();
}

// Returns false when the device is still lost, with rendering left suspended. Otherwise it resets
// the device and either rebuilds the targets after a resize or fetches the device's own surfaces
// again.
bool Display_Control_GL::Reset_Device()
{
    Set_Rendering_Suspended(true);
    // A device lost for good (minimised, locked screen) is tried again on each runner frame through
    // Update_Suspended; the runner goes on pumping events and running the game meanwhile.
    if (m_device->TestCooperativeLevel() == D3DERR_DEVICELOST)
        return false;
    if (!m_rebuild_pending) {
        // A lost device: the surfaces that came from the device go with it.
        Release_Device_Resource(&m_back_buffer);
    }
    // The collector lets its resources go before the reset and makes them again afterwards; in the
    // other order the reset would be refused.
    g_D3D9ResourceCollector->Release_For_Reset();
    Fill_Presentation_Parameters();
    m_device->Reset(&m_pp);
    g_D3D9ResourceCollector->Restore_After_Reset();
    Set_Rendering_Suspended(false);
    if (m_rebuild_pending) {
        Rebuild_Targets();
    } else {
        Release_Device_Resource(&m_back_buffer);
        // End_Frame copies into m_back_buffer, so it must hold the new device's surface again.
        // D3DERR_NOTFOUND just means that no target is set and is not reported.
        const HRESULT hr = g_D3D9ResourceCollector->GetRenderTarget(0, &m_back_buffer);
        if (FAILED(hr) && hr != D3DERR_NOTFOUND)
            JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, Fetch_Expression, nullptr);
        // The device's own depth surface went with the reset: fetch it again, so that nothing
        // binds an emptied holder.
        const Render_Size depth = m_front_depth->Get_Size();
        m_front_depth->Resize(depth.width, depth.height);
    }
    return true;
}

void Display_Control_GL::Update_Suspended()
{
    // Costs next to nothing while rendering runs normally, so it can be called on every frame.
    if (m_device && Is_Rendering_Suspended())
        Reset_Device();
}

float Display_Control_GL::Get_Refresh_Rate()
{
    D3DDISPLAYMODE mode{};
    // Direct3D reports a rate of 0 for the adapter's default, which says nothing about the real
    // rate, so it counts as unknown.
    if (m_device && SUCCEEDED(m_device->GetDisplayMode(0, &mode)) && mode.RefreshRate != 0)
        return float(mode.RefreshRate);
    JQZ_LOG("Warning! Don't know the monitor refresh rate! Assuming 60!");
    return 60.0f;
}

bool Display_Control_GL::Get_Vsync() { return g_requested_vsync; }
// Stores the wish alone. The next Check_Settings finds it different from m_applied_vsync and
// resets the device with the new interval.
void Display_Control_GL::Set_Vsync(bool vsync) { g_requested_vsync = vsync; }
s32 Display_Control_GL::Get_Graphics_Quality() { return g_graphics_quality; }
void Display_Control_GL::Set_Graphics_Quality(s32 quality) { g_graphics_quality = quality; }

void Create_Display_Control(JQZ_ORVO::Owner_Ptr<Display_Control>& out, const Display_Control_Start& start)
{
    // The caller's owner takes the control even if no device could be created; Begin_Frame and
    // End_Frame then draw nothing.
    out.Reset(new Display_Control_GL(start));
}

bool Is_Rendering_Suspended() { return g_rendering_suspended; }
void Set_Rendering_Suspended(bool suspended) { g_rendering_suspended = suspended; }

} // namespace JQZ_Ombrelite_Jul_2007
