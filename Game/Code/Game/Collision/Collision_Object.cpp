// Collision_Object: shapes and their world boxes.
#include "Game/Collision/Collision_Object.h"

#include "Game/Collision/Collision_Manager.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

void Collision_Object::Set_Circle(float radius)
{
    m_circle = true;
    m_radius = radius;
    m_centre = {0.0f, 0.0f};
}

void Collision_Object::Set_Box(const Vec2& centre, const Vec2& half_size)
{
    m_circle = false;
    m_centre = centre;
    m_half_size = half_size;
}

void Collision_Object::Set_Box_Size(float width, float height)
{
    Set_Box({0.0f, 0.0f}, {width * 0.5f, height * 0.5f});
}

AA_Box_2D Collision_Object::Get_Box() const
{
    if (m_circle)
        return {m_position.x - m_radius, m_position.y - m_radius, m_position.x + m_radius, m_position.y + m_radius};
    if (m_rotation == 0.0f) {
        const float cx = m_position.x + m_centre.x;
        const float cy = m_position.y + m_centre.y;
        return {cx - m_half_size.x, cy - m_half_size.y, cx + m_half_size.x, cy + m_half_size.y};
    }
    // The box enclosing the rotated rectangle.
    const float c = std::cos(m_rotation);
    const float s = std::sin(m_rotation);
    const float cx = m_position.x + m_centre.x * c - m_centre.y * s;
    const float cy = m_position.y + m_centre.x * s + m_centre.y * c;
    const float ex = std::fabs(c) * m_half_size.x + std::fabs(s) * m_half_size.y;
    const float ey = std::fabs(s) * m_half_size.x + std::fabs(c) * m_half_size.y;
    return {cx - ex, cy - ey, cx + ex, cy + ey};
}

Collision_Object::~Collision_Object()
{
    if (m_manager)
        m_manager->Remove_Body(*this);
}

void Collision_Object::Set_Position(float x, float y)
{
    m_position = {x, y};
    Sync_Body();
}

void Collision_Object::Set_Rotation(float radians)
{
    m_rotation = radians;
    Sync_Body();
}

void Collision_Object::Set_Enabled(bool on)
{
    m_enabled = on;
    if (m_body)
        m_body->SetEnabled(on);
}

void Collision_Object::Sync_Body()
{
    // The game turns clockwise (rows (c, -s), (s, c)); Box2D turns counter-clockwise.
    if (m_body) {
        m_body->SetTransform(b2Vec2(m_position.x, m_position.y), -m_rotation);
        m_body->SetEnabled(m_enabled);
    }
}

void Create_Collision_Object(Ref_Ptr<Collision_Object>& out, s32 group, Entity_Base* owner)
{
    if (Collision_Manager* manager = Get_Collision_Manager()) {
        manager->Create_Object(out, group, owner);
        return;
    }
    out = Ref_Ptr<Collision_Object>(new Collision_Object(group, owner));
}

void Create_Box_Collision_Object(Ref_Ptr<Collision_Object>& out, const AA_Box_2D& box, const Vec2& offset,
                                 Entity_Base* owner)
{
    if (Collision_Manager* manager = Get_Collision_Manager()) {
        manager->Create_Box_Object(out, box, offset, owner);
        if (out)
            return;
    }
    out = Ref_Ptr<Collision_Object>(new Collision_Object(group_cnt, owner));
    out->Set_Box({(box.min_x + box.max_x) * 0.5f + offset.x, (box.min_y + box.max_y) * 0.5f + offset.y},
                 {(box.max_x - box.min_x) * 0.5f, (box.max_y - box.min_y) * 0.5f});
}
