// The enemies' movers: a crawler round outer and inner corners and off into the air, the probe
// sweep of a falling crawler, and the floor walker that starts inside rock or sinks into a floor.
#include "Level_Geometry_Fixture.h"

#include "Core/Log_Capture.h"
#include "Game/Collision/Enemy_Movers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

constexpr float Near = 1e-4f;

class Hug_Surface_Test : public Level_Geometry_Fixture {
protected:
    // A crawler on a surface at location, down pointing into it.
    void Place(const Vec2& location, const Vec2& down)
    {
        m_hugger.m_location = location;
        m_hugger.m_down = down;
    }
    void Expect_At(const Vec2& location, const Vec2& down) const
    {
        EXPECT_NEAR(m_hugger.m_location.x, location.x, Near);
        EXPECT_NEAR(m_hugger.m_location.y, location.y, Near);
        EXPECT_NEAR(m_hugger.m_down.x, down.x, Near);
        EXPECT_NEAR(m_hugger.m_down.y, down.y, Near);
    }

    Enemy_Mover_Hug_Surface m_hugger{&m_world};
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                   JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
};

TEST_F(Hug_Surface_Test, Along_A_Floor_The_Sign_Of_The_Distance_Picks_The_Way)
{
    Add_Box(-5.0f, -1.0f, 5.0f, 0.0f);
    Place({0.0f, 0.0f}, {0.0f, -1.0f});
    EXPECT_FALSE(m_hugger.Move_Hug(0.3f).in_air);
    Expect_At({0.3f, 0.0f}, {0.0f, -1.0f});
    EXPECT_FALSE(m_hugger.Move_Hug(-0.5f).in_air);
    Expect_At({-0.2f, 0.0f}, {0.0f, -1.0f});
}

TEST_F(Hug_Surface_Test, Over_The_End_Of_A_Platform_It_Wraps_Round_The_Outer_Corners)
{
    // A platform one unit thick ending at x = 0.
    Add_Box(-5.0f, -1.0f, 0.0f, 0.0f);
    Place({-0.05f, 0.0f}, {0.0f, -1.0f});
    const Enemy_Mover_Hug_Surface::Hug_Result first = m_hugger.Move_Hug(0.2f);
    EXPECT_FALSE(first.in_air);
    EXPECT_EQ(first.surface, nullptr) << "level geometry has no body";
    // The first probe just under the top finds the platform's end face.
    Expect_At({0.0f, -0.005f}, {-1.0f, 0.0f});

    // On down the end face and round the lower corner onto the underside, heading back left.
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(m_hugger.Move_Hug(0.2f).in_air);
    }
    EXPECT_NEAR(m_hugger.m_down.x, 0.0f, Near);
    EXPECT_NEAR(m_hugger.m_down.y, 1.0f, Near);
    EXPECT_NEAR(m_hugger.m_location.y, -1.0f, Near);
    EXPECT_LT(m_hugger.m_location.x, -0.5f);
}

TEST_F(Hug_Surface_Test, Where_A_Floor_Meets_A_Wall_It_Climbs_The_Wall)
{
    Add_Box(-5.0f, -1.0f, 5.0f, 0.0f);
    Add_Box(1.0f, 0.0f, 2.0f, 5.0f);
    Place({0.9f, 0.0f}, {0.0f, -1.0f});
    EXPECT_FALSE(m_hugger.Move_Hug(0.2f).in_air);
    // Onto the wall just above the floor, facing into it.
    Expect_At({1.0f, 0.05f}, {1.0f, 0.0f});
    EXPECT_FALSE(m_hugger.Move_Hug(0.2f).in_air);
    Expect_At({1.0f, 0.25f}, {1.0f, 0.0f});
    EXPECT_EQ(m_hugger.m_failures, 0u);
}

TEST_F(Hug_Surface_Test, A_Crawler_That_Finds_Nothing_Is_In_Air_And_Stays)
{
    // Nothing near at all.
    Place({0.0f, 5.0f}, {0.0f, -1.0f});
    EXPECT_TRUE(m_hugger.Move_Hug(0.2f).in_air);
    Expect_At({0.0f, 5.0f}, {0.0f, -1.0f});
    EXPECT_EQ(m_log->Count("failed"), 0) << "only a wall that cannot be reached is a failure";
}

