// Player_Cloth: the piece of cloth hanging from the player, a small Verlet grid pinned to a bone.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec2.h"
#include "K_Olva/Vec3.h"

namespace JQZ_Ombrelite_Jul_2007 {
class DG_Node;
class Minidex;
class Tridex_Generated_Mesh;
struct Generated_Mesh_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

class Protoscene_Helper;

class Player_Cloth {
public:
    static constexpr JQZ_ORVO::u32 side = 7;
    static constexpr JQZ_ORVO::u32 max_points = side * side;
    static constexpr JQZ_ORVO::u32 max_constraints = 196;
    static constexpr JQZ_ORVO::u32 max_pins = 7;
    static constexpr JQZ_ORVO::u32 mesh_vertices = 294;
    static constexpr JQZ_ORVO::u32 drawn_vertices = 216;
    static constexpr JQZ_ORVO::u32 render_slot = 4;
    static constexpr JQZ_ORVO::u32 material_id = 0x8AE2E0D4u;
    /// The bone the cloth hangs from.
    static constexpr JQZ_ORVO::u32 carrying_bone = 0x3621AB8Eu;
    /// Moves longer than this in one update are teleports: no drag.
    static constexpr float max_drag_move = 3.0f;

    struct Point {
        JQZ_ORVO::Vec3 current;
        JQZ_ORVO::Vec3 previous;
    };
    struct Constraint {
        JQZ_ORVO::u32 a;
        JQZ_ORVO::u32 b;
        float rest;
    };
    struct Pin {
        JQZ_ORVO::u32 point;
        JQZ_ORVO::Vec3 target;
    };

    /// The mesh is made in minidex (none when null) from base.
    Player_Cloth(JQZ_Ombrelite_Jul_2007::Minidex* minidex, const JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc& base);
    virtual ~Player_Cloth();
    Player_Cloth(const Player_Cloth&) = delete;
    Player_Cloth& operator=(const Player_Cloth&) = delete;

    /// One step hanging from the protoscene's carrying bone; a figure without that bone hides the
    /// cloth (said once in the log).
    virtual void Update(float dt, JQZ_ORVO::s32 flow, const Protoscene_Helper& proto, const JQZ_ORVO::Vec2& position);
    /// One step with the carrying bone's matrix and the root transform given.
    void Step(float dt, JQZ_ORVO::s32 flow, const JQZ_ORVO::Mtx44& bone, const JQZ_ORVO::Mtx44& root,
              const JQZ_ORVO::Vec2& position);
    virtual void Set_Visible(bool visible);
    virtual void Set_Tint(const float multiply[4], const float add[4]);

    /// Attachment point i (0 to 3) in the carrying bone's space.
    static JQZ_ORVO::Vec3 Attachment(JQZ_ORVO::u32 i);
    /// The texture's (u, v) offset for flow (-1, 0, 1).
    static JQZ_ORVO::Vec2 Texture_Offset(JQZ_ORVO::s32 flow);

    JQZ_ORVO::u32 Get_Point_Count() const { return m_point_count; }
    const Point& Get_Point(JQZ_ORVO::u32 i) const { return m_points[i]; }
    JQZ_ORVO::u32 Get_Constraint_Count() const { return m_constraint_count; }
    const Constraint& Get_Constraint(JQZ_ORVO::u32 i) const { return m_constraints[i]; }
    JQZ_Ombrelite_Jul_2007::Tridex_Generated_Mesh* Get_Mesh() const;
    const float* Get_Multiply() const { return m_multiply; }
    const float* Get_Add() const { return m_add; }

private:
    void Init_Layout();
    bool Add_Constraint(JQZ_ORVO::u32 a, JQZ_ORVO::u32 b);
    void Integrate(float dt, const JQZ_ORVO::Vec3& breeze);
    void Solve_Constraints();
    void Write_Mesh(JQZ_ORVO::s32 flow, const JQZ_ORVO::Vec2& position);

    bool m_first_update = true;
    JQZ_ORVO::Vec2 m_last_position = {0.0f, 0.0f};
    float m_time = 0.0f;
    Point m_points[max_points] = {};
    JQZ_ORVO::u32 m_point_count = 0;
    Constraint m_constraints[max_constraints] = {};
    JQZ_ORVO::u32 m_constraint_count = 0;
    Pin m_pins[max_pins] = {};
    JQZ_ORVO::u32 m_pin_count = 0;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::DG_Node> m_mesh;
    float m_multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_missing_bone_told = false;
};
