// Ledge_Hook_Obj: the grab test against the level and the solid boxes of the collidable entities.
#include "Game/Entities/Level_Obj_Defs/Ledge_Hook_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Players farther than this (squared) cannot reach the hook.
constexpr float Reach_Squared = 16.0f;
// How close a box must come to the hook to block it.
constexpr float Margin = 0.2f;

} // namespace

// Decides at every post-update whether a ledge hook can be grabbed and keeps its collision circle
// in step with screen and active state. Check_Grabbable goes from cheap to costly: distance to the
// nearest player, a ray across the ledge, then the boxes of collidable entities through
// Box_Blocks. The result stays in a flag until the next check. The circle is enabled only when the
// hook is both active and on screen, so screen changes and Set_Active each test the other
// condition.
Ledge_Hook_Obj::Ledge_Hook_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
    static const u32 disable_climb_id = Generate_MiniMD5("disable_climb");
    m_accessor.Add_Bool(disable_climb_id, &disable_climb);
    // The sign of the rotation gives the side, and 0 has none. The hook is still built, and
    // Get_Side then answers 1.
    if (rotation == 0.0f)
        JQZ_LOG_ERROR("WARNING!! Ledge hook at position (%.2f, %.2f) did not have a valid rotation", position.x,
                      position.y);
}

void Ledge_Hook_Obj::Initialize()
{
    Level_Obj_Entity::Initialize();
    Set_Collision_Circle(g_ledge_hook_radius);
    if (m_collision_box)
        m_collision_box->Set_Group(group_ledge_hook);
}

void Ledge_Hook_Obj::Post_Update(float dt)
{
    Level_Obj_Entity::Post_Update(dt);
    Check_Grabbable();
}

// Both tests use the box's centre and half size. With side 1 and the hook at (5, 3), a box centred
// at (4, 3) with half size 1 has its right edge at x = 5, so it blocks.
bool Ledge_Hook_Obj::Box_Blocks(const AA_Box_2D& box, float side) const
{
    const Vec2 c = box.Get_Center();
    const Vec2 h = {0.5f * (box.max_x - box.min_x), 0.5f * (box.max_y - box.min_y)};
    const float x = m_position.x;
    const float y = m_position.y;
    // Against the side of the box.
    const float dx = x - c.x;
    // A hook exactly level with the centre in x gets 0, which matches neither side.
    const float dx_side = dx > 0.0f ? 1.0f : (dx < 0.0f ? -1.0f : 0.0f);
    if (std::fabs(y - c.y) <= h.y + Margin && dx_side == side && std::fabs(x - (c.x + h.x * side)) < Margin)
        return true;
    // Resting on the ledge right above the hook.
    return c.y > y && std::fabs(c.y - h.y - y) < Margin && std::fabs(x - c.x) <= h.x + Margin;
}

void Ledge_Hook_Obj::Check_Grabbable()
{
    // Starts from false, so leaving early for want of a player in reach means not grabbable. Past
    // that point the flag is true, and only a found obstacle takes it back.
    m_grabbable = false;
    const Player_Manager* players = Level_Players(m_level);
    if (players == nullptr)
        return;
    const Vec2 to_player = players->Get_Vector_To_Nearest_Player(m_position);
    // Squared lengths avoid a root; the limit is 4 units, inclusive. An offset of (3, 2) gives 13
    // and passes, (3, 3) gives 18 and fails.
    if (to_player.x * to_player.x + to_player.y * to_player.y > Reach_Squared)
        return;
    m_grabbable = true;
    // With climbing disabled, what lies on the ledge doesn't matter, so reach alone decides.
    if (disable_climb)
        return;
    Collision_Manager* collision = Get_Collision_Manager();
    if (collision == nullptr)
        return;
    const float d = Get_Side();
    // The ray runs one unit across the edge, just above the hook: for a hook at (10, 5) with side
    // 1, from (10.2, 5.2) to (9.2, 5.2).
    const Vec2 from = {m_position.x + Margin * d, m_position.y + Margin};
    if (collision->Ray_Cast(from, {from.x - d, from.y}).hit) {
        m_grabbable = false;
        return;
    }
    // The solid bodies of the collidable entities (static or moved by the physics) block the hook
    // where they stand against it or rest on its ledge.
    Entity_Manager* entities = m_level != nullptr ? m_level->entities : nullptr;
    if (entities == nullptr)
        return;
    Entity_Base* const* begin = nullptr;
    Entity_Base* const* end = nullptr;
    entities->Get_Collidable_List(begin, end);
    for (Entity_Base* const* it = begin; it != end; ++it) {
        const Protoscene_Helper* proto = (*it)->Get_Proto();
        const Collision_Body* body = proto != nullptr ? proto->Get_Collision_Object() : nullptr;
        if (body == nullptr)
            continue;
        const Vec2 at = body->Get_Body_Position();
        const AA_Box_2D local = body->Get_Local_Box();
        if (Box_Blocks({at.x + local.min_x, at.y + local.min_y, at.x + local.max_x, at.y + local.max_y}, d)) {
            m_grabbable = false;
            return;
        }
    }
}

void Ledge_Hook_Obj::Update_Graphics(float dt)
{
    Level_Obj_Entity::Update_Graphics(dt);
    if (m_collision_box)
        m_collision_box->Set_Transform(m_position, m_rotation);
}

void Ledge_Hook_Obj::Screen_Activate()
{
    if (m_is_active && m_collision_box)
        m_collision_box->Enable();
}

void Ledge_Hook_Obj::Screen_Deactivate()
{
    if (m_is_active && m_collision_box)
        m_collision_box->Disable();
}

void Ledge_Hook_Obj::Set_Active(bool active)
{
    // Compared before the base call, which takes the new state. Off screen the circle is left
    // alone, since Screen_Activate enables it later if the hook is active.
    const bool changed = active != m_is_active;
    Level_Obj_Entity::Set_Active(active);
    if (!changed || m_screen_state != screen_on || !m_collision_box)
        return;
    if (active && !m_collision_box->Is_Enabled())
        m_collision_box->Enable();
    else if (!active && m_collision_box->Is_Enabled())
        m_collision_box->Disable();
}

void Ledge_Hook_Obj::On_Invoke(const Event_Invoke& invoke)
{
    if (m_event_id != 0)
        Set_Active((invoke.m_kind & 0xFF) != 0);
}
