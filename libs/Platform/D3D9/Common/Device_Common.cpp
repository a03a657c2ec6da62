// D3D9's rules for bindings, render states, targets and the viewport, shared by the backends.
#include "D3D9/Common/Device_Common.h"

#include "D3D9/Common/Image.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace JQZ_D3D9 {
namespace {

// Render states are DWORDs, and D3D9 takes float states as their raw bits: 1.0f is stored as
// 0x3F800000, not as 1.
DWORD Float_Bits(float f)
{
    DWORD bits = 0;
    std::memcpy(&bits, &f, 4);
    return bits;
}

std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Text(const char* format, ...)
{
    // Longer messages are cut to 159 characters plus the terminator.
    char buffer[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Checks that every element of the declaration reads inside its stream's buffer: per-vertex streams from
// first_vertex for vertex_count vertices, instance streams for the instance count.
std::string Check_Streams(const Device_State& state, std::uint64_t first_vertex, UINT vertex_count, UINT instances)
{
    UINT element_count = 0;
    D3DVERTEXELEMENT9 elements[65];
    // GetDeclaration is asked twice, first for the count and then for the elements. The count is
    // compared with 65 in between because the second call writes that many entries into the fixed
    // array: 64 elements plus the end element.
    if (!state.declaration || FAILED(state.declaration->GetDeclaration(nullptr, &element_count)) ||
        element_count > 65 || FAILED(state.declaration->GetDeclaration(elements, &element_count))) {
        return "no vertex declaration";
    }
    for (UINT i = 0; i < element_count && elements[i].Stream != 0xFF; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        const Stream_Binding& s = state.streams[e.Stream];
        if (!s.buffer) {
            return Text("stream %u has no buffer", unsigned(e.Stream));
        }
        // The description starts zeroed, so if GetDesc fills nothing in, the size stays 0 and a
        // read of one byte or more is refused.
        D3DVERTEXBUFFER_DESC desc{};
        s.buffer->GetDesc(&desc);
        const bool instance_data = (s.frequency & D3DSTREAMSOURCE_INSTANCEDATA) != 0;
        const std::uint64_t first = instance_data ? 0 : first_vertex;
        const std::uint64_t count = instance_data ? instances : vertex_count;
        // Nothing is read from this stream, and with first 0 the subtraction below would wrap.
        if (count == 0) {
            continue;
        }
        // A vertex past 2^32 is outside every buffer; leaving it out keeps the product from wrapping.
        const std::uint64_t last = first + count - 1;
        // Ends at the last byte the element needs, not at the end of the whole vertex. With offset
        // 0, stride 32, vertices 10 to 12 and a FLOAT3 at offset 12, the end is 12 * 32 + 12 + 12
        // = 408, so a buffer of 408 bytes passes although three full vertices would reach 416.
        const std::uint64_t end = last > 0xFFFFFFFFu && s.stride
                                      ? ~std::uint64_t(0)
                                      : s.offset + last * s.stride + e.Offset + Decl_Type_Size(e.Type);
        if (end > desc.Size) {
            return Text("stream %u read ends at byte %llu of %u", unsigned(e.Stream), (unsigned long long)end,
                        desc.Size);
        }
    }
    return {};
}

// Instances an indexed draw makes: the count of stream 0 when it holds indexed data, else one.
UINT Instances(const Device_State& state)
{
    // The low 30 bits hold the count and the top two the flags, so 0x40000064 means indexed data
    // drawn 100 times.
    const UINT f = state.streams[0].frequency;
    return (f & D3DSTREAMSOURCE_INDEXEDDATA) ? (f & 0x3FFFFFFF) : 1;
}

} // namespace

// rs must have room for D3D9_RENDER_STATE_COUNT values. The array is cleared first, so a state not
// set below reads as 0, which is also FALSE for the switches.
void Set_Default_Render_States(DWORD* rs, bool z_enable)
{
    std::memset(rs, 0, sizeof(DWORD) * D3D9_RENDER_STATE_COUNT);
    rs[D3DRS_ZENABLE] = z_enable ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = 2; // Gouraud
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGSTART] = Float_Bits(0.0f);
    rs[D3DRS_FOGEND] = Float_Bits(1.0f);
    rs[D3DRS_FOGDENSITY] = Float_Bits(1.0f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_POINTSIZE] = Float_Bits(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = Float_Bits(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = Float_Bits(64.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_COLORWRITEENABLE1] = 0xF;
    rs[D3DRS_COLORWRITEENABLE2] = 0xF;
    rs[D3DRS_COLORWRITEENABLE3] = 0xF;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
}

void Set_Default_Sampler_States(DWORD* ss)
{
    std::memset(ss, 0, sizeof(DWORD) * D3D9_SAMPLER_STATE_COUNT);
    ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    ss[D3DSAMP_MAXANISOTROPY] = 1;
}

// A list uses separate vertices for each primitive, while a strip or fan shares them: 10 triangles
// take 30 vertices as a list and 12 as a strip. The draw checks call this with n = 1 to recognise
// a valid type, since each known type then gives at least 1.
UINT Vertex_Count(D3DPRIMITIVETYPE type, UINT n)
{
    switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return n * 2;
    case D3DPT_LINESTRIP: return n + 1;
    case D3DPT_TRIANGLELIST: return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n + 2;
    default: return 0;
    }
}

// The FVF declaration can carry two references, one from its binding and one from
// m_fvf_declaration, so both are dropped.
Device_Common::~Device_Common()
{
    Release_Bindings();
    if (m_fvf_declaration) {
        m_fvf_declaration->Release();
    }
}

void Device_Common::Release_Bindings()
{
    for (UINT i = 0; i < k_stage_count; ++i) {
        // The template argument is spelled out because T can't be deduced from nullptr.
        Hold<IDirect3DBaseTexture9>(m_state.textures[i], nullptr);
    }
    for (UINT i = 0; i < k_stream_count; ++i) {
        // The buffer must be released before the binding is overwritten, or its reference would
        // leak. The assignment then also puts offset, stride and frequency back to their defaults.
        Hold<IDirect3DVertexBuffer9>(m_state.streams[i].buffer, nullptr);
        m_state.streams[i] = Stream_Binding{};
    }
    Hold<IDirect3DIndexBuffer9>(m_state.indices, nullptr);
    Hold<IDirect3DVertexDeclaration9>(m_state.declaration, nullptr);
    for (UINT i = 0; i < k_render_target_count; ++i) {
        Hold<IDirect3DSurface9>(m_state.render_targets[i], nullptr);
    }
    Hold<IDirect3DSurface9>(m_state.depth_stencil, nullptr);
}

// Drops the old bindings before taking the new targets, so the caller must hold its own reference
// to both surfaces for the length of the call. Without a back buffer the viewport is empty.
void Device_Common::Reset_State(IDirect3DSurface9* back_buffer, IDirect3DSurface9* depth_stencil)
{
    Release_Bindings();
    // Must be set before Reset_States_To_Default, which takes the default of D3DRS_ZENABLE from
    // it. SetDepthStencilSurface leaves it alone, so later resets of the states keep the choice
    // made here.
    m_auto_depth = depth_stencil != nullptr;
    Reset_States_To_Default();
    m_state.in_scene = false;
    Hold(m_state.render_targets[0], back_buffer);
    Hold(m_state.depth_stencil, depth_stencil);
    D3DSURFACE_DESC desc{};
    if (back_buffer) {
        back_buffer->GetDesc(&desc);
    }
    m_state.viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    On_Targets_Changed();
}

void Device_Common::Reset_States_To_Default()
{
    Set_Default_Render_States(m_state.render_states, m_auto_depth);
    for (UINT i = 0; i < k_stage_count; ++i) {
        Set_Default_Sampler_States(m_state.sampler_states[i]);
    }
    // 0 is no D3DRENDERSTATETYPE value; it tells the backend that the whole array may have
    // changed. An override of the hook must handle it as well as single states.
    On_Render_State_Changed(0);
}

// Both arrays must be full size, with ss pointing at k_stage_count rows, because the copy takes
// the size of the member arrays. Bindings, targets and viewport are not part of the copy.
void Device_Common::Get_States(DWORD* rs, DWORD (*ss)[D3D9_SAMPLER_STATE_COUNT]) const
{
    std::memcpy(rs, m_state.render_states, sizeof(m_state.render_states));
    std::memcpy(ss, m_state.sampler_states, sizeof(m_state.sampler_states));
}

void Device_Common::Set_States(const DWORD* rs, const DWORD (*ss)[D3D9_SAMPLER_STATE_COUNT])
{
    std::memcpy(m_state.render_states, rs, sizeof(m_state.render_states));
    std::memcpy(m_state.sampler_states, ss, sizeof(m_state.sampler_states));
    On_Render_State_Changed(0);
}

// Out-of-range stages and states are ignored without an error, and no hook is called.
void Device_Common::Set_Sampler_State(DWORD stage, DWORD state, DWORD value)
{
    if (stage < k_stage_count && state < D3D9_SAMPLER_STATE_COUNT) {
        m_state.sampler_states[stage][state] = value;
    }
}

// Null unbinds slots 1 to 3 but is refused for slot 0, whose size SetViewport checks against. The
// surface is checked before anything changes, so a refused call leaves the old target and viewport
// in place.
HRESULT Device_Common::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    if (index >= k_render_target_count || (index == 0 && !surface)) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc{};
    if (surface && (FAILED(surface->GetDesc(&desc)) || !(desc.Usage & D3DUSAGE_RENDERTARGET))) {
        return D3DERR_INVALIDCALL;
    }
    Hold(m_state.render_targets[index], surface);
    if (index == 0) {
        // Binding target 0 makes the viewport cover it whole.
        m_state.viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    }
    On_Targets_Changed();
    return D3D_OK;
}

// On success the caller owns one new reference and must release it. An empty slot gives
// D3DERR_NOTFOUND with the output pointer set to null.
HRESULT Device_Common::GetRenderTarget(DWORD index, IDirect3DSurface9** out)
{
    if (!out || index >= k_render_target_count) {
        return D3DERR_INVALIDCALL;
    }
    *out = m_state.render_targets[index];
    if (!*out) {
        return D3DERR_NOTFOUND;
    }
    (*out)->AddRef();
    return D3D_OK;
}

// Null unbinds the depth buffer. The viewport and D3DRS_ZENABLE stay as they were.
HRESULT Device_Common::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    D3DSURFACE_DESC desc{};
    if (surface && (FAILED(surface->GetDesc(&desc)) || !(desc.Usage & D3DUSAGE_DEPTHSTENCIL))) {
        return D3DERR_INVALIDCALL;
    }
    Hold(m_state.depth_stencil, surface);
    On_Targets_Changed();
    return D3D_OK;
}

