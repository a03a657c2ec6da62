// A character's body alone: a hazard that limits movement holds a full push on the ground to the
// walking speed; the ladder's climb, slide and brake, and where a step on it ends.
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Player/Player_Body.h"

#include <gtest/gtest.h>

namespace {

// One frame at 60 steps a second, the time each call below advances.
constexpr float Step = 1.0f / 60.0f;

} // namespace

TEST(Player_Body_Test, Walking_Only_Brakes_A_Full_Push_On_The_Ground_Down_To_The_Walking_Speed)
{
    for (const bool walk_only : {false, true}) {
        SCOPED_TRACE(walk_only ? "walking only" : "free");
        const float cap = walk_only ? g_run_speed_base : g_run_speed_max;
        Player_Body body(g_fall_speed_max);
        body.Set_Walk_Only(walk_only);
        // Starts at the free top speed, so the free body has to hold it and the walking one has to
        // brake.
        float vx = g_run_speed_max;
        // 120 steps are two seconds, which must be enough to brake down to the cap.
        for (int i = 0; i < 120; ++i) {
            vx = body.Ground_Velocity_X(vx, 1.0f, 0.0f, Step, 1.0f, 1.0f);
            ASSERT_LE(vx, g_run_speed_max) << "step " << i;
            // Checked at every step, because a dip below the cap that recovers later would not
            // show in the final value.
            ASSERT_GE(vx, cap) << "braking stops at the cap, step " << i;
        }
        EXPECT_FLOAT_EQ(vx, cap);
    }
}

TEST(Player_Body_Test, The_Ladder_Climbs_To_The_Pushed_Speed_Slides_And_Brakes_To_A_Stop)
{
    // Speed changes of a single step: 40/60 is about 0.67 for a push up, 30/60 is 0.5 for a push
    // down and 36/60 is 0.6 for braking.
    const float up = 40.0f * Step, down = 30.0f * Step, brake = 36.0f * Step;
    const float climb = g_ladder_climb_speed_max;
    struct Case {
        const char* name;
        float vy, input_y, expected;
    };
    // The limits are reached within one step: -13.9 - 0.5 would be -14.4 and is held at -14, and
    // 0.3 - 0.6 would be -0.3 and is held at 0.
    const Case cases[] = {
        {"a push up from rest", 0.0f, 1.0f, up},
        {"a push up stops at the climbing speed", climb - 0.1f, 1.0f, climb},
        {"a half push stops at half of it", 0.5f * climb - 0.1f, 0.5f, 0.5f * climb},
        {"a push up while sliding down climbs without a brake", -3.0f, 1.0f, -3.0f + up},
        {"a push down from rest", 0.0f, -1.0f, -down},
        {"a push down stops at the sliding speed", -13.9f, -1.0f, -14.0f},
        {"let go while climbing brakes", 3.0f, 0.0f, 3.0f - brake},
        {"let go while sliding brakes", -3.0f, 0.0f, -3.0f + brake},
        {"braking stops at 0, never past it", 0.3f, 0.0f, 0.0f},
        {"a push within the dead zone is letting go", 3.0f, 0.9f * g_input_dead_zone, 3.0f - brake},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Player_Body::Ladder_Velocity_Y(c.vy, c.input_y, Step), c.expected, 1e-5f);
    }
}

TEST(Player_Body_Test, A_Step_On_The_Ladder_Stops_At_Its_Top_Falls_Off_Its_Foot_Or_Is_Held_By_A_Scripted_Move)
{
    // The position is the lower end of the body and its head is at y + h. Both ends of the ladder
    // are measured against the head.
    const float h = g_player_height;
    const float none = -1000.0f; // the position is not checked
    // A ladder from 2 up to 6.
    const JQZ_ORVO::AA_Box_2D box = {-0.3f, 2.0f, 0.3f, 6.0f};
    // The expected state is 0 for climbing, 1 for sliding, 2 with the head at the top and 3 with
    // the head below the ladder's foot.
    struct Case {
        const char* name;
        float y, vy, input_y;
        bool scripted;
        float expected_y;
        JQZ_ORVO::u32 state;
        bool fell_off;
    };
    // In the third case the head starts at 5.99, and 4.9 / 60 would lift it by about 0.08 past 6,
    // so the position is pulled back to 6 - h.
    const Case cases[] = {
        {"climbing in the middle", 3.0f, 0.0f, 1.0f, false, none, 0, false},
        {"sliding in the middle", 3.0f, -3.0f, -1.0f, false, none, 1, false},
        {"pushing up, the head stops at the top", 6.0f - h - 0.01f, 4.9f, 1.0f, false, 6.0f - h, 2, false},
        {"not pushing, the head over the top stays there", 6.0f - h, 3.0f, 0.0f, false, none, 2, false},
        {"not pushing, below the foot it falls off", 2.0f - h - 0.5f, -3.0f, 0.0f, false, none, 3, true},
        {"pushing up below the foot holds on", 2.0f - h - 0.5f, 0.0f, 1.0f, false, none, 3, false},
        {"a scripted move keeps the head at the top", 6.0f - h, 3.0f, 0.0f, true, 6.0f - h, 2, false},
        {"a scripted move keeps the head above the foot", 2.0f - h - 0.5f, -3.0f, 0.0f, true, 2.0f - h, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new body for each case, since the scripted move is kept in the body and would carry
        // over.
        Player_Body body(g_fall_speed_max);
        if (c.scripted) {
            // The move starts and ends where the body already is, so a scripted move is under way
            // during the step without leading anywhere else.
            body.Get_Scripted_Move().Start({0.0f, c.y});
            body.Get_Scripted_Move().Add_Point({0.0f, c.y}, 1.0f);
        }
        JQZ_ORVO::Vec2 position = {0.0f, c.y};
        // The sideways speed starts at 1 so that the check for 0 shows the step cleared it.
        JQZ_ORVO::Vec2 velocity = {1.0f, c.vy};
        const Player_Body::Ladder_Step step = body.Climb_Ladder(position, velocity, box, c.input_y, Step);
        EXPECT_EQ(step.state, c.state);
        EXPECT_EQ(step.fell_off, c.fell_off);
        EXPECT_EQ(velocity.x, 0.0f) << "on a ladder the body only climbs";
        if (c.expected_y != none) {
            EXPECT_FLOAT_EQ(position.y, c.expected_y);
        }
    }
}
