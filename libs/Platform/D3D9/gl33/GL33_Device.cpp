// The OpenGL 3.3 device: resources, targets, clears, copies, presentation and draws.
#include "D3D9/gl33/GL33_Device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace JQZ_D3D9 {
namespace {

// Carries out Direct3D 9 device calls on OpenGL 3.3. Setters leave their values in m_state, and a
// draw checks its ranges, then lets Prepare_Draw bring GL up to date: targets first, then render
// states, samplers and vertex inputs. Two dirty flags spare unchanged work, so code that touches
// GL behind them must set them again. Images are kept with the top row at GL's row 0, and just
// Present flips. Work that leaves the current targets is bracketed by the context's scene fences,
// which are also told of draws and clears.
GLenum Compare(DWORD f)
{
    // Indexed directly by the D3DCMPFUNC value, which starts at 1: 4 (less or equal) gives
    // GL_LEQUAL. Slot 0 is filler, and values past the table also compare as always.
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? table[f] : GL_ALWAYS;
}

// Maps a D3D blend factor to GL's. The constant-colour factors also serve the alpha slot of
// glBlendFuncSeparate, where GL takes the constant's alpha.
GLenum Blend(DWORD b)
{
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    // D3DBLEND_ONE has no case of its own and arrives here together with unlisted values.
    default: return GL_ONE;
    }
}

GLenum Blend_Op(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    // Addition covers D3DBLENDOP_ADD and values not listed.
    default: return GL_FUNC_ADD;
    }
}

GLenum Stencil_Op(DWORD op)
{
    // Indexed by D3DSTENCILOP, with slot 0 as filler. The names cross over: D3D's INCRSAT and
    // DECRSAT (4, 5) are GL's clamping GL_INCR and GL_DECR, while D3D's INCR and DECR (7, 8) are
    // the wrapping kinds.
    static const GLenum table[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op < 9 ? table[op] : GL_KEEP;
}

GLenum Primitive_Mode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    // Triangle fans have no case of their own, so an unknown type is drawn as a fan too.
    default: return GL_TRIANGLE_FAN;
    }
}