HRESULT Device_Common::GetDepthStencilSurface(IDirect3DSurface9** out)
{
    if (!out) {
        return D3DERR_INVALIDCALL;
    }
    *out = m_state.depth_stencil;
    if (!*out) {
        return D3DERR_NOTFOUND;
    }
    (*out)->AddRef();
    return D3D_OK;
}

// Scenes don't nest: a second BeginScene before EndScene is refused, as is an EndScene without a
// BeginScene.
HRESULT Device_Common::BeginScene()
{
    if (m_state.in_scene) {
        return D3DERR_INVALIDCALL;
    }
    m_state.in_scene = true;
    return D3D_OK;
}

HRESULT Device_Common::EndScene()
{
    if (!m_state.in_scene) {
        return D3DERR_INVALIDCALL;
    }
    m_state.in_scene = false;
    return D3D_OK;
}

// The sums are made in 64 bits, since X = 0xFFFFFFFF with Width = 2 would wrap to 1 and pass. The
// depth tests are written as negated comparisons so that a NaN, for which every comparison is
// false, is refused too.
HRESULT Device_Common::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (!viewport || !m_state.render_targets[0]) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc{};
    m_state.render_targets[0]->GetDesc(&desc);
    // A viewport reaching outside target 0 is refused and the old one stays.
    if (std::uint64_t(viewport->X) + viewport->Width > desc.Width ||
        std::uint64_t(viewport->Y) + viewport->Height > desc.Height || !(viewport->MinZ >= 0.0f) ||
        !(viewport->MaxZ <= 1.0f) || !(viewport->MinZ <= viewport->MaxZ)) {
        return D3DERR_INVALIDCALL;
    }
    m_state.viewport = *viewport;
    On_Targets_Changed();
    return D3D_OK;
}

