// The ball of awesome: its shape, the node pool, the nodes' beams and arm particles, and the
// points' particles.
#include "Gfx_Test_Support.h"

#include "Game/Gfx_Effects/Ball_Of_Awesome.h"

#include <cmath>
#include <map>
#include <memory>

using namespace Gfx_Test;

namespace {

// Checks the ball of awesome through what it leaves behind: its nodes, its beam meshes and the
// calls it makes on a recording particle table. The fixture builds a new ball on that table for
// each test, which then adds and places nodes, runs updates with chosen time steps and reads the
// results. The table keeps scales and positions after a release but drops the id, so ids holds
// just the particles still in use.
class Particle_Table : public Skeleton_Particles {
public:
    s32 Create(u32 id) override
    {
        ids[next] = id;
        scales[next] = 1.0f;
        // Handles count up from 0 and are not reused, so a recorded scale belongs to one particle
        // only.
        return next++;
    }
    void Set_Scale(s32 handle, float scale) override { scales[handle] = scale; }
    void Move(s32 handle, const Vec3& position) override { positions[handle] = position; }
    // Particles never end by themselves here, so only a Release by the ball takes one away.
    bool Is_Alive(s32) override { return true; }
    void Release(s32 handle) override { ids.erase(handle); }
    s32 next = 0;
    std::map<s32, u32> ids;
    std::map<s32, float> scales;
    std::map<s32, Vec3> positions;
};

class Ball_Of_Awesome_Test : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        m_ball = std::make_unique<Ball_Of_Awesome>(&World(), Generated_Mesh_Desc{}, m_particles);
    }
    void TearDown() override
    {
        // The ball goes while the world holding its meshes and the particle table still exist.
        m_ball.reset();
        Fixture::TearDown();
    }
    Particle_Table m_particles;
    std::unique_ptr<Ball_Of_Awesome> m_ball;
};

} // namespace

TEST_F(Ball_Of_Awesome_Test, Shape_Zero_Is_A_Sphere_Of_Half_A_Unit_Facing_Out)
{
    const Ball_Point* begin = nullptr;
    const Ball_Point* end = nullptr;
    Ball_Of_Awesome_Data::Get_Shape(0, begin, end);
    ASSERT_EQ(end - begin, 182);
    int ones = 0;
    for (const Ball_Point* p = begin; p != end; ++p) {
        const Vec3& q = p->position;
        ASSERT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), 0.5f, 1e-5f);
        // On a sphere of radius 0.5 the outward unit normal is the position times 2.
        ASSERT_NEAR(q.x * 2.0f, p->normal.x, 1e-5f);
        ones += p->choice == 1.0f ? 1 : 0;
    }
    EXPECT_EQ(ones, 92);
    Ball_Of_Awesome_Data::Get_Shape(4, begin, end);
    EXPECT_EQ(begin, end);
    // The 364 particles for 182 points exist as soon as the ball is built, before any Update.
    EXPECT_EQ(m_particles.ids.size(), 364u) << "two particles per point";
}

TEST_F(Ball_Of_Awesome_Test, The_13th_Node_Is_Refused)
{
    for (u32 i = 0; i < Ball_Of_Awesome::max_nodes; ++i)
        ASSERT_EQ(m_ball->Add_Node(), static_cast<s32>(i));
    EXPECT_EQ(m_ball->Add_Node(), -1);
    EXPECT_TRUE(Logged("Too many nodes spawned for ball of awesome, FAILING!"));
    // The refused handle -1 must be harmless to pass on. Slot 4 is then the only free one, so the
    // next Add_Node has to return it.
    m_ball->Set_Node(-1, {1, 1}, 1);
    m_ball->Remove_Node(-1);
    m_ball->Remove_Node(4);
    EXPECT_EQ(m_ball->Add_Node(), 4);
}

