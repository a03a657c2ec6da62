// Device state shared by the backends: bindings, render states, viewport and D3D9's rules for setting them.
#pragma once

#include "D3D9/Backend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JQZ_D3D9 {

/// Number of sampler stages and vertex streams.
constexpr UINT k_stage_count = 16;
constexpr UINT k_stream_count = 16;
/// Render-target slots the layer offers.
constexpr UINT k_render_target_count = 4;

/// One vertex stream binding.
struct Stream_Binding {
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
    UINT frequency = 1;
};

/// Everything a draw reads; bound objects are held with one reference each.
struct Device_State {
    DWORD render_states[D3D9_RENDER_STATE_COUNT] = {};
    DWORD sampler_states[k_stage_count][D3D9_SAMPLER_STATE_COUNT] = {};
    IDirect3DBaseTexture9* textures[k_stage_count] = {};
    Stream_Binding streams[k_stream_count];
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DSurface9* render_targets[k_render_target_count] = {};
    IDirect3DSurface9* depth_stencil = nullptr;
    D3DVIEWPORT9 viewport = {0, 0, 0, 0, 0.0f, 1.0f};
    bool in_scene = false;
};

/// D3D9's default render states (z-buffering on when the device has an automatic depth buffer).
void Set_Default_Render_States(DWORD* states, bool z_enable);
/// D3D9's default sampler states.
void Set_Default_Sampler_States(DWORD* states);
/// Vertices used by primitive_count primitives of a type; 0 for an unknown type.
UINT Vertex_Count(D3DPRIMITIVETYPE type, UINT primitive_count);

/// The state half of a device; backends add resources, drawing and presenting.
class Device_Common : public Device_Base {
public:
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT SetFVF(DWORD FVF) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override;
    HRESULT SetStreamSourceFreq(UINT StreamNumber, UINT Setting) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;

    /// The current state (read by draws, effects and tests).
    const Device_State& State() const { return m_state; }
    /// Sets a sampler state of a stage (effects' samplers do this).
    void Set_Sampler_State(DWORD stage, DWORD state, DWORD value);
    /// Copies all render and sampler states (effects save and restore them).
    void Get_States(DWORD* render_states, DWORD (*sampler_states)[D3D9_SAMPLER_STATE_COUNT]) const;
    void Set_States(const DWORD* render_states, const DWORD (*sampler_states)[D3D9_SAMPLER_STATE_COUNT]);
    /// D3D9's default render and sampler states everywhere (a pass starts from them).
    void Reset_States_To_Default();

    /// Why a draw of count primitives from vertex start would be refused (a bad type or count, or a read
    /// outside the bound declaration's buffers), as text; empty when it may go ahead.
    std::string Check_Draw(D3DPRIMITIVETYPE type, UINT start, UINT count) const;
    /// The same for an indexed draw: its indices must lie in [min_index, min_index + vertices) and the
    /// vertices they name, moved by base, inside the buffers. index_bytes are the bytes of the bound index
    /// buffer (null when none of this backend's is bound).
    std::string Check_Indexed_Draw(D3DPRIMITIVETYPE type, INT base, UINT min_index, UINT vertices, UINT start_index,
                                   UINT count, const unsigned char* index_bytes) const;

protected:
    Device_Common() = default;
    ~Device_Common() override;

    /// Drops every binding and puts default states and the given targets in place (creation and Reset).
    void Reset_State(IDirect3DSurface9* back_buffer, IDirect3DSurface9* depth_stencil);
    /// Unbinds everything (before the device goes away).
    void Release_Bindings();
    /// Makes the declaration of FVF D3DFVF_XYZ | D3DFVF_TEX1 (once; the device keeps it).
    virtual IDirect3DVertexDeclaration9* Make_FVF_Declaration() = 0;
    /// Called after a render state changed value.
    virtual void On_Render_State_Changed(DWORD /*state*/) {}
    /// Called after the targets or the viewport changed.
    virtual void On_Targets_Changed() {}

    Device_State m_state;
    bool m_auto_depth = false;

private:
    IDirect3DVertexDeclaration9* m_fvf_declaration = nullptr;
};

/// Sets a held pointer: references the new object, releases the old one.
template <class T>
void Hold(T*& slot, T* object)
{
    if (object) {
        object->AddRef();
    }
    if (slot) {
        slot->Release();
    }
    slot = object;
}

} // namespace JQZ_D3D9

namespace JQZ_D3D9 {

/// Bytes one element of a declaration type reads; 0 for an unknown type.
UINT Decl_Type_Size(BYTE type);

/// Checks elements up to the end element and copies them (with the end element) into out.
HRESULT Read_Declaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>& out);
/// GetDeclaration's answer: the element count (with the end element) into count, the elements into out
/// when out is not null.
HRESULT Write_Declaration(const std::vector<D3DVERTEXELEMENT9>& elements, D3DVERTEXELEMENT9* out, UINT* count);

/// Bytes of one level (one depth slice) of that size, counted without wrapping.
std::uint64_t Level_Bytes(D3DFORMAT format, UINT width, UINT height);
/// True when a CPU copy of that many bytes can exist in this process at all.
bool Fits_In_Memory(std::uint64_t bytes);

/// CPU bytes of a buffer with D3D9's lock rules (one lock at a time, ranges inside the buffer).
class Buffer_Memory {
public:
    explicit Buffer_Memory(UINT length) : m_bytes(length, 0) {}
    /// Maps [offset, offset + size) (size 0: to the end).
    HRESULT Lock(UINT offset, UINT size, void** out);
    /// Ends the mapping; first and count give the range that was mapped.
    HRESULT Unlock(UINT* first, UINT* count);
    /// The bytes.
    std::vector<unsigned char>& Bytes() { return m_bytes; }
    /// True while mapped.
    bool Locked() const { return m_locked; }

private:
    std::vector<unsigned char> m_bytes;
    bool m_locked = false;
    UINT m_lock_first = 0;
    UINT m_lock_count = 0;
};

} // namespace JQZ_D3D9
