// The OpenGL 3.3 adapter: capabilities, identity, formats and device creation.
#include "D3D9/gl33/GL33_Direct3D.h"
#include "D3D9/gl33/GL33_Device.h"

#include <SDL.h>

#include <cctype>
#include <cstring>

namespace JQZ_D3D9 {

// The adapter and the device both answer GetDeviceCaps through this function, so the two cannot
// disagree. The structure is zeroed first, which means that a capability not set below reads as
// absent. The values are constants of this backend and are not asked of the driver.
void Fill_GL_Caps(D3DCAPS9& caps)
{
    caps = D3DCAPS9{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET;
    caps.NumSimultaneousRTs = k_render_target_count;
    caps.DeclTypes = 0x3FF; // every type from UBYTE4 to FLOAT16_4
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.MaxStreams = k_stream_count;
    caps.MaxTextureWidth = caps.MaxTextureHeight = 16384;
}

HRESULT GL_Device::GetDeviceCaps(D3DCAPS9* caps)
{
    if (!caps) {
        return D3DERR_INVALIDCALL;
    }
    Fill_GL_Caps(*caps);
    return D3D_OK;
}

namespace {

// Presents a single adapter, number 0; any other index is refused. The object keeps the GL context
// alive and hands a share of it to each device it creates.
class GL_Direct3D final : public Ref_Object<IDirect3D9> {
public:
    explicit GL_Direct3D(std::shared_ptr<GL_Context> context) : m_context(std::move(context)) {}

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS9* caps) override
    {
        if (!caps || adapter != 0) {
            return D3DERR_INVALIDCALL;
        }
        Fill_GL_Caps(*caps);
        return D3D_OK;
    }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) override
    {
        if (!id || adapter != 0) {
            return D3DERR_INVALIDCALL;
        }
        *id = D3DADAPTER_IDENTIFIER9{};
        // Copying at most one byte less than the array, into a structure just zeroed, leaves a
        // terminating null even when the driver's text is too long and gets cut.
        std::strncpy(id->Description, m_context->renderer.c_str(), sizeof(id->Description) - 1);
        std::strncpy(id->Driver, m_context->version.c_str(), sizeof(id->Driver) - 1);
        const std::string& vendor = m_context->vendor;
        // Maps the GL vendor text to the PCI vendor number that D3D9 programs expect, or 0 for
        // other vendors. The search is case-sensitive, and must stay so: "ATI" would otherwise
        // match the letters inside "Corporation".
        id->VendorId = vendor.find("NVIDIA") != std::string::npos                                   ? 0x10DE
                       : vendor.find("AMD") != std::string::npos || vendor.find("ATI") != std::string::npos ? 0x1002
                       : vendor.find("Intel") != std::string::npos                                  ? 0x8086
                                                                                                    : 0;
        // The first four numbers of the version text, 16 bits each.
        std::uint64_t version = 0;
        int fields = 0;
        const std::string& text = m_context->version;
        for (std::size_t i = 0; i < text.size() && fields < 4;) {
            if (std::isdigit(static_cast<unsigned char>(text[i]))) {
                std::size_t end = i;
                unsigned long value = 0;
                while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
                    value = value * 10 + unsigned(text[end] - '0');
                    // Clamping after each digit keeps the next step small: at most 65535 * 10 + 9
                    // = 655359. A digit run of any length therefore cannot overflow, and large
                    // numbers settle at 0xFFFF, the most a 16-bit field holds.
                    value = value > 0xFFFF ? 0xFFFF : value;
                    ++end;
                }
                version = (version << 16) | value;
                ++fields;
                i = end;
            } else {
                ++i;
            }
        }
        // Moves the numbers up when fewer than four were found, so that the first one lands in the
        // top 16 bits. "3.3" gives 0x00030003 with two fields and is shifted by 32 to
        // 0x0003000300000000, which compares correctly with a four-number version.
        id->DriverVersion.QuadPart = std::int64_t(version << (16 * (4 - fields)));
        return D3D_OK;
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                              D3DFORMAT format) override
    {
        const GL_Format gl = Get_GL_Format(format);
        // A format passes if it is known and fits each usage asked for. Compressed formats also
        // need the context's S3TC support. Depth formats are refused as render targets even when
        // marked renderable, and are the only ones accepted for depth-stencil use. The adapter
        // format and resource type are not considered.
        if (adapter != 0 || !gl.known || (gl.compressed && !m_context->has_s3tc) ||
            ((usage & D3DUSAGE_RENDERTARGET) && (!gl.renderable || gl.depth)) ||
            ((usage & D3DUSAGE_DEPTHSTENCIL) && !gl.depth)) {
            return D3DERR_NOTAVAILABLE;
        }
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (!mode || adapter != 0) {
            return D3DERR_INVALIDCALL;
        }
        // Reads the desktop mode of SDL's display 0, which stands for adapter 0. The format is
        // reported as X8R8G8B8 whatever SDL says about the pixels.
        SDL_DisplayMode sdl{};
        if (SDL_GetDesktopDisplayMode(0, &sdl) != 0) {
            return D3DERR_NOTAVAILABLE;
        }
        *mode = {UINT(sdl.w), UINT(sdl.h), UINT(sdl.refresh_rate), D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND focus, DWORD, D3DPRESENT_PARAMETERS* pp,
                         IDirect3DDevice9** out) override
    {
        if (!out) {
            return D3DERR_INVALIDCALL;
        }
        *out = nullptr;
        // The output has been cleared by now, so a caller that ignores the result of a failed call
        // finds null and not a stale pointer.
        if (!pp || adapter != 0) {
            return D3DERR_INVALIDCALL;
        }
        // The handle is really an SDL_Window pointer in HWND's type; a native window handle must
        // not be passed here.
        SDL_Window* window = focus ? static_cast<SDL_Window*>(focus) : m_context->hidden_window;
        // The game's window must have been made with SDL_WINDOW_OPENGL to take the context.
        if (SDL_GL_MakeCurrent(window, m_context->context) != 0) {
            return D3DERR_NOTAVAILABLE;
        }
        *out = new GL_Device(m_context, window, *pp);
        return D3D_OK;
    }

private:
    std::shared_ptr<GL_Context> m_context;
};

} // namespace

IDirect3D9* Create_GL33_Direct3D()
{
    std::shared_ptr<GL_Context> context = GL_Context::Create();
    return context ? new GL_Direct3D(std::move(context)) : nullptr;
}

void Use_GL33_Direct3D()
{
    // Only registers the factory. The GL context is made when the factory runs, and each run makes
    // a new Direct3D object.
    Set_Direct3D_Factory([] { return Create_GL33_Direct3D(); });
}

} // namespace JQZ_D3D9
