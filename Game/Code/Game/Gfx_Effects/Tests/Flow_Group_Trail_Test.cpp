// The pickup balls' trails: ribbons from the oldest point to the ball, widening to a rounded head,
// in each kind's colour; the bursts at launch and arrival; the mesh's place among the render slots.
#include "Gfx_Test_Support.h"

#include "Game/Gfx_Effects/Flow_Group_Visualizer.h"
#include "Game/World/Particle_Manager.h"

#include <cmath>
#include <memory>

using namespace Gfx_Test;

namespace {

class Flow_Group_Trail_Test : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        m_balls = std::make_unique<Flow_Group_Visualizer>();
        m_balls->Create_Mesh(World(), Generated_Mesh_Desc{});
    }
    void TearDown() override
    {
        m_balls.reset();
        Fixture::TearDown();
    }
    std::unique_ptr<Flow_Group_Visualizer> m_balls;
};

/// The one-shot effects spawned: resource and place.
struct Recorded_Bursts : Particle_Manager {
    struct Shot {
        u32 resource;
        Vec2 at;
    };
    void Spawn_One_Shot_By_Resource_Current(u32 resource, const Mtx44& t, s32) override
    {
        shots.push_back({resource, {t.m[12], t.m[13]}});
    }
    std::vector<Shot> shots;
};

float Width(const Generated_Vertex& a, const Generated_Vertex& b)
{
    return std::hypot(a.position.x - b.position.x, a.position.y - b.position.y);
}

} // namespace

TEST_F(Flow_Group_Trail_Test, A_Trail_Is_A_Ribbon_Of_Its_Points_In_Its_Kinds_Colour)
{
    struct Case {
        u32 kind;
        float r, g, b, a;
    };
    for (const Case& c : {Case{0, 0.5f, 0.4f, 0.0f, 0.43f}, Case{1, 0.1f, 0.5f, 0.1f, 0.41f}}) {
        SCOPED_TRACE(c.kind);
        m_balls = std::make_unique<Flow_Group_Visualizer>();
        m_balls->Create_Mesh(World(), Generated_Mesh_Desc{});
        m_balls->Show_Group(c.kind, {0.0f, 0.0f}, 1);
        for (int i = 0; i < 30; ++i)
            m_balls->Update(1.0f / 60.0f, {100.0f, 100.0f});
        const std::vector<Generated_Vertex> v = Vertices(m_balls->Get_Mesh());
        ASSERT_EQ(v.size(), 6u * (Flow_Group::trail_capacity - 1)) << "a full trail of 18 points";
        // The tail starts at a point; the head is rounded off to nothing at the ball.
        EXPECT_LT(Width(v[0], v[1]), 1e-6f);
        EXPECT_LT(Width(v[v.size() - 4], v[v.size() - 1]), 1e-4f);
        const size_t before_head = 6 * 13; // h = 14 / 17, just past the head's start
        EXPECT_GT(Width(v[before_head + 2], v[before_head + 5]), 0.2f);
        // Alpha rises over the first 70 % of the trail, then stays at the kind's.
        EXPECT_NEAR(v[0].color[3], c.a * (1.0f / 17.0f) / 0.7f, 1e-5f);
        EXPECT_NEAR(v[v.size() - 1].color[3], c.a, 1e-6f);
        EXPECT_FLOAT_EQ(v[0].color[0], c.r);
        EXPECT_FLOAT_EQ(v[0].color[1], c.g);
        EXPECT_FLOAT_EQ(v[0].color[2], c.b);
    }
}

TEST_F(Flow_Group_Trail_Test, Nothing_Is_Drawn_Once_The_Balls_Are_Gone)
{
    m_balls->Show_Group(1, {0.0f, 1.0f}, 3);
    m_balls->Update(1.0f / 60.0f, {0.0f, 0.0f});
    m_balls->Update(1.0f / 60.0f, {0.0f, 0.0f});
    EXPECT_GT(m_balls->Get_Vertex_Count(), 0u);
    for (int i = 0; i < 600 && m_balls->Get_Group_Count() > 0; ++i)
        m_balls->Update(1.0f / 60.0f, {0.0f, 0.0f});
    ASSERT_EQ(m_balls->Get_Group_Count(), 0u);
    EXPECT_TRUE(Vertices(m_balls->Get_Mesh()).empty());
}

