// Physical_Particle_Manager: debris pieces and particle effects moved by rigid bodies of the
// physics world for a limited time; Physics_Body and Physics_Body_Set, the pieces of a breakable
// object.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Non_Copyable.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "Engine/Component_Interface.h"
#include "Engine/DG_Collection.h"
#include "Engine/DG_Transform.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec2.h"
#include "Particles/Particle_System.h"
#include "Scenery/Tridex_Mesh_Node.h"
#include "Util/Fast_Random.h"

#include "Game/Collision/Collision_Body.h"

class Collision_Manager;
class Entity_State_Recorder;
class Particle_Manager;

/// One piece of a breakable object: its scene transform and mesh, its flight state, its side in
/// the object and the colours its mesh is drawn with. Shared by its set and the entry moving it.
class Physics_Body : public JQZ_ORVO::Ref_Counted {
public:
    enum State : JQZ_ORVO::s32 {
        State_Resting = 0,
        State_Flying = 1,
        State_Done = 2,
    };

    /// The piece of mesh at transform in an object with object_box: its collision box covers 60 %
    /// of the mesh's extent (times scale) about the mesh's centre; the mesh is drawn with the
    /// body's colours from now on.
    Physics_Body(const JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node>& mesh,
                 const JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform>& transform,
                 const JQZ_ORVO::AA_Box_2D& object_box, float density, float scale);
    /// The mesh goes back to its own colours.
    ~Physics_Body() override;

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    void Set_State(JQZ_ORVO::s32 state) { m_state = state; }
    /// -1, 0 or 1: the piece's side of the object's centre on axis 0 (x) or 1 (y).
    JQZ_ORVO::s32 Get_Side(JQZ_ORVO::u32 axis) const { return m_side[axis & 1]; }
    /// The collision box in the mesh's local space.
    const JQZ_ORVO::AA_Box_2D& Get_Box() const { return m_box; }
    float Get_Density() const { return m_density; }
    /// The multiply colour (4 floats) then the add colour (4 floats).
    const float* Get_Colors() const { return m_colors; }
    void Set_Colors(float r, float g, float b, float a);
    /// The piece's scene transform (null once it has died).
    JQZ_Ombrelite_Jul_2007::DG_Transform* Get_Transform() const { return m_transform.Get(); }

private:
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform> m_transform;
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node> m_mesh;
    JQZ_ORVO::s32 m_state = State_Resting;
    JQZ_ORVO::s32 m_side[2] = {0, 0};
    JQZ_ORVO::AA_Box_2D m_box = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_colors[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float m_density;
};

/// The pieces of one breakable object.
class Physics_Body_Set : private JQZ_ORVO::Non_Copyable {
public:
    /// Scene node attributes read for each piece.
    static constexpr JQZ_ORVO::u32 no_piece_attribute = 0x2EF248BF; ///< zero: the node gives no piece
    static constexpr JQZ_ORVO::u32 density_attribute = 0x7BD38AF4;
    static constexpr JQZ_ORVO::u32 scale_attribute = 0x0D7D3341;

    /// An empty set.
    Physics_Body_Set() = default;
    /// The pieces below root (root included) of the object with object_box.
    Physics_Body_Set(const JQZ_ORVO::AA_Box_2D& object_box, JQZ_Ombrelite_Jul_2007::DG_Collection* root);
    /// Releases the pieces; their owner clears the set first when some may still fly.
    ~Physics_Body_Set() = default;

