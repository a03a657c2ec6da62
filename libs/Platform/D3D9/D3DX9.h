// The effect and texture-file helpers the game calls, over the render device interfaces.
#pragma once

#include "D3D9/D3D9.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;

/// A parameter handle of an effect (or, where accepted, a parameter's name).
typedef const char* D3DXHANDLE;

enum D3DXPARAMETER_CLASS : DWORD {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

enum D3DXPARAMETER_TYPE : DWORD {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_TEXTURE1D = 6,
    D3DXPT_TEXTURE2D = 7,
    D3DXPT_TEXTURE3D = 8,
    D3DXPT_TEXTURECUBE = 9,
};

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_DDS = 4,
};

/// What an image file holds.
struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

/// Counts of an effect's contents.
struct D3DXEFFECT_DESC {
    LPCSTR Creator;
    UINT Parameters;
    UINT Techniques;
    UINT Functions;
};

/// Description of one effect parameter; Bytes is the packed size (rows x columns x 4 x elements; 4 for a texture).
struct D3DXPARAMETER_DESC {
    LPCSTR Name;
    LPCSTR Semantic; ///< null when the parameter has none
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements; ///< 0 for a single value
    UINT Annotations;
    UINT StructMembers;
    DWORD Flags;
    UINT Bytes;
};

/// Preprocessor definition for effect compilation (accepted and ignored).
struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};

struct ID3DXInclude;
struct ID3DXEffectPool;

/// A block of bytes, such as an effect's error text (zero-terminated).
struct ID3DXBuffer : IUnknown {
    /// The first byte.
    virtual LPVOID GetBufferPointer() = 0;
    /// The size in bytes.
    virtual DWORD GetBufferSize() = 0;
};

/// A compiled effect: parameters, one technique of numbered passes.
struct ID3DXEffect : IUnknown {
    /// The parameter count (and technique count 1).
    virtual HRESULT GetDesc(D3DXEFFECT_DESC* pDesc) = 0;
    /// Handle of top-level parameter Index (hParameter must be null); null when out of range.
    virtual D3DXHANDLE GetParameter(D3DXHANDLE hParameter, UINT Index) = 0;
    /// Description of a parameter.
    virtual HRESULT GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) = 0;
    /// Handle of the first parameter with that semantic, compared without case; null when none.
    virtual D3DXHANDLE GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic) = 0;
    /// Sets a parameter's value from packed bytes (a texture parameter takes the texture pointer's 4 bytes).
    virtual HRESULT SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes) = 0;
    /// Saves the device state and returns the pass count.
    virtual HRESULT Begin(UINT* pPasses, DWORD Flags) = 0;
    /// Applies pass Pass: default states, the pass's states, its program and the parameters.
    virtual HRESULT BeginPass(UINT Pass) = 0;
    /// Hands parameters changed inside the pass to the device.
    virtual HRESULT CommitChanges() = 0;
    /// Ends the pass.
    virtual HRESULT EndPass() = 0;
    /// Restores the device state saved by Begin.
    virtual HRESULT End() = 0;
    /// Drops device state before a device reset.
    virtual HRESULT OnLostDevice() = 0;
    /// Restores device state after a device reset.
    virtual HRESULT OnResetDevice() = 0;
};

typedef ID3DXBuffer* LPD3DXBUFFER;
typedef ID3DXEffect* LPD3DXEFFECT;
typedef ID3DXInclude* LPD3DXINCLUDE;
typedef ID3DXEffectPool* LPD3DXEFFECTPOOL;

/// Compiles an effect from its text; on failure *ppCompilationErrors (when asked for) holds the error text.
HRESULT D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                         LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                         LPD3DXBUFFER* ppCompilationErrors);

/// Reads size, depth, levels, format and resource type of an image file (DDS) in memory.
HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo);

/// Creates a 2-D texture from an image file in memory; sizes and format must be the file's (or D3DX_DEFAULT).
HRESULT D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            LPDIRECT3DTEXTURE9* ppTexture);

/// Creates a volume texture (managed) from an image file in memory.
HRESULT D3DXCreateVolumeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture);

/// Creates a cube texture (managed) from an image file in memory.
HRESULT D3DXCreateCubeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                              LPDIRECT3DCUBETEXTURE9* ppCubeTexture);

/// The name of a result code ("D3DERR_INVALIDCALL"), or "Unknown" for other codes.
const char* DXGetErrorString(HRESULT hr);
