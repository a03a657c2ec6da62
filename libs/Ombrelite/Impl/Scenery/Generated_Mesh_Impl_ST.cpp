// Generated meshes, scene side: construction, the material from the description or the
// generated-mesh table, the drawable, locks and bounds.
#include "Scenery/Generated_Mesh.h"

#include "Block_Managers/Render_Block_Managers.h"
#include "Core/Log.h"
#include "Exceptions/Assert.h"
#include "Scenery/Minidex.h"
#include "Streamer/Streamer.h"

#include <algorithm>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;
using JQZ_ORVO::Vec3;
using JQZ_Streamer_Nov_2004::Make_Tag;

namespace {

// The group for which Set_Up_Material builds the render object's own parameter block.
constexpr u32 Object_Parameter_Group = 2;
// Byte offset in the material payload of the render slot, used when the description leaves the
// slot open.
constexpr u32 Material_Slot_Offset = 56;

/// The payload range of a loaded block whose object is its payload; false otherwise.
bool Object_Payload(JQZ_Streamer_Nov_2004::Streamer& streamer, u32 block_id, const void* object, const u8*& begin,
                    const u8*& end)
{
    const JQZ_Streamer_Nov_2004::Block_Payload p = streamer.Get_Block_Payload(block_id);
    // The raw bytes may be read as the object only if both start at the same address.
    if (!object || p.m_begin != object)
        return false;
    begin = p.m_begin;
    end = p.m_end;
    return true;
}

/// What the stream reference stored at p names, when [it, it + size) lies in [begin, end); else null.
const u8* Follow(const u8* p, const u8* begin, const u8* end, u32 size)
{
    const Block_Payload payload{begin, end, 0};
    return payload.At(Read_U32(p), size);
}

// Transforms all eight corners and takes their extremes, since a rotation can make any corner the
// outermost. The low three bits of i pick the sides: i = 5 is maximum x, minimum y, maximum z.
AA_Box Transform_Box(const AA_Box& box, const JQZ_ORVO::Mtx44& m)
{
    AA_Box out{};
    for (u32 i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) ? box.m_max.x : box.m_min.x, (i & 2) ? box.m_max.y : box.m_min.y,
                          (i & 4) ? box.m_max.z : box.m_min.z};
        const Vec3 p = corner * m;
        if (i == 0) {
            out.m_min = out.m_max = p;
            continue;
        }
        out.m_min = {std::min(out.m_min.x, p.x), std::min(out.m_min.y, p.y), std::min(out.m_min.z, p.z)};
        out.m_max = {std::max(out.m_max.x, p.x), std::max(out.m_max.y, p.y), std::max(out.m_max.z, p.z)};
    }
    return out;
}

} // namespace

// Leftover vertices make no primitive: 7 vertices give 2 listed triangles or 5 in a strip. The
// strip cases test n first because the unsigned subtraction would wrap; an unknown kind counts as
// 0.
u32 Generated_Primitive_Count(u32 kind, u32 n)
{
    switch (kind) {
    case Generated_Triangle_List: return n / 3;
    case Generated_Triangle_Strip: return n > 2 ? n - 2 : 0;
    case Generated_Line_List: return n / 2;
    case Generated_Line_Strip: return n > 1 ? n - 1 : 0;
    default: return 0;
    }
}

// The vertex array gets its full size here and Lock hands out pointers into it. The bounds begin
// as a wide box around the origin, which Unlock replaces if the description asks for recomputed
// bounds. A tweak record in the description makes the table unnecessary.
Tridex_Generated_Mesh_Impl_ST::Tridex_Generated_Mesh_Impl_ST(Minidex& minidex, const Generated_Mesh_Desc& desc)
    : Tridex_Generated_Mesh(minidex.Get_Id()),
      m_vertices(desc.vertex_count),
      m_primitive_type(desc.primitive_type),
      m_vertex_format(desc.vertex_format),
      m_stride(desc.vertex_format == Generated_Compact_Format ? 24 : 48),
      m_recompute_bounds(desc.recompute_bounds != 0),
      m_render_slot(desc.render_slot),
      m_key(desc.key),
      m_table_id(desc.table_block_id),
      m_streamer(desc.streamer),
      m_tweak_record(desc.tweak_record),
      m_material(desc.material),
      m_local_bounds{{-999, -999, -999}, {999, 999, 999}},
      m_world_bounds(m_local_bounds)
{
    Set_World_Matrix(JQZ_ORVO::Mtx44::Identity());
    if (!m_tweak_record && m_streamer)
        JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_streamer, m_table, desc.table_block_id, Make_Tag('G', 'E', 'N', 'D'));
    Create_Device_Buffers();
    m_partition = minidex.Get_Drawable_Scene().Get_Partition();
    if (m_partition)
        m_partition->Insert(m_world_bounds, this);
    DG_Node::Mark_Dirty();
    // Comes last because it needs the table handle. If there is no tweak record yet, it returns
    // without a render object and can be called again later.
    Set_Up_Material();
}

