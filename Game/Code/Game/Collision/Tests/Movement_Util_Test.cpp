// Swept movement: the gathering around a shape, axis order, where a blocked sweep stops, and the
// raise-move-drop step in the air and on landing.
#include "Level_Geometry_Fixture.h"

#include "Game/Collision/Cast_Helper.h"
#include "Game/Collision/Movement_Util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace JQZ_ORVO;

namespace {

// m_probe is centred on its own origin, so this unrotated transform puts its centre at p.
b2Transform At(const Vec2& p)
{
    return b2Transform(b2Vec2(p.x, p.y), b2Rot(0.0f));
}

// Sweeps are handed m_caster and not the world, so a test adds its boxes first and calls Gather
// after them.
class Movement_Util_Test : public Level_Geometry_Fixture {
protected:
    void SetUp() override { Set_Box_Shape(m_probe, {0.25f, 0.25f}, {0.0f, 0.0f}); }

    void Gather(const Vec2& around) { Movement_Util::Query_Around(m_world, m_probe, At(around), m_caster); }
    // Asks the current gathering, so the answer means something only within the reach of the last
    // Gather.
    bool Free_At(const Vec2& p) const { return !m_caster.Check_Overlap(m_probe, At(p)); }

    b2PolygonShape m_probe;
    Cast_Helper m_caster;
};

TEST_F(Movement_Util_Test, The_Gathering_Reaches_One_And_A_Half_Beyond_The_Shape_And_Skips_Dynamic_Bodies)
{
    // Box2D's broad phase pads every box by 0.1, so the boxes keep clear of the edge by more.
    Add_Box(1.55f, -0.5f, 2.0f, 0.5f); // 1.3 beyond the probe's right side
    Add_Box(2.0f, 1.0f, 2.5f, 2.0f);   // 1.75 beyond it
    Add_Dynamic_Box(-1.0f, -1.0f, -0.5f, 1.0f);
    Gather({0.0f, 0.0f});
    // The reach ends at x = 0.25 + 1.5 = 1.75. The box at 1.55 lies inside it, the one at 2.0
    // stays outside even with the padding, and the dynamic box is left out although it is only
    // 0.25 from the probe's left side.
    EXPECT_EQ(m_caster.Get_Count(), 1u);
}

TEST_F(Movement_Util_Test, A_Free_Sweep_Reaches_Its_Target_And_A_Tiny_One_Stays_At_The_Start)
{
    Gather({0.0f, 0.0f});
    struct Case {
        Vec2 movement;
        Vec2 end;
    };
    // The two small cases bracket the least movement: 0.0032 squared is 1.024e-5, just enough to
    // be carried out, while 0.003 leaves the probe at its start without counting as blocked.
    const Case cases[] = {
        {{0.7f, -0.4f}, {0.7f, -0.4f}},
        {{0.003f, 0.0f}, {0.0f, 0.0f}},    // 9e-6 squared: below the least movement
        {{0.0f, -0.0032f}, {0.0f, -0.0032f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.movement.x << ", " << c.movement.y);
        const Sweep_Result r = Movement_Util::Sweep(m_caster, m_probe, {0.0f, 0.0f}, c.movement, false);
        EXPECT_FLOAT_EQ(r.position.x, c.end.x);
        EXPECT_FLOAT_EQ(r.position.y, c.end.y);
        EXPECT_EQ(r.blocked_x, 0.0f);
        EXPECT_EQ(r.blocked_y, 0.0f);
    }
}

TEST_F(Movement_Util_Test, A_Blocked_Axis_Stops_At_The_Last_Free_Sixty_Fourth_And_Reports_Its_Sign)
{
    Add_Box(1.0f, -2.0f, 3.0f, 2.0f);
    Add_Box(-3.0f, -2.0f, -1.0f, 2.0f);
    Gather({0.0f, 0.0f});
    for (const float dx : {1.5f, -1.5f}) {
        SCOPED_TRACE(dx);
        const Sweep_Result r = Movement_Util::Sweep(m_caster, m_probe, {0.0f, 0.0f}, {dx, 0.0f}, false);
        EXPECT_EQ(r.blocked_x, dx > 0.0f ? 1.0f : -1.0f);
        EXPECT_EQ(r.blocked_y, 0.0f);
        EXPECT_EQ(r.position.y, 0.0f);
        EXPECT_TRUE(Free_At(r.position));
        // For dx = 1.5 a step is 0.0234. 31 steps give x = 0.7266, which is free, and 32 give
        // 0.75, where the probe's side reaches the wall at 1.
        EXPECT_FALSE(Free_At({r.position.x + dx / 64.0f, 0.0f})) << "one bisection step further is blocked";
        // The probe's side stops about two skins (0.02) short of the wall.
        EXPECT_NEAR(std::fabs(r.position.x), 1.0f - 0.25f - 0.02f, 1.5f / 64.0f);
    }
}

TEST_F(Movement_Util_Test, A_Sweep_That_Cannot_Move_At_All_Stays_Where_It_Was)
{
    Add_Box(0.27f, -2.0f, 3.0f, 2.0f); // already touching the probe's right side
    Gather({0.0f, 0.0f});
    const Sweep_Result r = Movement_Util::Sweep(m_caster, m_probe, {0.0f, 0.0f}, {1.0f, 0.0f}, false);
    // Not even the first sixty-fourth of the way is free, so the result is the start itself,
    // compared exactly, and the block is still reported.
    EXPECT_EQ(r.position, (Vec2{0.0f, 0.0f}));
    EXPECT_EQ(r.blocked_x, 1.0f);
}

TEST_F(Movement_Util_Test, The_Axis_Order_Decides_Which_Way_Round_An_Obstacle_Goes)
{
    // A block to the right whose top is level with the probe's middle.
    Add_Box(1.0f, -3.0f, 3.0f, 0.5f);
    // Gathered halfway between the start (0, 0) and the target (2, 2), so that one gathering
    // serves both sweeps.
    Gather({1.0f, 1.0f});
    // At y = 0 the probe spans -0.25 to 0.25, under the block's top at 0.5, so x is stopped. The y
    // move then starts from the shortened x and is free all the way to 2.
    const Sweep_Result x_first = Movement_Util::Sweep(m_caster, m_probe, {0.0f, 0.0f}, {2.0f, 2.0f}, false);
    EXPECT_EQ(x_first.blocked_x, 1.0f);
    EXPECT_EQ(x_first.blocked_y, 0.0f);
    EXPECT_LT(x_first.position.x, 0.75f);
    EXPECT_FLOAT_EQ(x_first.position.y, 2.0f);
    // Rising first puts the probe's underside at 1.75, well above the block, so the x move that
    // follows meets nothing.
    const Sweep_Result y_first = Movement_Util::Sweep(m_caster, m_probe, {0.0f, 0.0f}, {2.0f, 2.0f}, true);
    EXPECT_EQ(y_first.blocked_x, 0.0f);
    EXPECT_EQ(y_first.blocked_y, 0.0f);
    EXPECT_FLOAT_EQ(y_first.position.x, 2.0f);
    EXPECT_FLOAT_EQ(y_first.position.y, 2.0f);
}

TEST_F(Movement_Util_Test, Falling_Through_Air_Moves_Exactly_By_The_Movement_And_Is_Not_On_Ground)
{
    Add_Box(-5.0f, -1.0f, 5.0f, 0.0f);
    Gather({0.0f, 3.0f});
    // Around y = 3 the gathering reaches down only to 1.25, so the floor at 0 has no part in this
    // fall.
    const Step_Result r = Movement_Util::Move_With_Steps(m_caster, m_probe, {0.0f, 3.0f}, {0.2f, -0.5f}, true, true);
    EXPECT_FALSE(r.on_ground);
    EXPECT_NEAR(r.position.x, 0.2f, 1e-6f);
    EXPECT_NEAR(r.position.y, 2.5f, 1e-5f) << "the ground probe's extra distance is given back";
    EXPECT_EQ(r.blocked_x, 0.0f);
    EXPECT_EQ(r.correction_x, 0.0f);
}

TEST_F(Movement_Util_Test, Landing_Stops_On_The_Floor_And_A_Rising_Move_Does_Not_Look_For_Ground)
{
    Add_Box(-5.0f, -1.0f, 5.0f, 0.0f);
    Gather({0.0f, 0.5f});
    // The full fall would put the centre at y = 0, a quarter unit deep in the floor. It stops at
    // half the probe's height plus two skins, about 0.27.
    const Step_Result landing =
        Movement_Util::Move_With_Steps(m_caster, m_probe, {0.0f, 0.5f}, {0.0f, -0.5f}, false, true);
    EXPECT_TRUE(landing.on_ground);
    EXPECT_NEAR(landing.position.y, 0.25f + 0.02f, 0.005f);
    EXPECT_TRUE(Free_At(landing.position));

    // It starts from the landing position with the floor right below, so it is the upward movement
    // that keeps on_ground false.
    const Step_Result rising =
        Movement_Util::Move_With_Steps(m_caster, m_probe, landing.position, {0.0f, 0.2f}, false, true);
    EXPECT_FALSE(rising.on_ground);
    EXPECT_NEAR(rising.position.y, landing.position.y + 0.2f, 1e-5f);
}

TEST_F(Movement_Util_Test, The_Step_Height_Is_The_Horizontal_Speed_Only_When_Stepping_Is_Allowed)
{
    // A ledge 0.1 high just ahead of a probe resting on the floor.
    Add_Box(-5.0f, -1.0f, 5.0f, 0.0f);
    Add_Box(0.3f, 0.0f, 5.0f, 0.1f);
    // One gathering has to last for all ten moves: the climbing case ends at x = 1.5, with its
    // right side at 1.75.
    Gather({0.0f, 0.3f});
    struct Case {
        bool allow_step;
        float dx;
        bool climbs;
    };
    const Case cases[] = {
        {true, 0.15f, true},   // steps up to 0.15
        {false, 0.15f, false}, // steps up to 0.03 only
        {true, 0.05f, false},  // too slow to rise 0.1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "allow " << c.allow_step << " dx " << c.dx);
        // Starts just above the resting height of 0.27, and each move goes on from the position
        // the last one returned.
        Vec2 at = {0.0f, 0.28f};
        for (int i = 0; i < 10; ++i)
            at = Movement_Util::Move_With_Steps(m_caster, m_probe, at, {c.dx, 0.0f}, c.allow_step, false).position;
        if (c.climbs) {
            EXPECT_NEAR(at.y, 0.1f + 0.25f + 0.02f, 0.005f);
            // The full 10 * 0.15 = 1.5 shows that climbing the ledge cost no horizontal distance.
            EXPECT_NEAR(at.x, 10 * c.dx, 1e-4f);
        } else {
            EXPECT_NEAR(at.y, 0.25f + 0.02f, 0.005f);
            // The probe's right side has to stay short of the ledge at 0.3, which keeps its centre
            // below 0.05.
            EXPECT_LT(at.x, 0.3f - 0.25f);
        }
    }
}

} // namespace
