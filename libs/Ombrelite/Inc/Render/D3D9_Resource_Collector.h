// The device resource collector: default-pool resources that survive a device reset.
#pragma once

#include "D3D9/D3DX9.h"
#include "Base/Types.h"

#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {

/// Every default-pool resource is created through the collector, which records how it was made and
/// which pointer variables (holders) hold it. Around a device reset it releases them and empties the
/// holders, then makes each again with the same arguments and writes it into every holder. Effects
/// are told to drop and restore their device state instead. Main thread only.
class D3D9ResourceCollector {
public:
    /// How an entry came to be (and what a reset does with it).
    enum Kind : JQZ_ORVO::u32 {
        Kind_Fetched_Surface = 1, ///< fetched from the device or a texture: the owner fetches it again
        Kind_Texture = 3,
        Kind_Vertex_Buffer = 6,
        Kind_Index_Buffer = 7,
        Kind_Render_Target = 8,
        Kind_Effect = 9,
        Kind_Depth_Stencil = 10,
    };

    /// One recorded resource: its holders (the first is the one it was made into) and its arguments.
    template <class T>
    struct Entry {
        std::vector<T**> holders;
        JQZ_ORVO::u32 kind = 0;
        UINT length = 0;
        DWORD usage = 0;
        D3DFORMAT format = D3DFMT_UNKNOWN;
        DWORD fvf = 0;
        UINT width = 0;
        UINT height = 0;
        UINT levels = 0;
        D3DMULTISAMPLE_TYPE multisample = D3DMULTISAMPLE_NONE;
        DWORD multisample_quality = 0;
        BOOL lockable = FALSE;
    };

    explicit D3D9ResourceCollector(IDirect3DDevice9* device);
    D3D9ResourceCollector(const D3D9ResourceCollector&) = delete;
    D3D9ResourceCollector& operator=(const D3D9ResourceCollector&) = delete;

    IDirect3DDevice9* Device() const { return m_device; }

    // Creations: the device calls of the same name; default-pool results are recorded.
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** holder,
                               HANDLE* shared);
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9** holder, HANDLE* shared);
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** holder, HANDLE* shared);
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** holder, HANDLE* shared);
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                      DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** holder,
                                      HANDLE* shared);
    HRESULT CreateEffect(LPCVOID data, UINT length, const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                         LPD3DXEFFECTPOOL pool, ID3DXEffect** holder, LPD3DXBUFFER* errors);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** holder);
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** holder);
    /// Records the level only when it lies in the default pool.
    HRESULT GetSurfaceLevel(IDirect3DTexture9* texture, UINT level, IDirect3DSurface9** holder);

    // A second holder of a resource: one more reference, and the holder joins the resource's entry.
    void AddRef_Vertex_Buffer(IDirect3DVertexBuffer9** holder);
    void AddRef_Index_Buffer(IDirect3DIndexBuffer9** holder);
    void AddRef_Texture(IDirect3DTexture9** holder);
    void AddRef_Surface(IDirect3DSurface9** holder);
    void AddRef_Effect(ID3DXEffect** holder);

    // Drops the holder's reference (and the holder from its entry; the last holder removes the entry)
    // and empties the holder. An empty holder is left alone.
    void Release_Vertex_Buffer(IDirect3DVertexBuffer9** holder);
    void Release_Index_Buffer(IDirect3DIndexBuffer9** holder);
    void Release_Texture(IDirect3DTexture9** holder);
    void Release_Surface(IDirect3DSurface9** holder);
    void Release_Effect(ID3DXEffect** holder);

    /// Before a reset: releases every recorded resource and empties its holders; effects drop their
    /// device state.
    void Release_For_Reset();
    /// After a reset: makes every recorded resource again into its holders; effects restore their
    /// state. Returns the number of resources that could not be made; those are retried by
    /// Retry_Failed and their holders stay empty until then.
    JQZ_ORVO::u32 Restore_After_Reset();
    /// Makes again the recorded resources whose holders are empty after a failed restore; returns
    /// how many still failed.
    JQZ_ORVO::u32 Retry_Failed();
    /// Resources that the last restore or retry could not make.
    JQZ_ORVO::u32 Failed_Count() const { return m_failed; }

    // The lists, for tests and reports.
    const std::vector<Entry<IDirect3DVertexBuffer9>>& Vertex_Buffers() const { return m_vertex_buffers; }
    const std::vector<Entry<IDirect3DIndexBuffer9>>& Index_Buffers() const { return m_index_buffers; }
    const std::vector<Entry<IDirect3DTexture9>>& Textures() const { return m_textures; }
    const std::vector<Entry<IDirect3DSurface9>>& Surfaces() const { return m_surfaces; }
    const std::vector<Entry<ID3DXEffect>>& Effects() const { return m_effects; }

private:
    JQZ_ORVO::u32 Remake(bool only_empty);

    IDirect3DDevice9* m_device; // not counted: the display control owns it
    std::vector<Entry<IDirect3DVertexBuffer9>> m_vertex_buffers;
    std::vector<Entry<IDirect3DIndexBuffer9>> m_index_buffers;
    std::vector<Entry<IDirect3DTexture9>> m_textures;
    std::vector<Entry<IDirect3DSurface9>> m_surfaces;
    std::vector<Entry<ID3DXEffect>> m_effects;
    JQZ_ORVO::u32 m_failed = 0;
};

/// The process-wide collector, or null before the display control made one.
extern D3D9ResourceCollector* g_D3D9ResourceCollector;

/// Destroys any collector and makes a new one over device.
void Create_Collector(IDirect3DDevice9* device);
/// Frees the collector (it releases no resource) and clears the pointer.
void Destroy_Collector();

/// The holder convention: releases through the collector when there is one, else directly; empties
/// the holder.
void Release_Device_Resource(IDirect3DVertexBuffer9** holder);
void Release_Device_Resource(IDirect3DIndexBuffer9** holder);
void Release_Device_Resource(IDirect3DTexture9** holder);
void Release_Device_Resource(IDirect3DSurface9** holder);
void Release_Device_Resource(ID3DXEffect** holder);

} // namespace JQZ_Ombrelite_Jul_2007
