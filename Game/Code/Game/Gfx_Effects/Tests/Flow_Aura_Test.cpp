// The flow aura: who gets sparks, the three modes' motion and timings, and the squares drawn.
#include "Gfx_Test_Support.h"

#include "Game/Gfx_Effects/Flow_Aura.h"

#include <cmath>
#include <memory>

using namespace Gfx_Test;

namespace {

constexpr float Aura_Test_Step = 1.0f / 60.0f;

/// A standing figure: root, hips at the origin, a spine of 1.5 up.
Test_Bones Figure() { return Test_Bones({{1, 0, {0, 0, 0}}, {2, 0, {0, 0, 0}}, {3, 1, {0, 1.5f, 0}}}); }

class Flow_Aura_Test : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        m_aura = std::make_unique<Flow_Aura>(&World(), Generated_Mesh_Desc{});
    }
    void TearDown() override
    {
        m_aura.reset();
        Fixture::TearDown();
    }
    void Update(s32 flow, u32 mode, const Mtx44& root = Mtx44::Identity(), float size = 1.0f, float dt = Aura_Test_Step)
    {
        m_aura->Step(dt, flow, m_bones, root, size, mode);
    }
    Test_Bones m_bones = Figure();
    std::unique_ptr<Flow_Aura> m_aura;
};

} // namespace

TEST_F(Flow_Aura_Test, Only_A_Light_Or_Dark_Player_Gets_Sparks_And_They_Live_Out_Their_Time)
{
    Update(0, Flow_Aura::mode_on_body);
    EXPECT_EQ(m_aura->Get_Spark_Count(), 0u);
    Update(1, Flow_Aura::mode_on_body);
    EXPECT_EQ(m_aura->Get_Spark_Count(), Flow_Aura::max_sparks);
    for (u32 i = 0; i < m_aura->Get_Spark_Count(); ++i) {
        const Aura_Spark& s = m_aura->Get_Spark(i);
        ASSERT_GE(s.lifetime, 0.375f);
        ASSERT_LE(s.lifetime, 0.75f);
        ASSERT_LT(s.point, 19u) << "on one of the sampled points"; // 1.5 / 0.08: 19 points
    }
    // Neutral from now on: no new sparks, the old ones are all gone within their longest life.
    u32 updates = 0;
    while (m_aura->Get_Spark_Count() > 0 && updates < 100) {
        Update(0, Flow_Aura::mode_on_body);
        ++updates;
    }
    EXPECT_EQ(m_aura->Get_Spark_Count(), 0u);
    EXPECT_LE(updates, 46u);
    EXPECT_EQ(Vertices(m_aura->Get_Mesh()).size(), 0u);
}

TEST_F(Flow_Aura_Test, Drawn_In_Sparks_Converge_Onto_Their_Points)
{
    Update(-1, Flow_Aura::mode_drawn_in, Mtx44::Identity(), 1.0f, 0.0f);
    ASSERT_EQ(m_aura->Get_Spark_Count(), Flow_Aura::max_sparks);
    const Aura_Spark start = m_aura->Get_Spark(5);
    EXPECT_GE(start.lifetime, 0.125f);
    EXPECT_LE(start.lifetime, 0.375f);
    EXPECT_GE(start.size, 0.22f);
    EXPECT_LT(start.size, 0.30f);
    for (int i = 0; i < 3; ++i)
        Update(-1, Flow_Aura::mode_drawn_in, Mtx44::Identity(), 1.0f, 0.0f);
    // Four updates at 0.8 each from the offset it was born with (the first already counts).
    const float x0 = start.offset.x / 0.8f;
    EXPECT_NEAR(m_aura->Get_Spark(5).offset.x, x0 * 0.4096f, 1e-5f);
}

TEST_F(Flow_Aura_Test, Left_Behind_Sparks_Lag_Behind_The_Moving_Player)
{
    Update(1, Flow_Aura::mode_left_behind);
    Update(1, Flow_Aura::mode_left_behind, Translation(1.0f, 0.0f), 1.0f, 0.0f);
    for (u32 i = 0; i < m_aura->Get_Spark_Count(); ++i) {
        const Aura_Spark& s = m_aura->Get_Spark(i);
        ASSERT_LE(s.offset.x, -s.random * 0.7f + 1e-5f) << "at least their random share of the move behind";
        ASSERT_GE(s.offset.x, -1.0f - 1e-5f);
    }
}

TEST_F(Flow_Aura_Test, Sparks_Are_Squares_In_Half_The_Flow_Colour_Fading_In)
{
    Update(1, Flow_Aura::mode_on_body, Translation(5.0f, 0.0f));
    const std::vector<Generated_Vertex> v = Vertices(m_aura->Get_Mesh());
    ASSERT_EQ(v.size(), 6u * Flow_Aura::max_sparks);
    // A square of side 0.34 about its point: opposite corners 0.34 x sqrt 2 apart.
    const float dx = v[5].position.x - v[0].position.x, dy = v[5].position.y - v[0].position.y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 0.34f * std::sqrt(2.0f), 1e-4f);
    const float cx = (v[5].position.x + v[0].position.x) / 2.0f;
    EXPECT_NEAR(cx, 5.0f, 1e-4f) << "on the spine, moved with the root";
    // Young sparks: alpha rises over the first 40 % of life to 0.15.
    const Aura_Spark& s = m_aura->Get_Spark(0);
    EXPECT_NEAR(v[0].color[3], 0.15f * (s.age / s.lifetime) / 0.4f, 1e-5f);
    EXPECT_EQ(v[0].uv[0], 0.0f);
    EXPECT_EQ(v[5].uv[1], 1.0f);
    // The size factor 0 leaves every square a point.
    Update(1, Flow_Aura::mode_on_body, Translation(5.0f, 0.0f), 0.0f);
    const std::vector<Generated_Vertex> flat = Vertices(m_aura->Get_Mesh());
    EXPECT_EQ(flat[0].position.x, flat[5].position.x);
    EXPECT_EQ(flat[0].position.y, flat[5].position.y);
}
