// The OpenGL context, format table and the backend's textures, surfaces and declarations.
#include "D3D9/gl33/GL33_Objects.h"

#include "Core/Log.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace JQZ_D3D9 {

// Puts Direct3D 9 textures and surfaces on top of OpenGL 3.3: one shared context is made first,
// each D3D format is mapped to a GL storage layout with a swizzle, and texture stores wrap the GL
// names. Locks on a texture level go through a CPU copy that unlocking uploads, while a surface
// with its own storage is read back through a temporary framebuffer. Stores share ownership of the
// context, so it is torn down only after the last of them. GL failures are gathered by clearing
// old errors before a group of calls and turning what is left into an HRESULT afterwards. The GL
// calls act on the current context, so it has to be current on the calling thread.
GL_Context::~GL_Context()
{
    // Releasing fences takes GL calls, which need this context to be current, so it happens before
    // the context is deleted and is skipped when another context, or none, is current.
    if (context && SDL_GL_GetCurrentContext() == context) {
        scene_fences.Release_All();
    }
    if (context) {
        SDL_GL_DeleteContext(context);
    }
    if (hidden_window) {
        SDL_DestroyWindow(hidden_window);
    }
    // The video subsystem is given back only if Create started it; when the host program had SDL
    // video running already, it stays up.
    if (quit_video) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Each early return drops the only reference to the half-built object, so the destructor undoes
// just the steps that were done; that is why it tests every handle first.
std::shared_ptr<GL_Context> GL_Context::Create()
{
    auto gl = std::make_shared<GL_Context>();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return nullptr;
        }
        gl->quit_video = true;
    }
    // SDL reads these attributes when the window and context are created, so they must be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    gl->hidden_window = SDL_CreateWindow("device", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!gl->hidden_window) {
        return nullptr;
    }
    gl->context = SDL_GL_CreateContext(gl->hidden_window);
    // SDL_GL_CreateContext also makes the new context current, which loading the functions and the
    // queries below rely on.
    if (!gl->context || !Load_GL_Functions()) {
        return nullptr;
    }
    gl->renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    gl->vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    gl->version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Whether the fences must be held depends on the renderer string, so this has to follow the
    // glGetString calls.
    gl->scene_fences.Enable(GL_Scene_Fences::Needed(gl->renderer, std::getenv("LP_NUM_THREADS")));
    if (gl->scene_fences.Enabled()) {
        JQZ_LOG("OpenGL on %s: every scene's fence is held until a later scene is done (llvmpipe frees "
                "fences its threads still signal)",
                gl->renderer.c_str());
    }
    // A core profile no longer offers the extensions as one string; they are counted and asked for
    // by index.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        gl->has_s3tc = gl->has_s3tc || std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0;
    }
    // Rows are stored tightly, top row first, as the device's formats lay them out.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The same holds for reading back: with GL's default alignment of 4, a row of three 16-bit
    // texels would take 8 bytes instead of 6 and run past a tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return gl;
}

