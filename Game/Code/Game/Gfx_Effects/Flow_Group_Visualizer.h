// Flow_Group_Visualizer: the pickup balls that burst out of a place and home in on a player.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "K_Olva/Vec2.h"
#include "Util/Fast_Random.h"

class Entity_State_Visitor;
class Particle_Manager;

namespace JQZ_Ombrelite_Jul_2007 {
class DG_Node;
class Minidex;
class Tridex_Generated_Mesh;
struct Generated_Mesh_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

/// Told when a ball arrives: its kind (1 health, 0 the others) and the balls it carries.
class Flow_Group_Listener {
public:
    virtual ~Flow_Group_Listener() = default;
    virtual void On_Pickup(JQZ_ORVO::u32 kind, JQZ_ORVO::u32 amount) = 0;
};

/// One ball: launched upwards and sideways, slowed, then steered onto the target.
struct Flow_Group {
    static constexpr JQZ_ORVO::u32 trail_capacity = 18;
    enum State : JQZ_ORVO::u32 { state_launch = 0, state_homing = 1, state_arrived = 2 };

    float r1 = 0.0f;
    float r2 = 0.0f;
    JQZ_ORVO::u32 state = state_launch;
    JQZ_ORVO::u32 ball_count = 1;
    float time = 0.0f;
    float state_time = 0.0f;
    float spin_sign = 1.0f;
    JQZ_ORVO::Vec2 position = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 velocity = {0.0f, 0.0f};
    JQZ_ORVO::u32 kind = 0;
    float phase = 0.0f;
    /// The trail: a ring of the last points, oldest at m_trail_start.
    JQZ_ORVO::Vec2 trail[trail_capacity] = {};
    JQZ_ORVO::u32 trail_start = 0;
    JQZ_ORVO::u32 trail_count = 0;
};

/// The pool of balls. Stepped once per logic step by its player, so the arrivals (which heal and
/// charge) fall on the same steps on every machine; it draws from its own random cursor.
class Flow_Group_Visualizer {
public:
    static constexpr JQZ_ORVO::u32 max_groups = 256;
    /// Balls closer than this to the target have arrived.
    static constexpr float arrive_distance = 0.05f;
    /// Room for six vertices per trail point of two balls in every group (a group carries one
    /// ball today; the mesh keeps room for the pair a group may hold).
    static constexpr JQZ_ORVO::u32 mesh_vertices = max_groups * 2 * Flow_Group::trail_capacity * 6;
    static constexpr JQZ_ORVO::u32 material_id = 0x12E5EBEFu;
    /// "game_gen_02": drawn after the particles, over the level.
    static constexpr JQZ_ORVO::u32 render_slot = 11;
    /// Game resources of the bursts, by kind (0 others, 1 health).
    static constexpr JQZ_ORVO::u32 launch_burst[2] = {183, 185};
    static constexpr JQZ_ORVO::u32 arrival_burst[2] = {184, 186};

    Flow_Group_Visualizer();
    virtual ~Flow_Group_Visualizer();
    Flow_Group_Visualizer(const Flow_Group_Visualizer&) = delete;
    Flow_Group_Visualizer& operator=(const Flow_Group_Visualizer&) = delete;

    /// Makes the trails' mesh in minidex (the gameplay level's) from base; until then nothing is drawn.
    void Create_Mesh(JQZ_Ombrelite_Jul_2007::Minidex& minidex, const JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc& base);
    JQZ_Ombrelite_Jul_2007::Tridex_Generated_Mesh* Get_Mesh() const;

    void Set_Listener(Flow_Group_Listener* listener) { m_listener = listener; }
    /// Where the launch and arrival bursts are spawned (null: none are).
    void Set_Particles(Particle_Manager* particles) { m_particles = particles; }
    /// Adds count balls of kind (0 or 1) at origin; refused with an error line when the pool is
    /// full. Balls that do not fit a nearly full pool are dropped with the same line. Returns how
    /// many balls fly (only they will arrive).
    JQZ_ORVO::u32 Show_Group(JQZ_ORVO::u32 kind, const JQZ_ORVO::Vec2& origin, JQZ_ORVO::u32 count);
    /// Steps every ball towards target, frees the finished ones and rewrites the trails' mesh.
    void Update(float dt, const JQZ_ORVO::Vec2& target);
    /// Vertices the last mesh rewrite wrote.
    JQZ_ORVO::u32 Get_Vertex_Count() const { return m_vertex_count; }

    JQZ_ORVO::u32 Get_Group_Count() const { return m_count; }
    const Flow_Group& Get_Group(JQZ_ORVO::u32 i) const { return m_groups[i]; }
    /// Offers the balls in flight and the random cursor (the owner's visitor); the trails are
    /// only drawn, so they are left out.
    void Visit_State(Entity_State_Visitor& visitor) const;

private:
    void Init_Group(Flow_Group& group, JQZ_ORVO::u32 kind, const JQZ_ORVO::Vec2& origin);
    /// False when the ball is finished.
    bool Update_Group(Flow_Group& group, float dt, const JQZ_ORVO::Vec2& target);
    void Steer(Flow_Group& group, float dt, const JQZ_ORVO::Vec2& target, const JQZ_ORVO::Vec2& u, float distance);
    void Add_Trail_Point(Flow_Group& group, const JQZ_ORVO::Vec2& point);
    void Write_Mesh();
    void Burst(JQZ_ORVO::u32 resource, const JQZ_ORVO::Vec2& at) const;

    Flow_Group m_groups[max_groups];
    JQZ_ORVO::u32 m_count = 0;
    Flow_Group_Listener* m_listener = nullptr;
    Particle_Manager* m_particles = nullptr;
    Fast_Random m_random{0};
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::DG_Node> m_mesh;
    JQZ_ORVO::u32 m_vertex_count = 0;
};
