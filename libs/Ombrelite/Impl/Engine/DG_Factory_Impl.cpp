// The scene builder: walks a checked 'SCNE' description and builds collections, transforms and nodes.
#include "Engine/DG_Factory.h"

#include "Core/Log.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"

#include <cstring>

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Stream_Ref;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

constexpr u32 Tag_SCNE = Block_Tag("SCNE");
constexpr u32 Scene_Fixed_Size = 60;   // root reference, 24 unread bytes, eight grid ids
constexpr u32 Scene_Grid_Ids_Offset = 28;
constexpr u32 Node_Entry_Count_Offset = 2;
constexpr u32 Node_Matrix_Offset = 8;
constexpr u32 Node_Entries_Offset = 72;
constexpr u32 Max_Node_Depth = 256; // deeper nesting than any scene has: a loop in the data

// The matrix and entries of the node at p, when it lies wholly inside payload.
bool Read_Node(const Block_Payload& payload, const u8* p, Mtx44& matrix, u32& count, const Scene_Desc_Entry*& entries)
{
    if (!p || reinterpret_cast<uintptr_t>(p) % 4 != 0 || !payload.Contains(p, Node_Entries_Offset))
        return false;
    u16 stored;
    std::memcpy(&stored, p + Node_Entry_Count_Offset, 2);
    count = stored ? stored - 1u : 0u;
    if (!payload.Contains(p + Node_Entries_Offset, 8 * count))
        return false;
    std::memcpy(matrix.m, p + Node_Matrix_Offset, sizeof matrix.m);
    entries = reinterpret_cast<const Scene_Desc_Entry*>(p + Node_Entries_Offset);
    return true;
}

// The node a stream reference names (null when it names nothing: Read_Node refuses it).
const u8* Node_At(Stream_Ref node)
{
    return JQZ_ORVO::Stream_Pointer_As<const u8>(node);
}

struct Collect_State {
    const Block_Payload& payload;
    u32 kind;
    JQZ_ORVO::Vector<u32>& values;
    JQZ_ORVO::Vector<Mtx44>& matrices;
    u32 budget;
};

// parent: the world matrix of the node holding this one (identity at the root); each item gets its
// node's world matrix, its own placement then every parent's, as the built scene places it.
void Collect_Node(Collect_State& state, Stream_Ref node, u32 depth, const Mtx44& parent)
{
    Mtx44 local;
    u32 count;
    const Scene_Desc_Entry* entries;
    if (depth > Max_Node_Depth || state.budget == 0 || !Read_Node(state.payload, Node_At(node), local, count, entries))
        return;
    --state.budget;
    const Mtx44 matrix = local * parent;
    for (u32 i = 0; i < count; ++i) {
        if (entries[i].m_kind == state.kind) {
            state.values.Append(entries[i].m_value);
            state.matrices.Append(matrix);
        }
        if (entries[i].m_kind == Scene_Entry_Child)
            Collect_Node(state, entries[i].m_value, depth + 1, matrix);
    }
}

} // namespace

struct DG_Factory_Impl::Build_State {
    Scene_Stream& stream;
    const Block_Payload& payload;
    u32 budget; // nodes that may still be built: shared or looping sub-nodes cannot run away
    u32 scene_data_id;
};

bool Find_Scene_Payload(const Scene_Stream& stream, const Scene_Desc* scene, Block_Payload& out)
{
    return scene && stream.Find_Payload(scene, out) && out.m_tag == Tag_SCNE && out.Size() >= Scene_Fixed_Size;
}

bool Visit_Scene_Node(const Block_Payload& payload, const void* node, Scene_Node_Visitor visitor, void* context)
{
    Mtx44 matrix;
    u32 count;
    const Scene_Desc_Entry* entries;
    if (!Read_Node(payload, static_cast<const u8*>(node), matrix, count, entries))
        return false;
    if (visitor)
        visitor(matrix, count, entries, context);
    return true;
}

void Collect_Scene_Items_Of_Type(const Scene_Stream& stream, const Scene_Desc& scene, u32 kind,
                                 JQZ_ORVO::Vector<u32>& values, JQZ_ORVO::Vector<Mtx44>& matrices)
{
    Block_Payload payload;
    if (!Find_Scene_Payload(stream, &scene, payload))
        return;
    Collect_State state{payload, kind, values, matrices, payload.Size() / Node_Entries_Offset + 1};
    Collect_Node(state, payload.Word(0), 0, Mtx44::Identity());
}

void DG_Factory_Impl::Register_Factory(u32 kind, JQZ_ORVO::Ref_Ptr<DG_Component_Factory> factory)
{
    m_factories[kind] = factory;
}

