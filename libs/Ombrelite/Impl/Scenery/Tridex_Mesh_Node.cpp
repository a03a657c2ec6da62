// Scene mesh nodes: checking the 'GEOM' record, filing objects and moving them with the transform.
#include "Scenery/Tridex_Mesh_Node.h"

#include "Core/Log.h"
#include "Exceptions/Assert.h"
#include "Scenery/Scene_Geometry.h"

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Turns a geometry record into a node whose render objects are filed in scene partitions.
// Create_Tridex_Scene_Mesh validates the record and picks the node type for its mesh count; Build
// makes one object per mesh and files them through Set_Hidden. The objects share the node's
// m_world, which Update copies from the parent transform and Set_World_Matrix sets directly; both
// then call Move_Objects to refresh the bounds and the partitions. Destroy takes objects out of
// their partitions before deleting them.
constexpr u32 Tag_GEOM = Block_Tag("GEOM");
// The record opens with the node's box, six floats in 24 bytes, followed by the mesh count and one
// 32-bit id per mesh.
constexpr u32 Geom_Count_Offset = 24;
constexpr u32 Geom_Ids_Offset = 28;

AA_Box Read_Node_Box(const u8* p)
{
    return AA_Box{{Read_F32(p), Read_F32(p + 4), Read_F32(p + 8)}, {Read_F32(p + 12), Read_F32(p + 16), Read_F32(p + 20)}};
}

// N has to be known at compile time, which is why the creation function below needs a switch over
// the count.
template <u32 N>
DG_Node* Make_Node(u32 system_id, u32 collection_id, Scene_Stream& stream, Normal_Object_Scene& scene,
                   const Resource_Handle& geom, const u8* record)
{
    return new Tridex_Scene_Mesh_Impl_T<N>(system_id, collection_id, stream, scene, geom, record);
}

} // namespace

// The arrays belong to the derived node, whose members are not yet constructed while this runs.
// Only their addresses are kept here; the elements are filled by Build.
Tridex_Mesh_Node_Impl_ST::Tridex_Mesh_Node_Impl_ST(u32 system_id, u32 collection_id, const Resource_Handle& geom,
                                                   u32 count, Tridex_Object** objects, Mesh_Registration* registrations)
    : Tridex_Mesh_Node(system_id),
      m_objects(objects),
      m_objects_end(objects + count),
      m_registrations(registrations),
      m_registrations_end(registrations + count),
      m_geom(geom)
{
    Component_Interface_Base<Tridex_Mesh_Node>::Set_Id(collection_id, this);
    Find_DG_Transform_Handle(collection_id, m_parent); // followed from the first update; no dependency yet
}

void Tridex_Mesh_Node_Impl_ST::Build(Scene_Stream& stream, Normal_Object_Scene& scene, const u8* record)
{
    m_local_bounds = Read_Node_Box(record);
    m_world_bounds = m_local_bounds;
    const u32 count = Get_Object_Count();
    for (u32 i = 0; i < count; ++i) {
        Resource_Handle mesh;
        stream.Get_Typed_Block(mesh, Read_U32(record + Geom_Ids_Offset + 4 * i), Block_Tag("MESH"));
        Tridex_Object* object = new Tridex_Object(stream, mesh);
        // Every object points at the node's own matrix, so writing m_world moves them all; the
        // node must stay at one address while they live.
        object->m_world_matrix = &m_world;
        m_registrations[i].m_partition = scene.Choose_Partition(*object);
        // Must be null before Set_Hidden runs, as that would try to remove any object marked as
        // registered.
        m_registrations[i].m_registered = nullptr;
        m_objects[i] = object;
    }
    // Does the first filing, so each slot above must already hold its object and partition.
    Set_Hidden(false);
}

Tridex_Mesh_Node_Impl_ST::~Tridex_Mesh_Node_Impl_ST()
{
    Destroy();
}

