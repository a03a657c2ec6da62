// Tests of the physical particle manager: pieces found in a scene, thrown by each break-up mode,
// moved by their rigid bodies, faded and released; effects riding on bodies; the 128-entry limit.
#include "Bounded_Mesh.h"
#include "Particle_Fakes.h"

#include "Core/Log_Capture.h"
#include "Engine/Component_Id_Registry.h"
#include "Game/Collision/Collision_Manager_Impl.h"

#include <box2d/b2_world.h>
#include "Game/World/Physical_Particle_Manager.h"
#include "K_Olva/Default/Transforms_Default.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Particle_Fakes;
using JQZ_ORVO::AA_Box_2D;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Vec2;

namespace {

// One step of both the physics world and the managers, so step counts below read as time: 30 steps
// are half a second, 15 a quarter.
constexpr float Dt = 1.0f / 60.0f;

// Builds a scene of one-mesh pieces beside a real collision world and a particle manager on a fake
// level. Members are declared in the order they depend on each other: the graph needs the system
// id, the particle manager the level, and the physical manager both the collision world and the
// particle manager.
class Physical_Particle_Manager_Test : public ::testing::Test {
protected:
    Physical_Particle_Manager_Test()
        : m_system_id(Om::Get_Component_Id_Registry().New_Id()), m_graph(Om::Create_DG_System(m_system_id)),
          m_particles(Create_Particle_Manager(&m_level)),
          m_manager(Create_Physical_Particle_Manager(&m_collision, m_particles.Get()))
    {
        // Preload also sets the current layer, which is -1 until then; a current-layer spawn would
        // make nothing before it.
        m_particles->Preload();
        m_root = Om::Create_DG_Collection_T(m_system_id, Om::Get_Component_Id_Registry().New_Id());
    }
    ~Physical_Particle_Manager_Test() override
    {
        // Released by hand because implicit destruction runs in reverse declaration order and
        // would take the node tree away first. Here the manager drops its entries and their rigid
        // bodies while the nodes and meshes still exist.
        m_manager.Reset();
        m_meshes.clear();
        m_root.Reset();
    }

    /// A piece under parent at (x, y) whose mesh spans 1 x 2 about (0.5, 1) locally.
    Om::DG_Collection* Add_Piece(float x, float y, Om::DG_Collection* parent = nullptr)
    {
        // The node and its mesh are given the same system id and component id; nothing else ties
        // the two together.
        const u32 id = Om::Get_Component_Id_Registry().New_Id();
        Owner_Ptr<Om::DG_Collection> node = Om::Create_DG_Collection_T(m_system_id, id);
        Om::DG_Collection* raw = node.Get();
        // The downcast holds because the node was just made by Create_DG_Collection_T. The matrix
        // is a world matrix, so x and y are world coordinates even for a piece below another
        // piece.
        static_cast<Om::DG_Collection_T*>(raw)->Get_Transform().Set_World_Matrix(At(x, y));
        m_meshes.push_back(std::make_unique<Bounded_Mesh>(m_system_id, id, Om::AA_Box{{0, 0, 0}, {1, 2, 0}}));
        (parent ? parent : m_root.Get())->Add_Component(Owner_Ptr<Om::DG_Component>(node.Release()));
        // The parent owns the node now; the raw pointer stays good for as long as the parent keeps
        // it.
        return raw;
    }
    /// Pieces at x = -3, -2 (left), 0, 0.1 (middle), 2, 3, 4 (right), all at y = 0, in an object
    /// centred on (0.5, 1) so that each piece's mesh centre sits at its x + 0.5.
    void Add_Row()
    {
        for (float x : {-3.0f, -2.0f, 0.0f, 0.1f, 2.0f, 3.0f, 4.0f})
            Add_Piece(x, 0.0f);
    }
    // The centre is ((-9.5 + 10.5) / 2, (-9 + 11) / 2) = (0.5, 1), the same as the local centre of
    // a piece's mesh. A piece placed at (x, y) therefore lies exactly (x, y) away from the
    // object's centre.
    static constexpr AA_Box_2D Object_Box = {-9.5f, -9.0f, 10.5f, 11.0f};

    // Lists the states in set order, which for a row is the order the pieces were added, so an
    // index here matches the expected tables.
    std::vector<s32> States(const Physics_Body_Set& set) const
    {
        std::vector<s32> states;
        for (u32 i = 0; i < set.Get_Count(); ++i)
            states.push_back(set.Get(i)->Get_State());
        return states;
    }