void DG_Factory_Impl::Build(Owner_Ptr<DG_Collection>& out, Scene_Stream& stream, Level* level, const Scene_Desc* scene,
                            const Mtx44* placement, const DG_Collection* parent, bool register_static_grids)
{
    m_level = level;
    out.Reset();
    Block_Payload payload;
    if (!level || !Find_Scene_Payload(stream, scene, payload)) {
        JQZ_LOG_ERROR("Scene build: the scene description is not loaded or malformed.");
        return;
    }
    if (register_static_grids) {
        u32 ids[8];
        for (u32 i = 0; i < 8; ++i)
            ids[i] = payload.Word(Scene_Grid_Ids_Offset + 4 * i);
        level->m_minidex->Load_Static_Grids(stream, ids);
    }
    const u32 root = payload.Word(0);
    if (root) {
        Build_State state{stream, payload, payload.Size() / Node_Entries_Offset + 1, 0};
        out = Build_Node(state, root, true, 0);
        if (out && parent) {
            Weak_Handle<DG_Transform> parent_transform;
            Find_DG_Transform_Handle(parent->Get_Id(), parent_transform);
            if (DG_Transform* transform = Find_DG_Transform(out->Get_Id()))
                transform->Set_Parent(parent_transform);
        }
    }
    if (out && placement)
        if (DG_Transform* transform = Find_DG_Transform(out->Get_Id()))
            transform->Set_Local_Matrix(*placement);
    m_scene_data = nullptr;
}

Owner_Ptr<DG_Collection> DG_Factory_Impl::Build_Node(Build_State& state, Stream_Ref node_ref, bool with_scene_data,
                                                     u32 depth)
{
    Mtx44 matrix;
    u32 count;
    const Scene_Desc_Entry* entries;
    if (depth > Max_Node_Depth || state.budget == 0 ||
        !Read_Node(state.payload, Node_At(node_ref), matrix, count, entries)) {
        JQZ_LOG_ERROR("Scene build: a description node is malformed or loops; it is left out.");
        return Owner_Ptr<DG_Collection>();
    }
    --state.budget;
    const u32 level_id = m_level->Get_Id();
    const u32 id = Get_Component_Id_Registry().New_Id();
    DG_Collection_T* collection;
    if (with_scene_data) {
        DG_Collection_TD* root = new DG_Collection_TD(level_id, id);
        m_scene_data = &root->Get_Scene_Data();
        state.scene_data_id = id;
        collection = root;
    } else {
        collection = new DG_Collection_T(level_id, id);
    }
    Owner_Ptr<DG_Collection> result(collection);
    DG_Transform& transform = collection->Get_Transform();
    transform.Set_Local_Matrix(matrix);

    bool wrap = false;
    for (u32 i = 0; i < count; ++i) {
        const u32 kind = entries[i].m_kind;
        const u32 value = entries[i].m_value;
        switch (kind) {
        case Scene_Entry_None:
            continue;
        case Scene_Entry_Child: {
            Owner_Ptr<DG_Collection> child = Build_Node(state, value, false, depth + 1);
            if (!child)
                continue;
            Weak_Handle<DG_Transform> here;
            transform.Attach(here);
            if (DG_Transform* child_transform = Find_DG_Transform(child->Get_Id()))
                child_transform->Set_Parent(here);
            collection->Add_Component(std::move(child));
            continue;
        }
        case Scene_Entry_Parameters:
            collection->Set_Parameter_List(Component_Parameter_List(state.stream.Get_Master_Manifest(), state.stream, value));
            continue;
        case Scene_Entry_Item: {
            // Items are keys into this very description; anything else is refused.
            const void* item = JQZ_ORVO::Stream_Pointer(value);
            if (item && state.payload.Contains(item, 0) && m_scene_data) {
                // An item with a word names its node (animation bones find their nodes by it).
                JQZ_ORVO::u32 name = 0;
                if (state.payload.Contains(item, 4))
                    std::memcpy(&name, item, 4);
                m_scene_data->Add_Item(item, static_cast<JQZ_ORVO::s32>(id), name);
            }
            else
                JQZ_LOG_WARNING("Scene build: a scene item outside its description is left out.");
            continue;
        }
        case Scene_Entry_Wrapped:
            wrap = true;
            break;
        default:
            break;
        }
        auto found = m_factories.find(kind);
        if (found == m_factories.end() || !found->second) {
            JQZ_LOG_WARNING("Failed to find a factory for component type %d.", static_cast<int>(kind));
            continue;
        }
        Owner_Ptr<DG_Node> node;
        found->second->Create(node, state.stream, m_level, kind, value, id, state.scene_data_id);
        if (!node)
            continue;
        Weak_Handle<DG_Transform> here;
        transform.Attach(here);
        node->Set_Parent(here);
        collection->Add_Node(std::move(node));
    }

    if (wrap) {
        const u32 wrapper_id = Get_Component_Id_Registry().New_Id();
        Owner_Ptr<DG_Collection> wrapper(new DG_Collection_Impl(wrapper_id));
        DG_Transform* outer = new DG_Transform(level_id, wrapper_id);
        Weak_Handle<DG_Transform> outer_handle;
        outer->Attach(outer_handle);
        transform.Set_Parent(outer_handle);
        outer->Set_Local_Matrix(transform.Get_Local_Matrix());
        transform.Set_Local_Matrix(Mtx44::Identity());
        wrapper->Add_Node(Owner_Ptr<DG_Node>(outer));
        wrapper->Add_Component(std::move(result));
        return wrapper;
    }
    return result;
}

Owner_Ptr<DG_Factory> Create_DG_Factory()
{
    return Owner_Ptr<DG_Factory>(new DG_Factory_Impl);
}

} // namespace JQZ_Ombrelite_Jul_2007