// Leaves both ranges empty, so the loops of a later call, such as the destructor's, visit nothing.
// That matters because the derived node's arrays are gone by the time the base destructor runs.
void Tridex_Mesh_Node_Impl_ST::Destroy()
{
    m_geom.Reset();
    m_parent.Release();
    Component_Interface_Base<Tridex_Mesh_Node>::Leave();
    for (Mesh_Registration* r = m_registrations; r != m_registrations_end; ++r) {
        // The partition was given the raw pointer, so the object has to leave it before the second
        // loop deletes it.
        if (r->m_registered && r->m_partition)
            r->m_partition->Remove(r->m_registered);
        r->m_registered = nullptr;
        r->m_partition.Reset();
    }
    for (Tridex_Object** o = m_objects; o != m_objects_end; ++o) {
        delete *o;
        *o = nullptr;
    }
    m_objects_end = m_objects; // the arrays die with the derived node: nothing left to visit
    m_registrations_end = m_registrations;
}

void Tridex_Mesh_Node_Impl_ST::Set_Parent(const Weak_Handle<DG_Transform>& parent)
{
    // Needs the old parent, so it comes before m_parent is released.
    Replace_Dependency(m_parent.Get(), parent.Get());
    m_parent.Release();
    if (DG_Transform* p = parent.Get())
        p->Attach(m_parent);
    // Forgetting the parent last seen forces the next Update to place the objects, even if the
    // stamps happen to match. With a null parent Update returns early and they stay where they
    // are.
    m_seen_parent = nullptr;
}

void Tridex_Mesh_Node_Impl_ST::Update(float)
{
    const DG_Transform* parent = m_parent.Get();
    if (!parent)
        return;
    // The parent's world unchanged since the objects were placed by it: they stand where they are.
    if (parent == m_seen_parent && parent->Get_World_Stamp() == m_seen_parent_stamp)
        return;
    m_seen_parent = parent;
    m_seen_parent_stamp = parent->Get_World_Stamp();
    m_world = parent->Get_World_Matrix();
    Move_Objects();
}

void Tridex_Mesh_Node_Impl_ST::Set_World_Matrix(const JQZ_ORVO::Mtx44& m)
{
    m_world = m;
    // The next Update with a live parent therefore overwrites this matrix; it lasts only while the
    // node has no parent.
    m_seen_parent = nullptr;
    Move_Objects();
}

void Tridex_Mesh_Node_Impl_ST::Move_Objects()
{
    // Starts from the local box each time, so repeated moves do not inflate the bounds. All
    // objects are filed under this one node box, not under boxes of their own.
    Transform_AABB(m_world_bounds, m_world, m_local_bounds);
    for (Mesh_Registration* r = m_registrations; r != m_registrations_end; ++r)
        if (r->m_registered && r->m_partition)
            r->m_partition->Move(m_world_bounds, r->m_registered);
}

// Each object is removed before it may be inserted, so showing a visible node twice does not file
// it twice. While hidden, Move_Objects skips the objects but still updates m_world_bounds, so
// showing them again files them at the current place.
void Tridex_Mesh_Node_Impl_ST::Set_Hidden(bool hidden)
{
    const u32 count = Get_Object_Count();
    for (u32 i = 0; i < count; ++i) {
        Mesh_Registration& r = m_registrations[i];
        if (r.m_registered && r.m_partition)
            r.m_partition->Remove(r.m_registered);
        r.m_registered = nullptr;
        if (!hidden && r.m_partition) {
            r.m_partition->Insert(m_world_bounds, m_objects[i]);
            r.m_registered = m_objects[i];
        }
    }
    m_hidden = hidden;
}

void Tridex_Mesh_Node_Impl_ST::Set_Colors(const float* first, const float* second)
{
    m_first_color = first;
    m_second_color = second;
    for (Tridex_Object** o = m_objects; o != m_objects_end; ++o) {
        (*o)->m_first_color = first;
        (*o)->m_second_color = second;
    }
}

void Tridex_Mesh_Node_Impl_ST::Set_Object_Word(u32 word)
{
    for (Tridex_Object** o = m_objects; o != m_objects_end; ++o)
        (*o)->m_owner_word = word;
}

