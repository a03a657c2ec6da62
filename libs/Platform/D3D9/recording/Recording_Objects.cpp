// Recorded surfaces, textures and declarations: real memory for locks, names in the call log.
#include "D3D9/recording/Recording_Objects.h"

#include <cstdio>

namespace JQZ_D3D9 {

// Builds the call-log lines and the surfaces, textures and declarations that stand in for Direct3D
// 9 objects. A texture keeps one block of memory per mip level, and a surface either has memory of
// its own or is a view of one texture level that passes locks on to the texture. Lock calls first
// ask the shared log for an injected failure, then do the work and record the line with its
// result. A level surface holds a reference on its texture, while the texture keeps just a plain
// pointer back, so the two do not keep each other alive.
std::string Format(const char* format, ...)
{
    // Text beyond 511 characters is cut off, since vsnprintf stops at the buffer's size.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

const char* Pool_Name(D3DPOOL pool)
{
    switch (pool) {
    case D3DPOOL_DEFAULT: return "DEFAULT";
    case D3DPOOL_MANAGED: return "MANAGED";
    case D3DPOOL_SYSTEMMEM: return "SYSTEMMEM";
    // Any value other than the three above reads as SCRATCH.
    default: return "SCRATCH";
    }
}

namespace {

// Locks a rectangle (or all) of a level's memory; pitch is bytes per row (per block row).
HRESULT Lock_Level(Buffer_Memory& memory, const D3DSURFACE_DESC& desc, D3DLOCKED_RECT* locked, const RECT* rect)
{
    if (!locked) {
        return D3DERR_INVALIDCALL;
    }
    const UINT pitch = Row_Pitch(desc.Format, desc.Width);
    UINT offset = 0;
    if (rect) {
        const Format_Info info = Get_Format_Info(desc.Format);
        // Empty rectangles are refused too. The sign tests come first: once left and top are not
        // negative and lie below right and bottom, the casts to UINT keep their values.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            UINT(rect->right) > desc.Width || UINT(rect->bottom) > desc.Height) {
            return D3DERR_INVALIDCALL;
        }
        // Compressed formats are addressed in blocks of 4 x 4 pixels. With 16 bytes per block,
        // left 8 and top 4 give row 1 and column 2 * 16 = 32, so the offset is one pitch plus 32.
        const UINT row = info.compressed ? UINT(rect->top) / 4 : UINT(rect->top);
        const UINT column = info.compressed ? UINT(rect->left) / 4 * info.bytes : UINT(rect->left) * info.bytes;
        offset = row * pitch + column;
    }
    void* base = nullptr;
    // The offset is added afterwards, and a failed lock leaves the caller's structure untouched.
    const HRESULT hr = memory.Lock(0, 0, &base);
    if (FAILED(hr)) {
        return hr;
    }
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = static_cast<unsigned char*>(base) + offset;
    return D3D_OK;
}

UINT Level_Size(const D3DSURFACE_DESC& desc)
{
    return Row_Pitch(desc.Format, desc.Width) * Row_Count(desc.Format, desc.Height);
}

} // namespace

// A surface that is not lockable gets no memory, and LockRect refuses it before the memory is
// used.
Rec_Surface::Rec_Surface(std::shared_ptr<Recording_Log> log, IDirect3DDevice9* device, const D3DSURFACE_DESC& desc,
                         bool lockable, bool device_owned)
    : Rec_Object(std::move(log), "surf", device_owned ? nullptr : device)
    , m_desc(desc)
    , m_lockable(lockable)
    , m_device_owned(device_owned)
    , m_memory(lockable ? Level_Size(desc) : 0)
{
}

Rec_Surface::Rec_Surface(std::shared_ptr<Recording_Log> log, Rec_Texture* texture, UINT level,
                         const D3DSURFACE_DESC& desc)
    : Rec_Object(std::move(log), "surf", nullptr)
    , m_desc(desc)
    , m_lockable(false)
    , m_device_owned(false)
    , m_texture(texture)
    , m_level(level)
    , m_memory(0)
{
    // Keeps the texture, which owns the level's memory, alive for as long as this surface exists.
    m_texture->AddRef();
}

Rec_Surface::~Rec_Surface()
{
    if (m_texture) {
        // Must come before Release, which may drop the last reference and destroy the texture.
        m_texture->Forget_Surface(m_level);
        m_texture->Release();
    }
}

// A plain query: it adds no line to the log and uses up no injected failure.
HRESULT Rec_Surface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    return D3D_OK;
}

