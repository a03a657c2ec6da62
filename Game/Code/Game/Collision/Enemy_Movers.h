// The enemies' movers: one hugs surfaces of any orientation, one walks over floors.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Game/Collision/Collision_Shapes.h"
#include "K_Olva/Vec2.h"

#include <box2d/b2_polygon_shape.h>

#include <cfloat>

class Collision_Body;
class Collision_Manager_Impl;
class b2World;

/// Keeps a crawler glued to a floor, wall or ceiling and carries it round corners. Sees only
/// bodies that are not dynamic. Counted; main thread only.
class Enemy_Mover_Hug_Surface : public JQZ_ORVO::Ref_Counted {
public:
    struct Hug_Result {
        bool in_air;
        Collision_Body* surface; ///< the body of the surface hit, null for level geometry or none
    };
    struct Surface_Result {
        bool found;
        JQZ_ORVO::Vec2 normal;
    };

    explicit Enemy_Mover_Hug_Surface(b2World* world) : m_world(world) {}
    ~Enemy_Mover_Hug_Surface() override;

    /// Moves the location along the surface by a signed distance (surface below: positive is right).
    Hug_Result Move_Hug(float distance);
    /// Tries a straight move of a box of half extents (size, size) about centre_offset and reports
    /// the surface met.
    Surface_Result Find_Surface(const JQZ_ORVO::Vec2& movement, float size, const JQZ_ORVO::Vec2& centre_offset);

    /// Set by the owner, updated by the mover.
    JQZ_ORVO::Vec2 m_location = {0.0f, 0.0f};
    /// Unit vector from the location into the surface.
    JQZ_ORVO::Vec2 m_down = {0.0f, -1.0f};
    /// Set by Find_Surface once the mover touches nothing; stays set.
    bool m_lost_contact = false;
    /// Shown in the failure line; reset when a wall ahead is found.
    JQZ_ORVO::u32 m_failures = 0;

private:
    friend class Collision_Manager_Impl;
    b2World* m_world;
    /// The manager that made the mover; it cuts the mover loose from its world when it goes first.
    Collision_Manager_Impl* m_manager = nullptr;
};

/// Walks an enemy over floors with the player's step-and-drop movement. Counted; main thread only.
class Enemy_Mover_Level_Surface : public JQZ_ORVO::Ref_Counted {
public:
    struct Move_Result {
        bool on_ground;
        float blocked_x;
    };

    /// start_free: created inside geometry, the mover moves freely until its body is clear of it.
    Enemy_Mover_Level_Surface(b2World* world, const Level_Surface_Shape& values, bool start_free)
        : m_world(world), m_values(values), m_colliding(!start_free)
    {
        Set_Level_Surface_Shape(m_body_shape, values);
    }
    ~Enemy_Mover_Level_Surface() override;

    Move_Result Move(const JQZ_ORVO::Vec2& movement);

    bool Is_Colliding() const { return m_colliding; }
    const Level_Surface_Shape& Get_Values() const { return m_values; }
    const b2PolygonShape& Get_Body_Shape() const { return m_body_shape; }

    /// Set by the owner before the first move.
    JQZ_ORVO::Vec2 m_location = {FLT_MAX, FLT_MAX};

private:
    friend class Collision_Manager_Impl;
    b2World* m_world;
    Collision_Manager_Impl* m_manager = nullptr;
    Level_Surface_Shape m_values;
    b2PolygonShape m_body_shape;
    bool m_colliding;
};