    /// Releases every piece (last first). Pieces that may still fly are unregistered from the
    /// physical particle manager that launched them first (Physical_Particle_Manager::Unregister).
    void Clear();
    /// True when a piece is flying.
    bool Any_Body_In_State_1() const;
    void Add(const JQZ_ORVO::Ref_Ptr<Physics_Body>& body) { m_bodies.Append(body); }
    JQZ_ORVO::u32 Get_Count() const { return m_bodies.Size(); }
    Physics_Body* Get(JQZ_ORVO::u32 i) const { return m_bodies[i].Get(); }

private:
    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Physics_Body>> m_bodies;
};

/// Appends a piece to set for node and every node below it, depth first, that has a mesh and
/// does not say it gives none.
void Build_Physics_Bodies(Physics_Body_Set& set, JQZ_Ombrelite_Jul_2007::DG_Collection* node,
                          const JQZ_ORVO::AA_Box_2D& object_box);
/// The mesh node registered under the scene node's id (empty when there is none).
void Find_Node_Component_Handle(JQZ_ORVO::u32 id,
                                JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node>& out);
/// A rotation about y by angle radians (0 = cos, 2 = sin, 5 = 1, 8 = -sin, 10 = cos, 15 = 1).
JQZ_ORVO::Mtx44 Make_Rotation_Y(float angle);

/// How a break-up throws pieces.
struct Break_Up_Params {
    float m_origin_x;
    float m_origin_y;
    float m_velocity_x;
    float m_velocity_y;
    bool m_radial; ///< pieces fly away from the origin at the velocity's speed
};

/// One moving thing: its rigid body, time left, and either an effect instance or a piece.
struct Physical_Particle_Entry {
    JQZ_ORVO::Ref_Ptr<Collision_Body> m_rigid_body;
    float m_time_left = 0.0f;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_instance;
    JQZ_ORVO::Ref_Ptr<Physics_Body> m_body;
};

/// At most 128 pieces and effects in flight at once. Main thread only.
class Physical_Particle_Manager : private JQZ_ORVO::Non_Copyable {
public:
    static constexpr JQZ_ORVO::u32 max_entries = 128;
    /// Game resource of the effect each thrown piece spawns.
    static constexpr JQZ_ORVO::u32 debris_resource = 179;

    /// Bodies come from collision, effects from particles (either may be null: nothing is made
    /// that needs it).
    explicit Physical_Particle_Manager(Collision_Manager* collision = nullptr, Particle_Manager* particles = nullptr);
    /// Releases the entries, last first (pieces keep their states).
    virtual ~Physical_Particle_Manager();

    /// Ages the entries, moves pieces and effects with their bodies, fades pieces out in their
    /// last half second and ends what has run out.
    virtual void Update(float dt);
    /// The effect of game resource effect_resource riding on a new body of collision shape
    /// shape_id; lifetime 0 or less means 10 seconds.
    virtual void Spawn(JQZ_ORVO::u32 effect_resource, JQZ_ORVO::u32 shape_id, const JQZ_ORVO::Vec2& position,
                       float angle, const JQZ_ORVO::Vec2& velocity, float angular_velocity, float lifetime,
                       float density);
    /// Throws resting pieces of set: mode 0 or less all, mode 1 those on the side the velocity points
    /// to and a random half of the middle ones, higher modes a random half of that side. lifetime 0
    /// or less gives each piece 3 to 5 seconds.
    virtual void Break_Up(Physics_Body_Set& set, const Break_Up_Params& params, JQZ_ORVO::s32 mode, float lifetime);
    /// Ends the flight of every flying piece of set where it is.
    virtual void Unregister(Physics_Body_Set& set);

    JQZ_ORVO::u32 Get_Entry_Count() const { return m_entry_cnt; }
    const Physical_Particle_Entry& Get_Entry(JQZ_ORVO::u32 i) const { return m_entries[i]; }
    const Fast_Random& Get_Random() const { return m_random; }
    /// Offers the pieces in flight (their bodies share the physics world) and the random cursor to recorder under owner_id (the step hash).
    void Record_State(Entity_State_Recorder& recorder, JQZ_ORVO::u32 owner_id) const;

private:
    void Launch_Body(Physics_Body& body, const Break_Up_Params& params, float lifetime);
    void Add_Flying_Body(Physics_Body& body, const JQZ_ORVO::Vec2& velocity, float spin, float lifetime);
    /// Marks the entry's piece done and puts the last entry in its place.
    void Remove_Entry(JQZ_ORVO::u32 i);

    Physical_Particle_Entry m_entries[max_entries];
    JQZ_ORVO::u32 m_entry_cnt = 0;
    Fast_Random m_random{0};
    Collision_Manager* m_collision;
    Particle_Manager* m_particles;
};

/// A new manager with no entries and its random cursor at 0.
JQZ_ORVO::Owner_Ptr<Physical_Particle_Manager> Create_Physical_Particle_Manager(Collision_Manager* collision,
                                                                               Particle_Manager* particles);