HRESULT Rec_Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    const std::string line = Format("%s.LockRect(0x%X)", m_name.c_str(), flags);
    if (HRESULT hr = m_log->Injected("LockRect")) {
        return m_log->Record(line, hr);
    }
    if (m_texture) {
        // Locking a level surface leaves two lines, the surface's and then the texture's; a
        // failure in the texture shows on the second line only.
        m_log->Record(line);
        return m_texture->LockRect(m_level, locked, rect, flags);
    }
    if (!m_lockable) {
        return m_log->Record(line, D3DERR_INVALIDCALL);
    }
    return m_log->Record(line, Lock_Level(m_memory, m_desc, locked, rect));
}

HRESULT Rec_Surface::UnlockRect()
{
    const std::string line = m_name + ".UnlockRect()";
    if (m_texture) {
        m_log->Record(line);
        return m_texture->UnlockRect(m_level);
    }
    return m_log->Record(line, m_memory.Unlock(nullptr, nullptr));
}

bool Rec_Surface::Blocks_Reset() const
{
    if (m_texture) {
        return false; // the texture answers for its levels
    }
    if (m_device_owned) {
        return Ref_Count() > 1; // the device holds one reference of its own
    }
    return true; // render targets live in the default pool
}

std::string Rec_Surface::Describe() const
{
    if (m_texture) {
        return "surface of " + m_texture->m_name;
    }
    return m_device_owned ? "surface of the device" : "surface DEFAULT";
}

Rec_Texture::Rec_Texture(std::shared_ptr<Recording_Log> log, IDirect3DDevice9* device, const D3DSURFACE_DESC& desc,
                         UINT levels)
    : Rec_Object(std::move(log), "tex", device), m_desc(desc)
{
    // Each level halves the one before, down to 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
    // Exactly the given number of levels is made, so the caller has to work out a full chain
    // beforehand.
    UINT w = desc.Width, h = desc.Height;
    m_levels.reserve(levels);
    for (UINT i = 0; i < levels; ++i) {
        D3DSURFACE_DESC level_desc = desc;
        level_desc.Type = D3DRTYPE_SURFACE;
        level_desc.Width = w;
        level_desc.Height = h;
        m_levels.push_back(Level{level_desc, Row_Pitch(desc.Format, w), Buffer_Memory(Level_Size(level_desc))});
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

Rec_Texture::~Rec_Texture() = default;

HRESULT Rec_Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= m_levels.size() || !desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_levels[level].desc;
    return D3D_OK;
}

HRESULT Rec_Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    // Tested before the injected failure, so a bad level does not use one up. The caller's pointer
    // is already null on both failure paths.
    if (level >= m_levels.size()) {
        return m_log->Record(Format("%s.GetSurfaceLevel(%u)", m_name.c_str(), level), D3DERR_INVALIDCALL);
    }
    if (HRESULT hr = m_log->Injected("GetSurfaceLevel")) {
        return m_log->Record(Format("%s.GetSurfaceLevel(%u)", m_name.c_str(), level), hr);
    }
    Level& l = m_levels[level];
    // While a level's surface is alive, further calls return the same object with one more
    // reference, so its name in the log stays the same.
    if (l.surface) {
        l.surface->AddRef();
    } else {
        l.surface = new Rec_Surface(m_log, this, level, l.desc);
    }
    *surface = l.surface;
    return m_log->Record(Format("%s.GetSurfaceLevel(%u) -> %s", m_name.c_str(), level, l.surface->m_name.c_str()));
}

HRESULT Rec_Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    const std::string line = Format("%s.LockRect(%u, 0x%X)", m_name.c_str(), level, flags);
    // Shares the "LockRect" count with surfaces. A failure injected once that hits a level surface
    // is spent there and does not reach the texture.
    if (HRESULT hr = m_log->Injected("LockRect")) {
        return m_log->Record(line, hr);
    }
    // Render targets and depth buffers cannot be mapped; everything else can.
    if (level >= m_levels.size() || (m_desc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))) {
        return m_log->Record(line, D3DERR_INVALIDCALL);
    }
    return m_log->Record(line, Lock_Level(m_levels[level].memory, m_levels[level].desc, locked, rect));
}

HRESULT Rec_Texture::UnlockRect(UINT level)
{
    const std::string line = Format("%s.UnlockRect(%u)", m_name.c_str(), level);
    if (level >= m_levels.size()) {
        return m_log->Record(line, D3DERR_INVALIDCALL);
    }
    return m_log->Record(line, m_levels[level].memory.Unlock(nullptr, nullptr));
}

HRESULT Rec_Cube_Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= m_levels || !desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    desc->Type = D3DRTYPE_SURFACE;
    // The shift reaches 0 past the smallest level, hence the fallback: width 64 gives 16 at level
    // 2, 1 at level 6 and still 1 at level 7. Height copies width because cube faces are square.
    desc->Width = m_desc.Width >> level ? m_desc.Width >> level : 1;
    desc->Height = desc->Width;
    return D3D_OK;
}

HRESULT Rec_Declaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count)
{
    return Write_Declaration(m_elements, elements, count);
}

} // namespace JQZ_D3D9
