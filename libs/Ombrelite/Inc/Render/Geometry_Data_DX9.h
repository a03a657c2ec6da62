// The geometry of one mesh on the render device: declaration, index buffer and vertex streams.
#pragma once

#include "Containers/Vector.h"
#include "D3D9/D3D9.h"
#include "Mem/Stream_Arena.h"

#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {

/// Holds one reference to a vertex buffer.
class Vertex_Buffer_Ptr {
public:
    Vertex_Buffer_Ptr() = default;
    Vertex_Buffer_Ptr(const Vertex_Buffer_Ptr& other) { Reset(other.m_buffer); }
    Vertex_Buffer_Ptr& operator=(const Vertex_Buffer_Ptr& other)
    {
        Reset(other.m_buffer);
        return *this;
    }
    ~Vertex_Buffer_Ptr() { Release(); }
    IDirect3DVertexBuffer9* Get() const { return m_buffer; }
    /// Holds buffer (adding a reference) and releases the one held before.
    void Reset(IDirect3DVertexBuffer9* buffer);
    /// Releases the buffer (through the device resource collector once there is one).
    void Release();

private:
    IDirect3DVertexBuffer9* m_buffer = nullptr;
};

/// Holds one reference to an index buffer.
class Index_Buffer_Ptr {
public:
    Index_Buffer_Ptr() = default;
    Index_Buffer_Ptr(const Index_Buffer_Ptr& other) { Reset(other.m_buffer); }
    Index_Buffer_Ptr& operator=(const Index_Buffer_Ptr& other)
    {
        Reset(other.m_buffer);
        return *this;
    }
    ~Index_Buffer_Ptr() { Release(); }
    IDirect3DIndexBuffer9* Get() const { return m_buffer; }
    /// Holds buffer (adding a reference) and releases the one held before.
    void Reset(IDirect3DIndexBuffer9* buffer);
    /// Releases the buffer (through the device resource collector once there is one).
    void Release();

private:
    IDirect3DIndexBuffer9* m_buffer = nullptr;
};

/// One vertex stream of a mesh.
struct Vertex_Stream {
    Vertex_Buffer_Ptr buffer;
    JQZ_ORVO::u32 stride = 0;
    JQZ_ORVO::u32 offset = 0;    ///< bytes from the buffer's start
    JQZ_ORVO::u32 frequency = 0; ///< stream frequency setting (instancing); 0: none
};

/// One 64-byte item of a stored mesh.
struct Geometry_Item {
    JQZ_ORVO::u8 bytes[64];
};

/// What the mesh loader fills for one mesh; drawn by Draw_Geometry. A mesh block's object, which
/// links name, so it lives in the stream arena.
class Geometry_Data_DX9 : public JQZ_ORVO::Stream_Arena_Object {
public:
    Geometry_Data_DX9() = default;
    Geometry_Data_DX9(const Geometry_Data_DX9&) = delete;
    Geometry_Data_DX9& operator=(const Geometry_Data_DX9&) = delete;
    /// Releases the declaration, the index buffer and every stream's buffer.
    ~Geometry_Data_DX9();

    /// Holds declaration (adding a reference) under id, releasing the one held before.
    void Set_Declaration(IDirect3DVertexDeclaration9* declaration, JQZ_ORVO::u32 id);

    IDirect3DVertexDeclaration9* m_declaration = nullptr; ///< owned reference
    JQZ_ORVO::u32 m_declaration_id = 0; ///< skips setting a declaration that is already set
    Index_Buffer_Ptr m_indices;         ///< none: the geometry is not indexed
    JQZ_ORVO::Vector<Vertex_Stream> m_streams; ///< one per stream index
    D3DPRIMITIVETYPE m_primitive_type = D3DPT_TRIANGLELIST;
    JQZ_ORVO::u32 m_base_vertex = 0; ///< base vertex index; the start vertex when not indexed
    JQZ_ORVO::u32 m_min_vertex = 0;
    JQZ_ORVO::u32 m_vertex_count = 0;
    JQZ_ORVO::u32 m_primitive_count = 0;
    JQZ_ORVO::u32 m_indices_per_direction = 0; ///< indices of one direction set
    bool m_direction_sorted = false; ///< six index sets, one per viewing direction
    /// The stored mesh's 64-byte items and word items, and its four further values, kept for
    /// the renderer as they came.
    std::vector<Geometry_Item> m_items;
    std::vector<JQZ_ORVO::u32> m_item_words;
    JQZ_ORVO::u32 m_values[4] = {};
};

} // namespace JQZ_Ombrelite_Jul_2007