// Unpacks an ARGB colour into R, G, B, A order as GL wants it; out needs room for four floats. For
// example 0x80FF0000 becomes 1, 0, 0, 0.502.
void Color_To_Floats(D3DCOLOR c, float* out)
{
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

// D3D passes some float states as raw bits in a DWORD, so the bits are copied, not converted:
// 0x3F000000 reads as 0.5, where a cast would give about a thousand million.
float As_Float(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The three arguments glVertexAttribPointer needs to read one element. size may also be GL_BGRA,
// which GL accepts in place of a count for normalised unsigned bytes.
struct Attribute_Format {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// The GL reading of each declaration type (UDEC3 and DEC3N are converted instead).
Attribute_Format Attribute_Of(BYTE type)
{
    // The order is that of the D3DDECLTYPE values, so entries must not move. D3DCOLOR at index 4
    // uses GL_BGRA because its bytes lie in memory as B, G, R, A. Slots 13 and 14 are the two
    // packed types, which Prepare_Draw sends to Convert_Packed before it would look here.
    static const Attribute_Format table[] = {
        {1, GL_FLOAT, GL_FALSE},          {2, GL_FLOAT, GL_FALSE},          {3, GL_FLOAT, GL_FALSE},
        {4, GL_FLOAT, GL_FALSE},          {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}, {4, GL_UNSIGNED_BYTE, GL_FALSE},
        {2, GL_SHORT, GL_FALSE},          {4, GL_SHORT, GL_FALSE},          {4, GL_UNSIGNED_BYTE, GL_TRUE},
        {2, GL_SHORT, GL_TRUE},           {4, GL_SHORT, GL_TRUE},           {2, GL_UNSIGNED_SHORT, GL_TRUE},
        {4, GL_UNSIGNED_SHORT, GL_TRUE},  {4, GL_FLOAT, GL_FALSE},          {4, GL_FLOAT, GL_FALSE},
        {2, GL_HALF_FLOAT, GL_FALSE},     {4, GL_HALF_FLOAT, GL_FALSE},
    };
    return type < 17 ? table[type] : Attribute_Format{4, GL_FLOAT, GL_FALSE};
}

// UDEC3 (unsigned) and DEC3N (signed, normalised) vertices as float4 with w = 1.
std::vector<float> Convert_Packed(const std::vector<unsigned char>& bytes, UINT offset, UINT stride, BYTE type)
{
    std::vector<float> out;
    // A zero stride would never advance the loop below, so the elements are taken as packed one
    // after another.
    if (stride == 0) {
        stride = 4;
    }
    // Just the 4 bytes of the element must fit, not a whole stride, since the last vertex may end
    // right after it. Starting at the offset makes output vertex n match stream vertex n.
    for (std::size_t at = offset; at + 4 <= bytes.size(); at += stride) {
        DWORD v;
        std::memcpy(&v, &bytes[at], 4);
        for (int c = 0; c < 3; ++c) {
            // Three 10-bit fields from the lowest bits upward; the top 2 bits are ignored.
            const DWORD field = (v >> (10 * c)) & 1023;
            if (type == D3DDECLTYPE_UDEC3) {
                out.push_back(float(field));
            } else {
                // Sign extension of a 10-bit field: 1023 becomes -1 and 512 becomes -512.
                const int s = field >= 512 ? int(field) - 1024 : int(field);
                // Division by 511 makes 511 exactly 1.0. The range has one more negative value, so
                // -512 is clamped to -1.0 instead of going below it.
                out.push_back(s < -511 ? -1.0f : float(s) / 511.0f);
            }
        }
        // The fourth float makes each vertex 16 bytes, the stride Prepare_Draw gives GL.
        out.push_back(1.0f);
    }
    return out;
}

/// The swap chain of a GL device.
class GL_Swap_Chain final : public Ref_Object<IDirect3DSwapChain9> {
public:
    GL_Swap_Chain(IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS& pp) : m_device(device), m_pp(pp)
    {
        // The chain calls the device in GetDisplayMode, so it holds a reference until its
        // destructor. A caller that keeps a chain thereby keeps the device alive.
        m_device->AddRef();
    }
    ~GL_Swap_Chain() override { m_device->Release(); }
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* pp) override
    {
        if (!pp) {
            return D3DERR_INVALIDCALL;
        }
        *pp = m_pp;
        return D3D_OK;
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return m_device->GetDisplayMode(0, mode); }

private:
    IDirect3DDevice9* m_device;
    // A copy taken at creation; a Reset of the device afterwards does not change it.
    D3DPRESENT_PARAMETERS m_pp;
};

} // namespace

// Needs the GL context to be current, as it makes GL objects at once. pp is changed in place:
// Make_Swap_Chain fills in the values that were left open.
GL_Device::GL_Device(std::shared_ptr<GL_Context> context, SDL_Window* window, D3DPRESENT_PARAMETERS& pp)
    : m_context(std::move(context)), m_window(window)
{
    glGenFramebuffers(1, &m_framebuffer);
    glGenFramebuffers(2, m_blit_framebuffers);
    glGenVertexArrays(1, &m_vertex_array);
    glGenSamplers(k_stage_count, m_samplers);
    // Point sizes come from the vertex shader's gl_PointSize instead of glPointSize.
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Framebuffers hold the top row first, so sprites count their t from the bottom of GL's window space.
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    Make_Swap_Chain(pp);
}

GL_Device::~GL_Device()
{
    // All GL deletions happen in this body, while m_context is still held; members are destroyed
    // after the body ends.
    m_context->scene_fences.Release_All();
    // Bindings go before the swap chain, the same order as in Reset, so that no bound back buffer
    // or depth surface outlasts the device's own references.
    Release_Bindings();
    Drop_Swap_Chain();
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteFramebuffers(2, m_blit_framebuffers);
    // Draw_Linear_Copy makes the program and its sampler together on first use, so one test covers
    // both.
    if (m_copy_program) {
        glDeleteProgram(m_copy_program);
        glDeleteSamplers(1, &m_copy_sampler);
    }
    glDeleteVertexArrays(1, &m_vertex_array);
    glDeleteSamplers(k_stage_count, m_samplers);
    if (!m_scratch_buffers.empty()) {
        glDeleteBuffers(GLsizei(m_scratch_buffers.size()), m_scratch_buffers.data());
    }
}

// Makes the back buffer and optional depth surface, after filling the open fields of pp, which the
// caller sees changed. It overwrites both surface pointers, so Drop_Swap_Chain must run first when
// they are set.
void GL_Device::Make_Swap_Chain(D3DPRESENT_PARAMETERS& pp)
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    if (pp.BackBufferWidth == 0) {
        // A window without a drawable area reports 0, and a surface needs at least one pixel,
        // hence the floor of 1.
        pp.BackBufferWidth = UINT(w > 0 ? w : 1);
    }
    if (pp.BackBufferHeight == 0) {
        pp.BackBufferHeight = UINT(h > 0 ? h : 1);
    }
    // In windowed mode the requested format is replaced even when one was given; a full-screen
    // request keeps its own.
    if (pp.Windowed || pp.BackBufferFormat == D3DFMT_UNKNOWN) {
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (pp.BackBufferCount == 0) {
        pp.BackBufferCount = 1;
    }
    // Stored after the defaults are filled in, so that GetSwapChain and GetDisplayMode hand out
    // real sizes and not the zeros a caller may have passed.
    m_pp = pp;
    // The surface is single-sampled, which lets Present attach it as a plain GL_TEXTURE_2D.
    const D3DSURFACE_DESC color{pp.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                D3DMULTISAMPLE_NONE, 0, pp.BackBufferWidth, pp.BackBufferHeight};
    m_back_buffer = new GL_Surface(m_context, color, (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
    if (pp.EnableAutoDepthStencil) {
        // Starting from the colour description keeps the two sizes equal.
        D3DSURFACE_DESC depth = color;
        depth.Format = pp.AutoDepthStencilFormat;
        depth.Usage = D3DUSAGE_DEPTHSTENCIL;
        m_depth = new GL_Surface(m_context, depth, false);
    }
    // Immediate presentation turns the wait for vertical sync off; the other intervals, also those
    // of two or more frames, wait for one.
    SDL_GL_SetSwapInterval(pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    // Comes last because the fresh state binds the new surfaces. Without an automatic depth
    // surface, m_depth is null after a Reset, since Drop_Swap_Chain cleared it.
    Reset_State(m_back_buffer, m_depth);
}

// Gives up the device's own references only; a back buffer that a caller got from GetBackBuffer
// lives until that caller releases it. Nulling the pointers makes a second call do nothing.
void GL_Device::Drop_Swap_Chain()
{
    if (m_back_buffer) {
        m_back_buffer->Release();
        m_back_buffer = nullptr;
    }
    if (m_depth) {
        m_depth->Release();
        m_depth = nullptr;
    }
}

HRESULT GL_Device::GetSwapChain(UINT index, IDirect3DSwapChain9** out)
{
    if (!out || index != 0) {
        return D3DERR_INVALIDCALL;
    }
    *out = new GL_Swap_Chain(this, m_pp);
    return D3D_OK;
}

HRESULT GL_Device::GetDisplayMode(UINT index, D3DDISPLAYMODE* mode)
{
    if (!mode || index != 0) {
        return D3DERR_INVALIDCALL;
    }
    SDL_DisplayMode sdl{};
    const int display = SDL_GetWindowDisplayIndex(m_window);
    // A negative display index means SDL could not place the window, and display 0 is asked
    // instead. If that fails as well, the back buffer's size is reported with a refresh rate of 0.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &sdl) != 0) {
        sdl.w = int(m_pp.BackBufferWidth);
        sdl.h = int(m_pp.BackBufferHeight);
        sdl.refresh_rate = 0;
    }
    *mode = {UINT(sdl.w), UINT(sdl.h), UINT(sdl.refresh_rate), D3DFMT_X8R8G8B8};
    return D3D_OK;
}

// Rebuilds the swap chain within the same GL context. Textures and buffers are not recreated, but
// the bindings are dropped, so the caller has to bind again before drawing. The open fields of pp
// are filled in as at creation.
HRESULT GL_Device::Reset(D3DPRESENT_PARAMETERS* pp)
{
    if (!pp) {
        return D3DERR_INVALIDCALL;
    }
    Release_Bindings();
    Drop_Swap_Chain();
    Make_Swap_Chain(*pp);
    return D3D_OK;
}

// Shows the whole back buffer in the whole window; the rectangles, the other window and the dirty
// region are ignored.
HRESULT GL_Device::Present(const RECT*, const RECT*, HWND, const void*)
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    const D3DSURFACE_DESC& desc = m_back_buffer->Desc();
    // The copy to the window and the swap end scenes within themselves.
    GL_Scene_Fences& fences = m_context->scene_fences;
    fences.Before_Scene_End();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_blit_framebuffers[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_back_buffer->Texture_Name(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The one flip: our framebuffers hold the top row first, the window shows GL's bottom row first.
    glBlitFramebuffer(0, 0, GLint(desc.Width), GLint(desc.Height), 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                      UINT(w) == desc.Width && UINT(h) == desc.Height ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(m_window);
    fences.After_Scene_End();
    // The blit changed both framebuffer bindings. The flag sends the next Bind_Targets down its
    // full path, which announces the scene change and sets the viewport again.
    m_targets_dirty = true;
    return D3D_OK;
}

HRESULT GL_Device::GetBackBuffer(UINT chain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out)
{
    if (!out || chain != 0 || index != 0) {
        return D3DERR_INVALIDCALL;
    }
    // The reference is the caller's to release, as COM requires of returned interfaces.
    m_back_buffer->AddRef();
    *out = m_back_buffer;
    return D3D_OK;
}

// Checks the request, makes the texture and then asks its store whether GL accepted it. Once out
// is known to be valid, a failure leaves *out null.
HRESULT GL_Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DTexture9** out, HANDLE*)
{
    if (!out) {
        return D3DERR_INVALIDCALL;
    }
    *out = nullptr;
    const GL_Format gl = Get_GL_Format(format);
    const bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
    // Targets must be in the default pool with a renderable format, and depth formats must be
    // asked for as depth-stencil. Dynamic managed textures are refused, as in D3D9, and compressed
    // formats need the S3TC extension.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || !gl.known || !Get_Format_Info(format).known ||
        (target && (pool != D3DPOOL_DEFAULT || !gl.renderable)) || (gl.depth && !(usage & D3DUSAGE_DEPTHSTENCIL)) ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) || (gl.compressed && !m_context->has_s3tc)) {
        return D3DERR_INVALIDCALL;
    }
    // Counts the levels of a full mip chain from the longer side: 256 x 64 halves eight times down
    // to 1, giving 9 levels.
    UINT full = 1;
    for (UINT m = width > height ? width : height; m > 1; m >>= 1) {
        ++full;
    }
    // Every level must be able to have a CPU copy (locks hand one out); on a 32-bit build a large float
    // level cannot.
    if (!Fits_In_Memory(Level_Bytes(format, width, height))) {
        return E_OUTOFMEMORY;
    }
    const D3DSURFACE_DESC desc{format, D3DRTYPE_TEXTURE, usage, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    // Zero levels asks for the full chain, and a count beyond it is cut down: 12 levels for 256 x
    // 64 become 9.
    GL_Texture* texture = new GL_Texture(m_context, desc, levels == 0 || levels > full ? full : levels);
    // The constructor cannot return a code, so a failed GL allocation is read from the store, and
    // Release then drops the half-made texture.
    const HRESULT hr = texture->Store().Result();
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    *out = texture;
    return D3D_OK;
}

// Failure arrives in two ways: an exception while the object is being built, when there is nothing
// to release, or a failed Result on a finished object, which must be released.
HRESULT GL_Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                      IDirect3DVertexBuffer9** out, HANDLE*)
{
    if (!out) {
        return D3DERR_INVALIDCALL;
    }
    *out = nullptr;
    if (length == 0 || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
        return D3DERR_INVALIDCALL;
    }
    GL_Vertex_Buffer* buffer = nullptr;
    // Exceptions must not leave a COM-style call, whose callers look at the HRESULT only.
    try {
        buffer = new GL_Vertex_Buffer(m_context, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
    } catch (const std::exception&) {
        // A length the process cannot hold (sizes may come from data files) fails like a full memory.
        return E_OUTOFMEMORY;
    }
    if (FAILED(buffer->Result())) {
        const HRESULT hr = buffer->Result();
        buffer->Release();
        return hr;
    }
    *out = buffer;
    return D3D_OK;
}

// Works like CreateVertexBuffer, with the format limited to 16 and 32 bits, the two index sizes
// DrawIndexedPrimitive can pass to GL.
HRESULT GL_Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DIndexBuffer9** out, HANDLE*)
{
    if (!out) {
        return D3DERR_INVALIDCALL;
    }
    *out = nullptr;
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
        return D3DERR_INVALIDCALL;
    }
    GL_Index_Buffer* buffer = nullptr;
    try {
        buffer = new GL_Index_Buffer(m_context, {format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
    } catch (const std::exception&) {
        // A length the process cannot hold (sizes may come from data files) fails like a full memory.
        return E_OUTOFMEMORY;
    }
    if (FAILED(buffer->Result())) {
        const HRESULT hr = buffer->Result();
        buffer->Release();
        return hr;
    }
    *out = buffer;
    return D3D_OK;
}

// Colour targets only; depth formats belong to CreateDepthStencilSurface. Tests run from bad
// arguments to sample support to memory, and no GL surface is made until all have passed.
HRESULT GL_Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                      DWORD quality, BOOL lockable, IDirect3DSurface9** out, HANDLE*)
{
    if (!out) {
        return D3DERR_INVALIDCALL;
    }
    *out = nullptr;
    const GL_Format gl = Get_GL_Format(format);
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || !gl.known || !gl.renderable || gl.depth) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT samples = Check_Samples(multisample, quality, GL_MAX_COLOR_TEXTURE_SAMPLES); FAILED(samples)) {
        return samples;
    }
    if (lockable && multisample != D3DMULTISAMPLE_NONE) {
        return D3DERR_INVALIDCALL; // samples cannot be read back
    }
    if (lockable && !Fits_In_Memory(Level_Bytes(format, width, height))) {
        return E_OUTOFMEMORY; // a lock reads the pixels back into memory
    }
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multisample, quality,
                               width, height};
    GL_Surface* surface = new GL_Surface(m_context, desc, lockable != 0);
    // Read before Release, which may destroy the surface that holds the result.
    const HRESULT hr = surface->Result();
    if (FAILED(hr)) {
        surface->Release();
        return hr;
    }
    *out = surface;
    return D3D_OK;
}

