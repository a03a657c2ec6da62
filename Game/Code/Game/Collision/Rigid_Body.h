// Rigid_Body: a counted dynamic body of the collision manager's physics world.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec2.h"

class b2Body;
class Collision_Manager;

/// Moves with the physics world; the last release removes it from the world (a manager that dies
/// first cuts it loose, and it then stays where it was). Main thread only.
class Rigid_Body : public JQZ_ORVO::Ref_Counted {
public:
    ~Rigid_Body() override;

    /// The body's position.
    virtual JQZ_ORVO::Vec2 Get_Position() const;
    /// The body's angle, negated.
    virtual float Get_Angle() const;
    /// The body in the physics world (null once the world has gone).
    b2Body* Get_Body() const { return m_body; }

private:
    friend class Collision_Manager;
    Rigid_Body() = default;
    /// The world is going: keep the last place and forget the body.
    void Cut_Loose();

    b2Body* m_body = nullptr;
    Collision_Manager* m_manager = nullptr;
    JQZ_ORVO::Vec2 m_last_position = {0.0f, 0.0f};
    float m_last_angle = 0.0f;
};