TEST_F(Hug_Surface_Test, A_Wall_Ahead_That_Its_Ray_Cannot_Reach_Is_A_Logged_Failure)
{
    Add_Box(-5.0f, -1.0f, 5.0f, 0.0f);
    // Floating over the target, above the ray that looks for the wall.
    Add_Box(0.4f, 0.3f, 0.6f, 0.7f);
    Place({0.0f, 0.0f}, {0.0f, -1.0f});
    EXPECT_TRUE(m_hugger.Move_Hug(0.5f).in_air);
    EXPECT_TRUE(m_hugger.Move_Hug(0.5f).in_air);
    Expect_At({0.0f, 0.0f}, {0.0f, -1.0f});
    EXPECT_TRUE(m_log->Has_Line("Enemy_Mover_Hug_Surface::Move_Hug: failed, returning in_air (1)"));
    EXPECT_TRUE(m_log->Has_Line("Enemy_Mover_Hug_Surface::Move_Hug: failed, returning in_air (2)"));
    // A wall that is reached clears the count.
    Add_Box(0.2f, 0.0f, 0.3f, 0.2f);
    EXPECT_FALSE(m_hugger.Move_Hug(0.5f).in_air);
    EXPECT_EQ(m_hugger.m_failures, 0u);
}

TEST_F(Hug_Surface_Test, A_Zero_Down_Direction_Finds_Nothing_Without_Harm)
{
    Add_Box(-5.0f, -1.0f, 5.0f, 0.0f);
    Place({0.0f, 0.0f}, {0.0f, 0.0f});
    EXPECT_TRUE(m_hugger.Move_Hug(0.2f).in_air);
    EXPECT_EQ(m_hugger.m_location, (Vec2{0.0f, 0.0f}));
}

TEST_F(Hug_Surface_Test, In_Contact_The_Probe_Steps_To_Free_Points_And_Reports_Walls_Ahead)
{
    Add_Box(-5.0f, -1.0f, 5.0f, 0.0f);
    Add_Box(1.0f, 0.0f, 2.0f, 5.0f);
    // A probe of half size 0.3 sitting on the floor.
    Place({0.0f, 0.3f}, {0.0f, -1.0f});
    const Enemy_Mover_Hug_Surface::Surface_Result free = m_hugger.Find_Surface({0.5f, 0.0f}, 0.3f, {0.0f, 0.0f});
    EXPECT_FALSE(free.found);
    EXPECT_EQ(free.normal, (Vec2{FLT_MAX, FLT_MAX}));
    EXPECT_EQ(m_hugger.m_location, (Vec2{0.5f, 0.3f}));

    const Enemy_Mover_Hug_Surface::Surface_Result wall = m_hugger.Find_Surface({0.6f, 0.0f}, 0.3f, {0.0f, 0.0f});
    EXPECT_TRUE(wall.found);
    EXPECT_NEAR(wall.normal.x, -1.0f, Near);
    EXPECT_NEAR(wall.normal.y, 0.0f, Near);
    EXPECT_EQ(m_hugger.m_location, (Vec2{0.5f, 0.3f})) << "it stays where it was";
    EXPECT_FALSE(m_hugger.m_lost_contact);
}

TEST_F(Hug_Surface_Test, Out_Of_Contact_The_Probe_Sweeps_For_Good_And_Lands)
{
    Add_Box(-5.0f, -1.0f, 5.0f, 0.0f);
    Place({0.0f, 1.0f}, {0.0f, -1.0f});
    // Touching nothing: contact is lost, and the sweep (down first) falls freely.
    const Enemy_Mover_Hug_Surface::Surface_Result falling = m_hugger.Find_Surface({0.1f, -0.4f}, 0.3f, {0.0f, 0.0f});
    EXPECT_TRUE(m_hugger.m_lost_contact);
    EXPECT_FALSE(falling.found);
    EXPECT_NEAR(m_hugger.m_location.x, -0.025f + 0.1f, Near) << "from the back point a quarter step behind";
    EXPECT_NEAR(m_hugger.m_location.y, 1.1f - 0.4f, Near);

    const Enemy_Mover_Hug_Surface::Surface_Result landing = m_hugger.Find_Surface({0.1f, -1.0f}, 0.3f, {0.0f, 0.0f});
    EXPECT_TRUE(landing.found);
    EXPECT_EQ(landing.normal, (Vec2{0.0f, 1.0f}));
    EXPECT_NEAR(m_hugger.m_location.y, 0.3f + 0.02f, 0.02f);
    EXPECT_GT(m_hugger.m_location.y, 0.3f);

    // Once lost, contact stays lost: in contact again, it still only sweeps.
    const Vec2 before = m_hugger.m_location;
    const Enemy_Mover_Hug_Surface::Surface_Result along = m_hugger.Find_Surface({0.4f, 0.0f}, 0.3f, {0.0f, 0.0f});
    EXPECT_FALSE(along.found);
    EXPECT_NEAR(m_hugger.m_location.x, before.x + 0.3f, Near);
}

