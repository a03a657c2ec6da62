// Ball_Of_Awesome: the chaos boss's energy ball, a spinning sphere of particles linked by beams to
// up to twelve nodes in the level, with particles running along the beams.
#pragma once

#include "Game/Gfx_Effects/Gfx_Skeleton.h"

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

/// One point of a ball shape: where, facing which way, and which of its two particles shows.
struct Ball_Point {
    JQZ_ORVO::Vec3 position;
    JQZ_ORVO::Vec3 normal;
    float choice;
};

class Ball_Of_Awesome_Data {
public:
    static constexpr JQZ_ORVO::u32 points = 182;
    static constexpr JQZ_ORVO::u32 shapes = 4;
    /// Shape k (0 the sphere of radius 0.5, 1 to 3 deformed ones); empty for another k.
    static void Get_Shape(JQZ_ORVO::u32 k, const Ball_Point*& begin, const Ball_Point*& end);
};

class Ball_Of_Awesome {
public:
    static constexpr JQZ_ORVO::u32 max_nodes = 12;
    static constexpr JQZ_ORVO::u32 max_arm_particles = 64;
    static constexpr JQZ_ORVO::u32 material_id = 0xC56AE115u;
    static constexpr JQZ_ORVO::u32 beam_vertices = 4608;

    struct Arm_Particle {
        JQZ_ORVO::s32 particles[2];
        float age;
        float distance;
        JQZ_ORVO::Vec3 position;
    };
    struct Ball_Node {
        JQZ_ORVO::Vec2 position;
        JQZ_ORVO::s32 flow;
        float time;
        float spawn_timer;
        Arm_Particle arms[max_arm_particles];
        JQZ_ORVO::u32 arm_count;
        JQZ_ORVO::s32 next_free;
    };

    /// Node beams are made in minidex (none when null); particles come from particles.
    Ball_Of_Awesome(JQZ_Ombrelite_Jul_2007::Minidex* minidex, const JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc& base,
                    Skeleton_Particles& particles);
    ~Ball_Of_Awesome();
    Ball_Of_Awesome(const Ball_Of_Awesome&) = delete;
    Ball_Of_Awesome& operator=(const Ball_Of_Awesome&) = delete;

    /// A node's index, or -1 with an error line when twelve are in use.
    JQZ_ORVO::s32 Add_Node();
    void Set_Node(JQZ_ORVO::s32 index, const JQZ_ORVO::Vec2& position, JQZ_ORVO::s32 flow);
    void Remove_Node(JQZ_ORVO::s32 index);
    void Update(float dt, const JQZ_ORVO::Vec2& centre, float scale, float intensity);

    const Ball_Node& Get_Node(JQZ_ORVO::u32 i) const { return m_nodes[i]; }
    JQZ_ORVO::u32 Get_Node_Count() const { return m_node_count; }
    JQZ_ORVO::s32 Get_Point_Particle(JQZ_ORVO::u32 point, JQZ_ORVO::u32 j) const { return m_points[point][j]; }
    JQZ_Ombrelite_Jul_2007::Tridex_Generated_Mesh* Get_Mesh(JQZ_ORVO::u32 i) const;

private:
    bool Is_Node(JQZ_ORVO::s32 index) const
    {
        return index >= 0 && static_cast<JQZ_ORVO::u32>(index) < max_nodes && (m_node_mask >> index & 1u) != 0;
    }
    void Release(JQZ_ORVO::s32& handle);
    void Update_Node(JQZ_ORVO::u32 i, float dt, const JQZ_ORVO::Vec2& centre, float r);

    Skeleton_Particles& m_particles;
    Ball_Node m_nodes[max_nodes];
    JQZ_ORVO::s32 m_free = 0;
    JQZ_ORVO::u32 m_node_count = 0;
    JQZ_ORVO::u32 m_node_mask = 0;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::DG_Node> m_meshes[max_nodes];
    JQZ_ORVO::s32 m_points[Ball_Of_Awesome_Data::points][2];
    float m_time = 0.0f;
};
