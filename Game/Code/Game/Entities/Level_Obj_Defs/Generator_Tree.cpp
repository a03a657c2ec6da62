// Generator_Tree: fruit created from the scene's "item_name" nodes and carried by them.
#include "Game/Entities/Level_Obj_Defs/Generator_Tree.h"

#include "Core/MiniMD5.h"
#include "Engine/DG_Collection.h"
#include "Engine/DG_Transform.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"

#include <algorithm>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

constexpr u32 Tree_Proto = 0x8F6457C2u;
constexpr u32 Tree_Group = 0x6CFDF9E0u;

} // namespace

Generator_Tree::Generator_Tree(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Node(type_id, obj_id, position, rotation)
{
    static const u32 max_entities_id = Generate_MiniMD5("max_entities");
    // The default of 0xFFFFFFFF acts as no limit, because the smaller of it and the number of
    // nodes found is used.
    m_accessor.Add_Id(max_entities_id, &max_entities);
}

void Generator_Tree::Initialize()
{
    Create_Protoscene_At(Tree_Proto, false, nullptr, 0, 0, {1.0f, 1.0f});
    Level_Obj_Node::Initialize();
}

void Generator_Tree::Register_Sub_Entities()
{
    static const u32 item_name_id = Generate_MiniMD5("item_name");
    m_group_id = Tree_Group;
    // Cleared first so that a repeated call does not pile up links; without a scene the tree is
    // left with none.
    m_fruit_nodes.clear();
    if (!Has_Proto())
        return;
    DG_Collection* nodes[Protoscene_Helper::max_found_nodes];
    u32 count = 0;
    m_proto->Find_Node_With_Attribute(item_name_id, nodes, count, true);
    Entity_Manager* entities = Level_Entities(m_level);
    // With five nodes found and a limit of 3, only the first three are considered. A node skipped
    // for lack of a record still uses up its place in the limit.
    const u32 n = std::min(max_entities, count);
    for (u32 i = 0; i < n && entities != nullptr; ++i) {
        const Component_Parameter_Record* record = nodes[i]->Get_Parameter_List()->Get_Record(item_name_id);
        if (record == nullptr)
            continue;
        // The attribute's value names the entity to create. It starts at the tree's own position
        // and is put on its node by the next Update. Links are added in creation order because
        // Update pairs child and node by index alone.
        entities->Create_Entity(record->m_value, m_position, 0.0f, m_obj_id);
        m_fruit_nodes.push_back(nodes[i]->Get_Id());
    }
}

void Generator_Tree::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    // Child i hangs on the node of link i; a child beyond the links stays where it is.
    const u32 n = std::min(Get_Child_Count(), static_cast<u32>(m_fruit_nodes.size()));
    for (u32 i = 0; i < n; ++i) {
        Entity_Base* child = Get_Child(i);
        const DG_Transform* node = Find_DG_Transform(m_fruit_nodes[i]);
        // A missing child or node skips only this pair; the others keep their indices, and the
        // child stays where it last was.
        if (child == nullptr || node == nullptr)
            continue;
        const Mtx44 m = node->Get_World_Matrix();
        // Elements 12 and 13 are the x and y translation of the world matrix. The node's rotation
        // and scale are not passed on to the fruit.
        child->Set_Position({m.m[12], m.m[13]});
    }
}

void Generator_Tree::On_Event(const Event_Invoke* invoke)
{
    static const u32 tree_shake = Generate_MiniMD5("tree_shake");
    // Only the event id is compared; the invoke's kind and the tree's own m_event_id play no part.
    if (static_cast<u32>(invoke->m_event_id) == tree_shake)
        Post_Anim_Event("event_tree_shake");
}
