// Enemy_Col_Box and Push_Out_Box: their boxes sized by their keys, enabled with the active flag.
#include "Game/Entities/Level_Obj_Defs/Area_Box_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Groups.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

Area_Box_Obj::Area_Box_Obj(s32 obj_type, u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(obj_type, obj_id, position, rotation, 0)
{
    static const u32 width_id = Generate_MiniMD5("width");
    static const u32 height_id = Generate_MiniMD5("height");
    m_accessor.Add_Float(width_id, &m_width);
    m_accessor.Add_Float(height_id, &m_height);
}

void Area_Box_Obj::Set_Active(bool active)
{
    // Repeated calls with the current value stop here, so the base and the collision object are
    // touched only on a real change.
    if (active == m_is_active)
        return;
    Level_Obj_Entity::Set_Active(active);
    // The collision object's own state is compared as well, because the box may not exist yet or
    // may already match the new flag after the base call.
    if (!m_collision_box || active == m_collision_box->Is_Enabled())
        return;
    if (active)
        m_collision_box->Enable();
    else
        m_collision_box->Disable();
}

void Area_Box_Obj::Set_Box_Size(float width, float height)
{
    // Only the fields change here. The Initialize methods below turn them into a collision box, so
    // the size in force when they run is the one used.
    m_width = width;
    m_height = height;
}

Enemy_Col_Box::Enemy_Col_Box(u32 obj_id, const Vec2& position, float rotation)
    : Area_Box_Obj(type_id, obj_id, position, rotation)
{
    m_dyn_col_group = group_enemy_col_box;
}

void Enemy_Col_Box::Initialize()
{
    Area_Box_Obj::Initialize();
    // The keyed size applies only when the base Initialize left no box; Push_Out_Box sets its size
    // in either case.
    if (!m_collision_box)
        Set_Collision_Box_Size(m_width, m_height);
}

Push_Out_Box::Push_Out_Box(u32 obj_id, const Vec2& position, float rotation)
    : Area_Box_Obj(type_id, obj_id, position, rotation)
{
}

void Push_Out_Box::Initialize()
{
    Area_Box_Obj::Initialize();
    Set_Collision_Box_Size(m_width, m_height);
}

void Push_Out_Box::Update(float dt)
{
    Area_Box_Obj::Update(dt);
    m_met.Check_Touch(*this, m_level, "is pushed out of it");
}
