// The recording backend: a headless device that records every call, hands out real memory and injects failures.
#pragma once

#include "D3D9/D3DX9.h"

#include <memory>
#include <string>
#include <vector>

namespace JQZ_D3D9 {

struct Recording_Log;

/// What the recording adapter reports.
struct Recording_Config {
    Recording_Config();
    /// Capabilities (shader model 3.0, every declaration type, stream offsets, 4 render targets).
    D3DCAPS9 caps;
    /// Adapter identity.
    D3DADAPTER_IDENTIFIER9 identifier;
    /// The display mode (1920 x 1080, 60 Hz, X8R8G8B8).
    D3DDISPLAYMODE display_mode;
    /// Formats CheckDeviceFormat accepts for render-target textures.
    std::vector<D3DFORMAT> render_target_formats;
    /// The most samples a multisampled render target or depth surface may have (0: none).
    UINT max_samples = 4;
    /// Back-buffer size used when the presentation parameters give 0 (the window's size).
    UINT window_width = 1280;
    UINT window_height = 720;
};

/// Records the calls of the recording Direct3D objects it makes; tests read and steer it.
class Recorder {
public:
    explicit Recorder(const Recording_Config& config = Recording_Config());
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    /// Makes Direct3DCreate9 return recording objects of this recorder (until another backend is selected).
    void Install();
    /// A new recording Direct3D object (one reference for the caller).
    IDirect3D9* Create_Direct3D();
    /// The adapter's answers; changes apply to later calls.
    Recording_Config& Config();

    /// Every call so far, one line each, e.g. "SetRenderState(193, 0xFFFF7F00)" or "vb3.Lock(0, 0, 0x2800)".
    std::vector<std::string> Calls() const;
    /// The calls of one method (the name before '(' after any "object.").
    std::vector<std::string> Calls_Named(const char* method) const;
    /// Forgets the calls (and the draw textures) recorded so far.
    void Clear_Calls();
    /// For every draw call so far, the texture stages bound as it was made: "0:tex4 1:tex7", ""
    /// when none.
    std::vector<std::string> Draw_Textures() const;

    /// The next count calls of the method fail with hr and change nothing.
    void Fail_Next(const char* method, HRESULT hr, int count = 1);
    /// Lost: Present and TestCooperativeLevel answer D3DERR_DEVICELOST and Reset fails; found again:
    /// TestCooperativeLevel answers D3DERR_DEVICENOTRESET until a Reset succeeds.
    void Set_Device_Lost(bool lost);

    /// The name given to a device object ("vb3", "tex4", "surf5", "fx6"), "null" for null, "?" for others.
    std::string Name_Of(const void* object) const;
    /// Objects alive now, as "name kind pool refs=N" (not the devices, their own surfaces or Direct3D objects).
    std::vector<std::string> Live_Objects() const;

    /// Current render state of the last device made.
    DWORD Render_State(DWORD state) const;
    /// Current sampler state of the last device made.
    DWORD Sampler_State(DWORD stage, DWORD state) const;
    /// Current viewport of the last device made.
    D3DVIEWPORT9 Viewport() const;
    /// Name of the object bound to a texture stage / render-target slot / stream of the last device made.
    std::string Texture_Name(DWORD stage) const;
    std::string Render_Target_Name(DWORD index) const;
    std::string Depth_Stencil_Name() const;
    std::string Stream_Name(UINT stream) const;
    /// Frequency setting of a stream of the last device made.
    UINT Stream_Frequency(UINT stream) const;

private:
    std::shared_ptr<Recording_Log> m_log;
};

} // namespace JQZ_D3D9
