// Collision_Object: a counted dynamic collision shape of the collision world, owned by an entity.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec2.h"

class Entity_Base;
class Collision_Manager;
class b2Body;

/// Groups of dynamic collision objects; group_cnt means none.
enum Dynamic_Collision_Group : JQZ_ORVO::s32 {
    group_level_obj = 12,
    group_cnt = 14,
};

/// A box or circle placed at a position with a rotation; enabled objects take part in collision.
class Collision_Object : public JQZ_ORVO::Ref_Counted {
public:
    Collision_Object(JQZ_ORVO::s32 group, Entity_Base* owner) : m_group(group), m_owner(owner) {}
    /// Leaves the physics world (when it still exists).
    ~Collision_Object() override;

    /// A circle of radius about the position.
    void Set_Circle(float radius);
    /// A rectangle of half sizes centred at centre (relative to the position).
    void Set_Box(const JQZ_ORVO::Vec2& centre, const JQZ_ORVO::Vec2& half_size);
    /// A centred rectangle width x height.
    void Set_Box_Size(float width, float height);
    void Set_Position(float x, float y);
    /// Rotation in radians.
    void Set_Rotation(float radians);
    /// The world box enclosing the shape.
    JQZ_ORVO::AA_Box_2D Get_Box() const;
    void Set_Enabled(bool on);
    void Enable() { Set_Enabled(true); }
    void Disable() { Set_Enabled(false); }
    /// While true, an attached object waits before enabling the shape again (nothing blocks yet).
    bool Is_Blocked() const { return m_blocked; }
    void Set_Blocked(bool blocked) { m_blocked = blocked; }
    bool Is_Enabled() const { return m_enabled; }
    /// The owner entity (null once released by it).
    Entity_Base* Get_Owner() const { return m_owner; }
    void Set_Owner(Entity_Base* owner) { m_owner = owner; }
    JQZ_ORVO::s32 Get_Group() const { return m_group; }
    const JQZ_ORVO::Vec2& Get_Position() const { return m_position; }
    float Get_Rotation() const { return m_rotation; }
    /// Half sizes and centre of the rectangle.
    const JQZ_ORVO::Vec2& Get_Half_Size() const { return m_half_size; }
    const JQZ_ORVO::Vec2& Get_Centre() const { return m_centre; }
    /// The body in the physics world, or null.
    b2Body* Get_Body() const { return m_body; }

private:
    friend class Collision_Manager;
    void Sync_Body();

    JQZ_ORVO::s32 m_group;
    Entity_Base* m_owner;
    JQZ_ORVO::Vec2 m_position = {0.0f, 0.0f};
    float m_rotation = 0.0f;
    bool m_circle = false;
    float m_radius = 0.0f;
    JQZ_ORVO::Vec2 m_centre = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_half_size = {0.5f, 0.5f};
    bool m_enabled = true;
    bool m_blocked = false;
    b2Body* m_body = nullptr;
    Collision_Manager* m_manager = nullptr;
};

/// A new dynamic collision object of group owned by owner (the collision manager's Create_Object).
void Create_Collision_Object(JQZ_ORVO::Ref_Ptr<Collision_Object>& out, JQZ_ORVO::s32 group, Entity_Base* owner);
/// A new box object {min x, min y, max x, max y} about offset owned by owner; a body of the
/// installed collision manager's world when there is one.
void Create_Box_Collision_Object(JQZ_ORVO::Ref_Ptr<Collision_Object>& out, const JQZ_ORVO::AA_Box_2D& box,
                                 const JQZ_ORVO::Vec2& offset, Entity_Base* owner);
