// The character mover over level geometry: walking, stepping, ledges, slopes, walls, the unstick
// search, the ground rays and standing up.
#include "Level_Geometry_Fixture.h"

#include "Game/Collision/Character_Mover.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace JQZ_ORVO;

namespace {

// A body resting on a floor keeps two skins (0.01 each) above it, give or take a bisection step of
// the ground probe (a 64th of at most 0.3 here).
constexpr float Rest = 0.02f;
// A 64th of 0.3 is about 0.0047, so 0.005 covers one bisection step and hardly more. A body
// hovering a full extra skin up would fail the check.
constexpr float Rest_Tolerance = 0.005f;
// Anything but 0 will do, because 0 is what a move reports when it ends in the air.
constexpr u32 Floor_Surface = 1;

using Build = void (*)(Test_Level&);

// The shared ground: its top lies at y = 0 and it reaches from x = -10 to 10, so a walk has to
// stay inside that span to remain on it. Builders add their obstacles on top of it; those that
// test ledges leave it out so that there is nothing below to land on.
void Floor(Test_Level& l)
{
    l.Add_Box(-10.0f, -1.0f, 10.0f, 0.0f, Floor_Surface);
}

// One walk: build the level, put the mover at start, then call Move with (dx, 0) as often as moves
// says. The ranges describe the place after the last move, not the distance of each one.
struct Walk_Case {
    const char* name;
    Build build;
    Vec2 start;
    float dx;
    // Handed to Move unchanged. The two 0.08 cases differ in nothing else at the start, so their
    // different ends come from this flag alone.
    bool allow_step;
    int moves;
    // Where the walk ends and what its last move reports.
    float x_lo, x_hi;
    // Compared without slack, unlike x, because the ranges already contain the tolerance of the
    // ground probe.
    float y_lo, y_hi;
    // When true, every single move has to end on the ground; when false, only the last move is
    // checked.
    bool on_ground;
    // The sideways nudge of the last move alone. It is part of the final x: off the right ledge,
    // 0.232 of walking plus 0.006 of nudge gives 0.238.
    float correction_x;
};

// Runs each walk in a fresh level with a fresh mover, so no ground or place carries over from the
// case before. After the last move it compares both the place and the report, since a mover may
// end in the right spot and still report the wrong ground.
TEST(Character_Mover_Test, Walking_Over_Flat_Ground_Steps_Ledges_And_Down_Steps)
{
    const Walk_Case cases[] = {
        {"flat run", Floor, {0.0f, 0.03f}, 0.1f, true, 5, 0.5f, 0.5f, Rest, Rest + Rest_Tolerance, true, 0.0f},
        // One move from just before a step: the step height is the move's 0.15 only with stepping.
        {"step up 0.08 with stepping",
         [](Test_Level& l) {
             // The feet are 0.1 either side of the centre. From x = 0.1 the right foot stands at
             // 0.2 and a move of 0.15 would take it to 0.35, past the step's face at 0.3, so the
             // full distance is only possible by climbing.
             Floor(l);
             l.Add_Box(0.3f, -1.0f, 5.0f, 0.08f);
         },
         {0.1f, 0.03f}, 0.15f, true, 1, 0.25f, 0.25f, 0.08f + Rest, 0.08f + Rest + Rest_Tolerance, true, 0.0f},
        {"step up 0.08 without stepping",
         [](Test_Level& l) {
             // The same step without stepping: the body must stop short of the full 0.25 and stay
             // low, with at most 0.06 under it, well below the 0.10 it would have on top of the
             // step.
             Floor(l);
             l.Add_Box(0.3f, -1.0f, 5.0f, 0.08f);
         },
         {0.1f, 0.03f}, 0.15f, false, 1, 0.1f, 0.2f, Rest, 0.03f + 0.03f, true, 0.0f},
        {"bump 0.02 without stepping",
         [](Test_Level& l) {
             // The body starts at 0.03, already higher than the bump's top at 0.02, so it gets the
             // full 0.15 without stepping and then rests two skins above the bump.
             Floor(l);
             l.Add_Box(0.3f, -1.0f, 5.0f, 0.02f);
         },
         {0.1f, 0.03f}, 0.15f, false, 1, 0.25f, 0.25f, 0.02f + Rest, 0.02f + Rest + Rest_Tolerance, true, 0.0f},
        {"walk down 0.05",
         [](Test_Level& l) {
             // The raised part ends at x = 0 and the walk goes from -0.5 to 0.5 over it. As each
             // move must report ground, the mover has to follow the 0.05 drop within the move
             // instead of reporting a moment in the air.
             Floor(l);
             l.Add_Box(-10.0f, -1.0f, 0.0f, 0.05f);
         },
         {-0.5f, 0.08f}, 0.1f, true, 10, 0.5f, 0.5f, Rest, Rest + Rest_Tolerance, true, 0.0f},
        // At the depth the ground probe reaches, the body's sloping side ends just within two skins
        // of the ledge's corner; a nudge outwards frees it.
        {"off a ledge to the right",
         [](Test_Level& l) { l.Add_Box(-10.0f, -1.0f, 0.0f, 0.0f); },
         {0.0f, 0.03f}, 0.232f, true, 1, 0.238f, 0.238f, 0.029f, 0.031f, false, 0.006f},
        {"off a ledge to the left",
         [](Test_Level& l) { l.Add_Box(0.0f, -1.0f, 10.0f, 0.0f); },
         {0.0f, 0.03f}, -0.232f, true, 1, -0.238f, -0.238f, 0.029f, 0.031f, false, -0.006f},
        {"well off a ledge",
         [](Test_Level& l) { l.Add_Box(-10.0f, -1.0f, 0.0f, 0.0f); },
         {0.0f, 0.03f}, 0.3f, true, 1, 0.3f, 0.3f, 0.029f, 0.031f, false, 0.0f},
        {"short of a ledge's edge",
         [](Test_Level& l) { l.Add_Box(-10.0f, -1.0f, 0.0f, 0.0f); },
         {0.0f, 0.03f}, 0.225f, true, 1, 0.225f, 0.225f, -0.19f, -0.17f, true, 0.0f},
    };
    // In the last ledge case the centre stops at 0.225, so the left foot is 0.125 past the edge.
    // The body sinks by about 0.18 until its sloping side rests near the corner, which still
    // counts as ground; at 0.232 it no longer does.
    for (const Walk_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Test_Level level;
        c.build(level);
        Character_Mover mover(&level.m_world);
        mover.m_loc = c.start;
        Move_Result r = {};
        for (int i = 0; i < c.moves; ++i) {
            r = mover.Move({c.dx, 0.0f}, c.allow_step);
            // A walk over steps that lost the ground for one move and found it again would pass a
            // check made only at the end.
            if (c.on_ground) {
                EXPECT_TRUE(r.on_ground) << "move " << i;
            }
        }
        // The slack of 1e-5 takes up the rounding of adding dx several times, such as ten times
        // 0.1.
        EXPECT_GE(mover.m_loc.x, c.x_lo - 1e-5f);
        EXPECT_LE(mover.m_loc.x, c.x_hi + 1e-5f);
        EXPECT_GE(mover.m_loc.y, c.y_lo);
        EXPECT_LE(mover.m_loc.y, c.y_hi);
        EXPECT_EQ(r.on_ground, c.on_ground);
        EXPECT_FLOAT_EQ(r.correction.x, c.correction_x);
        // Climbing a step or settling changes the height but is not a correction; only the
        // sideways nudges off a ledge show up in this result here.
        EXPECT_EQ(r.correction.y, 0.0f);
        EXPECT_EQ(r.wall_direction, 0.0f);
        // Boxes the test level adds stand in the physics world without a ground body to report, so
        // this is null even while the mover stands on them.
        EXPECT_EQ(r.ground_body, nullptr);
        EXPECT_EQ(mover.Get_Ground_Body(), nullptr);
        // In the air the report falls back to surface 0 and a normal pointing straight up, so
        // callers get a usable normal without testing on_ground first.
        if (!c.on_ground) {
            EXPECT_EQ(r.surface_value, 0u);
            EXPECT_EQ(r.ground_normal, (Vec2{0.0f, 1.0f}));
        }
    }
}

// Drops the body onto a wedge and checks that the report keeps two conventions apart:
// slope_degrees has no sign, while slope_angle and the normal's x are negative on a slope rising
// to the right. At 30 degrees rising right that is 30, -0.5236 and a normal of (-0.5, 0.866).
TEST(Character_Mover_Test, Standing_On_A_Slope_Reports_Its_Signed_Angle_And_Normal)
{
    struct Case {
        float degrees;
        bool rising_right;
    };
    const Case cases[] = {{30.0f, true}, {50.0f, true}, {30.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << (c.rising_right ? " rising right" : " rising left"));
        const float theta = c.degrees * b2_pi / 180.0f;
        // The wedge is 3 wide, so its height fixes the angle: 30 degrees needs 3 * tan(30) = 1.73.
        const float top = 3.0f * std::tan(theta);
        Test_Level level;
        Floor(level);
        if (c.rising_right)
            level.Add_Polygon({{0.0f, 0.0f}, {3.0f, 0.0f}, {3.0f, top}}, 4);
        else
            level.Add_Polygon({{-3.0f, 0.0f}, {0.0f, 0.0f}, {-3.0f, top}}, 4);
        Character_Mover mover(&level.m_world);
        // Just above the slope under the uphill foot.
        mover.m_loc = {c.rising_right ? 1.5f : -1.5f, 1.6f * std::tan(theta) + 0.1f};
        // The uphill foot is 0.1 above the slope at a distance of 1.6 from its tip, so a drop of
        // 0.2 is enough to reach it.
        const Move_Result r = mover.Move({0.0f, -0.2f}, false);
        ASSERT_TRUE(r.on_ground);
        const float sign = c.rising_right ? -1.0f : 1.0f;
        EXPECT_NEAR(r.slope_degrees, c.degrees, 1e-3f);
        EXPECT_NEAR(r.slope_angle, sign * theta, 1e-5f);
        EXPECT_NEAR(r.ground_normal.x, sign * std::sin(theta), 1e-5f);
        EXPECT_NEAR(r.ground_normal.y, std::cos(theta), 1e-5f);
        // The wedge's own value, not the 1 of the floor that lies beneath it.
        EXPECT_EQ(r.surface_value, 4u);
        // Standing with one foot higher than the other on a slope is not leaning; that is for a
        // body held up on one side only.
        EXPECT_EQ(r.lean_direction, 0.0f);
    }
}

// Starts the body overlapping geometry and asks for no movement, so whatever displacement comes
// back is the work of the search. The ranges leave the search its step size: they fix the
// direction and the nearest and farthest acceptable distance, not the exact value.
TEST(Character_Mover_Test, A_Body_Put_Inside_Geometry_Is_Pushed_Out_Along_The_Nearest_Direction)
{
    struct Case {
        const char* name;
        Build build;
        Vec2 start;
        // The displacement the search found.
        float cx_lo, cx_hi;
        // For the sunken body, 0.12 is the least that lifts it from -0.1 to two skins above the
        // floor; 0.2 is the nearer of the two distances searched.
        float cy_lo, cy_hi;
    };
    const Case cases[] = {
        // Shoulder 0.1 inside: out to the left from 0.2 away.
        {"wall on the right",
         [](Test_Level& l) {
             // The floor stays in the wall cases so that the pushed-out body has something to
             // settle on, which the end of the loop checks.
             Floor(l);
             l.Add_Box(0.25f, 0.0f, 3.0f, 4.0f);
         },
         {0.0f, 0.05f}, -0.2f, -0.1f, 0.0f, 0.0f},
        {"wall on the left",
         [](Test_Level& l) {
             Floor(l);
             l.Add_Box(-3.0f, 0.0f, -0.25f, 4.0f);
         },
         {0.0f, 0.05f}, 0.1f, 0.2f, 0.0f, 0.0f},
        {"sunk into the floor", Floor, {0.0f, -0.1f}, 0.0f, 0.0f, 0.1f + Rest, 0.2f},
        // Shoulder 0.5 inside: nothing free within 0.2, so from 1.0 away.
        {"deep in a wall",
         [](Test_Level& l) {
             // The shoulder is 0.35 from the centre, so at x = 0.35 it reaches 0.70, which is 0.5
             // past the wall's face at 0.2. The way out to the left is therefore at least 0.5.
             Floor(l);
             l.Add_Box(0.2f, 0.0f, 3.0f, 4.0f);
         },
         {0.35f, 0.05f}, -1.0f, -0.5f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Test_Level level;
        c.build(level);
        Character_Mover mover(&level.m_world);
        mover.m_loc = c.start;
        const Move_Result r = mover.Move({0.0f, 0.0f}, false);
        EXPECT_GE(r.correction.x, c.cx_lo);
        EXPECT_LE(r.correction.x, c.cx_hi);
        EXPECT_GE(r.correction.y, c.cy_lo);
        EXPECT_LE(r.correction.y, c.cy_hi);
        // Only x can be compared this way. After the correction the body still settles downwards,
        // so y differs from start plus correction by that drop.
        EXPECT_NEAR(mover.m_loc.x, c.start.x + r.correction.x, 1e-6f);
        EXPECT_TRUE(r.on_ground);
        EXPECT_NEAR(mover.m_loc.y, Rest, Rest_Tolerance) << "then settled on the floor";
    }
}

// A wall is reported only when a low and a high ray both meet it. Each obstacle here blocks the
// move, so the two zero cases show that being stopped is not enough to be told of a wall.
TEST(Character_Mover_Test, Only_A_Wall_Reaching_Both_Rays_Counts_As_A_Wall)
{
    struct Case {
        const char* name;
        Build build;
        float dx;
        // The side the wall is on: 1 for right, -1 for left, 0 for none.
        float wall;
    };
    const Case cases[] = {
        {"tall wall on the right",
         [](Test_Level& l) {
             Floor(l);
             l.Add_Box(0.5f, 0.0f, 3.0f, 3.0f);
         },
         0.3f, 1.0f},
        {"tall wall on the left",
         [](Test_Level& l) {
             Floor(l);
             l.Add_Box(-3.0f, 0.0f, -0.5f, 3.0f);
         },
         -0.3f, -1.0f},
        {"obstacle lower than 1.3",
         [](Test_Level& l) {
             Floor(l);
             l.Add_Box(0.5f, 0.0f, 3.0f, 1.0f);
         },
         0.3f, 0.0f},
        {"overhang the low ray passes under",
         [](Test_Level& l) {
             Floor(l);
             l.Add_Box(0.5f, 0.6f, 3.0f, 3.0f);
         },
         0.3f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Test_Level level;
        c.build(level);
        Character_Mover mover(&level.m_world);
        mover.m_loc = {0.0f, 0.03f};
        const Move_Result r = mover.Move({c.dx, 0.0f}, false);
        // The shoulder is 0.35 from the centre and the obstacle 0.5 away, which leaves 0.15. An
        // unblocked move would have ended at 0.3.
        EXPECT_LT(std::fabs(mover.m_loc.x), 0.5f - 0.35f) << "the move was blocked";
        EXPECT_TRUE(r.on_ground);
        EXPECT_EQ(r.wall_direction, c.wall);
    }
}

// The feet reach to 0.1 and the shoulders to 0.35, so an edge at 0.2 lies between them: the foot
// rays miss the ledge and one sloping side carries the body. The lean points to the free side, -1
// when the right shoulder is held.
TEST(Character_Mover_Test, Standing_On_One_Shoulder_Leans_Away_From_It)
{
    struct Case {
        const char* name;
        float min_x, max_x;
        float lean;
    };
    // A ledge whose edge passes under the sloping side of the body, between foot and shoulder.
    const Case cases[] = {{"right shoulder", 0.2f, 3.0f, -1.0f}, {"left shoulder", -3.0f, -0.2f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Test_Level level;
        level.Add_Box(c.min_x, -1.0f, c.max_x, 0.0f, 5);
        Character_Mover mover(&level.m_world);
        // The feet are below the ledge's top at 0 and beside its edge; the sloping side is what
        // comes to rest.
        mover.m_loc = {0.0f, -0.12f};
        const Move_Result r = mover.Move({0.0f, 0.0f}, false);
        ASSERT_TRUE(r.on_ground);
        EXPECT_EQ(r.lean_direction, c.lean);
        EXPECT_EQ(r.surface_value, 5u);
        EXPECT_NEAR(r.ground_normal.y, 1.0f, 1e-6f);
        // Resting on a shoulder is an ordinary place to be, not one the search has to free the
        // body from.
        EXPECT_EQ(r.correction, (Vec2{0.0f, 0.0f}));
    }
}

// The boxes meet at x = 0, so each foot has its own box and its own surface value. With the left
// box 0.01 higher, the left ray is shorter and 11 wins; at equal heights the answer has to be 22.
TEST(Character_Mover_Test, The_Nearer_Foot_Ray_Gives_The_Surface_And_A_Tie_Goes_To_The_Right_Foot)
{
    struct Case {
        float left_top;
        float right_top;
        u32 surface;
    };
    const Case cases[] = {{0.0f, 0.0f, 22}, {0.01f, 0.0f, 11}, {0.0f, 0.01f, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left_top << " / " << c.right_top);
        Test_Level level;
        level.Add_Box(-3.0f, -1.0f, 0.0f, c.left_top, 11);
        level.Add_Box(0.0f, -1.0f, 3.0f, c.right_top, 22);
        Character_Mover mover(&level.m_world);
        mover.m_loc = {0.0f, 0.05f};
        const Move_Result r = mover.Move({0.0f, 0.0f}, false);
        ASSERT_TRUE(r.on_ground);
        EXPECT_EQ(r.surface_value, c.surface);
        // A difference of 0.01 between the feet does not make the body lean.
        EXPECT_EQ(r.lean_direction, 0.0f);
    }
}

// For tests that need only the plain floor and a single mover.
class Character_Mover_Floor_Test : public Level_Geometry_Fixture {
protected:
    // Runs after the constructor, so the floor joins a world the mover already points to. The
    // fixture itself serves as the test level here.
    void SetUp() override { Floor(*this); }
    // The base class is constructed first, so m_world exists by the time its address is taken.
    Character_Mover m_mover{&m_world};
};

// The first move settles the body from 0.05; the ones after it must not move it further. A mover
// that crept a little with each idle frame would drift away from settled within the loop.
TEST_F(Character_Mover_Floor_Test, A_Zero_Movement_Keeps_The_Place_And_Still_Reports_The_Ground)
{
    m_mover.m_loc = {0.0f, 0.05f};
    ASSERT_TRUE(m_mover.Move({0.0f, 0.0f}, true).on_ground);
    const Vec2 settled = m_mover.m_loc;
    for (int i = 0; i < 3; ++i) {
        const Move_Result r = m_mover.Move({0.0f, 0.0f}, true);
        EXPECT_TRUE(r.on_ground);
        EXPECT_EQ(r.surface_value, Floor_Surface);
        EXPECT_EQ(r.slope_degrees, 0.0f);
        EXPECT_EQ(r.correction, (Vec2{0.0f, 0.0f}));
        // x has to be identical, while y may differ by 1e-6 because the ground is searched for
        // again each time.
        EXPECT_EQ(m_mover.m_loc.x, settled.x);
        EXPECT_NEAR(m_mover.m_loc.y, settled.y, 1e-6f);
    }
}

// The same crouched body under two ceilings, 1.2 and 2.5 above the floor. The move before the
// question shows that the crouched body fits, so a refusal to stand is about the standing body
// alone.
TEST(Character_Mover_Test, Standing_Up_Needs_Room_For_The_Standing_Body)
{
    // A crouched body fits under 1.2; standing needs 1.75.
    struct Case {
        float ceiling;
        bool can_stand;
    };
    for (const Case& c : {Case{1.2f, false}, Case{2.5f, true}}) {
        SCOPED_TRACE(c.ceiling);
        Test_Level level;
        Floor(level);
        level.Add_Box(-3.0f, c.ceiling, 3.0f, c.ceiling + 1.0f);
        Character_Mover mover(&level.m_world);
        // Set before the move: a standing body of 1.75 under a ceiling of 1.2 would start out
        // stuck and be pushed away.
        mover.Set_Crouched(true);
        mover.m_loc = {0.0f, 0.03f};
        const Move_Result r = mover.Move({0.0f, 0.0f}, false);
        EXPECT_TRUE(r.on_ground);
        EXPECT_EQ(r.correction, (Vec2{0.0f, 0.0f})) << "the crouched body is not stuck";
        EXPECT_EQ(mover.Can_Stand_Up(), c.can_stand);
    }
}

// Walks a full unit into a dynamic box that spans 0.5 to 1.0 and is tall enough to count as a wall
// if it were level geometry.
TEST_F(Character_Mover_Floor_Test, Dynamic_Bodies_Neither_Block_Nor_Count_As_Walls)
{
    Add_Dynamic_Box(0.5f, 0.0f, 1.0f, 3.0f);
    m_mover.m_loc = {0.0f, 0.03f};
    const Move_Result r = m_mover.Move({1.0f, 0.0f}, false);
    EXPECT_FLOAT_EQ(m_mover.m_loc.x, 1.0f);
    EXPECT_EQ(r.wall_direction, 0.0f);
    // From 0.2 the rays reach 0.2 + 0.35 + 0.05 = 0.6, past the box's face at 0.5, so only its
    // being dynamic keeps them from reporting it.
    m_mover.m_loc = {0.2f, 0.03f};
    EXPECT_FALSE(m_mover.Is_Facing_Wall(1.0f, 0.05f));
}

TEST_F(Character_Mover_Floor_Test, The_Wall_Rays_Reach_The_Extra_Length_Beyond_The_Body)
{
    Add_Box(0.5f, 0.0f, 3.0f, 3.0f);
    m_mover.m_loc = {0.0f, 0.03f};
    EXPECT_FALSE(m_mover.Is_Facing_Wall(1.0f, 0.1f)) << "0.45 falls short of 0.5";
    EXPECT_TRUE(m_mover.Is_Facing_Wall(1.0f, 0.2f));
    EXPECT_FALSE(m_mover.Is_Facing_Wall(-1.0f, 0.2f));
    EXPECT_FALSE(m_mover.Is_Facing_Wall(0.0f, 0.2f)) << "no direction, no ray";
}

} // namespace
