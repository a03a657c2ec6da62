// Blend objects: 'MBND' entries made into blend meshes, weights, processor-side blending and
// uploads into rotating buffers, the drawable in the level's partition.
#include "Scenery/Blend_Object_Impl.h"

#include "Block_Managers/Geometry_Block_Managers.h"
#include "Block_Managers/Render_Block_Managers.h"
#include "Core/Log.h"
#include "Mem/Stream_Arena.h"
#include "Scenery/Minidex.h"

#include <algorithm>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;
using JQZ_ORVO::Vec3;

namespace {

// Draws objects whose shape is a weighted mix of several vertex sets. The constructor reads pairs
// of mesh and blend block ids, keeps a Blend_Mesh for each valid pair and enters the object in the
// scene's partition. Set_Weights only stores weights and marks them dirty; the next Submit that is
// not hidden mixes the vertices on the processor, uploads them and hands over the items. Movement
// changes just the shared world matrix and the bounds, so it needs no new blend.
constexpr u32 Tag_MBND = Block_Tag("MBND");
constexpr u32 Tag_BLND = Block_Tag("BLND");
constexpr u32 Tag_MESH = Block_Tag("MESH");
constexpr u32 Mesh_Box_Offset = 40;
constexpr u32 Mesh_Geometry_Offset = 16;
constexpr float Min_Weight = 0.001f;

/// The item range [first, last) of a reference pair at p, inside payload, in whole items.
bool Range(const Block_Payload& payload, const u8* p, u32 item_bytes, const u8*& items, u32& count)
{
    const JQZ_ORVO::Stream_Ref first = Read_U32(p), last = Read_U32(p + 4);
    // The order test must come first, since the unsigned difference would wrap. With 8-byte items,
    // 16 to 40 is 24 bytes and so 3 items; 16 to 42 is refused.
    if (last < first || (last - first) % item_bytes)
        return false;
    const u8* at = payload.At(first, last - first);
    if (!at)
        return false;
    items = at;
    count = (last - first) / item_bytes;
    return true;
}

/// n stream descriptors at p, each with at least vertices elements of element_bytes inside payload.
bool Read_Streams(const Block_Payload& payload, const u8* p, u32 n, u32 vertices, u32 element_bytes,
                  std::vector<Blend_Stream>& out)
{
    // A descriptor takes 12 bytes: the data reference, the element count at 4 and the stride at 8.
    if (!p || !payload.Contains(p, n * 12))
        return false;
    out.resize(n);
    for (u32 i = 0; i < n; ++i) {
        const u8* d = p + i * 12;
        const JQZ_ORVO::Stream_Ref data = Read_U32(d);
        const u32 stride = Read_U32(d + 8);
        if (Read_U32(d + 4) < vertices)
            return false;
        // Without vertices nothing is read through the stream, so its data is not checked.
        const u8* at = nullptr;
        if (vertices) {
            // The last element needs only its own bytes and not a full stride: 3 vertices of 12
            // bytes at stride 16 span 2 * 16 + 12 = 44. The sum is done in 64 bits so that a large
            // stride cannot wrap past the check.
            const JQZ_ORVO::u64 span = JQZ_ORVO::u64(vertices - 1) * stride + element_bytes;
            if (span > 0xFFFFFFFFu || !(at = payload.At(data, u32(span))))
                return false;
        }
        out[i] = {at, stride};
    }
    return true;
}

AA_Box Read_Box(const u8* p)
{
    return {{Read_F32(p), Read_F32(p + 4), Read_F32(p + 8)}, {Read_F32(p + 12), Read_F32(p + 16), Read_F32(p + 20)}};
}

} // namespace

// ---- one mesh ----