HRESULT Device_Common::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (state >= D3D9_RENDER_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    // Setting the value a state already has does not reach the hook, so an override does no work
    // for repeated settings.
    if (m_state.render_states[state] != value) {
        m_state.render_states[state] = value;
        On_Render_State_Changed(state);
    }
    return D3D_OK;
}

HRESULT Device_Common::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (stage >= k_stage_count) {
        return D3DERR_INVALIDCALL;
    }
    // Hold adds the new reference before it drops the old one, so binding the same object again
    // can't destroy it in between.
    Hold(m_state.textures[stage], texture);
    return D3D_OK;
}

HRESULT Device_Common::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    Hold(m_state.declaration, declaration);
    return D3D_OK;
}

// Supports one vertex layout, position plus one texture coordinate set, by binding a matching
// declaration. FVF 0 succeeds and keeps the current declaration.
HRESULT Device_Common::SetFVF(DWORD fvf)
{
    if (fvf == 0) {
        return D3D_OK;
    }
    if (fvf != (D3DFVF_XYZ | D3DFVF_TEX1)) {
        return D3DERR_INVALIDCALL;
    }
    // Made at first use and kept in the member. If the backend returns null, the binding becomes
    // null and the next call tries again.
    if (!m_fvf_declaration) {
        m_fvf_declaration = Make_FVF_Declaration();
    }
    Hold(m_state.declaration, m_fvf_declaration);
    return D3D_OK;
}