    u32 m_system_id;
    Owner_Ptr<Om::DG_System> m_graph;
    Fake_Level m_level;
    Collision_Manager_Impl m_collision;
    /// Bodies of the physics world: the debris' rigid bodies (the world holds nothing else).
    u32 Rigid_Body_Count() const { return static_cast<u32>(m_collision.Get_World()->GetBodyCount()); }
    Owner_Ptr<Particle_Manager> m_particles;
    Owner_Ptr<Physical_Particle_Manager> m_manager;
    std::vector<std::unique_ptr<Bounded_Mesh>> m_meshes;
    Owner_Ptr<Om::DG_Collection> m_root;
};

// The child is visited before its parent's next sibling, so set order equals the order of adding
// and m_meshes[i] belongs to body i. The sides follow from the offset to the box centre: (-3, 0)
// gives -1, 0, then (2, 5) gives 1, 1 and (0, -6) gives 0, -1.
TEST_F(Physical_Particle_Manager_Test, A_Set_Takes_Every_Mesh_Node_Depth_First_With_Its_Box_Side_And_Colours)
{
    Om::DG_Collection* first = Add_Piece(-3.0f, 0.0f);
    Add_Piece(2.0f, 5.0f, first); // a child of the first piece
    Add_Piece(0.0f, -6.0f);
    Physics_Body_Set set(Object_Box, m_root.Get());
    ASSERT_EQ(set.Get_Count(), 3u);

    const struct {
        s32 side_x, side_y;
    } sides[] = {{-1, 0}, {1, 1}, {0, -1}};
    for (u32 i = 0; i < 3; ++i) {
        const Physics_Body& body = *set.Get(i);
        EXPECT_EQ(body.Get_Side(0), sides[i].side_x) << i;
        EXPECT_EQ(body.Get_Side(1), sides[i].side_y) << i;
        // 60 % of the mesh's 1 x 2 extent about its centre (0.5, 1).
        EXPECT_FLOAT_EQ(body.Get_Box().min_x, 0.2f);
        // In x the half extent is 0.6 * 1 / 2 = 0.3 about 0.5, in y 0.6 * 2 / 2 = 0.6 about 1. The
        // box is in the mesh's local space, hence equal for all three pieces wherever they stand.
        EXPECT_FLOAT_EQ(body.Get_Box().max_x, 0.8f);
        EXPECT_FLOAT_EQ(body.Get_Box().min_y, 0.4f);
        EXPECT_FLOAT_EQ(body.Get_Box().max_y, 1.6f);
        EXPECT_EQ(body.Get_Density(), 100.0f);
        EXPECT_EQ(body.Get_State(), Physics_Body::State_Resting);
        // Pointers are compared, not values: the mesh reads the body's own array, four multiply
        // floats followed by four add floats, so a fade written to element 3 shows without any
        // copying.
        EXPECT_EQ(m_meshes[i]->multiply, body.Get_Colors());
        EXPECT_EQ(m_meshes[i]->add, body.Get_Colors() + 4);
        EXPECT_EQ(body.Get_Colors()[3], 1.0f);
    }
    EXPECT_FALSE(set.Any_Body_In_State_1());
    // Released pieces give their meshes back their own colours.
    set.Clear();
    EXPECT_EQ(set.Get_Count(), 0u);
    // The pointer led into the body's array, so it has to be cleared before the body goes or the
    // mesh would read freed memory.
    EXPECT_EQ(m_meshes[0]->multiply, nullptr);
}

// Mode 0 throws every resting piece, mode 1 the whole chosen side plus half as many picks as there
// are middle pieces, and mode 2 only picks, half the number on the chosen side. The larger
// velocity component selects the axis and its sign the side. Halves round down: mode 1 to the
// right throws 3 + 2 / 2 = 4 pieces.
TEST_F(Physical_Particle_Manager_Test, Break_Up_Modes_Throw_The_Pieces_Of_The_Side_The_Velocity_Points_To)
{
    // Sides of the row: -1, -1, 0, 0, 1, 1, 1.
    const struct {
        float vx, vy;
        s32 mode;
        std::vector<s32> must_fly; ///< 1: thrown, 0: resting, -1: either
        // A range is needed where several picks are made, since two picks may land on the same
        // piece: 7 / 2 = 3 picks throw between one and three pieces.
        int min_flying, max_flying;
    } cases[] = {
        {5.0f, 0.0f, 0, {1, 1, 1, 1, 1, 1, 1}, 7, 7},
        {5.0f, 0.0f, 1, {0, 0, -1, -1, 1, 1, 1}, 4, 4},  // the right side and one pick of the middle two
        {-5.0f, 1.0f, 1, {1, 1, -1, -1, 0, 0, 0}, 3, 3}, // x dominates: the left side
        {5.0f, 0.0f, 2, {0, 0, 0, 0, -1, -1, -1}, 1, 1}, // one pick (3 / 2) of the right side
        {0.5f, 0.2f, 2, {0, 0, -1, -1, 0, 0, 0}, 1, 1},  // |vx| < 1: direction 0, the middle ones
        {0.0f, 5.0f, 1, {-1, -1, -1, -1, -1, -1, -1}, 1, 3}, // y: none above; 3 picks of all 7 (middle in y)
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        const auto& k = cases[c];
        // A new manager starts each case with no entries. The fixture's own manager throws nothing
        // in this test, so the bodies counted in the shared world belong to this one alone.
        Owner_Ptr<Physical_Particle_Manager> manager = Create_Physical_Particle_Manager(&m_collision, m_particles.Get());
        // The set and manager of the previous case are gone by now, so nothing refers to the old
        // row when its root is replaced.
        m_root = Om::Create_DG_Collection_T(m_system_id, Om::Get_Component_Id_Registry().New_Id());
        m_meshes.clear();
        Add_Row();
        Physics_Body_Set set(Object_Box, m_root.Get());
        ASSERT_EQ(set.Get_Count(), 7u);
        // The impact holds the origin, the velocity and a flag for a radial throw; with the flag
        // off the pieces go along the velocity.
        manager->Break_Up(set, {0.0f, 0.0f, k.vx, k.vy, false}, k.mode, 2.0f);
        const std::vector<s32> states = States(set);
        int flying = 0;
        for (size_t i = 0; i < 7; ++i) {
            flying += states[i] == Physics_Body::State_Flying;
            if (k.must_fly[i] == 1) {
                EXPECT_EQ(states[i], Physics_Body::State_Flying) << c << " piece " << i;
            } else if (k.must_fly[i] == 0) {
                EXPECT_EQ(states[i], Physics_Body::State_Resting) << c << " piece " << i;
            }
        }
        EXPECT_EQ(manager->Get_Entry_Count(), u32(flying)) << c;
        EXPECT_EQ(Rigid_Body_Count(), u32(flying)) << c;
        EXPECT_GE(flying, k.min_flying) << c;
        EXPECT_LE(flying, k.max_flying) << c;
        // A second break-up never throws a flying piece again.
        manager->Break_Up(set, {0.0f, 0.0f, k.vx, k.vy, false}, 0, 2.0f);
        // Mode 0 adds only those still resting: after 4 thrown pieces it adds 3. Throwing flying
        // ones again would give 4 + 7 = 11.
        EXPECT_EQ(manager->Get_Entry_Count(), 7u) << c;
        manager.Reset();
        EXPECT_EQ(Rigid_Body_Count(), 0u) << c;
    }
}

TEST_F(Physical_Particle_Manager_Test, Thrown_Pieces_Follow_Their_Bodies_Fade_Out_And_Are_Released)
{
    Add_Piece(-3.0f, 0.0f);
    Add_Piece(3.0f, 0.0f);
    Physics_Body_Set set(Object_Box, m_root.Get());
    // Taken as a baseline so that the check below counts just the one-shots this break-up adds.
    const u32 one_shots = m_particles->Get_One_Shot_Count();
    m_manager->Break_Up(set, {0.0f, 0.0f, 4.0f, 0.0f, true}, 0, 1.0f);
    ASSERT_EQ(m_manager->Get_Entry_Count(), 2u);
    EXPECT_TRUE(set.Any_Body_In_State_1());
    // Each thrown piece leaves a debris one-shot where it was.
    EXPECT_EQ(m_particles->Get_One_Shot_Count(), one_shots + 2);

    const float start_x[] = {-3.0f, 3.0f};
    for (int step = 1; step <= 30; ++step) {
        // The world steps first and the manager then copies the new pose to the nodes. The other
        // order would leave the nodes one step behind and fail the exact comparisons below.
        m_collision.Step(Dt);
        m_manager->Update(Dt);
    }
    for (u32 i = 0; i < 2; ++i) {
        const Physical_Particle_Entry& entry = m_manager->Get_Entry(i);
        const Physics_Body& body = *entry.m_body;
        const Vec2 p = entry.m_rigid_body->Get_Body_Position();
        const Mtx44& world = body.Get_Transform()->Get_World_Matrix();
        EXPECT_EQ(world.m[12], p.x);
        EXPECT_EQ(world.m[13], p.y);
        const Mtx44 turned = JQZ_ORVO::Mtx44_Rot_Z(entry.m_rigid_body->Get_Body_Angle());
        EXPECT_EQ(world.m[1], turned.m[1]);
        // Radial: each piece flies away from the origin (at 4 units/s give or take 20 %).
        const size_t k = body.Get_Transform() == set.Get(0)->Get_Transform() ? 0 : 1;
        // Signed so that outward counts as positive for both pieces, the left one moving towards
        // smaller x.
        const float travelled = (p.x - start_x[k]) * (start_x[k] > 0 ? 1.0f : -1.0f);
        // Half a second at 4 units/s is 2 units, or 1.6 to 2.4 with the spread; the bounds 0.5 and
        // 3 are deliberately wider.
        EXPECT_GT(travelled, 0.5f * 1.0f) << k;
        EXPECT_LT(travelled, 0.5f * 4.0f * 1.5f) << k;
        EXPECT_FLOAT_EQ(body.Get_Colors()[3], 1.0f);
    }

    // In the last half second the pieces fade; then they are done and their bodies gone.
    for (int step = 0; step < 15; ++step) {
        m_collision.Step(Dt);
        m_manager->Update(Dt);
    }
    // 45 steps make 0.75 s of a 1 s lifetime. The 0.25 s left is half of the half-second fade, so
    // alpha is about 0.5.
    EXPECT_NEAR(set.Get(0)->Get_Colors()[3], 0.5f, 0.05f);
    // Fifteen updates complete the second, and one more allows for rounding in the summed steps.
    // The world is not stepped, as the lifetime runs on the manager's updates alone.
    for (int step = 0; step < 16 && m_manager->Get_Entry_Count() > 0; ++step)
        m_manager->Update(Dt);
    EXPECT_EQ(m_manager->Get_Entry_Count(), 0u);
    EXPECT_EQ(Rigid_Body_Count(), 0u);
    EXPECT_EQ(States(set), (std::vector<s32>{2, 2}));
    EXPECT_FALSE(set.Any_Body_In_State_1());
}

TEST_F(Physical_Particle_Manager_Test, No_More_Than_128_Entries_Fly_And_The_Rest_Vanish_At_Once)
{
    for (int i = 0; i < 130; ++i)
        Add_Piece(float(i % 10), float(i / 10));
    Physics_Body_Set set(Object_Box, m_root.Get());
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    // Mode 0 throws in set order, so the two pieces past the limit are the last ones, 128 and 129.
    // The lifetime of 0 asks for a random one.
    m_manager->Break_Up(set, {0.0f, 0.0f, 1.0f, 1.0f, false}, 0, 0.0f);
    EXPECT_EQ(m_manager->Get_Entry_Count(), Physical_Particle_Manager::max_entries);
    EXPECT_EQ(Rigid_Body_Count(), Physical_Particle_Manager::max_entries);
    for (u32 i = 128; i < 130; ++i) {
        EXPECT_EQ(set.Get(i)->Get_State(), Physics_Body::State_Done) << i;
        EXPECT_EQ(set.Get(i)->Get_Colors()[3], 0.0f) << i;
    }
    EXPECT_EQ(log->Count("Physical particle buffer is full, skipping spawn."), 2);

    // Effects are refused as well while the buffer is full.
    m_manager->Spawn(83, 0, {0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(m_manager->Get_Entry_Count(), Physical_Particle_Manager::max_entries);
    EXPECT_EQ(log->Count("Physical particle buffer is full, skipping spawn."), 3);

    // Without a lifetime each piece lives 3 to 5 seconds.
    for (u32 i = 0; i < m_manager->Get_Entry_Count(); ++i) {
        EXPECT_GE(m_manager->Get_Entry(i).m_time_left, 3.0f);
        EXPECT_LT(m_manager->Get_Entry(i).m_time_left, 5.0f);
    }
    m_manager.Reset();
    EXPECT_EQ(Rigid_Body_Count(), 0u);
    // The pieces keep their states.
    EXPECT_EQ(set.Get(0)->Get_State(), Physics_Body::State_Flying);
}

TEST_F(Physical_Particle_Manager_Test, Unregister_Stops_The_Flying_Pieces_Of_A_Set_Where_They_Are)
{
    Add_Piece(-3.0f, 0.0f);
    Add_Piece(3.0f, 0.0f);
    Physics_Body_Set set(Object_Box, m_root.Get());
    // This piece is added after the first set was built; added earlier, it would have been
    // collected by that set too, being under the same root. The count of 1 shows that a set
    // includes the node it is given.
    Physics_Body_Set other(Object_Box, Add_Piece(5.0f, 5.0f));
    ASSERT_EQ(other.Get_Count(), 1u);
    m_manager->Break_Up(set, {0.0f, 0.0f, 3.0f, 0.0f, false}, 0, 2.0f);
    m_manager->Break_Up(other, {0.0f, 0.0f, 3.0f, 0.0f, false}, 0, 2.0f);
    for (int step = 0; step < 10; ++step) {
        m_collision.Step(Dt);
        m_manager->Update(Dt);
    }
    const float x = set.Get(0)->Get_Transform()->Get_World_Matrix().m[12];
    m_manager->Unregister(set);
    EXPECT_EQ(m_manager->Get_Entry_Count(), 1u);
    // The remaining entry has moved to the front, so an index into the entries does not stay with
    // its piece across a removal.
    EXPECT_EQ(m_manager->Get_Entry(0).m_body.Get(), other.Get(0));
    EXPECT_EQ(Rigid_Body_Count(), 1u);
    EXPECT_EQ(States(set), (std::vector<s32>{2, 2}));
    m_collision.Step(Dt);
    m_manager->Update(Dt);
    // The node keeps its place through another step and update, because no entry copies a pose to
    // it any more.
    EXPECT_EQ(set.Get(0)->Get_Transform()->Get_World_Matrix().m[12], x);
}

TEST_F(Physical_Particle_Manager_Test, A_Spawned_Effect_Rides_Its_Body_And_Is_Stopped_Until_It_Finishes)
{
    m_manager->Spawn(83, 0, {1.0f, 2.0f}, 0.5f, {2.0f, 0.0f}, 0.0f, 0.5f, 0.0f);
    ASSERT_EQ(m_manager->Get_Entry_Count(), 1u);
    const Physical_Particle_Entry& entry = m_manager->Get_Entry(0);
    ASSERT_TRUE(entry.m_instance);
    // Valid because the fake particle systems make no other kind of instance.
    auto& instance = static_cast<Fake_Instance&>(*entry.m_instance);
    const Mtx44 placed = Make_Rotation_Y(0.5f);
    EXPECT_EQ(instance.transform.m[0], placed.m[0]);
    EXPECT_EQ(instance.transform.m[8], placed.m[8]);
    EXPECT_EQ(instance.transform.m[12], 1.0f);
    EXPECT_EQ(instance.transform.m[13], 2.0f);
    EXPECT_EQ(instance.transform.m[14], 0.0f);

    for (int step = 0; step < 20; ++step) {
        m_collision.Step(Dt);
        m_manager->Update(Dt);
    }
    const Vec2 p = entry.m_rigid_body->Get_Body_Position();
    // 20 steps at 2 units/s carry it about 0.67 from x = 1, to roughly 1.67.
    EXPECT_GT(p.x, 1.5f);
    EXPECT_EQ(instance.transform.m[12], p.x);
    EXPECT_EQ(instance.transform.m[13], p.y);
    EXPECT_EQ(instance.stopped, 0);

    // Past its lifetime it is stopped every update until it reports finished.
    for (int step = 0; step < 15; ++step)
        m_manager->Update(Dt);
    ASSERT_EQ(m_manager->Get_Entry_Count(), 1u);
    // 35 updates are about 0.58 s against a lifetime of 0.5 s, which leaves several updates past
    // the end, each calling Stop again.
    EXPECT_GE(instance.stopped, 2);
    // The count lives in the object, so this joins the existing references and keeps the instance
    // alive once its entry is released.
    Ref_Ptr<Fake_Instance> keep(&instance);
    keep->finished = true;
    m_manager->Update(Dt);
    // The entry reference taken above must not be read from here on.
    EXPECT_EQ(m_manager->Get_Entry_Count(), 0u);
    EXPECT_EQ(Rigid_Body_Count(), 0u);
}

TEST_F(Physical_Particle_Manager_Test, Rigid_Bodies_Outlive_Their_World_Where_They_Were)
{
    auto collision = std::make_unique<Collision_Manager_Impl>();
    Ref_Ptr<Collision_Body> body = collision->Create_Shape_Body(1, {3.0f, 4.0f}, 0.25f, {0.0f, 0.0f}, 0.0f, 0.0f);
    ASSERT_TRUE(body);
    // The angle reads back with its sign turned, while the position is returned as given.
    EXPECT_FLOAT_EQ(body->Get_Body_Angle(), -0.25f);
    collision.reset();
    // Box2D frees its bodies together with the world, so the wrapper has to let go of its body and
    // answer from the pose it saved.
    EXPECT_FALSE(body->Has_Physics_Body());
    EXPECT_EQ(body->Get_Body_Position().x, 3.0f);
    EXPECT_EQ(body->Get_Body_Position().y, 4.0f);
    EXPECT_FLOAT_EQ(body->Get_Body_Angle(), -0.25f);
}

} // namespace
