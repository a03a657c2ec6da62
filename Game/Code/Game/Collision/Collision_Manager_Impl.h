// Collision_Manager_Impl: the Box2D world, the object table, the movers and the overlap pass.
#pragma once

#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "System/Game_Context.h"

#include <box2d/b2_polygon_shape.h>

#include <memory>
#include <vector>

class Collision_Manager_Impl : public Collision_Manager {
public:
    Collision_Manager_Impl();
    ~Collision_Manager_Impl() override;
    Collision_Manager_Impl(const Collision_Manager_Impl&) = delete;
    Collision_Manager_Impl& operator=(const Collision_Manager_Impl&) = delete;

    void Step(float dt) override;
    void Report_Overlaps() override;
    void Add_Level_Geometry(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                            const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene) override;
    JQZ_ORVO::Ref_Ptr<Collision_Body> Create_Round_Body(const JQZ_ORVO::Vec2& position, JQZ_ORVO::u32 kind, float radius,
                                                        JQZ_ORVO::u32 user_value) override;
    JQZ_ORVO::Ref_Ptr<Collision_Body> Create_Box_Body(const JQZ_ORVO::AA_Box_2D& box, const JQZ_ORVO::Vec2& position,
                                                      JQZ_ORVO::u32 user_value) override;
    JQZ_ORVO::Ref_Ptr<Collision_Body> Create_Mesh_Body(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                                                       const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene,
                                                       const JQZ_ORVO::Vec2& position, JQZ_ORVO::u32 user_value,
                                                       const JQZ_ORVO::Vec2& scale) override;
    JQZ_ORVO::Ref_Ptr<Collision_Body> Create_Dynamic_Box_Body(const JQZ_ORVO::Vec2& position, float angle,
                                                              const JQZ_ORVO::Vec2& velocity, float angular_velocity,
                                                              const JQZ_ORVO::AA_Box_2D& box, float density,
                                                              float friction, float restitution) override;
    JQZ_ORVO::Ref_Ptr<Collision_Body> Create_Shape_Body(JQZ_ORVO::u32 shape_id, const JQZ_ORVO::Vec2& position,
                                                        float angle, const JQZ_ORVO::Vec2& velocity,
                                                        float angular_velocity, float density) override;
    JQZ_ORVO::Ref_Ptr<Collision_Object> Create_Object(JQZ_ORVO::s32 group, Entity_Base* owner) override;
    Ray_Hit Ray_Cast(const JQZ_ORVO::Vec2& from, const JQZ_ORVO::Vec2& to) override;
    bool Overlaps_Level(const Collision_Object& object) override;
    bool Point_In_Level(const JQZ_ORVO::Vec2& point) override;
    void Add_Level_Polygon(const b2PolygonShape& shape, JQZ_ORVO::u32 surface_value) override;
    bool Get_Level_Box(JQZ_ORVO::AA_Box_2D& out) const override;
    JQZ_ORVO::Ref_Ptr<Character_Mover> Create_Character_Mover() override;
    JQZ_ORVO::Ref_Ptr<Enemy_Mover_Hug_Surface> Create_Surface_Hugger() override;
    JQZ_ORVO::Ref_Ptr<Enemy_Mover_Level_Surface> Create_Level_Surface_Mover(const Level_Surface_Shape& values,
                                                                          bool start_free) override;
    void Query_Box(Cast_Helper& caster, const JQZ_ORVO::AA_Box_2D& box, bool skip_dynamic) override;

    b2World* Get_World() const override { return m_world.get(); }
    JQZ_ORVO::u32 Get_Object_Count() const override { return m_object_count; }
    JQZ_ORVO::u32 Get_Mover_Count() const override { return m_mover_count; }
    Character_Mover* Get_Mover(JQZ_ORVO::u32 i) const override { return i < m_mover_count ? m_movers[i] : nullptr; }
    const Collision_Group_Matrix& Get_Group_Matrix() const { return m_matrix; }

private:
    friend class Collision_Body;
    friend class Enemy_Mover_Hug_Surface;
    friend class Enemy_Mover_Level_Surface;

    /// An enemy mover is gone.
    void Forget_Mover(const Enemy_Mover_Hug_Surface* mover);
    void Forget_Mover(const Enemy_Mover_Level_Surface* mover);

    /// A body is born or dies: the manager cuts the live ones loose when it goes first.
    void Add_Body(Collision_Body* body);
    void Remove_Body(Collision_Body* body);
    /// Finishes a body made by a factory: physics body, transform, and (dynamic) its motion.
    void Finish_Body(Collision_Body& body, const JQZ_ORVO::Vec2& position, float angle, bool moving,
                     const JQZ_ORVO::Vec2& velocity, float angular_velocity);
    /// Build_Polygons' callback for a mesh body (context: the body).
    static void Add_Mesh_Body_Polygon(const b2PolygonShape& shape, JQZ_ORVO::u32 surface_value, void* context);
    /// True when a and b overlap at their transforms.
    static bool Objects_Overlap(const Collision_Object& a, const Collision_Object& b);

    std::unique_ptr<b2World> m_world;
    JQZ_ORVO::AA_Box_2D m_level_box = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_has_level_box = false;
    Collision_Group_Matrix m_matrix;
    JQZ_ORVO::u32 m_object_count = 0;
    Collision_Object* m_objects[max_objects] = {};
    Collision_Object* m_scratch[max_objects] = {};
    // The overlap pass's broad phase: the enabled objects by the left of their boxes (each box kept
    // beside its entry, so the sweep reads one array in order), and the pairs whose boxes meet
    // (i * max_objects + j, i < j; its room kept from pass to pass). The order of the last pass is
    // where the next one starts sorting: objects move little between passes.
    struct Sweep_Entry {
        float min_x;
        float max_x;
        float min_y;
        float max_y;
        JQZ_ORVO::u32 index;
        JQZ_ORVO::s32 group; ///< the object's, so the sweep screens pairs without reading the objects
    };
    Sweep_Entry m_sweep_order[max_objects] = {};
    JQZ_ORVO::u32 m_sweep_count = 0;
    std::vector<JQZ_ORVO::u32> m_pairs;
    JQZ_ORVO::u32 m_mover_count = 0;
    Character_Mover* m_movers[max_movers] = {};
    std::vector<Collision_Body*> m_bodies;
    std::vector<Enemy_Mover_Hug_Surface*> m_huggers;
    std::vector<Enemy_Mover_Level_Surface*> m_walkers;

    friend void Create_Collision_Manager(JQZ_ORVO::Owner_Ptr<Collision_Manager>& out);
    /// The game's collision manager when Create_Collision_Manager made it (last, so it leaves the
    /// context right after the destructor's body).
    std::unique_ptr<Game_Context_Entry<Collision_Manager>> m_context_entry;
};
