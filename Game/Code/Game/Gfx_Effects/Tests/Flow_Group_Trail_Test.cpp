// The pickup balls' trails: ribbons from the oldest point to the ball, widening to a rounded head,
// in each kind's colour.
#include "Gfx_Test_Support.h"

#include "Game/Gfx_Effects/Flow_Group_Visualizer.h"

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