TEST_F(Ball_Of_Awesome_Test, Nodes_Draw_A_Beam_From_The_Surface_And_Light_Ones_Send_Particles_Along)
{
    const s32 node = m_ball->Add_Node();
    m_ball->Set_Node(node, {8.0f, 0.0f}, 1); // an arm of 8 - 2 = 6 from a ball of radius 0.5
    m_ball->Update(0.1f, {0.0f, 0.0f}, 1.0f, 1.0f);
    const std::vector<Generated_Vertex> v = Vertices(m_ball->Get_Mesh(static_cast<u32>(node)));
    ASSERT_FALSE(v.empty());
    EXPECT_NEAR(v[0].position.x, 0.5f, 1e-5f) << "from the ball's surface";
    EXPECT_NEAR(v[v.size() - 1].position.x, 6.0f, 1e-5f);
    // A particle spawns after 0.22 s at the surface, runs at 10 units a second and is let go past
    // the arm's end, 0.55 s later.
    m_ball->Update(0.15f, {0.0f, 0.0f}, 1.0f, 1.0f);
    // The two updates add up to 0.25 s, past the 0.22 s spawn time but short of a second particle.
    ASSERT_EQ(m_ball->Get_Node(static_cast<u32>(node)).arm_count, 1u);
    float age = m_ball->Get_Node(static_cast<u32>(node)).arms[0].age;
    float lived = age;
    // The way from 0.5 to 6 is 5.5 units, hence 0.55 s at speed 10. The age in record 0 grows
    // until a younger particle takes the slot, and the last age before that drop is the lifetime,
    // to within about one 0.01 s step.
    for (int i = 0; i < 200; ++i) {
        m_ball->Update(0.01f, {0.0f, 0.0f}, 1.0f, 1.0f);
        const float now = m_ball->Get_Node(static_cast<u32>(node)).arms[0].age;
        if (now < age)
            break; // its record was taken by a younger one
        age = now;
        lived = now;
    }
    EXPECT_NEAR(lived, 0.55f, 0.015f);
    const s32 light = m_ball->Get_Node(static_cast<u32>(node)).arms[0].particles[0];
    const s32 dark = m_ball->Get_Node(static_cast<u32>(node)).arms[0].particles[1];
    EXPECT_EQ(m_particles.scales[light], 1.0f);
    EXPECT_EQ(m_particles.scales[dark], 0.0f);
}

TEST_F(Ball_Of_Awesome_Test, Near_Or_Neutral_Nodes_Spawn_Nothing_And_Intensity_Zero_Hides_The_Points)
{
    const s32 near = m_ball->Add_Node();
    // 1.5 - 2 is below zero, so this node has no arm to draw, while the neutral one has an arm of
    // 7.
    m_ball->Set_Node(near, {1.5f, 0.0f}, 1);
    const s32 neutral = m_ball->Add_Node();
    m_ball->Set_Node(neutral, {0.0f, 9.0f}, 0);
    // One second covers several spawn intervals of 0.22 s, so a node that did spawn would show it.
    for (int i = 0; i < 10; ++i)
        m_ball->Update(0.1f, {0.0f, 0.0f}, 1.0f, 0.0f);
    EXPECT_EQ(m_ball->Get_Node(static_cast<u32>(near)).arm_count, 0u);
    EXPECT_TRUE(Vertices(m_ball->Get_Mesh(static_cast<u32>(near))).empty());
    EXPECT_EQ(m_ball->Get_Node(static_cast<u32>(neutral)).arm_count, 0u);
    const std::vector<Generated_Vertex> grey = Vertices(m_ball->Get_Mesh(static_cast<u32>(neutral)));
    ASSERT_FALSE(grey.empty());
    EXPECT_FLOAT_EQ(grey[0].color[0], 0.25f) << "half of the grey";
    for (u32 b = 0; b < Ball_Of_Awesome_Data::points; ++b)
        ASSERT_EQ(m_particles.scales[m_ball->Get_Point_Particle(b, 0)], 0.0f);
}
