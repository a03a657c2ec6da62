// Level_Obj_Entity: the trigger area with its tutorial and tip, and the helpers level objects share.
#include "Game/Entities/Core/Level_Object_Base.h"

#include "Core/MiniMD5.h"
#include "Engine/DG_Transform.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"

using namespace JQZ_ORVO;

namespace {

// Strict on both axes: touching boxes do not overlap.
bool Overlaps(const AA_Box_2D& a, const AA_Box_2D& b)
{
    return a.max_x > b.min_x && b.max_x > a.min_x && a.max_y > b.min_y && b.max_y > a.min_y;
}

} // namespace

Level_Obj_Entity::Level_Obj_Entity(s32 obj_type, u32 obj_id, const Vec2& position, float rotation, u32 default_proto_id)
    : Entity_Base(obj_id, position, rotation, default_proto_id)
{
    m_obj_type = obj_type;
    m_dyn_col_group = group_level_obj;
    static const u32 show_on_map_id = JQZ_Core_Dec_2005::Generate_MiniMD5("show_on_map");
    // The accessor is handed the member's address, not its value at construction.
    m_accessor.Add_Bool(show_on_map_id, &m_show_on_map);
}

Level_Obj_Entity::~Level_Obj_Entity() = default;

void Level_Obj_Entity::Inherit_From(Entity_Base* spawner)
{
    // The base runs first; a null spawner leaves the scale as it was.
    Entity_Base::Inherit_From(spawner);
    if (spawner != nullptr)
        m_scale = spawner->Get_Scale();
}

// Moves the trigger area along with the object, steps the tutorial, then handles the tip. The tip
// needs tutorial_done, which may be reached earlier in the same call, so both can happen in one
// update.
void Level_Obj_Entity::Update(float dt)
{
    Entity_Base::Update(dt);
    if (!m_trigger_area_set)
        return;
    const float cx = m_position.x + m_trigger_area_offset.x;
    const float cy = m_position.y + m_trigger_area_offset.y;
    // Only the box's extents count: the area is centred on its centre point.
    const float ex = (m_trigger_area_box.max_x - m_trigger_area_box.min_x) * 0.5f;
    const float ey = (m_trigger_area_box.max_y - m_trigger_area_box.min_y) * 0.5f;
    // A box from 2 to 6 in x gives ex = 2, the same area as a box from -2 to 2.
    const AA_Box_2D area = {cx - ex, cy - ey, cx + ex, cy + ey};
    // Set again only in the story tutorial branch, so it stays false for an object without a
    // tutorial, even while its tip shows.
    m_player_inside = false;
    Level_Obj_Services* services = m_level != nullptr ? m_level->level_objects : nullptr;

    if (m_tutorial_id == tutorial_none) {
        m_tutorial_state = tutorial_done;
    } else if (services == nullptr || !services->Is_Story()) {
        m_tutorial_state = tutorial_done;
    } else {
        AA_Box_2D box;
        // The second local player is only marked, on each update spent inside; the state below
        // follows the first player alone.
        if (services->Get_Local_Player_Box(1, box) && Overlaps(area, box))
            services->Mark_Collected(1, m_tutorial_id);
        m_player_inside = services->Get_Local_Player_Box(0, box) && Overlaps(area, box);
        if (m_tutorial_state == tutorial_waiting && m_player_inside) {
            // A tutorial the first player already had goes straight to done, which frees the tip
            // in this same update.
            if (services->Mark_Collected(0, m_tutorial_id)) {
                m_tutorial_new = true;
                m_tutorial_state = tutorial_marked_inside;
            } else {
                m_tutorial_state = tutorial_done;
            }
        } else if (m_tutorial_state == tutorial_marked_inside && !m_player_inside) {
            // In story play nothing in this method leads on from this state, so a newly marked
            // tutorial keeps holding the tip back.
            m_tutorial_state = tutorial_marked_left;
        }
    }

    if (m_tip_id == tip_none || m_tutorial_state != tutorial_done || services == nullptr)
        return;
    AA_Box_2D box;
    const bool inside = services->Get_Local_Player_Box(0, box) && Overlaps(area, box);
    if (!inside) {
        // Leaving the area rearms the tip for the next entry.
        m_tip_shown = false;
        return;
    }
    if (m_tip_shown)
        return;
    // Set before Get_Tip is asked, so an override that answers tip_none is not asked again until
    // the player has left and come back.
    m_tip_shown = true;
    // Get_Tip works on a copy, so what an override writes there does not replace m_tip_id.
    s32 tip = m_tip_id;
    bool queue = false;
    Get_Tip(tip, queue);
    if (tip == tip_none)
        return;
    if (queue)
        services->Queue_Tip_Id(tip);
    else
        services->Show_Tip(tip);
}