// Tells a malformed request (D3DERR_INVALIDCALL) from one this GL cannot meet
// (D3DERR_NOTAVAILABLE). limit names the GL query for the kind of texture, as colour and depth
// textures have separate maxima.
HRESULT GL_Device::Check_Samples(D3DMULTISAMPLE_TYPE multisample, DWORD quality, GLenum limit)
{
    if (multisample == D3DMULTISAMPLE_NONE) {
        return D3D_OK;
    }
    // 1 is the non-maskable kind, which this device does not offer; one quality level per count.
    if (DWORD(multisample) < 2 || DWORD(multisample) > 16 || quality != 0) {
        return D3DERR_INVALIDCALL;
    }
    GLint most = 0;
    glGetIntegerv(limit, &most);
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    // The count must fit both the texture limit and the general one: with 8 and 4, four samples
    // pass and eight are not available.
    most = std::min(most, samples);
    return GLint(multisample) <= most ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// The discard flag is ignored and the surface is made without lock support, so no memory check for
// a CPU copy is needed here.
HRESULT GL_Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                             DWORD quality, BOOL, IDirect3DSurface9** out, HANDLE*)
{
    if (!out) {
        return D3DERR_INVALIDCALL;
    }
    *out = nullptr;
    const GL_Format gl = Get_GL_Format(format);
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || !gl.known || !gl.depth) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT samples = Check_Samples(multisample, quality, GL_MAX_DEPTH_TEXTURE_SAMPLES); FAILED(samples)) {
        return samples;
    }
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multisample, quality,
                               width, height};
    GL_Surface* surface = new GL_Surface(m_context, desc, false);
    const HRESULT hr = surface->Result();
    if (FAILED(hr)) {
        surface->Release();
        return hr;
    }
    *out = surface;
    return D3D_OK;
}

