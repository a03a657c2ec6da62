// Collision_Manager_Impl: the Box2D world, the object table, the movers and the overlap pass.
#pragma once

#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"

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

    /// What the overlap pass's kept broad phase has done since the manager was made.
    struct Broad_Phase_Counts {
        JQZ_ORVO::u64 passes;
        JQZ_ORVO::u64 rebuilds;     ///< passes that found every pair anew
        JQZ_ORVO::u64 refits;       ///< entries whose pairs were found anew on their own
        JQZ_ORVO::u32 listed_pairs; ///< pairs listed after the last pass
    };
    const Broad_Phase_Counts& Get_Broad_Phase_Counts() const { return m_counts; }
    /// Off: every pass finds its pairs anew from the objects' own boxes, keeping nothing (the plain
    /// pass, which the kept one must match report for report).
    void Set_Keep_Broad_Phase(bool keep);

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

    // The overlap pass's broad phase, kept from pass to pass. Each entry of the table has a box
    // grown by a margin around its own (empty while it takes no part), and m_pairs lists the
    // entries whose grown boxes meet and whose groups are worth a test (i * max_objects + j with
    // i < j, ascending: the order of the table). While an object's box stays inside its grown box,
    // nothing about it is looked at again; an object that leaves it, changes group, starts or stops
    // taking part has its pairs found anew against every other grown box. Every pass then tests
    // only the listed pairs, by their own boxes first.
    struct Pass_Box {
        float min_x;
        float max_x;
        float min_y;
        float max_y;
    };
    /// Refits the grown boxes of the entries in m_refit and their pairs; the rest stay.
    void Refit_Pairs(JQZ_ORVO::u32 count);
    /// Grows every entry's box and finds all pairs again by sort and sweep.
    void Rebuild_Pairs(JQZ_ORVO::u32 count);

    Pass_Box m_box[max_objects] = {};       ///< this pass's box of each taking part, grown by the skin
    JQZ_ORVO::s32 m_group[max_objects] = {}; ///< this pass's group of each entry
    bool m_taking_part[max_objects] = {};
    Pass_Box m_grown[max_objects] = {};      ///< kept: the grown box (empty for an entry taking no part)
    JQZ_ORVO::s32 m_grown_group[max_objects] = {}; ///< kept: the group the entry's pairs were found under
    JQZ_ORVO::Vec2 m_anchor[max_objects] = {};     ///< kept: the lower left of its box when last grown
    JQZ_ORVO::u32 m_grown_count = 0;         ///< entries the kept boxes cover; later ones are new
    bool m_grown_valid = false;              ///< false until built, and after the table's order changed
    JQZ_ORVO::u32 m_refit[max_objects] = {};
    JQZ_ORVO::u32 m_refit_count = 0;
    bool m_refitting[max_objects] = {};
    std::vector<JQZ_ORVO::u32> m_pairs;
    std::vector<JQZ_ORVO::u32> m_new_pairs;
    std::vector<JQZ_ORVO::u32> m_merged_pairs;
    /// For a rebuild: the taking part by the left of their grown boxes.
    struct Sweep_Entry {
        float min_x;
        JQZ_ORVO::u32 index;
    };
    Sweep_Entry m_sweep_order[max_objects] = {};
    float m_margin;
    Broad_Phase_Counts m_counts = {0, 0, 0, 0};
    JQZ_ORVO::u32 m_mover_count = 0;
    Character_Mover* m_movers[max_movers] = {};
    std::vector<Collision_Body*> m_bodies;
    std::vector<Enemy_Mover_Hug_Surface*> m_huggers;
    std::vector<Enemy_Mover_Level_Surface*> m_walkers;
};
