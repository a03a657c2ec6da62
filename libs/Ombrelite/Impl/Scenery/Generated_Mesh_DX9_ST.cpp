// Generated meshes, device side: the shared index buffer, the double vertex buffer and uploads.
#include "Scenery/Generated_Mesh.h"

#include "Core/Log.h"
#include "Render/Device_Holder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

/// 16-bit indices address this many vertices at most.
constexpr u32 Max_Generated_Vertices = 65536;

// Offsets follow the 48-byte vertex: 12 for position, 12 for normal, 8 for texture coordinates and
// 16 for four colour floats.
const D3DVERTEXELEMENT9 g_full_elements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, {0, 32, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END()};
// Has no normal, and the colour is one packed word: 12 + 8 + 4 = 24 bytes, the stride the
// constructor picks for this format.
const D3DVERTEXELEMENT9 g_compact_elements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};

D3DPRIMITIVETYPE Device_Primitive(u32 kind)
{
    switch (kind) {
    case Generated_Triangle_List: return D3DPT_TRIANGLELIST;
    case Generated_Triangle_Strip: return D3DPT_TRIANGLESTRIP;
    case Generated_Line_List: return D3DPT_LINELIST;
    case Generated_Line_Strip: return D3DPT_LINESTRIP;
    default: return static_cast<D3DPRIMITIVETYPE>(0);
    }
}

u32 Channel(float c)
{
    // The clamp comes before the cast, as a negative or oversized float would spill into other
    // channels or not convert at all. 0.5 gives 127.5, cut to 127.
    return static_cast<u32>(std::min(std::max(c, 0.0f), 1.0f) * 255.0f);
}

} // namespace

/// A colour as D3DCOLOR: each channel clamped to [0, 1] and scaled by 255 with truncation.
u32 Pack_Generated_Color(const float color[4])
{
    // The input order is red, green, blue, alpha, while alpha goes to the top byte: {1, 0.5, 0, 1}
    // becomes 0xFFFF7F00.
    return Channel(color[3]) << 24 | Channel(color[0]) << 16 | Channel(color[1]) << 8 | Channel(color[2]);
}

// Sets up the stream record first, then the declaration, the index buffer and the two vertex
// buffers. Each early return leaves m_buffers without buffers, so Upload does nothing, yet stream
// 0 exists for Lock, Unlock and Release_Device_Buffers to use.
void Tridex_Generated_Mesh_Impl_ST::Create_Device_Buffers()
{
    m_geometry.m_streams.Resize(1);
    m_geometry.m_streams[0].stride = m_stride;
    m_geometry.m_streams[0].offset = 0;
    m_geometry.m_primitive_type = Device_Primitive(m_primitive_type);
    IDirect3DDevice9* device = Get_Global_D3D9_Device();
    const u32 capacity = static_cast<u32>(m_vertices.size());
    if (!device || capacity == 0 || capacity > Max_Generated_Vertices) {
        if (capacity > Max_Generated_Vertices)
            JQZ_LOG_ERROR("Generated mesh of %u vertices is more than 16-bit indices reach; nothing is drawn", capacity);
        return;
    }
    IDirect3DVertexDeclaration9* declaration = nullptr;
    device->CreateVertexDeclaration(m_vertex_format == Generated_Compact_Format ? g_compact_elements : g_full_elements,
                                    &declaration);
    m_geometry.Set_Declaration(declaration, m_vertex_format == Generated_Compact_Format ? 2 : 1);
    // Gives up the reference from creation; the geometry was handed the declaration just above.
    if (declaration)
        declaration->Release();

    IDirect3DIndexBuffer9* indices = nullptr;
    if (FAILED(device->CreateIndexBuffer(capacity * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices,
                                         nullptr)) ||
        !indices) {
        JQZ_LOG_ERROR("(((HRESULT)(vzn::g_D3D9ResourceCollector->CreateIndexBuffer( total_index_bytes, (0x00000008L), "
                      "D3DFMT_INDEX16, D3DPOOL_MANAGED, geom->p_index_buffer.Reset_Ptr_Ptr(), 0 ))) >= 0).");
        return;
    }
    // Two buffers of full capacity, so that Upload can fill one while the geometry still names the
    // other.
    for (IDirect3DVertexBuffer9*& buffer : m_buffers) {
        if (FAILED(device->CreateVertexBuffer(capacity * m_stride, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer,
                                              nullptr)) ||
            !buffer) {
            JQZ_LOG_ERROR("(((HRESULT)(vzn::g_D3D9ResourceCollector->CreateVertexBuffer( total_vertex_bytes, "
                          "vtx_buffer_usage, 0, D3DPOOL_MANAGED, p_plat_data->buf[i].Reset_Ptr_Ptr(), 0 ))) >= 0).");
            buffer = nullptr;
            continue;
        }
        void* bytes = nullptr;
        if (SUCCEEDED(buffer->Lock(0, 0, &bytes, D3DLOCK_NOSYSLOCK)) && bytes) {
            // Fresh buffer memory has no defined content; zeros stand there until an upload
            // reaches it.
            std::memset(bytes, 0, capacity * m_stride);
            buffer->Unlock();
        }
    }
    m_geometry.m_streams[0].buffer.Reset(m_buffers[0]);
    void* bytes = nullptr;
    if (SUCCEEDED(indices->Lock(0, 0, &bytes, D3DLOCK_NOSYSLOCK)) && bytes) {
        u16* index = static_cast<u16*>(bytes);
        // Index i names vertex i, so vertices are drawn in array order. A mesh that starts further
        // on is reached by the stream offset, and this buffer never needs rewriting.
        for (u32 i = 0; i < capacity; ++i)
            index[i] = static_cast<u16>(i);
        indices->Unlock();
    }
    m_geometry.m_indices.Reset(indices);
    indices->Release(); // the geometry holds it
}