// Starts from a known, renderable colour format with the identity swizzle, and each case changes
// only what differs. A format without a case returns a fresh GL_Format, whose known flag is false
// and whose GL enums are 0.
GL_Format Get_GL_Format(D3DFORMAT format)
{
    GL_Format f;
    f.known = true;
    f.renderable = true;
    auto set = [&](GLenum internal, GLenum fmt, GLenum type) {
        f.internal_format = internal;
        f.format = fmt;
        f.type = type;
    };
    // Says which stored channel, or constant, a shader sees as r, g, b and a. It affects sampling
    // only, not what is uploaded or read back.
    auto swizzle = [&](GLint r, GLint g, GLint b, GLint a) {
        f.swizzle[0] = r;
        f.swizzle[1] = g;
        f.swizzle[2] = b;
        f.swizzle[3] = a;
    };
    switch (format) {
    // D3D names the channels from the highest bits down, so on a little-endian machine the bytes
    // lie as B, G, R, A, which is GL_BGRA read byte by byte.
    case D3DFMT_A8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); break;
    // The X byte may hold anything, so alpha is sampled as one instead of from storage.
    case D3DFMT_X8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE); break;
    case D3DFMT_A8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
    case D3DFMT_X8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE); break;
    case D3DFMT_R8G8B8: set(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE); f.renderable = false; break;
    case D3DFMT_R5G6B5: set(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
    // The REV type puts the first listed component in the lowest bits: with GL_BGRA, blue takes
    // bits 0-4 and alpha bit 15, matching A1R5G5B5.
    case D3DFMT_A1R5G5B5: set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
    case D3DFMT_X1R5G5B5:
        set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case D3DFMT_A4R4G4B4: set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
    case D3DFMT_A2R10G10B10: set(GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
    case D3DFMT_A2B10G10R10: set(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
    case D3DFMT_G16R16: set(GL_RG16, GL_RG, GL_UNSIGNED_SHORT); swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE); break;
    case D3DFMT_A16B16G16R16: set(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT); break;
    // GL core has no luminance formats, so the single red channel is spread over r, g and b; A8L8
    // does the same and takes alpha from its second byte.
    case D3DFMT_L8: set(GL_R8, GL_RED, GL_UNSIGNED_BYTE); swizzle(GL_RED, GL_RED, GL_RED, GL_ONE); break;
    case D3DFMT_A8L8: set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE); swizzle(GL_RED, GL_RED, GL_RED, GL_GREEN); break;
    case D3DFMT_L16: set(GL_R16, GL_RED, GL_UNSIGNED_SHORT); swizzle(GL_RED, GL_RED, GL_RED, GL_ONE); break;
    // An alpha-only texel is kept in the red channel and moved to alpha when sampled, with black
    // as its colour.
    case D3DFMT_A8: set(GL_R8, GL_RED, GL_UNSIGNED_BYTE); swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED); break;
    // Channels the format lacks read as one, as in Direct3D 9; GL would otherwise give zero for
    // green and blue.
    case D3DFMT_R16F: set(GL_R16F, GL_RED, GL_HALF_FLOAT); swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE); break;
    case D3DFMT_G16R16F: set(GL_RG16F, GL_RG, GL_HALF_FLOAT); swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE); break;
    case D3DFMT_A16B16G16R16F: set(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT); break;
    case D3DFMT_R32F: set(GL_R32F, GL_RED, GL_FLOAT); swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE); break;
    case D3DFMT_G32R32F: set(GL_RG32F, GL_RG, GL_FLOAT); swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE); break;
    case D3DFMT_A32B32G32R32F: set(GL_RGBA32F, GL_RGBA, GL_FLOAT); break;
    // Block-compressed data goes through the glCompressedTexImage2D path, which takes no pixel
    // format or type, hence the zeros.
    case D3DFMT_DXT1:
        set(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0);
        f.compressed = true;
        f.renderable = false;
        break;
    case D3DFMT_DXT3:
        set(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0);
        f.compressed = true;
        f.renderable = false;
        break;
    case D3DFMT_DXT5:
        set(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0);
        f.compressed = true;
        f.renderable = false;
        break;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
        set(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
        f.depth = true;
        break;
    case D3DFMT_D16:
        set(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
        f.depth = true;
        break;
    default: return GL_Format{};
    }
    return f;
}

// glGetError returns and clears one recorded flag per call, so a single call might leave others
// behind; the loop condition does the draining.
void Clear_GL_Errors()
{
    // Bounded: a lost context may report errors for ever.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

HRESULT GL_Result()
{
    HRESULT result = D3D_OK;
    for (int i = 0; i < 64; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) {
            break;
        }
        // Running out of memory wins whatever the order: an invalid enum followed by
        // GL_OUT_OF_MEMORY gives E_OUTOFMEMORY, and so does the reverse, because the other branch
        // writes only over D3D_OK.
        if (error == GL_OUT_OF_MEMORY) {
            result = E_OUTOFMEMORY;
        } else if (result == D3D_OK) {
            result = D3DERR_INVALIDCALL;
        }
    }
    return result;
}