// The stream's frequency is kept, so instancing set by SetStreamSourceFreq survives a change of
// buffer.
HRESULT Device_Common::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    if (stream >= k_stream_count) {
        return D3DERR_INVALIDCALL;
    }
    Stream_Binding& binding = m_state.streams[stream];
    Hold(binding.buffer, buffer);
    binding.offset = offset;
    binding.stride = stride;
    return D3D_OK;
}

// Refuses both flags together, a flag with count 0, and instance data on stream 0, because
// Instances reads the instance count from stream 0.
HRESULT Device_Common::SetStreamSourceFreq(UINT stream, UINT setting)
{
    if (stream >= k_stream_count) {
        return D3DERR_INVALIDCALL;
    }
    const bool indexed = (setting & D3DSTREAMSOURCE_INDEXEDDATA) != 0;
    const bool instanced = (setting & D3DSTREAMSOURCE_INSTANCEDATA) != 0;
    const UINT count = setting & 0x3FFFFFFF;
    if ((indexed && instanced) || ((indexed || instanced) && count == 0) || (instanced && stream == 0)) {
        return D3DERR_INVALIDCALL;
    }
    // Setting 0 is stored as 1, the same as the default of a fresh binding.
    m_state.streams[stream].frequency = setting == 0 ? 1 : setting;
    return D3D_OK;
}

HRESULT Device_Common::SetIndices(IDirect3DIndexBuffer9* indices)
{
    Hold(m_state.indices, indices);
    return D3D_OK;
}

std::string Device_Common::Check_Draw(D3DPRIMITIVETYPE type, UINT start, UINT count) const
{
    if (Vertex_Count(type, 1) == 0 || count == 0) {
        return "bad primitive type or count";
    }
    // A draw without indices is checked as a single instance, whatever count stream 0 holds.
    return Check_Streams(m_state, start, Vertex_Count(type, count), 1);
}

std::string Device_Common::Check_Indexed_Draw(D3DPRIMITIVETYPE type, INT base, UINT min_index, UINT vertices,
                                              UINT start_index, UINT count, const unsigned char* index_bytes) const
{
    if (Vertex_Count(type, 1) == 0 || count == 0) {
        return "bad primitive type or count";
    }
    if (!m_state.indices || !index_bytes) {
        return "no index buffer";
    }
    D3DINDEXBUFFER_DESC desc{};
    m_state.indices->GetDesc(&desc);
    // Any format other than INDEX32 is read as 16-bit indices.
    const UINT size = desc.Format == D3DFMT_INDEX32 ? 4 : 2;
    const std::uint64_t start = start_index;
    const std::uint64_t index_count = Vertex_Count(type, count);
    if ((start + index_count) * size > desc.Size) {
        return "index range outside the index buffer";
    }
    // Reads each index of the draw, so the cost grows with the index count. No value is special:
    // 0xFFFF must lie in the range like any other index.
    for (std::uint64_t i = start; i < start + index_count; ++i) {
        std::uint32_t index = 0;
        // index is cleared for each round because a 16-bit copy fills just its two low bytes on a
        // little-endian machine. The copy also works at unaligned addresses.
        std::memcpy(&index, index_bytes + i * size, size);
        if (index < min_index || index >= std::uint64_t(min_index) + vertices) {
            return Text("index %u outside [%u, %llu)", unsigned(index), min_index,
                        (unsigned long long)(std::uint64_t(min_index) + vertices));
        }
    }
    // The lowest vertex is min_index + base and must not fall below 0: base -5 with min_index 3 is
    // refused, base -3 starts at vertex 0. Widening before the negation keeps the lowest INT from
    // overflowing.
    if (base < 0 && std::uint64_t(-std::int64_t(base)) > min_index) {
        return "negative vertex index";
    }
    // Checks the whole declared range of vertices, not just those the indices name, so a range
    // declared too wide can be refused even if its extra vertices go unused.
    return Check_Streams(m_state, std::uint64_t(std::int64_t(min_index) + base), vertices, Instances(m_state));
}

} // namespace JQZ_D3D9