Blend_Mesh::Blend_Mesh(const Scene_Stream& stream, const Resource_Handle& mesh, const Resource_Handle& blend)
    : m_mesh(mesh), m_blend(blend)
{
    Block_Payload mesh_payload, blend_payload;
    // Each early return in this constructor leaves before m_valid is set, which is how the owning
    // object knows to drop the mesh.
    if (!stream.Find_Payload(mesh.Value(), mesh_payload) || mesh_payload.m_tag != Tag_MESH ||
        mesh_payload.Size() < Mesh_Box_Offset + 24)
        return;
    if (!stream.Find_Payload(blend.Value(), blend_payload) || blend_payload.m_tag != Tag_BLND ||
        blend_payload.Size() < 36)
        return;
    m_box = Read_Box(mesh_payload.m_begin + Mesh_Box_Offset);
    const void* geometry = JQZ_ORVO::Stream_Pointer(mesh_payload.Word(Mesh_Geometry_Offset));
    // The pointer comes from block data, so it must be recognised as mesh geometry before the cast
    // further down.
    if (!Is_Mesh_Block_Geometry(geometry))
        return;

    const u8 *ids, *positions;
    u32 n, position_count;
    const u8* b = blend_payload.m_begin;
    // The payload opens with two ranges, target ids and position descriptors, which must agree in
    // count. At least one target is required; Get_Target_Count relies on that when it subtracts 1.
    if (!Range(blend_payload, b, 4, ids, n) || n == 0 || !Range(blend_payload, b + 8, 12, positions, position_count) ||
        position_count != n)
        return;
    // The element count of the first position stream sets the vertex count; every other stream
    // must hold at least as many elements.
    const u32 vertices = Read_U32(positions + 4);
    if (!Read_Streams(blend_payload, positions, n, vertices, 12, m_positions) ||
        !Read_Streams(blend_payload, JQZ_ORVO::Stream_Pointer_As<const u8>(Read_U32(b + 24)), n, vertices, 8,
                      m_seconds) ||
        !Read_Streams(blend_payload, JQZ_ORVO::Stream_Pointer_As<const u8>(Read_U32(b + 32)), n, vertices, 16,
                      m_thirds))
        return;
    m_target_ids.resize(n);
    std::memcpy(m_target_ids.data(), ids, n * 4);
    m_weights.assign(n, 0.0f);
    // Until weights are set, the middle target has the full weight: with 5 targets that is index
    // 2.
    m_weights[n / 2] = 1.0f;
    m_vertices.assign(vertices, Blend_Vertex{});

    m_buffers = std::make_unique<Buffered_Mesh_Set>(*static_cast<const Geometry_Data_DX9*>(geometry));
    m_buffers->Setup_Buffers(-1, sizeof(Blend_Vertex), -1, false);
    m_item = std::make_unique<Tridex_Object>(stream, mesh);
    Mesh_Fields fields{};
    if (Read_Mesh_Fields(stream, mesh.Value(), fields) && fields.m_material) {
        const void* shader = JQZ_ORVO::Stream_Pointer(Read_U32(static_cast<const u8*>(fields.m_material) + 36));
        // The mesh stays usable without a live shader; the draw record's shader is then simply not
        // set here.
        if (Shader_Block_Manager::Is_Live_Shader(shader))
            m_draw.shader = const_cast<Shader_Record*>(static_cast<const Shader_Record*>(shader));
    }
    m_draw.geometry = &m_buffers->Get_Geometry();
    // The item points at m_draw inside this object, so a Blend_Mesh must not change address. The
    // owner holds it through a unique_ptr, so growth of its vector does not move it.
    m_item->m_draw_data = &m_draw;
    m_valid = true;
}

void Blend_Mesh::Blend()
{
    struct Entry {
        float weight;
        u32 index;
    };
    // Only targets with a noticeable weight are gathered, so the vertex loop below does not visit
    // the others.
    Entry entries[Max_Blend_Entries];
    u32 used = 0;
    for (u32 i = 0; i < m_weights.size(); ++i) {
        // Weights of 0.001 or less are skipped, and the negated test skips NaN as well.
        if (!(m_weights[i] > Min_Weight))
            continue;
        if (used == Max_Blend_Entries) {
            JQZ_LOG_ERROR("Failing blend anim, too many weighted targets.");
            // Targets past the limit are dropped in index order, not by size, and the weights
            // already taken are not rescaled.
            continue;
        }
        entries[used++] = {m_weights[i], i};
    }
    const u32 count = static_cast<u32>(m_vertices.size());
    for (u32 v = 0; v < count; ++v) {
        // The sums start at zero and are not normalised: 0.25 of x = 0 plus 0.75 of x = 2 gives
        // 1.5. If no target was gathered, every vertex comes out as zero.
        float p[3] = {}, t[4] = {}, s[2] = {};
        for (u32 e = 0; e < used; ++e) {
            const float w = entries[e].weight;
            const u32 i = entries[e].index;
            float value[4];
            // Copied through memcpy because an arbitrary stride gives no promise that the floats
            // are aligned.
            std::memcpy(value, m_positions[i].data + v * m_positions[i].stride, 12);
            for (u32 k = 0; k < 3; ++k)
                p[k] += w * value[k];
            std::memcpy(value, m_thirds[i].data + v * m_thirds[i].stride, 16);
            for (u32 k = 0; k < 4; ++k)
                t[k] += w * value[k];
            std::memcpy(value, m_seconds[i].data + v * m_seconds[i].stride, 8);
            for (u32 k = 0; k < 2; ++k)
                s[k] += w * value[k];
        }
        Blend_Vertex& out = m_vertices[v];
        std::memcpy(out.position, p, sizeof(p));
        std::memcpy(out.third, t, sizeof(t));
        std::memcpy(out.second, s, sizeof(s));
    }
}

