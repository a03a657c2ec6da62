// Collision_Body: a static or dynamic body of the physics world made of up to 32 convex polygons.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec2.h"

#include <box2d/b2_polygon_shape.h>

class Character_Mover;
class Collision_Manager_Impl;
class b2Body;
class b2Fixture;

/// Moving platforms, physics debris, protoscene collision and bodies built from collision
/// meshes. Its fixtures carry the body as their user value, which is how the movers tell it from
/// the level geometry; a body that moves carries the character movers standing on it. Counted;
/// the last release destroys the physics body. A manager that goes first cuts its bodies loose:
/// they keep their last place and have no physics body from then on. Main thread only.
class Collision_Body : public JQZ_ORVO::Ref_Counted {
public:
    static constexpr JQZ_ORVO::u32 max_shapes = 32;
    /// Box2D's body types as the body keeps them.
    enum Body_Type : JQZ_ORVO::s32 { body_static = 0, body_dynamic = 2 };

    ~Collision_Body() override;
    Collision_Body(const Collision_Body&) = delete;
    Collision_Body& operator=(const Collision_Body&) = delete;

    /// Set_Transform with the current angle.
    void Set_Position(const JQZ_ORVO::Vec2& position);
    /// The simulated position of the physics body (the stored one without a physics body).
    JQZ_ORVO::Vec2 Get_Body_Position() const;
    /// Set_Transform with the current position.
    void Set_Angle(float angle);
    /// The simulated game angle of the physics body (the stored one without a physics body).
    float Get_Body_Angle() const;
    /// Moves the body (and the physics body) and carries the character movers that stand on it or
    /// that its shapes meet at the new place.
    void Set_Transform(const JQZ_ORVO::Vec2& position, float angle);
    /// Physics filter categories: everything the level holds, and thrown debris.
    static constexpr JQZ_ORVO::u16 category_default = 0x0001;
    static constexpr JQZ_ORVO::u16 category_debris = 0x0002;
    /// Debris meets the level and its bodies but passes through other debris.
    static constexpr JQZ_ORVO::u16 mask_debris = 0xFFFF & ~category_debris;
    /// The fixtures' category and mask, now and for a physics body made later.
    void Set_Filter(JQZ_ORVO::u16 category, JQZ_ORVO::u16 mask);
    JQZ_ORVO::u16 Get_Filter_Category() const { return m_filter_category; }
    JQZ_ORVO::u16 Get_Filter_Mask() const { return m_filter_mask; }
    /// On creates the physics body, off destroys it; nothing when already so.
    void Set_Physics_Enabled(bool on);
    bool Has_Physics_Body() const { return m_body != nullptr; }

    /// The box around all shapes turned by the angle, relative to the position.
    JQZ_ORVO::AA_Box_2D Get_Local_Box() const { return m_local_box; }
    /// Position plus local box.
    JQZ_ORVO::AA_Box_2D Get_World_Box() const;

    /// True when the shapes, placed at position with the body's angle, overlap the body shape of
    /// a character mover at its location.
    bool Overlaps_Mover_At(const JQZ_ORVO::Vec2& position) const;
    bool Overlaps_Mover() const { return Overlaps_Mover_At(m_position); }

    /// Ray_Cast_Local in the body's frame; point is in the world.
    bool Ray_Cast(const JQZ_ORVO::Vec2& from, const JQZ_ORVO::Vec2& to, JQZ_ORVO::Vec2& point) const;
    /// The segment against every shape, unrotated; point = from + (to - from) * nearest fraction.
    bool Ray_Cast_Local(const JQZ_ORVO::Vec2& from, const JQZ_ORVO::Vec2& to, JQZ_ORVO::Vec2& point) const;

    JQZ_ORVO::u32 Get_User_Value() const { return m_user_value; }
    const JQZ_ORVO::Vec2& Get_Position() const { return m_position; }
    float Get_Angle() const { return m_angle; }
    Body_Type Get_Body_Type() const { return m_type; }
    JQZ_ORVO::u32 Get_Shape_Count() const { return m_shape_count; }
    const b2PolygonShape& Get_Shape(JQZ_ORVO::u32 i) const { return m_shapes[i]; }
    b2Body* Get_Physics_Body() const { return m_body; }

    /// The body a fixture belongs to, or null for a fixture of the level geometry.
    static Collision_Body* From_Fixture(const b2Fixture* fixture);

private:
    friend class Collision_Manager_Impl;

    struct Material {
        float density;
        float friction;
        float restitution;
    };

    Collision_Body(Collision_Manager_Impl& manager, Body_Type type, JQZ_ORVO::u32 user_value, const Material& material);
    /// Appends a shape (false, with an error line, beyond max_shapes or for an empty shape).
    bool Add_Shape(const b2PolygonShape& shape);
    void Compute_Local_Box();
    void Create_Physics_Body();
    void Destroy_Physics_Body();
    /// The manager is going: keep the last place and forget the physics body.
    void Cut_Loose();
    /// True when the shapes at position meet mover's body at its location.
    bool Overlaps_One(const Character_Mover& mover, const JQZ_ORVO::Vec2& position) const;

    Collision_Manager_Impl* m_manager;
    JQZ_ORVO::Vec2 m_position = {0.0f, 0.0f};
    float m_angle = 0.0f;
    JQZ_ORVO::u32 m_user_value;
    JQZ_ORVO::AA_Box_2D m_local_box = {0.0f, 0.0f, 0.0f, 0.0f};
    Body_Type m_type;
    Material m_material;
    JQZ_ORVO::u32 m_shape_count = 0;
    b2PolygonShape m_shapes[max_shapes];
    b2Fixture* m_fixtures[max_shapes] = {};
    b2Body* m_body = nullptr;
    JQZ_ORVO::u16 m_filter_category = category_default;
    JQZ_ORVO::u16 m_filter_mask = 0xFFFF;
};
