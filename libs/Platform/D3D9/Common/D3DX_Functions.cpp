// The D3DX entry points and Direct3DCreate9: parsing here, device work through the backend's device.
#include "D3D9/Backend.h"

#include <cstring>
#include <mutex>
#include <string>

namespace JQZ_D3D9 {
namespace {

// Implements the D3DX loading calls by parsing effect or DDS data here and handing the result to
// the backend's device, which makes the actual objects. The texture calls meet in
// Create_From_File, which checks the shape, settles the level count and fills the image info.
// Direct3DCreate9 gets its object from g_factory, which has to be set beforehand; this mutex
// guards both setting and reading it.
std::mutex g_factory_mutex;
Direct3D_Factory g_factory;

class Text_Buffer final : public Ref_Object<ID3DXBuffer> {
public:
    // The closing null is part of the reported size: "ab" gives 3. Callers can use the pointer as
    // a C string.
    explicit Text_Buffer(const std::string& text) : m_bytes(text.begin(), text.end()) { m_bytes.push_back('\0'); }
    LPVOID GetBufferPointer() override { return m_bytes.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(m_bytes.size()); }

private:
    std::vector<char> m_bytes;
};

// Null for a null device and for one that is not from a backend; the callers turn either into
// D3DERR_INVALIDCALL.
Device_Base* Backend_Device(IDirect3DDevice9* device)
{
    return device ? dynamic_cast<Device_Base*>(device) : nullptr;
}

void Fill_Info(const Image& image, D3DXIMAGE_INFO* info)
{
    if (info) {
        info->Width = image.width;
        info->Height = image.height;
        info->Depth = image.depth;
        info->MipLevels = image.levels;
        info->Format = image.format;
        info->ResourceType = image.type;
        info->ImageFileFormat = D3DXIFF_DDS;
    }
}

// Any of these values means "take it from the file".
bool Is_Default(UINT value)
{
    return value == 0 || value == D3DX_DEFAULT || value == D3DX_DEFAULT_NONPOW2 || value == D3DX_FROM_FILE;
}

// Shared path of the texture calls. Once the device and out are accepted, *out is null until the
// backend fills it, so a parse or shape failure leaves no stale pointer. info may be null and is
// written only after parsing and the shape check succeed.
HRESULT Create_From_File(IDirect3DDevice9* device, LPCVOID data, UINT size, D3DRESOURCETYPE wanted, UINT levels,
                         DWORD usage, D3DPOOL pool, IDirect3DBaseTexture9** out, D3DXIMAGE_INFO* info)
{
    Device_Base* backend = Backend_Device(device);
    if (!backend || !out) {
        return D3DERR_INVALIDCALL;
    }
    *out = nullptr;
    Image image;
    const HRESULT hr = Parse_DDS(data, size, image);
    if (FAILED(hr)) {
        return hr;
    }
    // A 2-D texture may also be made from the first face or slice; the other shapes need files of theirs.
    if (wanted != D3DRTYPE_TEXTURE && image.type != wanted) {
        return D3DXERR_INVALIDDATA;
    }
    // Reduces a cube or volume to a 2-D image. For a cube with 3 levels only the first 3 entries
    // of level_data remain, so this relies on the first face's levels being stored first. Each
    // level's depth is set to 1 to agree with the image's.
    if (wanted == D3DRTYPE_TEXTURE && image.type != D3DRTYPE_TEXTURE) {
        image.type = D3DRTYPE_TEXTURE;
        image.faces = 1;
        image.depth = 1;
        image.level_data.resize(image.levels);
        for (Image_Level& l : image.level_data) {
            l.depth = 1;
        }
    }
    // Filled after the reduction, so the caller sees the 2-D type and depth 1 of what is created,
    // not the shape in the file.
    Fill_Info(image, info);
    // With 4 levels in the file, asking for 2 gives 2, while 0 or 10 gives 4.
    const UINT count = Is_Default(levels) || levels > image.levels ? image.levels : levels;
    return backend->Create_Texture_From_Image(image, count, usage, pool, out);
}

// A texture of the wanted type with D3DX's defaults (every level, no usage, managed pool).
template <class Texture>
HRESULT Create_Default_From_File(IDirect3DDevice9* device, LPCVOID data, UINT size, D3DRESOURCETYPE wanted,
                                 Texture** out)
{
    if (!out) {
        return D3DERR_INVALIDCALL;
    }
    // Starts as null, so *out is also null when the device is rejected before anything is written.
    // The downcast below relies on the backend making the wanted type, which the image's type was
    // checked against.
    IDirect3DBaseTexture9* texture = nullptr;
    const HRESULT hr =
        Create_From_File(device, data, size, wanted, D3DX_DEFAULT, 0, D3DPOOL_MANAGED, &texture, nullptr);
    *out = static_cast<Texture*>(texture);
    return hr;
}

} // namespace

void Set_Direct3D_Factory(Direct3D_Factory factory)
{
    std::lock_guard<std::mutex> lock(g_factory_mutex);
    g_factory = std::move(factory);
}

} // namespace JQZ_D3D9

