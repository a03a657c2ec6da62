// Blend mesh buffers: three pairs made once, written in turn, drawn one frame after the write.
#include "Render/Buffered_Mesh_Set.h"

#include "Render/D3D9_Resource_Collector.h"
#include "Render/Device_Holder.h"

#include <algorithm>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

// Lets a mesh's vertices be rewritten repeatedly by rotating through three vertex and index buffer
// pairs. The constructor takes only the layout, default counts and index source from the given
// geometry; Setup_Buffers has to make the pairs before anything can be locked. After that the
// cycle is Lock_Vertices, Unlock_Vertices, Next_Buffers, all working on the pair that m_current
// names. Next_Buffers points m_geometry at the pair just written and moves on to the next one.
Buffered_Mesh_Set::Buffered_Mesh_Set(const Geometry_Data_DX9& source)
{
    m_source_indices = source.m_indices;
    m_geometry.Set_Declaration(source.m_declaration, source.m_declaration_id);
    m_geometry.m_streams.Resize(1);
    m_default_stride = source.m_streams.Size() ? source.m_streams[0].stride : 0;
    if (source.m_streams.Size() && source.m_streams[0].buffer.Get() && m_default_stride) {
        D3DVERTEXBUFFER_DESC desc{};
        source.m_streams[0].buffer.Get()->GetDesc(&desc);
        // Whole vertices only: 3200 bytes at a stride of 32 give 100. Without a buffer or a stride
        // the count is not set here.
        m_default_vertex_count = desc.Size / m_default_stride;
    }
    if (IDirect3DIndexBuffer9* indices = source.m_indices.Get()) {
        D3DINDEXBUFFER_DESC desc{};
        indices->GetDesc(&desc);
        m_default_index_count = desc.Size / 2;
    }
    m_default_primitive_type = source.m_primitive_type;
    m_geometry.m_primitive_type = source.m_primitive_type;
    m_geometry.m_primitive_count = source.m_primitive_count;
    m_geometry.m_direction_sorted = false;
}

// The collector may list the addresses of these pair members, so they must be released before the
// object's memory goes away.
Buffered_Mesh_Set::~Buffered_Mesh_Set()
{
    Release_Pairs();
}

void Buffered_Mesh_Set::Release_Pairs()
{
    for (Pair& pair : m_pairs) {
        Release_Device_Resource(&pair.vertices);
        Release_Device_Resource(&pair.indices);
    }
}

namespace {

// Through the collector once there is one, so that a device reset makes the default-pool
// vertex buffers again into the pairs (and into the geometry that draws from one of them).
HRESULT Create_Vertex_Buffer(IDirect3DDevice9* device, UINT length, IDirect3DVertexBuffer9** holder)
{
    // D3DLOCK_DISCARD in Lock_Vertices needs a dynamic buffer, and Direct3D 9 does not allow
    // dynamic buffers in the managed pool.
    const DWORD usage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
    if (g_D3D9ResourceCollector)
        return g_D3D9ResourceCollector->CreateVertexBuffer(length, usage, 0, D3DPOOL_DEFAULT, holder, nullptr);
    return device->CreateVertexBuffer(length, usage, 0, D3DPOOL_DEFAULT, holder, nullptr);
}

HRESULT Create_Index_Buffer(IDirect3DDevice9* device, UINT length, IDirect3DIndexBuffer9** holder)
{
    // Managed buffers survive a device reset, so the collector passes this creation through
    // without recording it.
    if (g_D3D9ResourceCollector)
        return g_D3D9ResourceCollector->CreateIndexBuffer(length, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                          holder, nullptr);
    return device->CreateIndexBuffer(length, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, holder, nullptr);
}

} // namespace

// A negative count means the source's own count, and a negative index count also copies the
// source's indices into the new buffers. With an explicit index count the new index buffers are
// left unfilled.
void Buffered_Mesh_Set::Setup_Buffers(s32 vertex_count, u32 vertex_bytes, s32 index_count, bool list)
{
    const u32 a = vertex_count < 0 ? m_default_vertex_count : u32(vertex_count);
    const bool copy = index_count < 0;
    const u32 c = copy ? m_default_index_count : u32(index_count);
    IDirect3DDevice9* device = Get_Global_D3D9_Device();
    const void* source = nullptr;
    IDirect3DIndexBuffer9* source_indices = copy ? m_source_indices.Get() : nullptr;
    void* locked = nullptr;
    // The source is locked once and stays locked while its indices are copied into the pairs.
    if (source_indices && SUCCEEDED(source_indices->Lock(0, 0, &locked, D3DLOCK_READONLY)))
        source = locked;
    for (Pair& pair : m_pairs) {
        Release_Device_Resource(&pair.vertices);
        if (device && a && vertex_bytes && FAILED(Create_Vertex_Buffer(device, a * vertex_bytes, &pair.vertices)))
            pair.vertices = nullptr;
        // With no indices asked for, the pair keeps whatever index buffer it already had.
        if (c == 0)
            continue;
        Release_Device_Resource(&pair.indices);
        if (!device || FAILED(Create_Index_Buffer(device, c * 2, &pair.indices))) {
            pair.indices = nullptr;
            continue;
        }
        void* bytes = nullptr;
        if (source && SUCCEEDED(pair.indices->Lock(0, 0, &bytes, D3DLOCK_NOSYSLOCK)) && bytes) {
            std::memcpy(bytes, source, c * 2);
            pair.indices->Unlock();
        }
    }
    // source is set only after a successful lock, so this unlock always has its match.
    if (source)
        source_indices->Unlock();
    m_vertex_bytes = a * vertex_bytes;
    m_index_bytes = c * 2;
    m_geometry.m_streams[0].stride = vertex_bytes;
    m_geometry.m_streams[0].offset = 0;
    m_geometry.m_primitive_type = list ? D3DPT_TRIANGLELIST : m_default_primitive_type;
    // Three indices make one triangle, so 36 give 12. For other primitive types, or with no
    // indices, the count stays as it was.
    if (m_geometry.m_primitive_type == D3DPT_TRIANGLELIST && c)
        m_geometry.m_primitive_count = c / 3;
    m_geometry.m_base_vertex = 0;
    m_geometry.m_min_vertex = 0;
    m_geometry.m_vertex_count = a;
    m_current = 0;
}

// Both pointers stay null when there is no buffer or the lock fails, so callers must test begin.
// The discard lock does not keep the old contents, so the whole range has to be written again.
void Buffered_Mesh_Set::Lock_Vertices(u8*& begin, u8*& end)
{
    begin = end = nullptr;
    IDirect3DVertexBuffer9* buffer = m_pairs[m_current].vertices;
    void* bytes = nullptr;
    if (buffer && SUCCEEDED(buffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK)) && bytes) {
        begin = static_cast<u8*>(bytes);
        end = begin + m_vertex_bytes;
    }
}

void Buffered_Mesh_Set::Unlock_Vertices()
{
    if (IDirect3DVertexBuffer9* buffer = m_pairs[m_current].vertices)
        buffer->Unlock();
}

// Call this after Unlock_Vertices: it moves m_current, and an unlock that came later would go to
// the wrong buffer. The index runs 0, 1, 2, 0.
void Buffered_Mesh_Set::Next_Buffers()
{
    m_geometry.m_streams[0].buffer.Reset(m_pairs[m_current].vertices);
    m_geometry.m_indices.Reset(m_pairs[m_current].indices);
    m_current = (m_current + 1) % 3;
}

} // namespace JQZ_Ombrelite_Jul_2007
