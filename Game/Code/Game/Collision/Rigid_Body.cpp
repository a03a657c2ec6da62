// Rigid_Body: reads its Box2D body; leaves the world with its last reference.
#include "Game/Collision/Rigid_Body.h"

#include "Game/Collision/Collision_Manager.h"

#include <box2d/box2d.h>

using namespace JQZ_ORVO;

Rigid_Body::~Rigid_Body()
{
    // Null after Cut_Loose, so a body that outlives its manager does not call into it.
    if (m_manager)
        m_manager->Remove_Rigid_Body(*this);
}

Vec2 Rigid_Body::Get_Position() const
{
    if (!m_body)
        return m_last_position;
    const b2Vec2& p = m_body->GetPosition();
    return {p.x, p.y};
}

float Rigid_Body::Get_Angle() const
{
    // Box2D counts angles counter-clockwise and the game clockwise; m_last_angle is already
    // negated.
    return m_body ? -m_body->GetAngle() : m_last_angle;
}

void Rigid_Body::Cut_Loose()
{
    // Read before the pointer is dropped; a second call keeps the stored place.
    if (m_body) {
        const b2Vec2& p = m_body->GetPosition();
        m_last_position = {p.x, p.y};
        m_last_angle = -m_body->GetAngle();
    }
    m_body = nullptr;
    m_manager = nullptr;
}
