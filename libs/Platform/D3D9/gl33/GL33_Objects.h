// The OpenGL backend's context and device objects: textures, surfaces, buffers, declarations.
#pragma once

#include "D3D9/Common/Device_Common.h"
#include "D3D9/gl33/GL_Functions.h"
#include "D3D9/gl33/GL_Scene_Fences.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace JQZ_D3D9 {

/// The one OpenGL context with its hidden window; every object holding GL names keeps it alive.
struct GL_Context {
    ~GL_Context();
    /// Creates the context on a hidden window of its own; null when OpenGL 3.3 core is not available.
    static std::shared_ptr<GL_Context> Create();

    SDL_Window* hidden_window = nullptr;
    void* context = nullptr;
    bool quit_video = false;
    bool has_s3tc = false;
    std::string renderer, vendor, version;
    /// On llvmpipe with rasterizer threads: holds on its scenes' fences (GL_Scene_Fences.h).
    GL_Scene_Fences scene_fences;
};

/// How a format is stored and read in OpenGL.
struct GL_Format {
    bool known = false;
    GLenum internal_format = 0;
    GLenum format = 0;
    GLenum type = 0;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    bool compressed = false;
    bool renderable = false;
    bool depth = false;
};

/// The OpenGL form of a format.
GL_Format Get_GL_Format(D3DFORMAT format);

/// Drops the errors GL still holds from earlier calls, so that GL_Result sees only what follows.
void Clear_GL_Errors();
/// What the GL calls since Clear_GL_Errors came to: E_OUTOFMEMORY when GL ran out of memory,
/// D3DERR_INVALIDCALL for any other error, D3D_OK for none.
HRESULT GL_Result();

/// A texture of any shape with its GL name.
class GL_Texture_Store {
public:
    /// Makes the GL texture with storage for every level; Result tells whether GL could.
    GL_Texture_Store(std::shared_ptr<GL_Context> context, GLenum target, const D3DSURFACE_DESC& desc, UINT levels,
                     UINT depth);
    ~GL_Texture_Store();
    /// D3D_OK when the storage was made; E_OUTOFMEMORY or D3DERR_INVALIDCALL when GL refused it.
    HRESULT Result() const { return m_result; }
    /// Uploads a whole level (face 0-5 for cubes) from D3D-layout bytes; GL's refusal as an error.
    HRESULT Upload(UINT face, UINT level, const void* bytes, UINT width, UINT height, UINT depth);
    /// Reads a whole 2-D level back into D3D-layout bytes (Level_Bytes of its size).
    HRESULT Read_Back(UINT level, void* bytes);
    /// True once a level of face 0 holds uploaded texels.
    bool Has_Texels(UINT level) const { return level < m_texels.size() && m_texels[level]; }

    std::shared_ptr<GL_Context> m_context;
    GLenum m_target;
    GLuint m_name = 0;
    D3DSURFACE_DESC m_desc;
    UINT m_levels;
    GL_Format m_format;

private:
    HRESULT m_result = D3D_OK;
    std::vector<bool> m_texels;
};

class GL_Texture;

/// A surface: a texture level, or a texture of its own (render targets, depth buffers, the back buffer).
class GL_Surface final : public Ref_Object<IDirect3DSurface9> {
public:
    /// A surface with storage of its own.
    GL_Surface(std::shared_ptr<GL_Context> context, const D3DSURFACE_DESC& desc, bool lockable);
    /// Level `level` of a texture (holds the texture).
    GL_Surface(GL_Texture* texture, UINT level, const D3DSURFACE_DESC& desc);
    ~GL_Surface() override;

    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    /// D3D_OK when a surface with storage of its own got it from GL.
    HRESULT Result() const { return m_own ? m_own->Result() : D3D_OK; }
    /// The GL texture and level to attach.
    GLuint Texture_Name() const;
    /// How the texture attaches: GL_TEXTURE_2D, or GL_TEXTURE_2D_MULTISAMPLE for a multisampled surface.
    GLenum Texture_Target() const;
    UINT Level() const { return m_level; }
    const D3DSURFACE_DESC& Desc() const { return m_desc; }

private:
    std::unique_ptr<GL_Texture_Store> m_own;
    GL_Texture* m_texture = nullptr;
    UINT m_level = 0;
    D3DSURFACE_DESC m_desc;
    bool m_lockable = false;
    std::vector<unsigned char> m_read_back;
    bool m_locked = false;
};