void Blend_Mesh::Upload()
{
    u8 *begin, *end;
    m_buffers->Lock_Vertices(begin, end);
    if (begin) {
        // Limited to the smaller of the locked range and the blended data, so neither side is
        // overrun.
        const size_t bytes = std::min<size_t>(end - begin, m_vertices.size() * sizeof(Blend_Vertex));
        std::memcpy(begin, m_vertices.data(), bytes);
        m_buffers->Unlock_Vertices();
    }
    // The buffers move on even when the lock gave no memory and nothing was copied.
    m_buffers->Next_Buffers();
}

// ---- the object ----

Blend_Object_Impl::Blend_Object_Impl(Minidex& minidex, Scene_Stream& stream, u32 mbnd_id, u32 id)
    : Blend_Object(minidex.Get_Id()),
      m_local_bounds{{3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, {1.1754944e-38f, 1.1754944e-38f, 1.1754944e-38f}},
      m_world_bounds(m_local_bounds)
{
    Component_Interface_Base<Blend_Object>::Set_Id(id, this);
    stream.Get_Typed_Block(m_mbnd, mbnd_id, Tag_MBND);
    Block_Payload payload;
    const u8* entries = nullptr;
    u32 count = 0;
    // Any failure here turns into an empty list: the object still exists and joins the partition,
    // but has nothing to draw.
    if (!stream.Find_Payload(m_mbnd.Value(), payload) || payload.m_tag != Tag_MBND || payload.Size() < 8 ||
        !Range(payload, payload.m_begin, 8, entries, count))
        count = 0;
    if (count < 1)
        JQZ_LOG_ERROR("Blend_Object_Impl: empty blend mesh list! Block id = %d", static_cast<int>(mbnd_id));
    for (u32 i = 0; i < count; ++i) {
        Resource_Handle mesh, blend;
        // Each 8-byte entry holds the mesh block id and then the blend block id.
        stream.Get_Typed_Block(mesh, Read_U32(entries + 8 * i), Tag_MESH);
        stream.Get_Typed_Block(blend, Read_U32(entries + 8 * i + 4), Tag_BLND);
        auto built = std::make_unique<Blend_Mesh>(stream, mesh, blend);
        if (!built->Is_Valid()) {
            JQZ_LOG_ERROR("Blend object %u: blend mesh %u is missing or malformed; left out", id, i);
            continue;
        }
        const AA_Box& box = built->m_box;
        // The first valid mesh replaces the starting box instead of being merged with it. The
        // starting maximum is a tiny positive number, so a mesh that lies wholly below zero would
        // otherwise get a maximum that is too high.
        if (m_meshes.empty()) {
            m_local_bounds = box;
        } else {
            m_local_bounds.m_min = {std::min(m_local_bounds.m_min.x, box.m_min.x),
                                    std::min(m_local_bounds.m_min.y, box.m_min.y),
                                    std::min(m_local_bounds.m_min.z, box.m_min.z)};
            m_local_bounds.m_max = {std::max(m_local_bounds.m_max.x, box.m_max.x),
                                    std::max(m_local_bounds.m_max.y, box.m_max.y),
                                    std::max(m_local_bounds.m_max.z, box.m_max.z)};
        }
        // All items share this object's matrix by address, so writing m_world moves every mesh at
        // once.
        built->m_item->m_world_matrix = &m_world;
        m_meshes.push_back(std::move(built));
    }
    m_world_bounds = m_local_bounds;
    m_partition = minidex.Get_Drawable_Scene().Get_Partition();
    if (m_partition)
        m_partition->Insert(m_world_bounds, this);
}

Blend_Object_Impl::~Blend_Object_Impl()
{
    // Leaves the partition before anything is torn down, so it no longer refers to this object
    // while the meshes go.
    if (m_partition)
        m_partition->Remove(this);
    m_partition.Reset();
    m_parent.Release();
    Component_Interface_Base<Blend_Object>::Leave();
    m_meshes.clear();
    m_mbnd.Reset();
}

void Blend_Object_Impl::Set_Parent(const Weak_Handle<DG_Transform>& parent)
{
    // Must run before the release below, while m_parent still yields the old parent.
    Replace_Dependency(m_parent.Get(), parent.Get());
    m_parent.Release();
    // With an empty handle the object has no parent and keeps the last world matrix it was given.
    if (DG_Transform* p = parent.Get())
        p->Attach(m_parent);
}

void Blend_Object_Impl::Update(float)
{
    // A parent wins over Set_World_Matrix: its matrix replaces the stored one at every update.
    if (const DG_Transform* parent = m_parent.Get()) {
        m_world = parent->Get_World_Matrix();
        Move_Bounds();
    }
}

void Blend_Object_Impl::Set_World_Matrix(const JQZ_ORVO::Mtx44& m)
{
    m_world = m;
    Move_Bounds();
}

void Blend_Object_Impl::Move_Bounds()
{
    // Without meshes the bounds still hold their starting values, which describe no real box.
    if (m_meshes.empty())
        return;
    AA_Box out{};
    for (u32 i = 0; i < 8; ++i) {
        // The three low bits of i choose maximum or minimum per axis: i = 5 takes the maximum x,
        // the minimum y and the maximum z. All eight corners are needed because a rotation can
        // make any of them the outermost.
        const Vec3 corner{(i & 1) ? m_local_bounds.m_max.x : m_local_bounds.m_min.x,
                          (i & 2) ? m_local_bounds.m_max.y : m_local_bounds.m_min.y,
                          (i & 4) ? m_local_bounds.m_max.z : m_local_bounds.m_min.z};
        const Vec3 p = corner * m_world;
        if (i == 0) {
            // The first corner seeds the box; starting from the zeroed one would always pull the
            // origin into it.
            out.m_min = out.m_max = p;
            continue;
        }
        out.m_min = {std::min(out.m_min.x, p.x), std::min(out.m_min.y, p.y), std::min(out.m_min.z, p.z)};
        out.m_max = {std::max(out.m_max.x, p.x), std::max(out.m_max.y, p.y), std::max(out.m_max.z, p.z)};
    }
    m_world_bounds = out;
    if (m_partition)
        m_partition->Move(m_world_bounds, this);
}

void Blend_Object_Impl::Set_Weights(const float* begin, const float* end)
{
    // A null or reversed range counts as no weights, which gives target 0 a weight of 1.
    const size_t n = begin && end > begin ? size_t(end - begin) : 0;
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i)
        sum += begin[i];
    for (const auto& mesh : m_meshes) {
        // The caller's weights start at target 1. Surplus values are not stored, and targets
        // beyond the given values keep their old weight.
        for (size_t i = 0; i < n && i + 1 < mesh->m_weights.size(); ++i)
            mesh->m_weights[i + 1] = begin[i];
        // Target 0 takes what is left: 0.25 and 0.5 leave it 0.25, while 0.75 and 0.5 exceed 1 and
        // leave it 0.
        mesh->m_weights[0] = std::max(0.0f, 1.0f - sum);
    }
    m_weights_dirty = true;
}

