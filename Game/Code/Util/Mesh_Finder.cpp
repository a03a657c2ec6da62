// Mesh_Finder: a checked walk of a scene description and a walk of built collections.
#include "Util/Mesh_Finder.h"

#include "Core/MiniMD5.h"

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::u32;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

constexpr u32 Max_Depth = 256; // deeper nesting than any scene has: a loop in the data

struct Find_State {
    Scene_Stream& stream;
    const Block_Payload& payload;
    u32 wanted_value;
    u32 attribute_id;
    u32 budget; // nodes that may still be visited: shared or looping children cannot run away
    u32 depth;
    u32 result;
    Mtx44 matrix;
};

// Tests the node itself before its children and recurses through Visit_Scene_Node, so the search
// is depth first and the first match in that order wins. Once result is set, the remaining visits
// return at once.
void Visit(const Mtx44& matrix, u32 count, const Scene_Desc_Entry* entries, void* context)
{
    Find_State& state = *static_cast<Find_State*>(context);
    if (state.result)
        return;
    // 0 stands for absent in both; when a kind occurs more than once among the entries, the last
    // one counts.
    u32 mesh = 0;
    u32 id = 0;
    for (u32 i = 0; i < count; ++i) {
        if (entries[i].m_kind == Mesh_Finder::Entry_Mesh)
            mesh = entries[i].m_value;
        else if (entries[i].m_kind == Mesh_Finder::Entry_Id || entries[i].m_kind == Mesh_Finder::Entry_Id_Alt)
            id = entries[i].m_value;
    }
    // A node without an id cannot be the answer, since a result of 0 means none found, but its
    // children are still searched.
    if (id) {
        // A wanted value of 0 accepts the node on its id alone; any other value needs a mesh
        // entry, through which the parameter block is reached.
        bool match = state.wanted_value == 0;
        if (!match && mesh) {
            const Component_Parameter_List list(state.stream.Get_Master_Manifest(), state.stream, mesh);
            const Component_Parameter_Record* record = list.Get_Record(state.attribute_id);
            match = record && record->m_value == state.wanted_value;
        }
        if (match) {
            state.result = id;
            state.matrix = matrix;
            return;
        }
    }
    if (state.depth >= Max_Depth)
        return;
    for (u32 i = 0; i < count && !state.result; ++i) {
        if (entries[i].m_kind != Mesh_Finder::Entry_Child || state.budget == 0)
            continue;
        // The budget is spent for the whole search and never given back, while depth is restored
        // after each child and so measures only the current path.
        --state.budget;
        ++state.depth;
        Visit_Scene_Node(state.payload, JQZ_ORVO::Stream_Pointer(entries[i].m_value), Visit, &state);
        --state.depth;
    }
}

bool Carries(const DG_Collection& node, u32 attribute_id, u32 value, bool match_value)
{
    const Component_Parameter_List* list = node.Get_Parameter_List();
    if (!list)
        return false;
    const Component_Parameter_Record* record = list->Get_Record(attribute_id);
    return record && (!match_value || record->m_value == value);
}

} // namespace

u32 Mesh_Finder::Find_Mesh(Scene_Stream& stream, const Scene_Desc* scene, u32 wanted_value, u32 attribute_id,
                           Mtx44* out_matrix)
{
    Block_Payload payload;
    if (!Find_Scene_Payload(stream, scene, payload))
        return 0;
    if (attribute_id == 0)
        attribute_id = JQZ_Core_Dec_2005::Generate_MiniMD5("type");
    // The budget grows with the payload: 800 bytes allow 101 child visits. The root visit below is
    // not charged.
    Find_State state{stream, payload, wanted_value, attribute_id, payload.Size() / 8 + 1, 0, 0, Mtx44::Identity()};
    Visit_Scene_Node(payload, JQZ_ORVO::Stream_Pointer(payload.Word(0)), Visit, &state);
    // Without a match the caller's matrix stays untouched.
    if (state.result && out_matrix)
        *out_matrix = state.matrix;
    return state.result;
}

// Checks node, then its children in component order. With first_only the first match ends the
// whole recursion, and out_parent receives the collection it was reached from, or the caller's
// parent for the starting node. Without it, matches go into collection and the return value is
// null even when some were found.
DG_Collection* Mesh_Finder::Search(DG_Collection* parent, DG_Collection* node, u32 attribute_id, u32 value,
                                   Mesh_Finder_Collection* collection, bool recurse, bool match_value, bool first_only,
                                   DG_Collection** out_parent)
{
    if (!node)
        return nullptr;
    if (Carries(*node, attribute_id, value, match_value)) {
        if (first_only) {
            if (out_parent)
                *out_parent = parent;
            return node;
        }
        // More matches than the collection holds are dropped rather than written past its end.
        if (collection && collection->m_count < Mesh_Finder_Collection::max_nodes)
            collection->m_nodes[collection->m_count++] = node;
    }
    if (!recurse)
        return nullptr;
    for (u32 i = 0; i < node->Get_Component_Count(); ++i) {
        // Components that are not collections are skipped, along with anything below them.
        DG_Collection* child = dynamic_cast<DG_Collection*>(node->Get_Component(i));
        if (!child)
            continue;
        if (DG_Collection* found =
                Search(node, child, attribute_id, value, collection, recurse, match_value, first_only, out_parent))
            return found;
    }
    return nullptr;
}

void Mesh_Finder::Collect_By_Attribute(DG_Collection* node, u32 attribute_id, Mesh_Finder_Collection& collection,
                                       bool recurse)
{
    // The 0 is not compared, as match_value is false. Matches are appended after what the
    // collection already holds, because its count is not reset here.
    Search(nullptr, node, attribute_id, 0, &collection, recurse, false, false, nullptr);
}

void Mesh_Finder::Collect_By_Attribute_Value(DG_Collection* node, u32 attribute_id, u32 value,
                                             Mesh_Finder_Collection& collection, bool recurse)
{
    // Here a value of 0 is compared like any other, unlike the wanted value in Find_Mesh.
    Search(nullptr, node, attribute_id, value, &collection, recurse, true, false, nullptr);
}