void Tridex_Mesh_Node_Impl_ST::Unsupported_1()
{
    JQZ_ORVO::Report_Assertion("Impl\\Scenery\\ST\\DG_Scene_Mesh_ST", 66, "false. ", nullptr);
}

// Replaces the separate biases the objects drew from Next_Sort_Bias when they were bound;
// afterwards all objects of the node share one.
void Tridex_Mesh_Node_Impl_ST::Set_Sort_Bias(float bias)
{
    for (Tridex_Object** o = m_objects; o != m_objects_end; ++o)
        (*o)->m_sort_bias = bias;
}

void Tridex_Mesh_Node_Impl_ST::Unsupported_2()
{
    JQZ_ORVO::Report_Assertion("Impl\\Scenery\\ST\\DG_Scene_Mesh_ST", 181, "false. ", nullptr);
}

void Tridex_Mesh_Node_Impl_ST::Set_Render_Slot(u8 slot)
{
    for (Tridex_Object** o = m_objects; o != m_objects_end; ++o)
        (*o)->m_render_slot = slot;
}

void Create_Tridex_Scene_Mesh(Owner_Ptr<DG_Node>& out, u32 system_id, Scene_Stream& stream, Normal_Object_Scene& scene,
                              u32 geom_id, u32 collection_id)
{
    // Cleared first, so every early return below leaves the caller with no node.
    out.Reset();
    Resource_Handle geom;
    stream.Get_Typed_Block(geom, geom_id, Tag_GEOM);
    Block_Payload payload;
    if (!geom.Value() || !stream.Find_Payload(geom.Value(), payload) || payload.m_tag != Tag_GEOM ||
        payload.Size() < Geom_Ids_Offset) {
        JQZ_LOG_ERROR("Scene mesh: geometry block %u is missing or malformed.", geom_id);
        return;
    }
    const u32 n = payload.Word(Geom_Count_Offset);
    // A record without meshes is not an error: no node is made and nothing is logged.
    if (n == 0)
        return;
    // Checked before the size test, which also keeps 4 * n there from overflowing.
    if (n > Max_Scene_Mesh_Count) {
        // Data, not a programming error: reported, and the scene is built without the node.
        JQZ_LOG_ERROR("Too many meshes per single object to handle, sorry, fix this code if necessary later! "
                      "(geometry block %u lists %u)", geom_id, n);
        return;
    }
    // Three meshes, for instance, need 28 + 12 = 40 bytes.
    if (payload.Size() < Geom_Ids_Offset + 4 * n) {
        JQZ_LOG_ERROR("Scene mesh: geometry block %u is malformed.", geom_id);
        return;
    }
    const u8* record = payload.m_begin;
    DG_Node* node = nullptr;
    // The cases must cover each count up to Max_Scene_Mesh_Count; a count without a case would
    // leave node null with no message.
    switch (n) {
    case 1: node = Make_Node<1>(system_id, collection_id, stream, scene, geom, record); break;
    case 2: node = Make_Node<2>(system_id, collection_id, stream, scene, geom, record); break;
    case 3: node = Make_Node<3>(system_id, collection_id, stream, scene, geom, record); break;
    case 4: node = Make_Node<4>(system_id, collection_id, stream, scene, geom, record); break;
    case 5: node = Make_Node<5>(system_id, collection_id, stream, scene, geom, record); break;
    case 6: node = Make_Node<6>(system_id, collection_id, stream, scene, geom, record); break;
    case 7: node = Make_Node<7>(system_id, collection_id, stream, scene, geom, record); break;
    case 8: node = Make_Node<8>(system_id, collection_id, stream, scene, geom, record); break;
    case 9: node = Make_Node<9>(system_id, collection_id, stream, scene, geom, record); break;
    case 10: node = Make_Node<10>(system_id, collection_id, stream, scene, geom, record); break;
    case 11: node = Make_Node<11>(system_id, collection_id, stream, scene, geom, record); break;
    }
    out.Reset(node);
}

Tridex_Mesh_Node* Find_Tridex_Mesh_Node(u32 id)
{
    return Find_Component<Tridex_Mesh_Node>(id);
}

} // namespace JQZ_Ombrelite_Jul_2007