GL_Texture_Store::GL_Texture_Store(std::shared_ptr<GL_Context> context, GLenum target, const D3DSURFACE_DESC& desc,
                                   UINT levels, UINT depth)
    : m_context(std::move(context)), m_target(target), m_desc(desc), m_levels(levels), m_format(Get_GL_Format(desc.Format)),
      m_texels(levels, false)
{
    Clear_GL_Errors();
    glGenTextures(1, &m_name);
    // The texture stays bound on unit 0 afterwards and the earlier binding is not restored, so
    // code that needs another texture there must bind it again.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(target, m_name);
    if (target == GL_TEXTURE_2D_MULTISAMPLE) {
        // Drawn into and resolved only, never sampled: no levels, no swizzle.
        glTexImage2DMultisample(target, GLsizei(desc.MultiSampleType), m_format.internal_format, GLsizei(desc.Width),
                                GLsizei(desc.Height), GL_TRUE);
        // This path returns before the check at the end of the constructor, so it has to collect
        // its own result.
        m_result = GL_Result();
        return;
    }
    // GL's default maximum level is 1000; with a chain that stops before 1x1, the texture would
    // count as incomplete when sampled with mipmaps. One level gives a maximum of 0.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(levels) - 1);
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, m_format.swizzle);
    // Storage for every level (and face) now, so that drawing into or sampling any level is defined.
    UINT w = desc.Width, h = desc.Height, d = depth;
    for (UINT level = 0; level < levels; ++level) {
        if (m_format.compressed) {
            // Compressed levels are defined by their first upload.
        } else if (target == GL_TEXTURE_3D) {
            glTexImage3D(target, GLint(level), GLint(m_format.internal_format), GLsizei(w), GLsizei(h), GLsizei(d), 0,
                         m_format.format, m_format.type, nullptr);
        } else if (target == GL_TEXTURE_CUBE_MAP) {
            for (GLenum face = 0; face < 6; ++face) {
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, GLint(level), GLint(m_format.internal_format),
                             GLsizei(w), GLsizei(h), 0, m_format.format, m_format.type, nullptr);
            }
        } else {
            glTexImage2D(target, GLint(level), GLint(m_format.internal_format), GLsizei(w), GLsizei(h), 0,
                         m_format.format, m_format.type, nullptr);
        }
        // Each side halves, rounding down, and stops at 1: an 8x2 texture with three levels gets
        // 8x2, 4x1 and 2x1. This has to match the sizes Level_Desc reports, since uploads use
        // those.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        d = d > 1 ? d / 2 : 1;
    }
    // Sizes the driver cannot hold are refused here, not found later as a texture without texels.
    m_result = GL_Result();
}

// The body runs before m_context is released, so the context still exists when the name is
// deleted, even if this store holds the last reference to it.
GL_Texture_Store::~GL_Texture_Store()
{
    glDeleteTextures(1, &m_name);
}

// The caller passes the size of the level itself, not of the whole texture. The face counts only
// for cube maps and is ignored for other targets.
HRESULT GL_Texture_Store::Upload(UINT face, UINT level, const void* bytes, UINT width, UINT height, UINT depth)
{
    // The driver ends the scene being built when it still reads this texture.
    m_context->scene_fences.Before_Scene_End();
    Clear_GL_Errors();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(m_target, m_name);
    const GLenum target = m_target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : m_target;
    if (m_format.compressed) {
        // GL rejects a compressed upload whose byte count does not match the size exactly; an 8x8
        // DXT1 level, for instance, is four blocks of 8 bytes, 32 in all.
        const GLsizei size = GLsizei(Row_Pitch(m_desc.Format, width) * Row_Count(m_desc.Format, height));
        glCompressedTexImage2D(target, GLint(level), m_format.internal_format, GLsizei(width), GLsizei(height), 0,
                               size, bytes);
    } else if (m_target == GL_TEXTURE_3D) {
        glTexImage3D(target, GLint(level), GLint(m_format.internal_format), GLsizei(width), GLsizei(height),
                     GLsizei(depth), 0, m_format.format, m_format.type, bytes);
    } else {
        // Replaces texels within the storage the constructor made, so the size must not exceed
        // that level's; a larger one comes back as an error.
        glTexSubImage2D(target, GLint(level), 0, 0, GLsizei(width), GLsizei(height), m_format.format, m_format.type,
                        bytes);
    }
    const HRESULT hr = GL_Result();
    // Marked only after GL accepted the data, since GL_Texture::LockRect decides by this flag
    // whether there is anything to read back.
    if (SUCCEEDED(hr) && face == 0 && level < m_texels.size()) {
        m_texels[level] = true;
    }
    return hr;
}

// GL writes the whole level without knowing the buffer's size, so the caller must provide room for
// all of it. Cube and volume stores are refused.
HRESULT GL_Texture_Store::Read_Back(UINT level, void* bytes)
{
    if (m_target != GL_TEXTURE_2D || level >= m_levels) {
        return D3DERR_INVALIDCALL;
    }
    m_context->scene_fences.Before_Scene_End();
    Clear_GL_Errors();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(m_target, m_name);
    // Read in the layout the level was uploaded in, so the bytes are the D3D format's own.
    if (m_format.compressed) {
        glGetCompressedTexImage(m_target, GLint(level), bytes);
    } else {
        glGetTexImage(m_target, GLint(level), m_format.format, m_format.type, bytes);
    }
    return GL_Result();
}