// The render object points to m_draw, the geometry and the world matrix, so it is destroyed while
// they still exist. The partition holds a plain pointer to this mesh, which must be removed before
// the mesh is gone.
Tridex_Generated_Mesh_Impl_ST::~Tridex_Generated_Mesh_Impl_ST()
{
    Release_Device_Buffers();
    m_render_object.reset();
    m_instance.Reset();
    m_table.Reset();
    if (m_partition)
        m_partition->Remove(this);
    m_partition.Reset();
}

// Looks up m_key in the table and follows the entry to a mesh block, from which it takes the tweak
// record and the material. Returns false and leaves both members alone if a check fails on the
// way.
bool Tridex_Generated_Mesh_Impl_ST::Take_From_Table()
{
    // The table and the mesh records it names are block data: every reference is checked.
    const u8 *begin, *end;
    if (!m_streamer || !Object_Payload(*m_streamer, m_table_id, m_table.Value(), begin, end) || end - begin < 8)
        return false;
    // The first two words of the table refer to the begin and the end of its entries. Size 0 is
    // asked for since an empty table has no bytes there.
    const u8* entries = Follow(begin, begin, end, 0);
    const u8* entries_end = Follow(begin + 4, begin, end, 0);
    if (!entries || !entries_end || entries_end < entries)
        return false;
    // An entry is 8 bytes: a record reference, then the key. Comparing the remaining length
    // ignores a cut-off tail, so 20 bytes hold two entries.
    for (const u8* e = entries; entries_end - e >= 8; e += 8) {
        if (Read_U32(e + 4) != m_key)
            continue;
        // The first entry with the key decides; if its record or mesh is unusable, the search ends
        // with the warning instead of trying further entries.
        const u8* record = Follow(e, begin, end, 32);
        if (!record)
            break;
        const u32 mesh_id = Read_U32(record + 28);
        Resource_Handle mesh;
        JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_streamer, mesh, mesh_id, Make_Tag('M', 'E', 'S', 'H'));
        const u8 *mesh_begin, *mesh_end;
        // 24 bytes cover the last word read below, at offset 20.
        if (!Object_Payload(*m_streamer, mesh_id, mesh.Value(), mesh_begin, mesh_end) || mesh_end - mesh_begin < 24)
            break;
        m_tweak_record = JQZ_ORVO::Stream_Pointer(Read_U32(mesh_begin + 20));
        m_material = JQZ_ORVO::Stream_Pointer(Read_U32(mesh_begin + 12));
        return true;
    }
    JQZ_LOG_WARNING("Generated mesh key %u has no usable entry in its table", m_key);
    return false;
}

