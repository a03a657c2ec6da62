// Plain records of the render device layer: descriptions, capabilities, viewports, elements.
#pragma once

#include "D3D9/D3D9_Constants.h"

/// One element of a vertex declaration; 8 bytes exactly as the game hashes them.
struct D3DVERTEXELEMENT9 {
    WORD Stream;
    WORD Offset;
    BYTE Type;        ///< D3DDECLTYPE
    BYTE Method;      ///< D3DDECLMETHOD
    BYTE Usage;       ///< D3DDECLUSAGE
    BYTE UsageIndex;
};
static_assert(sizeof(D3DVERTEXELEMENT9) == 8);

/// The viewport in pixels of the bound render target, with its depth range.
struct D3DVIEWPORT9 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};
static_assert(sizeof(D3DVIEWPORT9) == 24);

/// How the device presents: back-buffer size and format, depth buffer, interval.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};
static_assert(sizeof(D3DPRESENT_PARAMETERS) == (sizeof(void*) == 4 ? 56 : 64));

/// A display mode.
struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

/// The capabilities the game checks.
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD DevCaps;            ///< D3DDEVCAPS_* bits
    DWORD DevCaps2;           ///< D3DDEVCAPS2_* bits
    DWORD NumSimultaneousRTs; ///< render-target slots
    DWORD DeclTypes;          ///< D3DDTCAPS_* bits
    DWORD VertexShaderVersion;
    DWORD PixelShaderVersion;
    DWORD MaxStreams;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
};

/// The adapter's identity as the system report prints it.
struct D3DADAPTER_IDENTIFIER9 {
    char Driver[512];
    char Description[512];
    LARGE_INTEGER DriverVersion;
    DWORD VendorId;
    DWORD DeviceId;
    GUID DeviceIdentifier;
};

/// Description of a surface or of one texture level.
struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

/// Description of a vertex buffer.
struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size; ///< bytes
    DWORD FVF;
};

/// Description of an index buffer.
struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size; ///< bytes
};

/// A locked rectangle: bytes per row and the first byte.
struct D3DLOCKED_RECT {
    INT Pitch;
    void* pBits;
};
