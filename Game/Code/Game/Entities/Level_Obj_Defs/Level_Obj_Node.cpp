// Level_Obj_Node: child records kept as children join and leave, children placed every update.
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Node.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Carries child entities along with a level object. Initialize has the protoscene spawn them,
// On_Child_Added records each one's id, type and offset, and every update places them again from
// those records. Records hold ids, not pointers, so each use looks the entity up and must cope
// with null. A remove event drops the matching record.
Level_Obj_Node::Level_Obj_Node(s32 obj_type, u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(obj_type, obj_id, position, rotation, 0)
{
    static const u32 enable_sub_entities_id = Generate_MiniMD5("enable_sub_entities");
    m_accessor.Add_Bool(enable_sub_entities_id, &m_enable_sub_entities);
}

Level_Obj_Node::~Level_Obj_Node() = default;

void Level_Obj_Node::Initialize()
{
    Level_Obj_Entity::Initialize();
    Register_Sub_Entities();
}

void Level_Obj_Node::Register_Sub_Entities()
{
    if (!m_enable_sub_entities || !Has_Proto())
        return;
    // A node without a group takes its own id as group before anything is spawned.
    if (m_group_id == 0)
        m_group_id = m_obj_id;
    m_proto->Spawn_Node_Entities(Level_Entities(m_level), m_position, m_obj_id);
}

void Level_Obj_Node::On_Child_Added(Entity_Base* child)
{
    if (child == nullptr)
        return;
    const Vec2& p = child->Get_Position();
    m_children.push_back({child->Get_Obj_Id(), child->Get_Obj_Type(), p.x - m_position.x, p.y - m_position.y});
}

void Level_Obj_Node::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    Move_Children();
}

void Level_Obj_Node::Move_Children()
{
    // Rotation grows from up towards +x, against the usual mathematical sense, hence the minus. A
    // quarter turn (1.57) with offset (0, 2) gives c = 0 and s = -1, so the child stands at (2, 0)
    // from the node.
    const float a = -m_rotation;
    const float c = std::cos(a);
    const float s = std::sin(a);
    for (u32 i = 0; i < Get_Child_Count(); ++i) {
        Entity_Base* child = Get_Child(i);
        if (child == nullptr)
            continue;
        const Child& r = m_children[i];
        child->Set_Position({m_position.x + r.m_offset_x * c - r.m_offset_y * s,
                             m_position.y + r.m_offset_x * s + r.m_offset_y * c});
    }
}

void Level_Obj_Node::On_Kill()
{
    Level_Obj_Entity::On_Kill();
    // Children that are gone or already dead are passed over.
    for (u32 i = 0; i < Get_Child_Count(); ++i)
        if (Entity_Base* child = Get_Child(i))
            if (child->Is_Alive())
                child->Kill();
}

Entity_Base* Level_Obj_Node::Get_Child(u32 index) const
{
    if (index >= m_children.size())
        return nullptr;
    Entity_Manager* entities = Level_Entities(m_level);
    return entities != nullptr ? entities->Get_Entity(m_children[index].m_id) : nullptr;
}

bool Level_Obj_Node::Has_Child(const Entity_Base* entity) const
{
    if (entity == nullptr)
        return false;
    for (const Child& r : m_children)
        if (r.m_id == entity->Get_Obj_Id())
            return true;
    return false;
}

void Level_Obj_Node::Set_Sub_Entities_Active(bool active, s32 type_filter)
{
    for (u32 i = 0; i < Get_Child_Count(); ++i) {
        if (type_filter != 0 && m_children[i].m_type != type_filter)
            continue;
        if (Entity_Base* child = Get_Child(i))
            child->Set_Active(active);
    }
}

void Level_Obj_Node::On_Event(const Entity_Remove_Event* event)
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].m_id == event->m_obj_id && m_children[i].m_type == event->m_obj_type) {
            // The last record fills the gap, so removal is cheap but order is lost: removing A
            // from A, B, C leaves C, B. Don't keep an index across a removal.
            m_children[i] = m_children.back();
            m_children.pop_back();
            return;
        }
    }
}
