// The render device interfaces the game calls: the Direct3D object, the device and its resources.
#pragma once

#include "D3D9/D3D9_Structs.h"

/// A rectangle for Clear: x2 and y2 are exclusive.
struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

/// Reference counting shared by every device object.
struct IUnknown {
    /// Adds a reference; returns the new count.
    virtual ULONG AddRef() = 0;
    /// Drops a reference and frees the object with the last one; returns the new count.
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

struct IDirect3DSurface9;

/// A texture of any shape (2-D, cube, volume).
struct IDirect3DBaseTexture9 : IUnknown {
    /// D3DRTYPE_TEXTURE, D3DRTYPE_CUBETEXTURE or D3DRTYPE_VOLUMETEXTURE.
    virtual D3DRESOURCETYPE GetType() = 0;
    /// Number of mip levels.
    virtual DWORD GetLevelCount() = 0;
};

/// A 2-D texture with its mip levels.
struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
    /// Description of one level.
    virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
    /// The surface of one level (one reference for the caller).
    virtual HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) = 0;
    /// Maps a level (dynamic or managed textures) for CPU access.
    virtual HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
    /// Ends CPU access to a level; written bytes reach the device.
    virtual HRESULT UnlockRect(UINT Level) = 0;
};

/// A cube texture of six square faces.
struct IDirect3DCubeTexture9 : IDirect3DBaseTexture9 {
    /// Description of one level of a face.
    virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
};

/// A volume texture.
struct IDirect3DVolumeTexture9 : IDirect3DBaseTexture9 {};

/// A 2-D surface: a render target, a depth-stencil surface or a texture level.
struct IDirect3DSurface9 : IUnknown {
    /// Format, pool, size and multisampling of the surface.
    virtual HRESULT GetDesc(D3DSURFACE_DESC* pDesc) = 0;
    /// Maps a lockable surface; on the device this also waits until drawing into it is done.
    virtual HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
    /// Ends the mapping.
    virtual HRESULT UnlockRect() = 0;
};

/// A buffer of vertex bytes.
struct IDirect3DVertexBuffer9 : IUnknown {
    /// Maps [OffsetToLock, OffsetToLock + SizeToLock) (size 0: to the end) for CPU access.
    virtual HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
    /// Ends the mapping; written bytes reach the device.
    virtual HRESULT Unlock() = 0;
    /// Size, usage and pool.
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) = 0;
};

/// A buffer of 16- or 32-bit indices.
struct IDirect3DIndexBuffer9 : IUnknown {
    /// Maps [OffsetToLock, OffsetToLock + SizeToLock) (size 0: to the end) for CPU access.
    virtual HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
    /// Ends the mapping; written bytes reach the device.
    virtual HRESULT Unlock() = 0;
    /// Size, format, usage and pool.
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) = 0;
};

/// A vertex layout: the elements up to and including the end element.
struct IDirect3DVertexDeclaration9 : IUnknown {
    /// Copies the elements (with the end element) to pElement when it is not null; the count to *pNumElements.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) = 0;
};

/// The device's swap chain.
struct IDirect3DSwapChain9 : IUnknown {
    /// The presentation parameters in force.
    virtual HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
    /// The display mode of the adapter.
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) = 0;
};

