// Collision_Manager: the collision world of one level.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Game/Collision/Collision_Shapes.h"
#include "K_Olva/Vec2.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Scene_Stream;
struct Scene_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

class b2PolygonShape;
class b2World;
class Cast_Helper;
class Character_Mover;
class Collision_Body;
class Collision_Object;
class Enemy_Mover_Hug_Surface;
class Enemy_Mover_Level_Surface;
class Entity_Base;

/// The closest hit of a segment against the bodies that are not dynamic.
struct Ray_Hit {
    bool hit;
    JQZ_ORVO::Vec2 point;
    JQZ_ORVO::Vec2 normal;
};

/// Owns the Box2D world (the level's static geometry and the moving physics bodies), the table of
/// dynamic collision objects, the players' character movers and the group matrix. Once per
/// gameplay step the game manager calls Step, then Report_Overlaps. Everything else that asks the
/// level geometry something asks here. Main thread only.
class Collision_Manager {
public:
    /// Most dynamic collision objects in the table.
    static constexpr JQZ_ORVO::u32 max_objects = 512;
    /// Most character movers (one per player).
    static constexpr JQZ_ORVO::u32 max_movers = 2;

    virtual ~Collision_Manager() = default;

    /// One world step of dt (10 velocity and 8 position iterations); forces are cleared after it.
    virtual void Step(float dt) = 0;
    /// The overlap pass: listeners hear of overlaps that began and ended since the last pass.
    virtual void Report_Overlaps() = 0;
    /// The scene's collision meshes as static bodies, one per convex polygon, each carrying its
    /// mesh's surface value.
    virtual void Add_Level_Geometry(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                                    const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene) = 0;
    /// One static polygon of level geometry carrying its surface value (what Add_Level_Geometry
    /// adds per polygon).
    virtual void Add_Level_Polygon(const b2PolygonShape& shape, JQZ_ORVO::u32 surface_value) = 0;
    /// The box enclosing every level polygon added; false (and out untouched) before
    /// the first.
    virtual bool Get_Level_Box(JQZ_ORVO::AA_Box_2D& out) const = 0;
    /// A static body: a regular polygon of 6 (kind 0) or 12 corners at radius about position.
    virtual JQZ_ORVO::Ref_Ptr<Collision_Body> Create_Round_Body(const JQZ_ORVO::Vec2& position, JQZ_ORVO::u32 kind,
                                                                float radius, JQZ_ORVO::u32 user_value) = 0;
    /// A static body with one box shape (box in the body's frame).
    virtual JQZ_ORVO::Ref_Ptr<Collision_Body> Create_Box_Body(const JQZ_ORVO::AA_Box_2D& box,
                                                              const JQZ_ORVO::Vec2& position,
                                                              JQZ_ORVO::u32 user_value) = 0;
    /// A static body of the polygons of a scene's collision meshes scaled by (x, y, 1); empty when
    /// they yield no polygon.
    virtual JQZ_ORVO::Ref_Ptr<Collision_Body> Create_Mesh_Body(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                                                               const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene,
                                                               const JQZ_ORVO::Vec2& position,
                                                               JQZ_ORVO::u32 user_value,
                                                               const JQZ_ORVO::Vec2& scale) = 0;
    /// A dynamic body with one box shape of box's half size about its origin.
    virtual JQZ_ORVO::Ref_Ptr<Collision_Body> Create_Dynamic_Box_Body(const JQZ_ORVO::Vec2& position, float angle,
                                                                      const JQZ_ORVO::Vec2& velocity,
                                                                      float angular_velocity,
                                                                      const JQZ_ORVO::AA_Box_2D& box, float density,
                                                                      float friction, float restitution) = 0;
    /// A dynamic body with a preconfigured shape (density 8 when density is not above 0).
    virtual JQZ_ORVO::Ref_Ptr<Collision_Body> Create_Shape_Body(JQZ_ORVO::u32 shape_id, const JQZ_ORVO::Vec2& position,
                                                                float angle, const JQZ_ORVO::Vec2& velocity,
                                                                float angular_velocity, float density) = 0;
    /// A dynamic collision object of group owned by owner, appended to the table; empty, with an
    /// error line, when the table is full.
    virtual JQZ_ORVO::Ref_Ptr<Collision_Object> Create_Object(JQZ_ORVO::s32 group, Entity_Base* owner) = 0;
    /// The closest hit of the segment against the bodies that are not dynamic.
    virtual Ray_Hit Ray_Cast(const JQZ_ORVO::Vec2& from, const JQZ_ORVO::Vec2& to) = 0;
    /// True when the object's polygon at its transform overlaps a body that is not dynamic.
    virtual bool Overlaps_Level(const Collision_Object& object) = 0;
    /// True when point lies inside a body that is not dynamic.
    virtual bool Point_In_Level(const JQZ_ORVO::Vec2& point) = 0;
    /// A character mover on this world, appended to the mover list; empty, with an error line,
    /// when both places are taken.
    virtual JQZ_ORVO::Ref_Ptr<Character_Mover> Create_Character_Mover() = 0;
    virtual JQZ_ORVO::Ref_Ptr<Enemy_Mover_Hug_Surface> Create_Surface_Hugger() = 0;
    virtual JQZ_ORVO::Ref_Ptr<Enemy_Mover_Level_Surface> Create_Level_Surface_Mover(const Level_Surface_Shape& values,
                                                                                  bool start_free) = 0;
    /// Fills caster with the shapes of the bodies whose boxes meet box.
    virtual void Query_Box(Cast_Helper& caster, const JQZ_ORVO::AA_Box_2D& box, bool skip_dynamic) = 0;

    /// The physics world.
    virtual b2World* Get_World() const = 0;
    /// Live entries of the object table.
    virtual JQZ_ORVO::u32 Get_Object_Count() const = 0;
    virtual JQZ_ORVO::u32 Get_Mover_Count() const = 0;
    virtual Character_Mover* Get_Mover(JQZ_ORVO::u32 i) const = 0;
};

/// Creates a level's manager into out.
void Create_Collision_Manager(JQZ_ORVO::Owner_Ptr<Collision_Manager>& out);