HRESULT GL_Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out)
{
    if (!out) {
        return D3DERR_INVALIDCALL;
    }
    *out = nullptr;
    std::vector<D3DVERTEXELEMENT9> copy;
    // The elements are read into an own vector, so the caller's array need not outlive the call. A
    // declaration is made only if reading succeeded.
    const HRESULT hr = Read_Declaration(elements, copy);
    if (SUCCEEDED(hr)) {
        *out = new GL_Declaration(std::move(copy));
    }
    return hr;
}

// Fixed layout: three position floats at bytes 0 to 11, then two texture coordinate floats at 12
// to 19. D3DDECL_END closes the list.
IDirect3DVertexDeclaration9* GL_Device::Make_FVF_Declaration()
{
    return new GL_Declaration({{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                               {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                               D3DDECL_END()});
}

// Copies colour between surfaces in one of two ways: a scaled linear copy from level 0 is drawn
// through a shader, and the rest is a framebuffer blit, which also resolves multisampled sources.
HRESULT GL_Device::StretchRect(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                               const RECT* dest_rect, D3DTEXTUREFILTERTYPE filter)
{
    GL_Surface* s = dynamic_cast<GL_Surface*>(source);
    GL_Surface* d = dynamic_cast<GL_Surface*>(dest);
    // The casts give null for null pointers and for surfaces of another class, so both are refused
    // here. Copying a surface onto itself and reading depth are refused too, and the destination
    // must be a render target.
    if (!s || !d || s == d || Get_GL_Format(s->Desc().Format).depth || !(d->Desc().Usage & D3DUSAGE_RENDERTARGET)) {
        return D3DERR_INVALIDCALL;
    }
    const RECT whole_s = {0, 0, LONG(s->Desc().Width), LONG(s->Desc().Height)};
    const RECT whole_d = {0, 0, LONG(d->Desc().Width), LONG(d->Desc().Height)};
    const RECT& sr = source_rect ? *source_rect : whole_s;
    const RECT& dr = dest_rect ? *dest_rect : whole_d;
    // Right and bottom are exclusive, so they may equal the surface's size. Empty and reversed
    // rectangles fail, which also keeps mirrored blits out.
    auto inside = [](const RECT& r, const RECT& whole) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= whole.right &&
               r.bottom <= whole.bottom;
    };
    if (!inside(sr, whole_s) || !inside(dr, whole_d)) {
        return D3DERR_INVALIDCALL;
    }
    // A copy ends the scene being built and ends its own within itself.
    GL_Scene_Fences& fences = m_context->scene_fences;
    fences.Before_Scene_End();
    const bool linear = filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC;
    // Compares sizes, not places: moving a 100 x 50 area elsewhere is unscaled, while 100 x 50 to
    // 200 x 100 is scaled.
    const bool scaled = sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top;
    const bool resolve = s->Desc().MultiSampleType != D3DMULTISAMPLE_NONE;
    if (d->Desc().MultiSampleType != D3DMULTISAMPLE_NONE || (resolve && (scaled || s->Desc().Format != d->Desc().Format))) {
        return D3DERR_INVALIDCALL; // GL resolves samples only into a same-sized, same-format single-sample copy
    }
    // The copy shader reads the texture's base level through a non-mipmapped filter, so a source
    // on another level takes the blit. Scaled multisampled sources were refused above, so an
    // ordinary 2-D sampler fits here.
    if (linear && scaled && s->Level() == 0) {
        // A scaled linear blit was measured wrong on llvmpipe (i386): filter through a sampler instead.
        Draw_Linear_Copy(s, sr, d, dr);
        fences.After_Scene_End();
        return D3D_OK;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_blit_framebuffers[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s->Texture_Target(), s->Texture_Name(),
                           GLint(s->Level()));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blit_framebuffers[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d->Texture_Name(),
                           GLint(d->Level()));
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
    // Both hold the top row first, so rectangles map without a flip.
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                      linear && !resolve ? GL_LINEAR : GL_NEAREST);
    // The read attachment goes, so a multisampled texture is never left on a framebuffer that wants 2-D ones.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    fences.After_Scene_End();
    m_targets_dirty = true;
    return D3D_OK;
}

namespace {

// Makes a quad without vertex data: gl_VertexID 0 to 3 gives the corners (0,0), (1,0), (0,1),
// (1,1), a triangle strip filling the viewport. Corner y = 0 takes u_rect's top and lands on the
// viewport's first row, which is the top row here.
const char k_copy_vertex[] = R"(#version 330 core
uniform vec4 u_rect; // source rectangle in texture coordinates: left, top, right, bottom
out vec2 v_uv;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    v_uv = mix(u_rect.xy, u_rect.zw, corner);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char k_copy_fragment[] = R"(#version 330 core
uniform sampler2D u_source;
in vec2 v_uv;
out vec4 o_color;
void main() { o_color = texture(u_source, v_uv); }
)";

GLuint Compile_Copy_Stage(GLenum kind, const char* text)
{
    const GLuint shader = glCreateShader(kind);
    // The null length array makes GL read text up to its terminating zero.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

} // namespace

// Copies a rectangle by drawing it with linear filtering. The caller has checked both rectangles
// and brackets the call with the scene fences; the GL state changed here is either put back or
// marked dirty at the end.
void GL_Device::Draw_Linear_Copy(GL_Surface* source, const RECT& sr, GL_Surface* dest, const RECT& dr)
{
    if (!m_copy_program) {
        const GLuint vs = Compile_Copy_Stage(GL_VERTEX_SHADER, k_copy_vertex);
        const GLuint fs = Compile_Copy_Stage(GL_FRAGMENT_SHADER, k_copy_fragment);
        m_copy_program = glCreateProgram();
        glAttachShader(m_copy_program, vs);
        glAttachShader(m_copy_program, fs);
        glLinkProgram(m_copy_program);
        // The shaders are still attached, so GL only marks them here and frees them along with the
        // program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        m_copy_rect = glGetUniformLocation(m_copy_program, "u_rect");
        glUseProgram(m_copy_program);
        // A uniform is set on the program in use, hence glUseProgram first. Unit 0 is where the
        // source is bound below, and the value stays with the program, so setting it once is
        // enough.
        glUniform1i(glGetUniformLocation(m_copy_program, "u_source"), 0);
        glGenSamplers(1, &m_copy_sampler);
        glSamplerParameteri(m_copy_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(m_copy_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping keeps the filter from mixing in the opposite edge when it samples along the
        // texture's border.
        glSamplerParameteri(m_copy_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(m_copy_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_blit_framebuffers[1]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dest->Texture_Name(),
                           GLint(dest->Level()));
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
    // Rows are stored top first in every framebuffer and texture, so neither rectangle flips.
    glViewport(dr.left, dr.top, dr.right - dr.left, dr.bottom - dr.top);
    // Blending, tests, culling or a write mask left from an earlier draw would change or drop
    // copied pixels. Setting m_states_dirty below has Apply_States restore the device's values.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(m_copy_program);
    const float w = float(source->Desc().Width);
    const float h = float(source->Desc().Height);
    // Pixels become texture coordinates: a left edge of 64 in a 256-wide source is 0.25.
    glUniform4f(m_copy_rect, float(sr.left) / w, float(sr.top) / h, float(sr.right) / w, float(sr.bottom) / h);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source->Texture_Name());
    glBindSampler(0, m_copy_sampler);
    glBindVertexArray(m_vertex_array);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Draws set their own bindings again from the device state.
    glBindSampler(0, m_samplers[0]);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Prepare_Draw does not select the program, it relies on Use_Program having done so; without
    // this line the next draw would run the copy shader.
    glUseProgram(m_program ? m_program->name : 0);
    m_targets_dirty = true;
    m_states_dirty = true;
}

// Brings the framebuffer in line with the bound surfaces. Attachments are stored in the
// framebuffer object itself, so when nothing changed, binding it again is enough and the scene
// goes on.
void GL_Device::Bind_Targets()
{
    if (!m_targets_dirty) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        return;
    }
    // Other targets end the scene being built.
    m_context->scene_fences.Before_Scene_End();
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    GLenum buffers[k_render_target_count];
    for (UINT i = 0; i < k_render_target_count; ++i) {
        GL_Surface* surface = static_cast<GL_Surface*>(m_state.render_targets[i]);
        const GLuint name = surface ? surface->Texture_Name() : 0;
        const UINT level = surface ? surface->Level() : 0;
        // m_attached remembers what each slot holds, so unchanged slots cost no GL call. Name 0
        // detaches. The level is compared as well, because two mip levels of one texture share a
        // name.
        if (name != m_attached[i] || level != m_attached_level[i]) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i,
                                   surface ? surface->Texture_Target() : GL_TEXTURE_2D, name, GLint(level));
            m_attached[i] = name;
            m_attached_level[i] = level;
        }
        // Empty slots get GL_NONE, so shader outputs to them are discarded.
        buffers[i] = name ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    glDrawBuffers(k_render_target_count, buffers);
    GL_Surface* depth = static_cast<GL_Surface*>(m_state.depth_stencil);
    const GLuint depth_name = depth ? depth->Texture_Name() : 0;
    // Depth uses the slot after the colour targets in m_attached.
    if (depth_name != m_attached[k_render_target_count]) {
        const bool stencil = depth && Get_GL_Format(depth->Desc().Format).format == GL_DEPTH_STENCIL;
        // Clears both the depth and the stencil attachment first. Otherwise going from a
        // depth-stencil texture to a depth-only one would leave the old stencil attached.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        if (depth_name) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                   depth->Texture_Target(), depth_name, 0);
        }
        m_attached[k_render_target_count] = depth_name;
    }
    // Row 0 of every framebuffer is the top row, so the viewport's Y needs no flip.
    const D3DVIEWPORT9& v = m_state.viewport;
    glViewport(GLint(v.X), GLint(v.Y), GLsizei(v.Width), GLsizei(v.Height));
    glDepthRange(v.MinZ, v.MaxZ);
    m_targets_dirty = false;
    m_states_dirty = true; // depth testing depends on whether a depth buffer is attached
}

// Writes the whole set of render states whenever one may have changed. It runs after Bind_Targets,
// which marks the states dirty when targets change.
void GL_Device::Apply_States()
{
    if (!m_states_dirty) {
        return;
    }
    const DWORD* rs = m_state.render_states;
    // Without a depth surface the test stays off whatever the state says; the stencil test below
    // follows the same rule.
    if (rs[D3DRS_ZENABLE] && m_state.depth_stencil) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(Compare(rs[D3DRS_ZFUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        // Unless separate alpha blending is on, the alpha channel reuses the colour factors and
        // operation.
        const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
        glBlendFuncSeparate(Blend(rs[D3DRS_SRCBLEND]), Blend(rs[D3DRS_DESTBLEND]),
                            Blend(rs[separate ? D3DRS_SRCBLENDALPHA : D3DRS_SRCBLEND]),
                            Blend(rs[separate ? D3DRS_DESTBLENDALPHA : D3DRS_DESTBLEND]));
        glBlendEquationSeparate(Blend_Op(rs[D3DRS_BLENDOP]), Blend_Op(rs[separate ? D3DRS_BLENDOPALPHA : D3DRS_BLENDOP]));
        float factor[4];
        Color_To_Floats(rs[D3DRS_BLENDFACTOR], factor);
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        glDisable(GL_BLEND);
    }
    // D3D9's front faces are clockwise on screen; with the top row first that is GL's counter-clockwise.
    if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        // Culling clockwise faces removes D3D's front faces, which are GL's front here; the other
        // mode removes the back.
        glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
    }
    // The four states are not numbered in a row, so a table finds them.
    static const D3DRENDERSTATETYPE masks[] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1,
                                               D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3};
    for (GLuint i = 0; i < 4; ++i) {
        const DWORD m = rs[masks[i]];
        // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: a mask of 7 writes colour and
        // leaves alpha alone.
        glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
    }
    if (rs[D3DRS_STENCILENABLE] && m_state.depth_stencil) {
        glEnable(GL_STENCIL_TEST);
        const bool two_sided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
        glStencilFuncSeparate(GL_FRONT, Compare(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]),
                              rs[D3DRS_STENCILMASK]);
        glStencilOpSeparate(GL_FRONT, Stencil_Op(rs[D3DRS_STENCILFAIL]), Stencil_Op(rs[D3DRS_STENCILZFAIL]),
                            Stencil_Op(rs[D3DRS_STENCILPASS]));
        // With two-sided mode off, GL's back faces get the same settings as the front, since GL
        // keeps separate state for each side. Reference and mask are shared in both modes.
        glStencilFuncSeparate(GL_BACK, Compare(rs[two_sided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]),
                              GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
        glStencilOpSeparate(GL_BACK, Stencil_Op(rs[two_sided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                            Stencil_Op(rs[two_sided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                            Stencil_Op(rs[two_sided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
        glStencilMask(0xFFFFFFFF);
    }
    glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                     : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                               : GL_FILL);
    // Both states hold float bits in a DWORD. A bias of 0.0001 becomes about 1678 steps below.
    const float bias = As_Float(rs[D3DRS_DEPTHBIAS]);
    const float slope = As_Float(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    if (bias != 0.0f || slope != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(slope, bias * 16777215.0f); // D3D's bias is in depth units, GL's in 24-bit steps
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    m_states_dirty = false;
}

// Clears the chosen buffers of the bound targets. GL clears obey write masks and scissor, so the
// masks are opened first and the area is set through the scissor.
HRESULT GL_Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if ((count > 0 && !rects) || ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_state.depth_stencil)) {
        return D3DERR_INVALIDCALL;
    }
    // Must come first: glClear acts on whichever framebuffer is bound.
    Bind_Targets();
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        Color_To_Floats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        for (GLuint i = 0; i < 4; ++i) {
            glColorMaski(i, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        // A draw with depth writing off leaves the mask closed, and glClear would then do nothing
        // to depth.
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(GLint(stencil));
        glStencilMask(0xFFFFFFFF);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // A clear covers the viewport only (and within it the rectangles, when given).
    const D3DVIEWPORT9& v = m_state.viewport;
    const LONG vx0 = LONG(v.X), vy0 = LONG(v.Y), vx1 = LONG(v.X + v.Width), vy1 = LONG(v.Y + v.Height);
    glEnable(GL_SCISSOR_TEST);
    // No rectangles means one pass over the whole viewport.
    const DWORD n = count ? count : 1;
    for (DWORD i = 0; i < n; ++i) {
        LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
        if (count) {
            // Intersects the rectangle with the viewport: a viewport of 0,0 to 100,100 and a
            // rectangle of 50,50 to 200,80 clear 50,50 to 100,80.
            x0 = std::max(x0, rects[i].x1);
            y0 = std::max(y0, rects[i].y1);
            x1 = std::min(x1, rects[i].x2);
            y1 = std::min(y1, rects[i].y2);
        }
        // Rectangles outside the viewport give an empty or negative size, which glScissor rejects
        // as an error when negative, so they are skipped. Without flags there is nothing to clear.
        if (x0 < x1 && y0 < y1 && bits) {
            glScissor(x0, y0, x1 - x0, y1 - y0);
            glClear(bits);
            m_context->scene_fences.Scene_Drawn();
        }
    }
    // Draws and framebuffer blits obey the scissor too, so it must not stay on.
    glDisable(GL_SCISSOR_TEST);
    // The opened write masks no longer match the render states.
    m_states_dirty = true;
    return D3D_OK;
}

void GL_Device::Use_Program(GL_Program* program)
{
    // The pointer is kept for Prepare_Draw and Draw_Linear_Copy, so the program must stay alive
    // while it is selected; null deselects it.
    m_program = program;
    glUseProgram(program ? program->name : 0);
}

// Sets up everything a draw needs except the index buffer. It fails without a program, a
// declaration or a needed vertex buffer, and the caller must then not draw. instanced tells
// whether the streams' per-instance flags count.
HRESULT GL_Device::Prepare_Draw(bool instanced)
{
    GL_Declaration* declaration = dynamic_cast<GL_Declaration*>(m_state.declaration);
    if (!m_program || !declaration) {
        return D3DERR_INVALIDCALL;
    }
    Bind_Targets();
    Apply_States();
    const D3DVIEWPORT9& v = m_state.viewport;
    // A negative location means the program has no such uniform. Otherwise it receives the size of
    // one pixel as a fraction of the viewport, with 0 for an empty side to avoid dividing by zero.
    if (m_program->pos_fixup >= 0) {
        glUniform4f(m_program->pos_fixup, v.Width ? 1.0f / float(v.Width) : 0.0f,
                    v.Height ? 1.0f / float(v.Height) : 0.0f, 0.0f, 0.0f);
    }
    if (m_program->alpha_test >= 0) {
        const DWORD* rs = m_state.render_states;
        // Passes the on switch, the raw comparison number and the reference in 0 to 255, not
        // scaled to 1; the reference is cut to its low 8 bits.
        glUniform4f(m_program->alpha_test, rs[D3DRS_ALPHATESTENABLE] ? 1.0f : 0.0f, float(rs[D3DRS_ALPHAFUNC]),
                    float(rs[D3DRS_ALPHAREF] & 0xFF), 0.0f);
    }
    for (UINT stage = 0; stage < k_stage_count; ++stage) {
        GL_Texture_Store* store = Texture_Store_Of(m_state.textures[stage]);
        if (!store) {
            continue;
        }
        const DWORD* ss = m_state.sampler_states[stage];
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(store->m_target, store->m_name);
        glBindSampler(stage, m_samplers[stage]);
        const GLuint s = m_samplers[stage];
        // The D3D filter values rise from none through point and linear to anisotropic, so this
        // comparison counts anisotropic as linear.
        const bool linear_min = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        // GL folds both D3D filters into one value: linear with mip point gives
        // GL_LINEAR_MIPMAP_NEAREST. With the mip filter at none, the plain value stays and only
        // the base level is read.
        GLenum min = linear_min ? GL_LINEAR : GL_NEAREST;
        if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
            min = linear_min ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        } else if (ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) {
            min = linear_min ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(min));
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        // Indexed by D3DTEXTUREADDRESS, with slot 0 as filler. Mirror-once, the last, is
        // approximated by repeated mirroring, as GL 3.3 has no such mode in its core.
        static const GLint wraps[] = {GL_REPEAT, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER,
                                      GL_MIRRORED_REPEAT};
        const GLenum axes[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
        for (int a = 0; a < 3; ++a) {
            // Relies on the U, V and W address states having consecutive numbers.
            const DWORD mode = ss[D3DSAMP_ADDRESSU + a];
            glSamplerParameteri(s, axes[a], mode < 6 ? wraps[mode] : GL_REPEAT);
        }
        float border[4];
        Color_To_Floats(ss[D3DSAMP_BORDERCOLOR], border);
        glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
        glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, As_Float(ss[D3DSAMP_MIPMAPLODBIAS]));
        // D3D's value is the largest level that may be used, thus GL's lowest level of detail: 2
        // keeps levels 0 and 1 out.
        glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(ss[D3DSAMP_MAXMIPLEVEL]));
    }

    glBindVertexArray(m_vertex_array);
    // Counts the scratch buffers used by this draw. Each converted input needs its own, since the
    // inputs are all read together; the pool grows to the highest need and is reused by later
    // draws.
    std::size_t scratch = 0;
    for (const GL_Program::Attribute& attribute : m_program->attributes) {
        const D3DVERTEXELEMENT9* element = nullptr;
        for (const D3DVERTEXELEMENT9& e : declaration->Elements()) {
            // Stream 0xFF marks the end element. Inputs pair up by usage and index, and the first
            // match wins.
            if (e.Stream != 0xFF && e.Usage == attribute.usage && e.UsageIndex == attribute.index) {
                element = &e;
                break;
            }
        }
        const GLuint location = GLuint(attribute.location);
        if (!element) {
            // Inputs the declaration does not feed read (0, 0, 0, 1).
            glDisableVertexAttribArray(location);
            glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        const Stream_Binding& stream = m_state.streams[element->Stream];
        GL_Vertex_Buffer* buffer = dynamic_cast<GL_Vertex_Buffer*>(stream.buffer);
        if (!buffer) {
            return D3DERR_INVALIDCALL;
        }
        // The flag on the stream counts only in an instanced draw; otherwise its data advances per
        // vertex.
        const bool per_instance = instanced && (stream.frequency & D3DSTREAMSOURCE_INSTANCEDATA);
        if (element->Type == D3DDECLTYPE_UDEC3 || element->Type == D3DDECLTYPE_DEC3N) {
            // Converts from the first vertex to the end of the buffer at every draw, so start and
            // base vertex numbers stay valid for the converted data.
            const std::vector<float> converted =
                Convert_Packed(buffer->Bytes(), stream.offset + element->Offset, stream.stride, element->Type);
            if (scratch == m_scratch_buffers.size()) {
                m_scratch_buffers.push_back(0);
                glGenBuffers(1, &m_scratch_buffers.back());
            }
            glBindBuffer(GL_ARRAY_BUFFER, m_scratch_buffers[scratch++]);
            // Ends no scene, as any buffer update (see GL_Buffer::Unlock).
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(converted.size() * sizeof(float)), converted.data(),
                         GL_STREAM_DRAW);
            // The offset is already used up by the conversion, so the data starts at 0. GL records
            // the buffer bound at this moment, which is why binding comes first.
            glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
        } else {
            const Attribute_Format f = Attribute_Of(element->Type);
            glBindBuffer(GL_ARRAY_BUFFER, buffer->Name());
            glVertexAttribPointer(location, f.size, f.type, f.normalized, GLsizei(stream.stride),
                                  reinterpret_cast<const void*>(std::uintptr_t(stream.offset + element->Offset)));
        }
        // Set for every input that is fed, also to 0, because the shared vertex array would keep a
        // 1 from an earlier instanced draw.
        glVertexAttribDivisor(location, per_instance ? 1 : 0);
        glEnableVertexAttribArray(location);
    }
    return D3D_OK;
}

HRESULT GL_Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count)
{
    // A draw reading past its buffers is refused before GL sees it.
    if (!Check_Draw(type, start, count).empty()) {
        return D3DERR_INVALIDCALL;
    }
    const HRESULT hr = Prepare_Draw(false);
    if (FAILED(hr)) {
        return hr;
    }
    // count is in primitives and GL wants vertices: 2 triangles of a list are 6.
    glDrawArrays(Primitive_Mode(type), GLint(start), GLsizei(Vertex_Count(type, count)));
    m_context->scene_fences.Scene_Drawn();
    return D3D_OK;
}

HRESULT GL_Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT min_index, UINT vertices,
                                        UINT start_index, UINT count)
{
    GL_Index_Buffer* index_buffer = dynamic_cast<GL_Index_Buffer*>(m_state.indices);
    // Index data goes along so that the indices can be checked. The lines below use index_buffer
    // without a test, so they depend on this check refusing a draw that has none.
    if (!Check_Indexed_Draw(type, base, min_index, vertices, start_index, count,
                            index_buffer ? index_buffer->Bytes().data() : nullptr)
             .empty()) {
        return D3DERR_INVALIDCALL;
    }
    const UINT indices = Vertex_Count(type, count);
    const UINT size = index_buffer->Description().Format == D3DFMT_INDEX32 ? 4 : 2;
    // Stream 0 decides on instancing: its flag turns it on, and the low 30 bits hold the number of
    // instances, so 0x40000064 draws 100.
    const UINT frequency = m_state.streams[0].frequency;
    const bool instanced = (frequency & D3DSTREAMSOURCE_INDEXEDDATA) != 0;
    const HRESULT hr = Prepare_Draw(instanced);
    if (FAILED(hr)) {
        return hr;
    }
    // This binding belongs to the vertex array object, so it must follow Prepare_Draw, which binds
    // that object.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer->Name());
    const GLenum index_type = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // GL takes a byte offset: start index 6 is 12 bytes with 16-bit indices. The value is widened
    // before multiplying, which avoids 32-bit overflow on 64-bit builds.
    const void* offset = reinterpret_cast<const void*>(std::uintptr_t(start_index) * size);
    if (instanced) {
        // GL adds base to each index after reading it, so 16-bit indices can reach vertices beyond
        // 65535.
        glDrawElementsInstancedBaseVertex(Primitive_Mode(type), GLsizei(indices), index_type, offset,
                                          GLsizei(frequency & 0x3FFFFFFF), base);
    } else {
        glDrawElementsBaseVertex(Primitive_Mode(type), GLsizei(indices), index_type, offset, base);
    }
    m_context->scene_fences.Scene_Drawn();
    return D3D_OK;
}

// Makes a cube, volume or 2-D texture by the image's type and uploads its faces and levels. levels
// must be at least 1 and within what the image holds; zero is refused and does not mean a full
// chain as in CreateTexture. *out is written on success only.
HRESULT GL_Device::Create_Texture_From_Image(const Image& image, UINT levels, DWORD usage, D3DPOOL pool,
                                             IDirect3DBaseTexture9** out)
{
    const GL_Format gl = Get_GL_Format(image.format);
    if (!gl.known || (gl.compressed && !m_context->has_s3tc) || levels == 0) {
        return D3DERR_NOTAVAILABLE;
    }
    const D3DSURFACE_DESC desc{image.format, image.type, usage, pool, D3DMULTISAMPLE_NONE, 0, image.width,
                               image.height};
    // The three classes share no common access to their store here, so each branch notes the store
    // for uploading and the interface for returning or releasing.
    GL_Texture_Store* store = nullptr;
    IDirect3DBaseTexture9* made = nullptr;
    if (image.type == D3DRTYPE_CUBETEXTURE) {
        auto* cube = new GL_Cube_Texture(m_context, GL_TEXTURE_CUBE_MAP, desc, levels, 1);
        store = &cube->Store();
        made = cube;
    } else if (image.type == D3DRTYPE_VOLUMETEXTURE) {
        auto* volume = new GL_Volume_Texture(m_context, GL_TEXTURE_3D, desc, levels, image.depth);
        store = &volume->Store();
        made = volume;
    } else {
        auto* texture = new GL_Texture(m_context, desc, levels);
        store = &texture->Store();
        made = texture;
    }
    HRESULT hr = store->Result();
    // Both loops stop at the first failed upload, and a failed creation skips them altogether.
    for (UINT face = 0; face < image.faces && SUCCEEDED(hr); ++face) {
        for (UINT level = 0; level < levels && SUCCEEDED(hr); ++level) {
            const Image_Level& l = image.Level(face, level);
            hr = store->Upload(face, level, l.data, l.width, l.height, l.depth);
        }
    }
    if (FAILED(hr)) {
        // Releases the texture with whatever levels were already uploaded, so the caller gets no
        // partly filled one.
        made->Release();
        return hr;
    }
    *out = made;
    return D3D_OK;
}

} // namespace JQZ_D3D9