namespace JQZ_D3D9 {

// The table is indexed by the D3DDECLTYPE value; D3DDECLTYPE_FLOAT3 is 2 and gives 12. A type past
// the table, such as D3DDECLTYPE_UNUSED, gives 0.
UINT Decl_Type_Size(BYTE type)
{
    static const UINT sizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type < sizeof(sizes) / sizeof(sizes[0]) ? sizes[type] : 0;
}

// elements must finish with an end element or hold at least 65 entries, since that is how far the
// loop may read. On failure out is left empty; a list with just the end element is accepted.
HRESULT Read_Declaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>& out)
{
    out.clear();
    if (!elements) {
        return D3DERR_INVALIDCALL;
    }
    for (UINT i = 0;; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        // Must come before the range checks, because the end element's stream number 0xFF would
        // fail them.
        if (e.Stream == 0xFF) {
            out.push_back(e);
            return D3D_OK;
        }
        // At i = 64 only the end element is still accepted, which limits out to 65 entries, the
        // size of the array in Check_Streams. The stream limit keeps the number usable as an index
        // into the bound streams.
        if (i >= 64 || e.Stream >= k_stream_count || e.Type >= D3DDECLTYPE_UNUSED ||
            e.Usage > D3DDECLUSAGE_SAMPLE || e.UsageIndex >= 16) {
            out.clear();
            return D3DERR_INVALIDCALL;
        }
        // A usage and usage index pair may occur once in the declaration, even across different
        // streams.
        for (const D3DVERTEXELEMENT9& other : out) {
            if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) {
                out.clear();
                return D3DERR_INVALIDCALL;
            }
        }
        out.push_back(e);
    }
}

// count is output alone and is not read as a capacity, so out must have room for every element.
// Callers can ask with a null out first to learn the number.
HRESULT Write_Declaration(const std::vector<D3DVERTEXELEMENT9>& elements, D3DVERTEXELEMENT9* out, UINT* count)
{
    if (!count) {
        return D3DERR_INVALIDCALL;
    }
    if (out) {
        std::memcpy(out, elements.data(), elements.size() * sizeof(D3DVERTEXELEMENT9));
    }
    *count = static_cast<UINT>(elements.size());
    return D3D_OK;
}

HRESULT Buffer_Memory::Lock(UINT offset, UINT size, void** out)
{
    if (!out) {
        return D3DERR_INVALIDCALL;
    }
    *out = nullptr;
    const std::uint64_t length = m_bytes.size();
    // Testing the offset here keeps length - offset below from wrapping. An offset equal to the
    // length passes, and with size 0 it maps an empty range.
    if (m_locked || offset > length) {
        return D3DERR_INVALIDCALL;
    }
    // Held in 64 bits so that offset + count can't wrap for large sizes.
    const std::uint64_t count = size == 0 ? length - offset : size;
    if (offset + count > length) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = true;
    m_lock_first = offset;
    m_lock_count = static_cast<UINT>(count);
    *out = m_bytes.data() + offset;
    return D3D_OK;
}

// The range reported is the one fixed by Lock, with size 0 already resolved to a byte count, so
// the caller can tell which bytes may have changed. Either pointer may be null.
HRESULT Buffer_Memory::Unlock(UINT* first, UINT* count)
{
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    if (first) {
        *first = m_lock_first;
    }
    if (count) {
        *count = m_lock_count;
    }
    return D3D_OK;
}

// Compressed sizes round up to whole blocks in both directions: 5x5 in DXT1 is 2 * 8 * 2 = 32
// bytes.
std::uint64_t Level_Bytes(D3DFORMAT format, UINT width, UINT height)
{
    const Format_Info info = Get_Format_Info(format);
    const std::uint64_t columns = info.compressed ? (std::uint64_t(width) + 3) / 4 : width;
    const std::uint64_t rows = info.compressed ? (std::uint64_t(height) + 3) / 4 : height;
    return columns * info.bytes * rows;
}

// Compares with the limit of the vector type, not with free memory, so an allocation that passes
// can still fail.
bool Fits_In_Memory(std::uint64_t bytes)
{
    return bytes <= std::vector<unsigned char>().max_size();
}

} // namespace JQZ_D3D9