// Sample types 0 and 1 both become a plain 2-D texture; from 2 on, the value is used as the sample
// count.
GL_Surface::GL_Surface(std::shared_ptr<GL_Context> context, const D3DSURFACE_DESC& desc, bool lockable)
    : m_own(new GL_Texture_Store(std::move(context),
                                 desc.MultiSampleType > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, desc, 1, 1)),
      m_desc(desc), m_lockable(lockable)
{
}

GL_Surface::GL_Surface(GL_Texture* texture, UINT level, const D3DSURFACE_DESC& desc)
    : m_texture(texture), m_level(level), m_desc(desc)
{
    // The surface keeps its texture alive, while the texture remembers the surface by a plain
    // pointer only, so the two do not hold each other in a cycle.
    m_texture->AddRef();
}

GL_Surface::~GL_Surface()
{
    if (m_texture) {
        // The texture must forget this surface first: Release may destroy the texture, and a
        // pointer left behind would let GetSurfaceLevel hand out a dead surface.
        m_texture->Forget_Surface(m_level);
        m_texture->Release();
    }
}

GLuint GL_Surface::Texture_Name() const
{
    return m_own ? m_own->m_name : m_texture->Store().m_name;
}

GLenum GL_Surface::Texture_Target() const
{
    // Level surfaces are made by GL_Texture alone, whose store is a GL_TEXTURE_2D, so no lookup is
    // needed for them.
    return m_own ? m_own->m_target : GL_TEXTURE_2D;
}

HRESULT GL_Surface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    return D3D_OK;
}

// A level surface passes the lock on to its texture. A surface with its own storage copies its
// pixels into m_read_back and hands that out, and it takes only whole-surface locks, one at a
// time.
HRESULT GL_Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (m_texture) {
        return m_texture->LockRect(m_level, locked, rect, flags);
    }
    const GL_Format format = Get_GL_Format(m_desc.Format);
    if (!locked || !m_lockable || m_locked || rect || format.depth || format.compressed) {
        return D3DERR_INVALIDCALL;
    }
    const std::uint64_t bytes = Level_Bytes(m_desc.Format, m_desc.Width, m_desc.Height);
    if (!Fits_In_Memory(bytes)) {
        return E_OUTOFMEMORY;
    }
    try {
        m_read_back.assign(std::size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Reading the pixels back also waits until drawing into the surface is done; the driver may
    // end scenes of its own for it.
    GL_Scene_Fences& fences = m_own->m_context->scene_fences;
    fences.Before_Scene_End();
    // GL reads pixels from a framebuffer, not from a texture name, so the texture is attached to a
    // temporary one. The read binding is 0 afterwards, whatever it was before.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_own->m_name, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, GLsizei(m_desc.Width), GLsizei(m_desc.Height), format.format, format.type, m_read_back.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    fences.After_Scene_End();
    locked->Pitch = INT(Row_Pitch(m_desc.Format, m_desc.Width));
    // The pointer leads into m_read_back, which the next successful lock fills again, so it must
    // not be used after the unlock.
    locked->pBits = m_read_back.data();
    m_locked = true;
    return D3D_OK;
}

HRESULT GL_Surface::UnlockRect()
{
    if (m_texture) {
        return m_texture->UnlockRect(m_level);
    }
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    // Nothing is sent to GL here: for a surface with its own storage, a lock is a way to read
    // pixels.
    m_locked = false;
    return D3D_OK;
}

// The CPU copies start out null and are made at a level's first lock, so a texture that is never
// locked costs no extra memory.
GL_Texture::GL_Texture(std::shared_ptr<GL_Context> context, const D3DSURFACE_DESC& desc, UINT levels)
    : m_store(std::move(context), GL_TEXTURE_2D, desc, levels, 1), m_surfaces(levels, nullptr), m_cpu(levels),
      m_lock_flags(levels, 0)
{
}

D3DSURFACE_DESC GL_Texture::Level_Desc(UINT level) const
{
    D3DSURFACE_DESC desc = m_store.m_desc;
    desc.Type = D3DRTYPE_SURFACE;
    // A shift that reaches zero is raised to 1: a 256x64 texture at level 7 gives 2x1, since 64 >>
    // 7 is 0.
    desc.Width = desc.Width >> level ? desc.Width >> level : 1;
    desc.Height = desc.Height >> level ? desc.Height >> level : 1;
    return desc;
}

HRESULT GL_Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= m_store.m_levels || !desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = Level_Desc(level);
    return D3D_OK;
}

