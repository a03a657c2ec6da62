// The recording backend's device objects: buffers, textures, surfaces, declarations, swap chain, effect.
#pragma once

#include "D3D9/Common/Device_Common.h"
#include "D3D9/Common/Effect_Base.h"
#include "D3D9/recording/Recording_Log.h"

#include <memory>

namespace JQZ_D3D9 {

/// Reference counting, naming and registration shared by every recorded object.
template <class Interface>
class Rec_Object : public Ref_Object<Interface>, public Tracked {
public:
    ULONG Refs() const override { return this->Ref_Count(); }

protected:
    /// Objects hold no device reference: bindings hold objects, so the other way round would make cycles.
    Rec_Object(std::shared_ptr<Recording_Log> log, const char* prefix, IDirect3DDevice9* /*device*/)
        : m_log(std::move(log))
    {
        m_id = m_log->next_id;
        m_name = m_log->New_Name(prefix);
        m_log->Add(static_cast<Interface*>(this), this);
    }
    ~Rec_Object() override { m_log->Remove(static_cast<Interface*>(this)); }

    std::shared_ptr<Recording_Log> m_log;
};

const char* Pool_Name(D3DPOOL pool);

/// A vertex or index buffer over CPU memory.
template <class Interface, class Desc>
class Rec_Buffer final : public Rec_Object<Interface> {
public:
    Rec_Buffer(std::shared_ptr<Recording_Log> log, IDirect3DDevice9* device, const Desc& desc)
        : Rec_Object<Interface>(std::move(log), desc.Type == D3DRTYPE_VERTEXBUFFER ? "vb" : "ib", device)
        , m_desc(desc)
        , m_memory(desc.Size)
    {
    }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        const std::string line = Format("%s.Lock(%u, %u, 0x%X)", this->m_name.c_str(), offset, size, flags);
        if (HRESULT hr = this->m_log->Injected("Lock")) {
            return this->m_log->Record(line, hr);
        }
        return this->m_log->Record(line, m_memory.Lock(offset, size, data));
    }
    HRESULT Unlock() override
    {
        const std::string line = this->m_name + ".Unlock()";
        return this->m_log->Record(line, m_memory.Unlock(nullptr, nullptr));
    }
    HRESULT GetDesc(Desc* desc) override
    {
        if (!desc) {
            return D3DERR_INVALIDCALL;
        }
        *desc = m_desc;
        return D3D_OK;
    }
    bool Blocks_Reset() const override { return m_desc.Pool == D3DPOOL_DEFAULT; }
    std::string Describe() const override
    {
        return std::string(m_desc.Type == D3DRTYPE_VERTEXBUFFER ? "vertex buffer " : "index buffer ") +
               Pool_Name(m_desc.Pool);
    }
    /// The buffer's bytes.
    std::vector<unsigned char>& Bytes() { return m_memory.Bytes(); }

private:
    Desc m_desc;
    Buffer_Memory m_memory;
};

using Rec_Vertex_Buffer = Rec_Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using Rec_Index_Buffer = Rec_Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

class Rec_Texture;

/// A surface: device-owned (back buffer, depth buffer), made by CreateRenderTarget, or a texture level.
class Rec_Surface final : public Rec_Object<IDirect3DSurface9> {
public:
    /// A surface of its own; device_owned ones hold no device reference.
    Rec_Surface(std::shared_ptr<Recording_Log> log, IDirect3DDevice9* device, const D3DSURFACE_DESC& desc,
                bool lockable, bool device_owned);
    /// Level `level` of a texture (holds the texture).
    Rec_Surface(std::shared_ptr<Recording_Log> log, Rec_Texture* texture, UINT level, const D3DSURFACE_DESC& desc);
    ~Rec_Surface() override;

    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    bool Blocks_Reset() const override;
    std::string Describe() const override;
    bool Device_Owned() const override { return m_device_owned; }

private:
    D3DSURFACE_DESC m_desc;
    bool m_lockable;
    bool m_device_owned;
    Rec_Texture* m_texture = nullptr;
    UINT m_level = 0;
    Buffer_Memory m_memory;
};

/// A 2-D texture with CPU memory per level.
class Rec_Texture final : public Rec_Object<IDirect3DTexture9> {
public:
    Rec_Texture(std::shared_ptr<Recording_Log> log, IDirect3DDevice9* device, const D3DSURFACE_DESC& desc,
                UINT levels);
    ~Rec_Texture() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    bool Blocks_Reset() const override { return m_desc.Pool == D3DPOOL_DEFAULT; }
    std::string Describe() const override { return std::string("texture ") + Pool_Name(m_desc.Pool); }

    /// The bytes of a level (row-pitch rows, top row first).
    std::vector<unsigned char>& Level_Bytes(UINT level) { return m_levels[level].memory.Bytes(); }
    /// A level surface is going away.
    void Forget_Surface(UINT level) { m_levels[level].surface = nullptr; }

private:
    struct Level {
        D3DSURFACE_DESC desc;
        UINT pitch;
        Buffer_Memory memory;
        Rec_Surface* surface = nullptr;
    };
    D3DSURFACE_DESC m_desc;
    std::vector<Level> m_levels;
};

/// A cube or volume texture (its contents are not kept).
template <class Interface>
class Rec_Shaped_Texture : public Rec_Object<Interface> {
public:
    Rec_Shaped_Texture(std::shared_ptr<Recording_Log> log, IDirect3DDevice9* device, D3DRESOURCETYPE type,
                       const D3DSURFACE_DESC& desc, UINT levels)
        : Rec_Object<Interface>(std::move(log), type == D3DRTYPE_CUBETEXTURE ? "cube" : "vol", device)
        , m_type(type)
        , m_desc(desc)
        , m_levels(levels)
    {
    }
    D3DRESOURCETYPE GetType() override { return m_type; }
    DWORD GetLevelCount() override { return m_levels; }
    bool Blocks_Reset() const override { return m_desc.Pool == D3DPOOL_DEFAULT; }
    std::string Describe() const override
    {
        return std::string(m_type == D3DRTYPE_CUBETEXTURE ? "cube texture " : "volume texture ") +
               Pool_Name(m_desc.Pool);
    }

protected:
    D3DRESOURCETYPE m_type;
    D3DSURFACE_DESC m_desc;
    UINT m_levels;
};

/// A cube texture.
class Rec_Cube_Texture final : public Rec_Shaped_Texture<IDirect3DCubeTexture9> {
public:
    using Rec_Shaped_Texture::Rec_Shaped_Texture;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
};

/// A volume texture.
class Rec_Volume_Texture final : public Rec_Shaped_Texture<IDirect3DVolumeTexture9> {
public:
    using Rec_Shaped_Texture::Rec_Shaped_Texture;
};

/// A vertex declaration.
class Rec_Declaration final : public Rec_Object<IDirect3DVertexDeclaration9> {
public:
    Rec_Declaration(std::shared_ptr<Recording_Log> log, IDirect3DDevice9* device,
                    std::vector<D3DVERTEXELEMENT9> elements)
        : Rec_Object(std::move(log), "decl", device), m_elements(std::move(elements))
    {
    }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
    bool Blocks_Reset() const override { return false; }
    std::string Describe() const override { return "declaration"; }
    /// The elements with the end element.
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_elements; }

private:
    std::vector<D3DVERTEXELEMENT9> m_elements;
};

} // namespace JQZ_D3D9