/// The rendering device.
struct IDirect3DDevice9 : IUnknown {
    /// D3D_OK, or D3DERR_DEVICELOST / D3DERR_DEVICENOTRESET while the device is lost.
    virtual HRESULT TestCooperativeLevel() = 0;
    /// Swap chain 0 (one reference for the caller).
    virtual HRESULT GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) = 0;
    /// The display mode of swap chain 0's adapter.
    virtual HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) = 0;
    /// Capabilities of this device (the same as its adapter reports).
    virtual HRESULT GetDeviceCaps(D3DCAPS9* pCaps) = 0;
    /// Resets the device with new presentation parameters; default-pool resources must be released first.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
    /// Shows the back buffer.
    virtual HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                            const void* pDirtyRegion) = 0;
    /// The back buffer's surface (one reference for the caller).
    virtual HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                  IDirect3DSurface9** ppBackBuffer) = 0;
    /// Creates a 2-D texture.
    virtual HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) = 0;
    /// Creates a vertex buffer of Length bytes.
    virtual HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                       IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) = 0;
    /// Creates an index buffer of Length bytes.
    virtual HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                      IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) = 0;
    /// Creates a render-target surface; D3DERR_NOTAVAILABLE when the device has no such sample count.
    virtual HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                       DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                       HANDLE* pSharedHandle) = 0;
    /// Creates a depth-stencil surface; D3DERR_NOTAVAILABLE when the device has no such sample count.
    virtual HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                              D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                              BOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) = 0;
    /// Copies a rectangle of one surface into a rectangle of another, scaling with the filter; a
    /// multisampled source is resolved into a single-sample surface of the same rectangle size.
    virtual HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                                D3DTEXTUREFILTERTYPE Filter) = 0;
    /// Binds a render target to a slot; slot 0 also resets the viewport to the whole target.
    virtual HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) = 0;
    /// The render target of a slot (one reference), or D3DERR_NOTFOUND for an empty slot.
    virtual HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) = 0;
    /// Binds the depth-stencil surface (null: none).
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) = 0;
    /// The bound depth-stencil surface (one reference), or D3DERR_NOTFOUND.
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) = 0;
    /// Opens a scene.
    virtual HRESULT BeginScene() = 0;
    /// Closes the scene.
    virtual HRESULT EndScene() = 0;
    /// Clears the viewport (and the rectangles, when given) of the bound targets.
    virtual HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                          DWORD Stencil) = 0;
    /// Sets the viewport; one reaching outside render target 0 is refused with D3DERR_INVALIDCALL.
    virtual HRESULT SetViewport(const D3DVIEWPORT9* pViewport) = 0;
    /// Sets one render state.
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
    /// Binds a texture to a sampler stage (0-15); null unbinds.
    virtual HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
    /// Creates a vertex declaration from elements ending with D3DDECL_END().
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                            IDirect3DVertexDeclaration9** ppDecl) = 0;
    /// Makes a declaration current.
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) = 0;
    /// Makes the declaration of a fixed vertex format current (D3DFVF_XYZ | D3DFVF_TEX1 only).
    virtual HRESULT SetFVF(DWORD FVF) = 0;
    /// Binds a vertex buffer to a stream (0-15) with a byte offset and stride.
    virtual HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                    UINT Stride) = 0;
    /// Sets a stream's frequency: 1, D3DSTREAMSOURCE_INDEXEDDATA | n, or D3DSTREAMSOURCE_INSTANCEDATA | 1.
    virtual HRESULT SetStreamSourceFreq(UINT StreamNumber, UINT Setting) = 0;
    /// Binds the index buffer.
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) = 0;
    /// Draws primitives from the streams.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) = 0;
    /// Draws indexed primitives from the streams.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                         UINT NumVertices, UINT startIndex, UINT primCount) = 0;
};

/// The adapter: capabilities, formats, display mode and device creation.
struct IDirect3D9 : IUnknown {
    /// Capabilities of the adapter's device type.
    virtual HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) = 0;
    /// Description, vendor, driver version and identifier of the adapter.
    virtual HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) = 0;
    /// D3D_OK when a resource of that type, usage and format can be made; D3DERR_NOTAVAILABLE otherwise.
    virtual HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                      D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) = 0;
    /// The current display mode.
    virtual HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
    /// Creates the device; chosen values (the back-buffer format) are written back into the parameters.
    virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                 D3DPRESENT_PARAMETERS* pPresentationParameters,
                                 IDirect3DDevice9** ppReturnedDeviceInterface) = 0;
};

typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DCubeTexture9* LPDIRECT3DCUBETEXTURE9;
typedef IDirect3DVolumeTexture9* LPDIRECT3DVOLUMETEXTURE9;
typedef IDirect3DBaseTexture9* LPDIRECT3DBASETEXTURE9;
typedef IDirect3DSurface9* LPDIRECT3DSURFACE9;
typedef IDirect3DVertexBuffer9* LPDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9* LPDIRECT3DINDEXBUFFER9;
typedef IDirect3DVertexDeclaration9* LPDIRECT3DVERTEXDECLARATION9;

/// Creates the Direct3D object of the selected backend (null when none is selected or the version differs).
IDirect3D9* Direct3DCreate9(UINT SDKVersion);