/// A 2-D texture; dynamic and managed levels keep CPU copies for locking.
class GL_Texture final : public Ref_Object<IDirect3DTexture9> {
public:
    GL_Texture(std::shared_ptr<GL_Context> context, const D3DSURFACE_DESC& desc, UINT levels);

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return m_store.m_levels; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    /// A level surface is going away.
    void Forget_Surface(UINT level) { m_surfaces[level] = nullptr; }
    GL_Texture_Store& Store() { return m_store; }

private:
    D3DSURFACE_DESC Level_Desc(UINT level) const;

    GL_Texture_Store m_store;
    std::vector<GL_Surface*> m_surfaces;
    std::vector<std::unique_ptr<Buffer_Memory>> m_cpu;
    std::vector<DWORD> m_lock_flags; ///< per level: the flags of its current lock
};

/// A cube or volume texture (contents come from files).
template <class Interface>
class GL_Shaped_Texture : public Ref_Object<Interface> {
public:
    GL_Shaped_Texture(std::shared_ptr<GL_Context> context, GLenum target, const D3DSURFACE_DESC& desc, UINT levels,
                      UINT depth)
        : m_store(std::move(context), target, desc, levels, depth)
    {
    }
    D3DRESOURCETYPE GetType() override
    {
        return m_store.m_target == GL_TEXTURE_CUBE_MAP ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_VOLUMETEXTURE;
    }
    DWORD GetLevelCount() override { return m_store.m_levels; }
    GL_Texture_Store& Store() { return m_store; }

protected:
    GL_Texture_Store m_store;
};

class GL_Cube_Texture final : public GL_Shaped_Texture<IDirect3DCubeTexture9> {
public:
    using GL_Shaped_Texture::GL_Shaped_Texture;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
};

class GL_Volume_Texture final : public GL_Shaped_Texture<IDirect3DVolumeTexture9> {
public:
    using GL_Shaped_Texture::GL_Shaped_Texture;
};

/// The texture store of any texture made by this backend, or null.
GL_Texture_Store* Texture_Store_Of(IDirect3DBaseTexture9* texture);

/// A vertex or index buffer: a CPU copy for locks and a GL buffer that unlocks update.
template <class Interface, class Desc>
class GL_Buffer final : public Ref_Object<Interface> {
public:
    GL_Buffer(std::shared_ptr<GL_Context> context, const Desc& desc)
        : m_context(std::move(context)), m_desc(desc), m_memory(desc.Size)
    {
        Clear_GL_Errors();
        glGenBuffers(1, &m_name);
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
        glBufferData(GL_COPY_WRITE_BUFFER, desc.Size, m_memory.Bytes().data(),
                     (desc.Usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        m_result = GL_Result();
    }
    /// D3D_OK when GL made the buffer's storage.
    HRESULT Result() const { return m_result; }
    ~GL_Buffer() override { glDeleteBuffers(1, &m_name); }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override { return m_memory.Lock(offset, size, data); }
    HRESULT Unlock() override
    {
        UINT first = 0, count = 0;
        const HRESULT hr = m_memory.Unlock(&first, &count);
        if (SUCCEEDED(hr) && count > 0) {
            // No scene ends here: llvmpipe copies the vertices into its scene at the draw, so an
            // update of a vertex or index buffer is no flush (and the scene fences need no hold).
            glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
            glBufferSubData(GL_COPY_WRITE_BUFFER, first, count, m_memory.Bytes().data() + first);
        }
        return hr;
    }
    HRESULT GetDesc(Desc* desc) override
    {
        if (!desc) {
            return D3DERR_INVALIDCALL;
        }
        *desc = m_desc;
        return D3D_OK;
    }
    GLuint Name() const { return m_name; }
    const Desc& Description() const { return m_desc; }
    const std::vector<unsigned char>& Bytes() { return m_memory.Bytes(); }

private:
    std::shared_ptr<GL_Context> m_context;
    Desc m_desc;
    Buffer_Memory m_memory;
    GLuint m_name = 0;
    HRESULT m_result = D3D_OK;
};

using GL_Vertex_Buffer = GL_Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using GL_Index_Buffer = GL_Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

/// A vertex declaration.
class GL_Declaration final : public Ref_Object<IDirect3DVertexDeclaration9> {
public:
    explicit GL_Declaration(std::vector<D3DVERTEXELEMENT9> elements) : m_elements(std::move(elements)) {}
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
    /// The elements with the end element.
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_elements; }

private:
    std::vector<D3DVERTEXELEMENT9> m_elements;
};

} // namespace JQZ_D3D9