// Releases the references that creation left in m_buffers, then those of the geometry. It touches
// stream 0 without a check, so Create_Device_Buffers must have run before.
void Tridex_Generated_Mesh_Impl_ST::Release_Device_Buffers()
{
    for (IDirect3DVertexBuffer9*& buffer : m_buffers) {
        if (buffer)
            buffer->Release();
        buffer = nullptr;
    }
    m_geometry.m_streams[0].buffer.Release();
    m_geometry.m_indices.Release();
    m_geometry.Set_Declaration(nullptr, 0);
}

// Copies the vertices to the buffer in m_buffers[0], binds that one to the stream and swaps the
// pair, so the next upload writes to the other buffer.
void Tridex_Generated_Mesh_Impl_ST::Upload()
{
    IDirect3DVertexBuffer9* buffer = m_buffers[0];
    if (!buffer)
        return;
    const u32 first = m_geometry.m_streams[0].offset / m_stride;
    // Copying starts at vertex 0, not at the range, because the stream offset still applies when
    // drawing. With offset 96, stride 24 and 6 vertices, first is 4 and 10 vertices are copied.
    const u32 used = std::min<u32>(first + m_geometry.m_vertex_count, static_cast<u32>(m_vertices.size()));
    void* bytes = nullptr;
    if (FAILED(buffer->Lock(0, 0, &bytes, D3DLOCK_NOSYSLOCK)) || !bytes)
        return;
    if (m_vertex_format != Generated_Compact_Format) {
        // Relies on Generated_Vertex having exactly the 48-byte layout of g_full_elements.
        std::memcpy(bytes, m_vertices.data(), used * sizeof(Generated_Vertex));
    } else {
        u8* out = static_cast<u8*>(bytes);
        // The compact layout is written field by field, leaving out the normal; the step of 24
        // must match m_stride and g_compact_elements.
        for (u32 i = 0; i < used; ++i, out += 24) {
            const Generated_Vertex& v = m_vertices[i];
            const u32 color = Pack_Generated_Color(v.color);
            std::memcpy(out, &v.position, 12);
            std::memcpy(out + 12, v.uv, 8);
            std::memcpy(out + 20, &color, 4);
        }
    }
    buffer->Unlock();
    m_geometry.m_streams[0].buffer.Reset(buffer);
    std::swap(m_buffers[0], m_buffers[1]);
}

} // namespace JQZ_Ombrelite_Jul_2007
