// Invisible_Wall: its body made by the collision manager, switched by the wall's event.
#include "Game/Entities/Level_Obj_Defs/Invisible_Wall.h"

#include "Core/Log.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Level_Services.h"

using namespace JQZ_ORVO;

Invisible_Wall::Invisible_Wall(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
}

Invisible_Wall::~Invisible_Wall()
{
    m_body.Reset();
}

void Invisible_Wall::Set_Box_Size(float width, float height)
{
    // Written as negated comparisons so that a NaN size is refused as well. A refused size leaves
    // m_body as it was.
    if (!(width > 0.0f) || !(height > 0.0f)) {
        JQZ_LOG_ERROR("Invisible wall at (%.2f, %.2f): size %.2f x %.2f is not above 0; no wall", m_position.x,
                      m_position.y, width, height);
        return;
    }
    Collision_Manager* collision = Level_Collision(m_level);
    if (collision == nullptr)
        return;
    // The box is centred on the position: 4 by 2 gives corners (-2, -1) and (2, 1). A later call
    // replaces the body held before.
    m_body = collision->Create_Box_Body({-0.5f * width, -0.5f * height, 0.5f * width, 0.5f * height}, m_position,
                                        m_obj_id);
    // The body takes its angle with the opposite sign to the entity's rotation.
    if (m_body)
        m_body->Set_Angle(-m_rotation);
}

void Invisible_Wall::On_Invoke(const Event_Invoke& invoke)
{
    // An event id of 0 means the wall has no event and cannot be switched.
    if (m_event_id == 0 || static_cast<u32>(invoke.m_event_id) != m_event_id || !m_body)
        return;
    // Only the low byte of the kind is read: 0 makes the wall solid, any other value takes it out.
    m_body->Set_Physics_Enabled((invoke.m_kind & 0xFF) == 0);
}

AA_Box_2D Invisible_Wall::Get_Bounding_Box()
{
    // Until Set_Box_Size has made a body, the base class supplies the box.
    return m_body ? m_body->Get_World_Box() : Level_Obj_Entity::Get_Bounding_Box();
}