using namespace JQZ_D3D9;

IDirect3D9* Direct3DCreate9(UINT SDKVersion)
{
    Direct3D_Factory factory;
    {
        std::lock_guard<std::mutex> lock(g_factory_mutex);
        // Copied under the lock and called after it is released, so a factory that itself calls
        // Set_Direct3D_Factory does not deadlock on this non-recursive mutex.
        factory = g_factory;
    }
    if (SDKVersion != D3D_SDK_VERSION || !factory) {
        return nullptr;
    }
    return factory();
}

// The unnamed parameters (macros, include handler, flags and pool) have no effect here.
HRESULT D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen, const D3DXMACRO*,
                         LPD3DXINCLUDE, DWORD, LPD3DXEFFECTPOOL, LPD3DXEFFECT* ppEffect,
                         LPD3DXBUFFER* ppCompilationErrors)
{
    // Cleared before the argument checks, so the caller finds null even after an early return.
    if (ppCompilationErrors) {
        *ppCompilationErrors = nullptr;
    }
    Device_Base* backend = Backend_Device(pDevice);
    if (!backend || !pSrcData || !ppEffect) {
        return D3DERR_INVALIDCALL;
    }
    *ppEffect = nullptr;
    Effect_Source source;
    std::string errors;
    // Stays the result when parsing fails; otherwise the backend's result replaces it.
    HRESULT hr = D3DXERR_INVALIDDATA;
    if (Parse_Effect(static_cast<const char*>(pSrcData), SrcDataLen, source, errors)) {
        hr = backend->Create_Effect(std::move(source), ppEffect, errors);
    }
    // Text is handed out on failure only. The buffer starts with one reference, which belongs to
    // the caller, who must Release it.
    if (FAILED(hr) && ppCompilationErrors && !errors.empty()) {
        *ppCompilationErrors = new Text_Buffer(errors);
    }
    return hr;
}

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo)
{
    if (!pSrcData || !pSrcInfo) {
        return D3DERR_INVALIDCALL;
    }
    Image image;
    // Needs no device, and reports the file's own shape: a cube stays a cube here.
    const HRESULT hr = Parse_DDS(pSrcData, SrcDataSize, image);
    if (SUCCEEDED(hr)) {
        Fill_Info(image, pSrcInfo);
    }
    return hr;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY*, LPDIRECT3DTEXTURE9* ppTexture)
{
    if (!ppTexture) {
        return D3DERR_INVALIDCALL;
    }
    *ppTexture = nullptr;
    D3DXIMAGE_INFO info{};
    // Parses the data once just to compare sizes and format before anything is created;
    // Create_From_File parses it again. The local info keeps pSrcInfo untouched if the request is
    // refused.
    HRESULT hr = D3DXGetImageInfoFromFileInMemory(pSrcData, SrcDataSize, &info);
    if (FAILED(hr)) {
        return hr;
    }
    // This loader neither scales nor converts: asked sizes and format must be the file's.
    if ((!Is_Default(Width) && Width != info.Width) || (!Is_Default(Height) && Height != info.Height) ||
        (Format != D3DFMT_UNKNOWN && Format != static_cast<D3DFORMAT>(D3DX_FROM_FILE) &&
         Format != static_cast<D3DFORMAT>(D3DX_DEFAULT) && Format != info.Format)) {
        return D3DERR_INVALIDCALL;
    }
    IDirect3DBaseTexture9* texture = nullptr;
    hr = Create_From_File(pDevice, pSrcData, SrcDataSize, D3DRTYPE_TEXTURE, MipLevels, Usage, Pool, &texture,
                          pSrcInfo);
    *ppTexture = static_cast<IDirect3DTexture9*>(texture);
    return hr;
}

HRESULT D3DXCreateVolumeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture)
{
    return Create_Default_From_File(pDevice, pSrcData, SrcDataSize, D3DRTYPE_VOLUMETEXTURE, ppVolumeTexture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                              LPDIRECT3DCUBETEXTURE9* ppCubeTexture)
{
    return Create_Default_From_File(pDevice, pSrcData, SrcDataSize, D3DRTYPE_CUBETEXTURE, ppCubeTexture);
}

// Returns string literals, so the caller must not free them. D3D_OK has the same value as S_OK and
// is reported under that name; codes not listed, successes included, give "Unknown".
const char* DXGetErrorString(HRESULT hr)
{
    switch (hr) {
    case D3D_OK: return "S_OK";
    case D3DERR_WRONGTEXTUREFORMAT: return "D3DERR_WRONGTEXTUREFORMAT";
    case D3DERR_NOTFOUND: return "D3DERR_NOTFOUND";
    case D3DERR_MOREDATA: return "D3DERR_MOREDATA";
    case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
    case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case D3DXERR_INVALIDDATA: return "D3DXERR_INVALIDDATA";
    case E_FAIL: return "E_FAIL";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case E_NOTIMPL: return "E_NOTIMPL";
    default: return "Unknown";
    }
}
