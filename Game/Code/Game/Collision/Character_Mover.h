// Character_Mover: moves a player's six-cornered body through the level geometry.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Game/Collision/Collision_Shapes.h"
#include "K_Olva/Vec2.h"

#include <box2d/b2_polygon_shape.h>

class Collision_Body;
class b2World;

/// What one move found.
struct Move_Result {
    bool on_ground;
    float wall_direction;             ///< -1, 0 or +1
    JQZ_ORVO::Vec2 correction;        ///< displacement by the unstick search and the edge nudge
    Collision_Body* ground_body;      ///< the body stood on, or null
    float slope_angle;                ///< radians, signed
    float slope_degrees;              ///< absolute
    JQZ_ORVO::Vec2 ground_normal;     ///< (0, 1) when there is none
    float lean_direction;             ///< -1, 0 or +1: standing on one shoulder only
    JQZ_ORVO::u32 surface_value;      ///< user value of the level geometry stood on (0 otherwise)
};

/// Created per player by Collision_Manager::Create_Character_Mover. The owner sets m_loc (the
/// point between the feet) before a move and reads it back after it. The ground body is kept
/// between moves so that moving bodies carry the mover. Counted; main thread only.
class Character_Mover : public JQZ_ORVO::Ref_Counted {
public:
    /// Standing height (tunable tessery__physics__player_height).
    static constexpr float default_height = 1.75f;
    /// Crouching height (tunable tessery__physics__player_height_crouch).
    static constexpr float default_crouch_height = 0.75f;

    explicit Character_Mover(b2World* world) : m_world(world) { Set_Character_Shape(m_body_shape, m_height, 0.0f); }

    /// Moves m_loc by movement (stepping up small steps when allow_step).
    Move_Result Move(const JQZ_ORVO::Vec2& movement, bool allow_step);
    /// The standing body (inset 0.02) at m_loc overlaps nothing.
    bool Can_Stand_Up() const;
    /// Two horizontal rays, at 1.3 and 0.5 above m_loc, reaching extra + 0.35 towards direction
    /// both hit something that is not a dynamic body.
    bool Is_Facing_Wall(float direction, float extra) const;

    bool Is_Crouched() const { return m_crouched; }
    void Set_Crouched(bool crouched) { m_crouched = crouched; }
    /// The standing and crouching heights (the tunables' values, read by the owner).
    void Set_Heights(float standing, float crouching)
    {
        m_height = standing;
        m_crouch_height = crouching;
    }
    Collision_Body* Get_Ground_Body() const { return m_ground_body; }
    /// The body shape of the last move, in the mover's frame.
    const b2PolygonShape& Get_Body_Shape() const { return m_body_shape; }
    b2World* Get_World() const { return m_world; }

    /// The point between the feet.
    JQZ_ORVO::Vec2 m_loc = {0.0f, 0.0f};
    /// How far moving bodies carried the mover since the owner last took it (and clears it).
    JQZ_ORVO::Vec2 Take_Carried()
    {
        const JQZ_ORVO::Vec2 carried = m_carried;
        m_carried = {0.0f, 0.0f};
        return carried;
    }

private:
    JQZ_ORVO::Vec2 m_carried = {0.0f, 0.0f};

    friend class Collision_Body;
    friend class Collision_Manager_Impl;
    /// A body that goes forgets itself here; the manager cuts the mover loose with its world.
    void Forget_Ground_Body(const Collision_Body* body)
    {
        if (m_ground_body == body)
            m_ground_body = nullptr;
    }

    b2World* m_world;
    bool m_crouched = false;
    float m_height = default_height;
    float m_crouch_height = default_crouch_height;
    b2PolygonShape m_body_shape;
    Collision_Body* m_ground_body = nullptr;
};