// Makes the render object once the tweak record is known, from the description or the table.
// Repeated calls are harmless: after the first success it returns early.
void Tridex_Generated_Mesh_Impl_ST::Set_Up_Material()
{
    if (!m_tweak_record && m_table.Value())
        Take_From_Table();
    if (m_render_object || !m_tweak_record)
        return;
    const u8 *payload = nullptr, *payload_end = nullptr;
    Find_Material_Payload(m_material, payload, payload_end);
    const u32 size = static_cast<u32>(payload_end - payload);
    // The shader reference is the word at offset 36, hence the minimum of 40 bytes. Without a
    // payload the size is 0 and the reference stays 0.
    const JQZ_ORVO::Stream_Ref shader_ref = payload && size >= 40 ? Read_U32(payload + 36) : 0;
    const void* shader = JQZ_ORVO::Stream_Pointer(shader_ref);
    // The address comes from block data, so it is used as a shader only when the manager knows it
    // as live. With a null shader the mesh is still submitted, but Draw_Sorted_Objects skips it.
    m_draw.shader = Shader_Block_Manager::Is_Live_Shader(shader) ? const_cast<Shader_Record*>(static_cast<const Shader_Record*>(shader))
                                                      : nullptr;
    m_draw.geometry = &m_geometry;
    m_draw.material = Find_Live_Material(m_material);
    // The mesh's own instance of the material: its textures and data block, so that a texture
    // assigned to this mesh shows on no other user of the material.
    m_draw.instance = nullptr;
    m_instance.Reset();
    if (m_draw.shader && m_draw.material) {
        Tweak_Material_Source source;
        source.shader_reference = shader;
        source.first_binding = m_draw.material->first_texture;
        source.end_binding = m_draw.material->end_texture;
        Create_Tweak_Material(m_instance, source, *m_draw.shader);
        m_draw.instance = static_cast<Tweak_Material_DX9*>(m_instance.Get());
    }
    // All bits set means that the description chose no slot. The material's byte is then used, or
    // 0 if the payload ends before it.
    if (m_render_slot == 0xFFFFFFFFu)
        m_render_slot = payload && size > Material_Slot_Offset ? payload[Material_Slot_Offset] : 0;
    m_render_object = std::make_unique<Tridex_Object>();
    // Bound like any render object: meshes at one depth then draw in the order they were made.
    m_render_object->m_sort_bias = Next_Sort_Bias();
    // Points into this mesh, so m_draw must stay at its address as long as the render object
    // exists.
    m_render_object->m_draw_data = &m_draw;
    m_render_object->m_world_matrix = &Get_World_Matrix();
    m_render_object->m_render_slot = static_cast<u8>(m_render_slot);
    m_render_object->m_parameter_block = Create_Material_Group_Block(payload, size, Object_Parameter_Group);
    m_render_object->m_first_color = m_first_color;
    m_render_object->m_second_color = m_second_color;
    Set_Visible(!m_hidden);
}

void Tridex_Generated_Mesh_Impl_ST::Set_Colors(const float* first, const float* second)
{
    // Kept for a render object made later, when the material arrives.
    m_first_color = first;
    m_second_color = second;
    if (m_render_object) {
        m_render_object->m_first_color = first;
        m_render_object->m_second_color = second;
    }
}

// Reports an assertion on every call, whatever the state of the mesh.
void Tridex_Generated_Mesh_Impl_ST::Unsupported()
{
    JQZ_ORVO::Report_Assertion("Impl\\Scenery\\ST\\Gen_Mesh_Impl_ST", 217, "false. ", nullptr);
}

// Works only after Set_Up_Material has made the render object; an earlier word is not kept, unlike
// the colours.
void Tridex_Generated_Mesh_Impl_ST::Set_Object_Word(u32 word)
{
    if (m_render_object)
        m_render_object->m_owner_word = word;
}

// Gives access to the whole vertex array, along with the range now drawn. Nothing goes to the
// device here: m_changed makes the next visible Submit upload.
Generated_Mesh_Lock_Data Tridex_Generated_Mesh_Impl_ST::Lock()
{
    m_changed = true;
    DG_Node::Mark_Dirty();
    ++m_lock_depth;
    Generated_Mesh_Lock_Data data;
    data.begin = m_vertices.data();
    data.end = m_vertices.data() + m_vertices.size();
    data.first = m_geometry.m_streams.Size() ? m_geometry.m_streams[0].offset / m_stride : 0;
    data.count = m_geometry.m_vertex_count;
    return data;
}

// Takes over the range from the lock data, clamped to the array, and derives from it the stream
// offset, the counts and, if wanted, the bounds.
void Tridex_Generated_Mesh_Impl_ST::Unlock(const Generated_Mesh_Lock_Data& data)
{
    const u32 capacity = static_cast<u32>(m_vertices.size());
    const u32 first = std::min(data.first, capacity);
    // Since first is at most capacity, the subtraction can't wrap. With 100 vertices, first 90 and
    // count 20 are cut to 10; first 120 becomes 100 with count 0.
    const u32 count = std::min(data.count, capacity - first);
    if (m_geometry.m_streams.Size())
        m_geometry.m_streams[0].offset = first * m_stride;
    m_geometry.m_vertex_count = count;
    m_geometry.m_primitive_count = Generated_Primitive_Count(m_primitive_type, count);
    if (m_recompute_bounds && first < capacity) {
        // The box starts from a real vertex, not from zeros, which would pull the origin into it.
        // The test above ensures that this vertex exists.
        AA_Box box{m_vertices[first].position, m_vertices[first].position};
        for (u32 i = first + 1; i < first + count; ++i) {
            const Vec3& p = m_vertices[i].position;
            box.m_min = {std::min(box.m_min.x, p.x), std::min(box.m_min.y, p.y), std::min(box.m_min.z, p.z)};
            box.m_max = {std::max(box.m_max.x, p.x), std::max(box.m_max.y, p.y), std::max(box.m_max.z, p.z)};
        }
        m_local_bounds = box;
        m_world_bounds = Transform_Box(box, Get_World_Matrix());
        // The partition sorts the mesh by its world box and must hear of each change, or queries
        // would go by the old place.
        if (m_partition)
            m_partition->Move(m_world_bounds, this);
    }
    if (m_lock_depth)
        --m_lock_depth;
}

