// Collision_Object: a logical shape in a collision group that takes part in the overlap pass only.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Game/Collision/Collision_Groups.h"
#include "K_Olva/Vec2.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>

class Collision_Manager;
class Collision_Object;
class Entity_Base;

/// What an owner hands to Collision_Object::Enable to hear of overlaps (Part of the overlap pass).
class Collision_Report_Listener {
public:
    virtual ~Collision_Report_Listener() = default;
    /// other began to overlap own (once, at the pass that found it).
    virtual void On_Overlap_Begin(Collision_Object& own, Collision_Object& other) = 0;
    /// other no longer overlaps own, or was disabled or released.
    virtual void On_Overlap_End(Collision_Object& own, Collision_Object& other);
};

/// A circle or convex polygon with a group, an owner and a transform. It is no body of the physics
/// world: the collision manager's overlap pass tests it against the other objects of its table.
/// Counted: the manager's table holds one reference, each owner one more. Main thread only.
class alignas(64) Collision_Object : public JQZ_ORVO::Ref_Counted {
public:
    /// Most objects remembered as overlapping, per pass and as of the last pass.
    static constexpr JQZ_ORVO::u32 max_overlaps = 16;

    enum Shape_Kind : JQZ_ORVO::s32 { shape_none = -1, shape_circle = 0, shape_polygon = 1 };

    Collision_Object(JQZ_ORVO::s32 group, Entity_Base* owner);
    Collision_Object(const Collision_Object&) = delete;
    Collision_Object& operator=(const Collision_Object&) = delete;

    /// A circle of radius about the object's origin.
    void Set_Circle(float radius);
    /// An unrotated box width x height about centre (object frame).
    void Set_Box(float width, float height, const JQZ_ORVO::Vec2& centre);
    /// The given axis-aligned box (object frame).
    void Set_Box_From(const JQZ_ORVO::AA_Box_2D& box);
    /// An unrotated box width x height about the origin.
    void Set_Box_Size(float width, float height);
    /// Position and game angle (radians).
    void Set_Transform(const JQZ_ORVO::Vec2& position, float angle);

    /// The shape's box in the object's frame.
    JQZ_ORVO::AA_Box_2D Get_Local_Box() const;
    /// The shape's box at the object's transform.
    JQZ_ORVO::AA_Box_2D Get_World_Box() const
    {
        // Unturned, the box is the local one moved: the same sums the turned form makes with a
        // rotation of exactly (1, 0), and rounding keeps the order of the corners, so the same bits.
        if (m_angle == 0.0f)
            return {m_local_box.min_x + m_position.x, m_local_box.min_y + m_position.y,
                    m_local_box.max_x + m_position.x, m_local_box.max_y + m_position.y};
        return Get_Turned_World_Box();
    }

    /// Takes part in the overlap pass; listener (may be null) hears of overlaps.
    void Enable(Collision_Report_Listener* listener = nullptr);
    /// Out of the pass: the listener is dropped and the overlaps forgotten without telling anybody.
    void Disable();
    bool Is_Enabled() const { return m_enabled; }

    /// The objects overlapping this one as of the last pass, [first, last).
    Collision_Object* const* Overlaps_Begin() const { return m_overlaps; }
    Collision_Object* const* Overlaps_End() const { return m_overlaps + m_overlap_count; }
    JQZ_ORVO::u32 Get_Overlap_Count() const { return m_overlap_count; }

    /// The owning entity (null for none, or when the owner is not an entity).
    void Set_Owner(Entity_Base* owner);
    Entity_Base* Get_Owner() const { return m_owner_is_entity ? static_cast<Entity_Base*>(m_owner) : nullptr; }
    /// An owner that is no entity (the bullet of a beam, a boss part).
    void Set_Owner_Value(void* value);
    void* Get_Owner_Value() const { return m_owner; }

    /// A value for the owner's own use, -1 initially.
    void Set_Id(JQZ_ORVO::s32 id) { m_id = id; }
    JQZ_ORVO::s32 Get_Id() const { return m_id; }

    JQZ_ORVO::s32 Get_Group() const { return m_group; }
    void Set_Group(JQZ_ORVO::s32 group) { m_group = group; }

    Shape_Kind Get_Shape_Kind() const { return m_shape_kind; }
    const b2CircleShape& Get_Circle() const { return m_circle; }
    /// The polygon in the object's frame; a box's corners are lower left, lower right, upper right,
    /// upper left.
    const b2PolygonShape& Get_Polygon() const { return m_polygon; }
    const JQZ_ORVO::Vec2& Get_Position() const { return m_position; }
    float Get_Angle() const { return m_angle; }
    /// True while the transform has no rotation (the pass then compares box corners).
    bool Is_Unrotated() const { return m_angle == 0.0f; }
    /// The physics world's transform of the object (its rotation kept since the angle last changed).
    b2Transform Get_Physics_Transform() const { return b2Transform(b2Vec2(m_position.x, m_position.y), m_rotation); }
    Collision_Report_Listener* Get_Listener() const { return m_listener; }

private:
    friend class Collision_Manager_Impl;

    /// Get_World_Box of a turned object.
    JQZ_ORVO::AA_Box_2D Get_Turned_World_Box() const;
    /// Keeps a polygon's box turned by m_rotation about the origin, for Get_Turned_World_Box.
    void Fit_Turned_Box();
    /// Appends other to the current pass's list; false when the list is full.
    bool Add_Current(Collision_Object* other);
    /// Forgets other in both lists (it left the table).
    void Forget(const Collision_Object* other);

    // What the overlap pass reads of every object, whether it meets others or not, sits with the
    // reference count in the object's first cache line; the shapes and lists follow.
    Shape_Kind m_shape_kind = shape_none;
    /// The shape's box in its own frame, kept with the shape (what an unturned object's box moves).
    JQZ_ORVO::AA_Box_2D m_local_box = {0.0f, 0.0f, 0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_position = {0.0f, 0.0f};
    float m_angle = 0.0f;
    bool m_enabled = false;
    bool m_owner_is_entity = false;
    bool m_released = false; ///< put out of the pass by the manager: no owner holds it any more
    JQZ_ORVO::s32 m_group;
    JQZ_ORVO::u32 m_current_count = 0;
    JQZ_ORVO::u32 m_overlap_count = 0;
    JQZ_ORVO::s32 m_id = -1;
    Collision_Report_Listener* m_listener = nullptr;
    void* m_owner = nullptr;
    /// The physics world's rotation for m_angle, made when the angle changes, not in every test.
    b2Rot m_rotation;
    /// A polygon's corners turned by m_rotation, their box before the position is added (valid when
    /// m_turned_box_fitted): the overlap pass asks for every turned object's box every pass.
    JQZ_ORVO::AA_Box_2D m_turned_box = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_turned_box_fitted = false;
    b2CircleShape m_circle;
    b2PolygonShape m_polygon;
    Collision_Object* m_current[max_overlaps] = {};
    Collision_Object* m_overlaps[max_overlaps] = {};
};

/// A new object of group owned by owner through manager (empty when its table is full); a lone
/// object outside any table without a manager.
void Create_Collision_Object(JQZ_ORVO::Ref_Ptr<Collision_Object>& out, JQZ_ORVO::s32 group, Entity_Base* owner,
                             Collision_Manager* manager);
