// Blend mesh buffers: a geometry record of its own over three rotating pairs of device buffers, so
// that vertices recomputed every frame never overwrite a buffer a frame in flight still reads.
#pragma once

#include "Render/Geometry_Data_DX9.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Buffered_Mesh_Set {
public:
    /// Takes the defaults (vertex and index counts, stride, primitive type) from source.
    explicit Buffered_Mesh_Set(const Geometry_Data_DX9& source);
    Buffered_Mesh_Set(const Buffered_Mesh_Set&) = delete;
    Buffered_Mesh_Set& operator=(const Buffered_Mesh_Set&) = delete;
    ~Buffered_Mesh_Set();

    /// Makes the three pairs on the process-wide device: vertex_count (-1: the source's) vertices
    /// of vertex_bytes each in dynamic default-pool buffers; index_count (-1: the source's, copied
    /// from it) 16-bit indices in managed buffers, none for 0. A triangle list when list is set.
    void Setup_Buffers(JQZ_ORVO::s32 vertex_count, JQZ_ORVO::u32 vertex_bytes, JQZ_ORVO::s32 index_count, bool list);
    /// The writable bytes of the current pair's vertex buffer (empty when it has none).
    void Lock_Vertices(JQZ_ORVO::u8*& begin, JQZ_ORVO::u8*& end);
    void Unlock_Vertices();
    /// The geometry draws from the current pair; the next pair becomes current.
    void Next_Buffers();

    /// What draws the latest pair.
    Geometry_Data_DX9& Get_Geometry() { return m_geometry; }
    /// The pair written next (0 to 2).
    JQZ_ORVO::u32 Get_Current() const { return m_current; }
    /// The vertex buffer of pair i.
    IDirect3DVertexBuffer9* Get_Vertex_Buffer(JQZ_ORVO::u32 i) const { return m_pairs[i].vertices; }
    /// The index buffer of pair i.
    IDirect3DIndexBuffer9* Get_Index_Buffer(JQZ_ORVO::u32 i) const { return m_pairs[i].indices; }

private:
    struct Pair {
        IDirect3DVertexBuffer9* vertices = nullptr; ///< one reference each
        IDirect3DIndexBuffer9* indices = nullptr;
    };
    void Release_Pairs();

    Index_Buffer_Ptr m_source_indices; ///< copied from at set-up
    Geometry_Data_DX9 m_geometry;
    Pair m_pairs[3];
    JQZ_ORVO::u32 m_vertex_bytes = 0;
    JQZ_ORVO::u32 m_index_bytes = 0;
    JQZ_ORVO::u32 m_default_vertex_count = 0;
    JQZ_ORVO::u32 m_default_stride = 0;
    JQZ_ORVO::u32 m_default_index_count = 0;
    D3DPRIMITIVETYPE m_default_primitive_type = D3DPT_TRIANGLELIST;
    JQZ_ORVO::u32 m_current = 0;
};

} // namespace JQZ_Ombrelite_Jul_2007