class Level_Surface_Test : public Level_Geometry_Fixture {
protected:
    static constexpr Level_Surface_Shape k_Values = {1.4f, 1.8f, 1.0f, 0.4f};
};

TEST_F(Level_Surface_Test, Created_Inside_Rock_It_Moves_Freely_Until_Clear_Then_Collides)
{
    Add_Box(-10.0f, -1.0f, 10.0f, 0.0f);
    Add_Box(-1.0f, 0.0f, 1.0f, 2.0f); // the rock it starts in
    Add_Box(4.0f, 0.0f, 5.0f, 3.0f);  // a wall further on
    Enemy_Mover_Level_Surface mover(&m_world, k_Values, true);
    mover.m_location = {0.0f, 0.5f};
    float x = 0.0f;
    while (!mover.Is_Colliding() && x < 3.0f) {
        const Enemy_Mover_Level_Surface::Move_Result r = mover.Move({0.5f, 0.0f});
        if (mover.Is_Colliding())
            break;
        x += 0.5f;
        EXPECT_FALSE(r.on_ground);
        EXPECT_EQ(r.blocked_x, 0.0f);
        EXPECT_EQ(mover.m_location, (Vec2{x, 0.5f})) << "moved as asked, through the rock";
    }
    // Its half width of 0.9 clears the rock's side at 1 once it stands at 2.
    EXPECT_TRUE(mover.Is_Colliding());
    EXPECT_FLOAT_EQ(x, 2.0f);
    Enemy_Mover_Level_Surface::Move_Result r = {};
    for (int i = 0; i < 10; ++i)
        r = mover.Move({0.5f, -0.3f});
    EXPECT_TRUE(r.on_ground);
    EXPECT_EQ(r.blocked_x, 1.0f);
    EXPECT_LT(mover.m_location.x, 4.0f - 0.9f);
    // Resting two skins up, within a 64th of the ground probe's 1.0.
    EXPECT_GE(mover.m_location.y, 0.02f);
    EXPECT_LT(mover.m_location.y, 0.02f + 1.0f / 64.0f);
}

TEST_F(Level_Surface_Test, A_Mover_Sunk_Into_A_Floor_Is_Lifted_Onto_It)
{
    Add_Box(-10.0f, -1.0f, 10.0f, 0.0f);
    Enemy_Mover_Level_Surface mover(&m_world, k_Values, false);
    mover.m_location = {0.0f, -0.2f};
    const Enemy_Mover_Level_Surface::Move_Result r = mover.Move({0.1f, 0.0f});
    EXPECT_TRUE(r.on_ground);
    EXPECT_NEAR(mover.m_location.x, 0.1f, 1e-5f);
    EXPECT_NEAR(mover.m_location.y, 0.02f, 0.005f);
}

TEST_F(Level_Surface_Test, A_Mover_Never_Placed_Stays_Unplaced)
{
    Add_Box(-10.0f, -1.0f, 10.0f, 0.0f);
    Enemy_Mover_Level_Surface mover(&m_world, k_Values, false);
    const Enemy_Mover_Level_Surface::Move_Result r = mover.Move({0.1f, 0.0f});
    EXPECT_FALSE(r.on_ground);
    EXPECT_EQ(mover.m_location, (Vec2{FLT_MAX, FLT_MAX}));
}

} // namespace