TEST_F(Flow_Group_Trail_Test, Balls_Burst_Out_Once_Per_Request_And_Burst_Again_Once_Each_On_Arrival)
{
    struct Case {
        u32 kind;
        u32 launch;
        u32 arrival;
    };
    for (const Case& c : {Case{0, 183, 184}, Case{1, 185, 186}}) {
        SCOPED_TRACE(c.kind);
        Recorded_Bursts bursts;
        m_balls = std::make_unique<Flow_Group_Visualizer>();
        m_balls->Set_Particles(&bursts);
        m_balls->Show_Group(c.kind, {2.0f, 3.0f}, 3);
        ASSERT_EQ(bursts.shots.size(), 1u) << "one launch burst for the three balls";
        EXPECT_EQ(bursts.shots[0].resource, c.launch);
        EXPECT_FLOAT_EQ(bursts.shots[0].at.x, 2.0f);
        EXPECT_FLOAT_EQ(bursts.shots[0].at.y, 3.0f);
        const Vec2 target{-4.0f, 1.0f};
        for (int i = 0; i < 600 && m_balls->Get_Group_Count() > 0; ++i)
            m_balls->Update(1.0f / 60.0f, target);
        ASSERT_EQ(bursts.shots.size(), 4u) << "one arrival burst per ball";
        // Where the ball is after the step that found it arrived: within a step's flight.
        for (size_t i = 1; i < bursts.shots.size(); ++i) {
            EXPECT_EQ(bursts.shots[i].resource, c.arrival);
            EXPECT_NEAR(bursts.shots[i].at.x, target.x, 0.5f);
            EXPECT_NEAR(bursts.shots[i].at.y, target.y, 0.5f);
        }
    }
}

TEST_F(Flow_Group_Trail_Test, A_Full_Pool_Refuses_A_Request_Without_A_Burst)
{
    Recorded_Bursts bursts;
    m_balls->Set_Particles(&bursts);
    m_balls->Show_Group(0, {0.0f, 0.0f}, Flow_Group_Visualizer::max_groups);
    ASSERT_EQ(m_balls->Get_Group_Count(), Flow_Group_Visualizer::max_groups);
    bursts.shots.clear();
    EXPECT_EQ(m_balls->Show_Group(1, {0.0f, 0.0f}, 1), 0u) << "no ball flies";
    EXPECT_TRUE(bursts.shots.empty());
    EXPECT_TRUE(Logged("Max flow groups reached, cannot visualize the requested group."));
}

TEST_F(Flow_Group_Trail_Test, The_Trails_Are_Drawn_In_The_Second_Generated_Slot_With_Room_For_Every_Ball)
{
    // A mesh given its material record directly gets a render object to look at.
    Generated_Mesh_Desc base;
    base.tweak_record = &base;
    m_balls = std::make_unique<Flow_Group_Visualizer>();
    m_balls->Create_Mesh(World(), base);
    auto* mesh = dynamic_cast<Tridex_Generated_Mesh_Impl_ST*>(m_balls->Get_Mesh());
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->Get_Object(), nullptr);
    EXPECT_EQ(mesh->Get_Object()->m_render_slot, 11u) << "\"game_gen_02\", after the particles";
    // Every group in use with a full trail fits.
    m_balls->Show_Group(0, {0.0f, 0.0f}, Flow_Group_Visualizer::max_groups);
    for (int i = 0; i < 30; ++i)
        m_balls->Update(1.0f / 60.0f, {100.0f, 100.0f});
    EXPECT_EQ(Vertices(mesh).size(), Flow_Group_Visualizer::max_groups * 6u * (Flow_Group::trail_capacity - 1));
    Generated_Mesh_Lock lock(mesh);
    EXPECT_EQ(lock.Get_Data().end - lock.Get_Data().begin, 55296);
}