HRESULT GL_Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    if (level >= m_store.m_levels) {
        return D3DERR_INVALIDCALL;
    }
    // While a level's surface is alive, callers get the same object with one more reference. The
    // slot owns nothing; the surface's destructor empties it, and the next call makes a new one.
    if (m_surfaces[level]) {
        m_surfaces[level]->AddRef();
    } else {
        m_surfaces[level] = new GL_Surface(this, level, Level_Desc(level));
    }
    *surface = m_surfaces[level];
    return D3D_OK;
}

HRESULT GL_Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (!locked || level >= m_store.m_levels || rect ||
        (m_store.m_desc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))) {
        return D3DERR_INVALIDCALL;
    }
    const D3DSURFACE_DESC desc = Level_Desc(level);
    // The copy is kept after unlocking, so later locks reuse it without reading from GL again.
    if (!m_cpu[level]) {
        const std::uint64_t bytes = Level_Bytes(desc.Format, desc.Width, desc.Height);
        // Buffer_Memory takes its size as a UINT, so a level above 0xFFFFFFFF bytes is refused
        // before the cast could cut it short.
        if (!Fits_In_Memory(bytes) || bytes > 0xFFFFFFFFu) {
            return E_OUTOFMEMORY;
        }
        std::unique_ptr<Buffer_Memory> copy;
        try {
            copy.reset(new Buffer_Memory(UINT(bytes)));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // A level that already holds texels (a file's, say) starts its copy from them; a discarding
        // lock overwrites it all anyway.
        if (m_store.Has_Texels(level) && !(flags & D3DLOCK_DISCARD)) {
            const HRESULT hr = m_store.Read_Back(level, copy->Bytes().data());
            if (FAILED(hr)) {
                return hr;
            }
        }
        // Stored only once it is filled: if the read-back fails, the slot stays null and the next
        // lock tries again rather than showing zeroed or partial texels.
        m_cpu[level] = std::move(copy);
    }
    void* bits = nullptr;
    const HRESULT hr = m_cpu[level]->Lock(0, 0, &bits);
    if (SUCCEEDED(hr)) {
        locked->Pitch = INT(Row_Pitch(desc.Format, desc.Width));
        locked->pBits = bits;
        // Kept for UnlockRect, which receives no flags. A refused lock leaves them alone, so they
        // still describe the last lock that succeeded.
        m_lock_flags[level] = flags;
    }
    return hr;
}

// The whole level is uploaded, however little was written, and a refusal by GL becomes the result
// of the unlock.
HRESULT GL_Texture::UnlockRect(UINT level)
{
    if (level >= m_store.m_levels || !m_cpu[level]) {
        return D3DERR_INVALIDCALL;
    }
    HRESULT hr = m_cpu[level]->Unlock(nullptr, nullptr);
    // A read-only lock changed nothing: the texture keeps its texels.
    if (SUCCEEDED(hr) && !(m_lock_flags[level] & D3DLOCK_READONLY)) {
        const D3DSURFACE_DESC desc = Level_Desc(level);
        hr = m_store.Upload(0, level, m_cpu[level]->Bytes().data(), desc.Width, desc.Height, 1);
    }
    return hr;
}

HRESULT GL_Cube_Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= m_store.m_levels || !desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_store.m_desc;
    desc->Type = D3DRTYPE_SURFACE;
    // Cube faces are square, so both sides come from the width: 64 gives 16 at level 2 and 1 from
    // level 6 on.
    desc->Width = desc->Height = m_store.m_desc.Width >> level ? m_store.m_desc.Width >> level : 1;
    return D3D_OK;
}

// Tries the backend's three texture classes in turn. The store belongs to the texture and no
// reference is added, so the pointer is good only as long as the texture lives.
GL_Texture_Store* Texture_Store_Of(IDirect3DBaseTexture9* texture)
{
    if (!texture) {
        return nullptr;
    }
    if (auto* t = dynamic_cast<GL_Texture*>(texture)) {
        return &t->Store();
    }
    if (auto* c = dynamic_cast<GL_Cube_Texture*>(texture)) {
        return &c->Store();
    }
    if (auto* v = dynamic_cast<GL_Volume_Texture*>(texture)) {
        return &v->Store();
    }
    return nullptr;
}

// The constructor keeps the element list as given and adds nothing, so the end element must
// already be in what the creator passes.
HRESULT GL_Declaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count)
{
    return Write_Declaration(m_elements, elements, count);
}

} // namespace JQZ_D3D9
