// Managers of geometry blocks: vertex data, index data and the meshes that tie them together.
#pragma once

#include "D3D9/D3D9.h"
#include "Mem/Stream_Arena.h"
#include "Render/Geometry_Data_DX9.h"
#include "Streamer/Block_Manager.h"

#include <map>
#include <memory>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {

/// 'VDAT' and 'IDAT': the payload becomes a managed-pool buffer on the process-wide device; the
/// block's object is the buffer. A second live block under a key in use, an empty payload or a
/// missing device refuses the block.
template <class Buffer>
class Buffer_Block_Manager : public JQZ_Streamer_Nov_2004::Block_Manager {
public:
    using Block_Manager::Release;
    ~Buffer_Block_Manager() override;
    JQZ_Streamer_Nov_2004::Block_Payload Allocate(const JQZ_Streamer_Nov_2004::Stream_File_Header& header,
                                                  JQZ_ORVO::u32 unpacked_size) override;
    void* Create_Object(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin,
                        JQZ_ORVO::u8* end) override;
    void Release(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end,
                 void* object) override;

    /// The byte size of a buffer this manager made and still holds; 0 for anything else.
    JQZ_ORVO::u32 Get_Buffer_Bytes(const void* buffer) const;
    /// Blocks held now.
    JQZ_ORVO::u32 Held() const { return static_cast<JQZ_ORVO::u32>(m_records.size()); }

private:
    struct Record {
        JQZ_ORVO::Stream_Bytes staging; ///< the payload until the buffer exists
        Buffer* buffer = nullptr;          ///< one reference held
        JQZ_ORVO::u32 bytes = 0;
    };
    std::map<JQZ_ORVO::u32, Record> m_records;
};

/// 'VDAT': vertex buffers of the payload's bytes as they are.
class Vertex_Data_Block_Manager : public Buffer_Block_Manager<IDirect3DVertexBuffer9> {};
/// 'IDAT': 16-bit index buffers; an odd last byte is ignored.
class Index_Data_Block_Manager : public Buffer_Block_Manager<IDirect3DIndexBuffer9> {};

/// 'MGEO': geometry records built from the mesh payload and its linked vertex and index blocks.
/// The links must name buffers of the two managers given; element lists, item ranges and draw
/// counts are checked against the payload and the buffers before any device call.
class Mesh_Block_Manager : public JQZ_Streamer_Nov_2004::Block_Manager {
public:
    using Block_Manager::Release;
    /// vertices and indices are the managers whose buffers the meshes may link to (kept alive).
    Mesh_Block_Manager(JQZ_ORVO::Ref_Ptr<Vertex_Data_Block_Manager> vertices,
                       JQZ_ORVO::Ref_Ptr<Index_Data_Block_Manager> indices);
    ~Mesh_Block_Manager() override;
    JQZ_Streamer_Nov_2004::Block_Payload Allocate(const JQZ_Streamer_Nov_2004::Stream_File_Header& header,
                                                  JQZ_ORVO::u32 unpacked_size) override;
    /// The object is the mesh's Geometry_Data_DX9; the payload is freed.
    void* Create_Object(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin,
                        JQZ_ORVO::u8* end) override;
    void Release(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end,
                 void* object) override;

    /// Blocks held now.
    JQZ_ORVO::u32 Held() const { return static_cast<JQZ_ORVO::u32>(m_records.size()); }

private:
    struct Record {
        JQZ_ORVO::Stream_Bytes staging;
        std::unique_ptr<Geometry_Data_DX9> geometry;
    };
    std::map<JQZ_ORVO::u32, Record> m_records;
    JQZ_ORVO::Ref_Ptr<Vertex_Data_Block_Manager> m_vertices;
    JQZ_ORVO::Ref_Ptr<Index_Data_Block_Manager> m_indices;
};

/// True when geometry is the object of a live mesh block.
bool Is_Mesh_Block_Geometry(const void* geometry);

/// The Direct3D element of a stored 24-byte one ({stream, offset, type, method, usage, usage
/// index} as u32); a stream of 255 or a type above 17 is the end marker.
D3DVERTEXELEMENT9 Convert_Vertex_Element(const JQZ_ORVO::u32 stored[6]);

} // namespace JQZ_Ombrelite_Jul_2007
