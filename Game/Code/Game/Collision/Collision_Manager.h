// Collision_Manager: the physics world of a level and the collision objects that live in it.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec2.h"

#include <memory>

namespace JQZ_Ombrelite_Jul_2007 {
class Level;
} // namespace JQZ_Ombrelite_Jul_2007

class b2World;
class Collision_Object;
class Entity_Base;
class Rigid_Body;

/// Owns the Box2D world. Objects made while it is installed are bodies of that world; they
/// leave it when they die, and a manager that dies first cuts them loose. Main thread only.
class Collision_Manager {
public:
    /// Most dynamic objects the world holds.
    static constexpr JQZ_ORVO::u32 max_objects = 512;

    Collision_Manager();
    virtual ~Collision_Manager();
    Collision_Manager(const Collision_Manager&) = delete;
    Collision_Manager& operator=(const Collision_Manager&) = delete;

    /// A counted dynamic object of group owned by owner (no body until it gets a box).
    virtual void Create_Object(JQZ_ORVO::Ref_Ptr<Collision_Object>& out, JQZ_ORVO::s32 group, Entity_Base* owner);
    /// A counted box body {min x, min y, max x, max y} about offset, owned by owner; empty when
    /// the world is full.
    virtual void Create_Box_Object(JQZ_ORVO::Ref_Ptr<Collision_Object>& out, const JQZ_ORVO::AA_Box_2D& box,
                                   const JQZ_ORVO::Vec2& offset, Entity_Base* owner);
    /// A dynamic body at position with angle (radians), velocity and angular velocity, one box
    /// fixture of box's half size about the body's origin and the material given; empty when
    /// max_objects rigid bodies live.
    virtual void Create_Box_Rigid_Body(JQZ_ORVO::Ref_Ptr<Rigid_Body>& out, const JQZ_ORVO::Vec2& position, float angle,
                                       const JQZ_ORVO::Vec2& velocity, float angular_velocity,
                                       const JQZ_ORVO::AA_Box_2D& box, float density, float friction,
                                       float restitution);
    /// The same with preconfigured shape shape_id (0: half extents 0.115 x 0.115, 1: 0.075 x 0.15,
    /// others no fixture), density 8 when density is not above 0, friction and restitution 0.3.
    virtual void Create_Shape_Rigid_Body(JQZ_ORVO::Ref_Ptr<Rigid_Body>& out, JQZ_ORVO::u32 shape_id,
                                         const JQZ_ORVO::Vec2& position, float angle, const JQZ_ORVO::Vec2& velocity,
                                         float angular_velocity, float density);
    /// One step of the physics world.
    virtual void Step(float dt);
    /// The overlap pass that follows the step.
    virtual void Report_Overlaps() {}
    /// Takes the static collision of the gameplay layer's level; the scene's shapes join the world once
    /// the level data carries them.
    virtual void Add_Scene_Collision(JQZ_Ombrelite_Jul_2007::Level* level);
    /// The id of the level whose static collision was added last (0 for none).
    JQZ_ORVO::u32 Get_Scene_Collision_Level() const { return m_scene_level_id; }

    /// The Box2D world.
    b2World* Get_World() const { return m_world.get(); }
    /// Number of live objects with a body.
    JQZ_ORVO::u32 Get_Body_Count() const { return m_body_count; }
    /// Number of live rigid bodies.
    JQZ_ORVO::u32 Get_Rigid_Body_Count() const { return m_rigid_body_count; }

private:
    friend class Collision_Object;
    friend class Rigid_Body;
    void Remove_Body(Collision_Object& object);
    void Remove_Rigid_Body(Rigid_Body& body);
    void Add_Rigid_Body(JQZ_ORVO::Ref_Ptr<Rigid_Body>& out, const JQZ_ORVO::Vec2& position, float angle,
                        const JQZ_ORVO::Vec2& velocity, float angular_velocity, const JQZ_ORVO::Vec2* half_size,
                        float density, float friction, float restitution);

    std::unique_ptr<b2World> m_world;
    Collision_Object* m_objects[max_objects] = {};
    JQZ_ORVO::u32 m_body_count = 0;
    JQZ_ORVO::u32 m_scene_level_id = 0;
    Rigid_Body* m_rigid_bodies[max_objects] = {};
    JQZ_ORVO::u32 m_rigid_body_count = 0;
};

/// Creates the manager into out and installs it (the one the creation functions use).
void Create_Collision_Manager(JQZ_ORVO::Owner_Ptr<Collision_Manager>& out);
/// The installed manager, or null.
Collision_Manager* Get_Collision_Manager();