void Level_Obj_Entity::On_Death(const Damage_Info& info)
{
    Entity_Base::On_Death(info);
    Kill();
}

void Level_Obj_Entity::Set_Box_Size(float width, float height)
{
    Set_Collision_Box_Size(width, height);
}

bool Level_Obj_Entity::Is_Shown_On_Map()
{
    return m_show_on_map;
}

void Level_Obj_Entity::Get_Tip(s32&, bool&) {}

void Level_Obj_Entity::Set_Tip_Area(const AA_Box_2D& box, const Vec2& offset)
{
    m_trigger_area_box = box;
    m_trigger_area_offset = offset;
    m_trigger_area_set = true;
}

// The factors resize the area but do not move its centre. Bounds of 0 to 4 in x with scale 2 and
// factor 0.5 give ex = 2 around 4, so 2 to 6 from the position. The scale is read now; a later
// change needs another call. Without a scene the area shrinks to a point, which still counts as
// set and overlaps a box that surrounds it.
void Level_Obj_Entity::Set_Tip_Area_From_Proto(const Vec2& factors)
{
    const AA_Box_2D bounds = m_proto ? m_proto->Get_Bounds() : AA_Box_2D{0.0f, 0.0f, 0.0f, 0.0f};
    const Vec2 centre = bounds.Get_Center();
    const float ex = (bounds.max_x - bounds.min_x) * 0.5f * m_scale.x * factors.x;
    const float ey = (bounds.max_y - bounds.min_y) * 0.5f * m_scale.y * factors.y;
    Set_Tip_Area({-ex, -ey, ex, ey}, {centre.x * m_scale.x, centre.y * m_scale.y});
}

void Level_Obj_Entity::Spawn_Side_Pair(const Vec2& factors)
{
    Entity_Manager* manager = Level_Entities(m_level);
    if (manager == nullptr)
        return;
    static const u32 side_box_def = JQZ_Core_Dec_2005::Generate_MiniMD5("enemy_col_box");
    const AA_Box_2D bounds = m_proto ? m_proto->Get_Bounds() : AA_Box_2D{0.0f, 0.0f, 0.0f, 0.0f};
    const Vec2 centre = bounds.Get_Center();
    const float w = (bounds.max_x - bounds.min_x) * 0.5f * m_scale.x * factors.x;
    // w is half the scaled width, one side's share, while the 2 makes h the full height.
    const float h = (bounds.max_y - bounds.min_y) * 0.5f * m_scale.y * 2.0f * factors.y;
    const Vec2 c = {centre.x * m_scale.x, centre.y * m_scale.y};
    const s32 facing[2] = {-1, 1};
    // The halves meet at c.x whatever the factors: with c.x = 0 and w = 3 the centres are -1.5 and
    // 1.5, and the boxes span -3 to 0 and 0 to 3.
    const float centre_x[2] = {c.x - 0.5f * w, c.x + 0.5f * w};
    for (int i = 0; i < 2; ++i) {
        // A full manager refuses the box; the object then simply has no turning point there.
        Entity_Base* side = manager->Create_Entity(side_box_def, m_position, 0.0f, No_Entity_Idx);
        if (side == nullptr)
            continue;
        // Both entities are created at m_position; the facing and the box shape alone make one the
        // left side and the other the right.
        side->Set_Facing_Dir(facing[i]);
        side->Set_Collision_Box_Shape({centre_x[i] - 0.5f * w, c.y - 0.5f * h, centre_x[i] + 0.5f * w, c.y + 0.5f * h});
    }
}

Mtx44 Level_Obj_Entity::Get_Locator_Matrix() const
{
    static constexpr u32 particle_locator = 0xD408B2B0u;
    if (m_proto && m_proto->Has_Proto())
        if (const JQZ_Ombrelite_Jul_2007::DG_Transform* node = m_proto->Find_Tagged_Node(particle_locator, false))
            return node->Get_World_Matrix();
    // The sample scenes carry no locator: the object's own place stands in for it.
    Mtx44 m = Mtx44::Identity();
    // Elements 12 and 13 hold the x and y translation. The object's rotation and scale are left
    // out here, unlike a node's own world matrix, which is returned whole.
    m.m[12] = m_position.x;
    m.m[13] = m_position.y;
    return m;
}

Vec2 Level_Obj_Entity::Get_Locator_Point() const
{
    const Mtx44 m = Get_Locator_Matrix();
    return {m.m[12], m.m[13]};
}