u32 Blend_Object_Impl::Get_Target_Count() const
{
    // Target 0 is left out because its weight is derived and not set by the caller. The first mesh
    // answers for all of them.
    return m_meshes.empty() ? 0 : static_cast<u32>(m_meshes[0]->m_target_ids.size() - 1);
}

Blend_Target_Id_Range Blend_Object_Impl::Get_Target_Ids() const
{
    if (m_meshes.empty())
        return {};
    const std::vector<u32>& ids = m_meshes[0]->m_target_ids;
    // The range points into the first mesh's own vector, so it is valid only as long as this
    // object lives. Its order is the order Set_Weights expects.
    return {ids.data() + 1, ids.data() + ids.size()};
}

void Blend_Object_Impl::Set_Item_Word(u32 value)
{
    for (const auto& mesh : m_meshes)
        mesh->m_item->m_owner_word = value;
}

void Blend_Object_Impl::Set_Item_Byte(u8 value)
{
    for (const auto& mesh : m_meshes)
        mesh->m_item->m_render_states[0] = value;
}

void Blend_Object_Impl::Set_Colors(const float* first, const float* second)
{
    for (const auto& mesh : m_meshes) {
        // Only the pointers are kept, so the arrays must stay alive while the items can still be
        // drawn.
        mesh->m_item->m_first_color = first;
        mesh->m_item->m_second_color = second;
    }
}

void Blend_Object_Impl::Submit(const View_Setup&, Tridex_Object_Processor& processor)
{
    // Returns with the dirty mark untouched, so weights set while hidden are blended at the first
    // visible Submit.
    if (m_hidden)
        return;
    for (const auto& mesh : m_meshes) {
        if (m_weights_dirty) {
            mesh->Blend();
            mesh->Upload();
        }
        processor.Add(mesh->m_item.get());
    }
    // Cleared only after the loop, since every mesh has to see the mark. Further submits, such as
    // from a second view, reuse the uploaded vertices until the weights change.
    m_weights_dirty = false;
}

void Blend_Object_Impl::Get_Center(Vec3& out) const
{
    out = {(m_world_bounds.m_min.x + m_world_bounds.m_max.x) * 0.5f,
           (m_world_bounds.m_min.y + m_world_bounds.m_max.y) * 0.5f,
           (m_world_bounds.m_min.z + m_world_bounds.m_max.z) * 0.5f};
}

} // namespace JQZ_Ombrelite_Jul_2007
