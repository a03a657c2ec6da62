// What the device layer's backends share: backend selection, reference counting, the device hooks of D3DX.
#pragma once

#include "D3D9/D3DX9.h"
#include "D3D9/Common/Image.h"
#include "D3D9/Common/Effect_Source.h"
#include "Mem/Stream_Arena.h"

#include <atomic>
#include <functional>
#include <memory>

namespace JQZ_D3D9 {

/// Makes the Direct3D object that Direct3DCreate9 returns; empty: Direct3DCreate9 returns null.
using Direct3D_Factory = std::function<IDirect3D9*()>;

/// Selects the backend behind Direct3DCreate9 (the program's start-up or a test does this once).
void Set_Direct3D_Factory(Direct3D_Factory factory);

/// A COM-style object with an atomic reference count starting at 1. It lives in the stream
/// arena: a block's object can be a device object (a vertex buffer) that stream links name.
template <class Interface>
class Ref_Object : public Interface, public JQZ_ORVO::Stream_Arena_Object {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    /// The current count (tests and the backends' bookkeeping).
    ULONG Ref_Count() const { return m_refs.load(); }

protected:
    ~Ref_Object() override = default;

private:
    std::atomic<ULONG> m_refs{1};
};

/// The device operations that D3DX needs beyond the device interface; every backend's device derives from it.
class Device_Base : public IDirect3DDevice9 {
public:
    /// Builds an effect from its parsed source; on failure fills errors with text.
    virtual HRESULT Create_Effect(Effect_Source&& source, ID3DXEffect** out, std::string& errors) = 0;
    /// Creates a texture (2-D, cube or volume, as the image is) holding the image's first level_count levels.
    virtual HRESULT Create_Texture_From_Image(const Image& image, UINT level_count, DWORD usage, D3DPOOL pool,
                                              IDirect3DBaseTexture9** out) = 0;
};

/// The value bytes of an effect's parameter (by name), as SetValue left them; empty when there is none.
std::vector<unsigned char> Effect_Value_Bytes(ID3DXEffect* effect, const char* name);

} // namespace JQZ_D3D9