// Uploads late, so several locks between two draws cost one upload. A hidden mesh returns before
// that and keeps m_changed set until it is shown.
void Tridex_Generated_Mesh_Impl_ST::Submit(const View_Setup&, Tridex_Object_Processor& processor)
{
    if (m_hidden || !m_render_object)
        return;
    if (m_changed) {
        Upload();
        m_changed = false;
    }
    processor.Add(m_render_object.get());
}

// The middle of the world box; with the initial box of -999 to 999 that is the origin.
void Tridex_Generated_Mesh_Impl_ST::Get_Center(Vec3& out) const
{
    out = {(m_world_bounds.m_min.x + m_world_bounds.m_max.x) * 0.5f,
           (m_world_bounds.m_min.y + m_world_bounds.m_max.y) * 0.5f,
           (m_world_bounds.m_min.z + m_world_bounds.m_max.z) * 0.5f};
}

// ---- the lock ----

Generated_Mesh_Lock::Generated_Mesh_Lock(Tridex_Generated_Mesh* mesh)
{
    Assign(mesh);
}

Generated_Mesh_Lock::~Generated_Mesh_Lock()
{
    // Unlocks the mesh still held, which publishes the last vertex range.
    Assign(nullptr);
}

// Unlocks the old mesh before locking the new one, so assigning the same mesh again publishes its
// range and starts a fresh lock. Null leaves empty data, for which At finds no vertex.
void Generated_Mesh_Lock::Assign(Tridex_Generated_Mesh* other)
{
    if (m_mesh)
        m_mesh->Unlock(m_data);
    m_mesh = other;
    m_data = other ? other->Lock() : Generated_Mesh_Lock_Data{};
}

Generated_Vertex* Generated_Mesh_Lock::At(u32 i) const
{
    // The limit is the whole array, not the range to be drawn, so vertices outside that range can
    // be prepared too.
    const bool inside = m_data.begin && i < static_cast<u32>(m_data.end - m_data.begin);
    JQZ_ASSERT_MSG(inside, "generated vertex outside the mesh");
    return inside ? m_data.begin + i : nullptr;
}

void Generated_Mesh_Lock::Get_Vertices(u32 first, u32 n, Generated_Vertex*& begin, Generated_Vertex*& end) const
{
    const u32 size = m_data.begin ? static_cast<u32>(m_data.end - m_data.begin) : 0;
    // Written without first + n, which could overflow. With 10 vertices, first 8 and n 3 fail
    // because 3 is more than 2; a refused range gives two null pointers.
    if (first > size || n > size - first) {
        begin = end = nullptr;
        return;
    }
    begin = m_data.begin + first;
    end = begin + n;
}

void Generated_Mesh_Lock::Set_Position(u32 i, const Vec3& p)
{
    if (Generated_Vertex* v = At(i))
        v->position = p;
}

// The compact format has no normal, so there the value stays in the vertex array and Upload passes
// it by.
void Generated_Mesh_Lock::Set_Normal(u32 i, const Vec3& n)
{
    if (Generated_Vertex* v = At(i))
        v->normal = n;
}

void Generated_Mesh_Lock::Set_UV(u32 i, float u, float v_)
{
    if (Generated_Vertex* v = At(i)) {
        v->uv[0] = u;
        v->uv[1] = v_;
    }
}

// Stores the floats unclamped; only the compact format limits them to [0, 1], when Upload packs
// them.
void Generated_Mesh_Lock::Set_Color(u32 i, float r, float g, float b, float a)
{
    if (Generated_Vertex* v = At(i)) {
        v->color[0] = r;
        v->color[1] = g;
        v->color[2] = b;
        v->color[3] = a;
    }
}

// Changes only the lock's own copy; the mesh takes the range, clamped, when it is unlocked.
void Generated_Mesh_Lock::Set_Vertex_Range(u32 first, u32 count)
{
    m_data.first = first;
    m_data.count = count;
}

} // namespace JQZ_Ombrelite_Jul_2007
