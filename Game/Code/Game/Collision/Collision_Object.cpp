// Collision_Object: the shape, its boxes, and the overlap lists the manager's pass fills.
#include "Game/Collision/Collision_Object.h"

#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Collision_Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;

// Keeps a shape, its placement and the boxes derived from them in step, so that a move costs no
// more than storing a position. The shape setters refresh the local box and then the turned box;
// Set_Transform refits the turned box only when the angle changes. World box queries add the
// position to whichever box suits the angle. The two overlap lists are fixed arrays with counts,
// which Disable empties and Forget prunes of one object.
void Collision_Report_Listener::On_Overlap_End(Collision_Object&, Collision_Object&) {}

// m_angle is declared before m_rotation, so its default of 0 is already in place when the rotation
// is made from it.
Collision_Object::Collision_Object(s32 group, Entity_Base* owner) : m_group(group), m_rotation(Game_Rotation(m_angle))
{
    Set_Owner(owner);
}

void Collision_Object::Set_Circle(float radius)
{
    m_shape_kind = shape_circle;
    m_circle.m_p.SetZero();
    m_circle.m_radius = std::fabs(radius);
    // Get_Local_Box switches on m_shape_kind, so kind and shape must be set before this call.
    m_local_box = Get_Local_Box();
    // For a circle this only clears m_turned_box_fitted; otherwise the box of an earlier polygon
    // would still answer for it.
    Fit_Turned_Box();
}

void Collision_Object::Set_Box(float width, float height, const Vec2& centre)
{
    m_shape_kind = shape_polygon;
    // The shape takes half extents: a 4 x 2 box passes {2, 1}.
    Set_Box_Shape(m_polygon, {0.5f * width, 0.5f * height}, centre);
    m_local_box = Get_Local_Box();
    Fit_Turned_Box();
}

void Collision_Object::Set_Box_From(const AA_Box_2D& box)
{
    Set_Box(box.max_x - box.min_x, box.max_y - box.min_y, box.Get_Center());
}

void Collision_Object::Set_Box_Size(float width, float height)
{
    Set_Box(width, height, {0.0f, 0.0f});
}

void Collision_Object::Set_Transform(const Vec2& position, float angle)
{
    m_position = position;
    // Compared by bits: -0 turns by a rotation whose sine is -0, not +0.
    if (std::memcmp(&angle, &m_angle, sizeof angle) != 0) {
        m_angle = angle;
        m_rotation = Game_Rotation(angle);
        Fit_Turned_Box();
    }
}

void Collision_Object::Fit_Turned_Box()
{
    // The same products b2Mul makes, without the position: a position added to the least and the
    // greatest corner afterwards gives the bits it gives added to every corner first, since rounding
    // keeps the order of sums.
    m_turned_box_fitted = m_shape_kind == shape_polygon && m_polygon.m_count >= 3;
    if (!m_turned_box_fitted)
        return;
    const b2Rot& q = m_rotation;
    // With a quarter turn (c = 0, s = 1) the corner (2, 1) goes to (-1, 2), so a 4 x 2 box about
    // the origin fits as 2 x 4.
    const auto turned = [&q](const b2Vec2& v) { return b2Vec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y); };
    b2Vec2 lo = turned(m_polygon.m_vertices[0]);
    b2Vec2 hi = lo;
    for (int32 i = 1; i < m_polygon.m_count; ++i) {
        const b2Vec2 v = turned(m_polygon.m_vertices[i]);
        lo = b2Min(lo, v);
        hi = b2Max(hi, v);
    }
    m_turned_box = {lo.x, lo.y, hi.x, hi.y};
}

AA_Box_2D Collision_Object::Get_Local_Box() const
{
    const b2Transform identity(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));
    switch (m_shape_kind) {
    case shape_circle:
        return Shape_Box(m_circle, identity);
    case shape_polygon:
        return Shape_Box(m_polygon, identity);
    default:
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

AA_Box_2D Collision_Object::Get_Turned_World_Box() const
{
    if (m_turned_box_fitted)
        return {m_turned_box.min_x + m_position.x, m_turned_box.min_y + m_position.y,
                m_turned_box.max_x + m_position.x, m_turned_box.max_y + m_position.y};
    const b2Transform at = Get_Physics_Transform();
    switch (m_shape_kind) {
    case shape_circle:
        return Shape_Box(m_circle, at);
    case shape_polygon:
        return Shape_Box(m_polygon, at);
    default:
        // Without a shape the box shrinks to the point at the position.
        return {m_position.x, m_position.y, m_position.x, m_position.y};
    }
}

void Collision_Object::Enable(Collision_Report_Listener* listener)
{
    m_enabled = true;
    m_listener = listener;
}

void Collision_Object::Disable()
{
    m_enabled = false;
    m_listener = nullptr;
    // Only the counts are reset; stale pointers stay in the arrays beyond them and must not be
    // read.
    m_current_count = 0;
    m_overlap_count = 0;
}

void Collision_Object::Set_Owner(Entity_Base* owner)
{
    m_owner = owner;
    // Get_Owner casts the untyped pointer back only when this flag is set, so both change
    // together.
    m_owner_is_entity = owner != nullptr;
}

void Collision_Object::Set_Owner_Value(void* value)
{
    m_owner = value;
    m_owner_is_entity = false;
}

bool Collision_Object::Add_Current(Collision_Object* other)
{
    // The seventeenth overlap of a pass is refused and the list stays as it was.
    if (m_current_count == max_overlaps)
        return false;
    m_current[m_current_count++] = other;
    return true;
}

void Collision_Object::Forget(const Collision_Object* other)
{
    for (u32 i = 0; i < m_current_count;)
        if (m_current[i] == other)
            m_current[i] = m_current[--m_current_count];
        else
            ++i;
    for (u32 i = 0; i < m_overlap_count;)
        if (m_overlaps[i] == other)
            m_overlaps[i] = m_overlaps[--m_overlap_count];
        else
            ++i;
}

void Create_Collision_Object(Ref_Ptr<Collision_Object>& out, s32 group, Entity_Base* owner, Collision_Manager* manager)
{
    if (manager != nullptr) {
        out = manager->Create_Object(group, owner);
        return;
    }
    out = Ref_Ptr<Collision_Object>(new Collision_Object(group, owner));
}
