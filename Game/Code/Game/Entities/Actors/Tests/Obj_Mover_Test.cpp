// Path movers: each interpolation and loop mode at known times, delays, easing, rewinds, locks.
#include "Game/Entities/Actors/Obj_Mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// A mover over points on the x axis at the given xs, each with kind and duration 1.
void Build(Obj_Mover& mover, std::initializer_list<float> xs, s32 kind, s32 loop_mode)
{
    // An index of -1 appends, so the points keep the order of the list.
    for (float x : xs)
        mover.Add_Point(Vec2{x, 0.0f}, 1.0f, -1);
    mover.Set_Interpolation(kind);
    mover.Set_Loop_Mode(loop_mode);
    mover.Resume();
    // Start comes last, once the points and modes are in place. Anything that must apply from the
    // start, such as a delay, has to be set before Build is called.
    mover.Start(0);
}

// Runs steps of dt feeding back the output as the caller's position; the xs after each step.
std::vector<float> Steps(Obj_Mover& mover, int steps, float dt)
{
    std::vector<float> xs;
    // The first step starts from the mover's own position, so a later call carries on where the
    // previous one ended. Tests rely on this to split a run into several calls.
    Vec2 pos = mover.Data().position;
    for (int i = 0; i < steps; ++i) {
        Vec2 out{}, delta{};
        mover.Update(dt, pos, &out, nullptr, &delta);
        pos = out;
        xs.push_back(out.x);
    }
    return xs;
}

TEST(Obj_Mover_Test, Each_Interpolation_At_Known_Times)
{
    struct Case {
        const char* name;
        s32 kind;
        float duration;
        float speed;
        int steps;
        float dt;
        float expected_x;
    };
    // This is the cosine curve a quarter of the way along: 10 * (1 - cos 45°) / 2, about 1.46,
    // compared with 2.5 for linear.
    const float cosine_quarter = 10.0f * (1.0f - std::cos(3.14159265f * 0.25f)) / 2.0f;
    const Case cases[] = {
        {"linear a quarter", Interpolation_Linear, 1.0f, 0.0f, 1, 0.25f, 2.5f},
        {"linear three quarters", Interpolation_Linear, 1.0f, 0.0f, 3, 0.25f, 7.5f},
        {"cosine a quarter", Interpolation_Cosine, 1.0f, 0.0f, 1, 0.25f, cosine_quarter},
        {"cosine halfway", Interpolation_Cosine, 1.0f, 0.0f, 2, 0.25f, 5.0f},
        // Approach closes 1/duration of the remaining distance each step, whatever dt is.
        {"approach one step", Interpolation_Approach, 2.0f, 0.0f, 1, 0.01f, 5.0f},
        {"approach two steps", Interpolation_Approach, 2.0f, 0.0f, 2, 0.01f, 7.5f},
        // Speed gives the duration from the length: 10 units at 5 per second take 2 s.
        {"linear by speed", Interpolation_Linear, 1.0f, 5.0f, 1, 0.5f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Obj_Mover mover(0);
        mover.Add_Point(Vec2{0, 0}, c.duration, -1);
        mover.Add_Point(Vec2{10, 0}, c.duration, -1);
        mover.Set_Interpolation(c.kind);
        // A speed of 0 leaves the duration of the points in force. With speed 5 the duration of 1
        // is ignored: half a second of 2 covers a quarter, 2.5, where the duration would have
        // given 5.
        mover.Set_Speed(c.speed);
        mover.Resume();
        mover.Start(0);
        const std::vector<float> xs = Steps(mover, c.steps, c.dt);
        EXPECT_NEAR(xs.back(), c.expected_x, 1e-4f);
    }
}

TEST(Obj_Mover_Test, Spline_Walks_By_Distance_At_The_Point_Speed)
{
    Obj_Mover mover(0);
    for (float x : {0.0f, 5.0f, 10.0f, 15.0f})
        mover.Add_Point(Vec2{x, 0.0f}, 1.0f, -1);
    mover.Set_Interpolation(Interpolation_Spline);
    mover.Set_Speed(2.0f);
    mover.Set_Loop_Mode(Loop_Once);
    mover.Resume();
    mover.Start(0);
    EXPECT_EQ(mover.Data().next_point, 3) << "a spline segment spans the whole path";
    std::vector<float> xs = Steps(mover, 2, 1.0f);
    EXPECT_NEAR(xs[0], 2.0f, 0.05f);
    EXPECT_NEAR(xs[1], 4.0f, 0.05f);
    // Progress is the share of the whole path: 4 of 15 units after two seconds at speed 2.
    EXPECT_NEAR(mover.Data().progress, 4.0f / 15.0f, 0.01f);
    // The whole path takes 7.5 seconds and two have passed, so ten more steps run well past the
    // end and must stay at 15.
    xs = Steps(mover, 10, 1.0f);
    EXPECT_NEAR(xs.back(), 15.0f, 1e-3f);
    EXPECT_FALSE(mover.Has_Flag(Obj_Mover::Flag_Running)) << "once stops at the end of the path";
}

TEST(Obj_Mover_Test, Loop_Modes_On_A_Three_Point_Path)
{
    struct Case {
        const char* name;
        s32 loop_mode;
        // One entry is expected for each step, so the length of the list also sets how many steps
        // are run.
        std::vector<float> xs;
    };
    // Points at 0, 10 and 20, one second per segment, steps of half a second.
    const Case cases[] = {
        {"none stops at the first point reached", Loop_None, {5, 10, 10, 10, 10, 10}},
        {"back and forth", Loop_Back_And_Forth, {5, 10, 15, 20, 15, 10, 5, 0, 5, 10}},
        {"continuous wraps to the first point", Loop_Continuous, {5, 10, 15, 20, 10, 0, 5, 10}},
        {"once stops at the last point", Loop_Once, {5, 10, 15, 20, 20, 20}},
        {"play and jump", Loop_Play_And_Jump, {5, 10, 15, 0, 5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Obj_Mover mover(0);
        Build(mover, {0, 10, 20}, Interpolation_Linear, c.loop_mode);
        // The comparison is exact, which works because half-second steps over these distances give
        // values a float holds without rounding.
        EXPECT_EQ(Steps(mover, static_cast<int>(c.xs.size()), 0.5f), c.xs);
    }
}

TEST(Obj_Mover_Test, Finished_And_Reached_Flags_Last_One_Step)
{
    Obj_Mover mover(0);
    Build(mover, {0, 10, 20}, Interpolation_Linear, Loop_Once);
    // Three steps end at 15, halfway along the second segment; the fourth reaches 20 and sets both
    // flags.
    Steps(mover, 3, 0.5f);
    EXPECT_FALSE(mover.Has_Flag(Obj_Mover::Flag_Finished));
    Steps(mover, 1, 0.5f);
    EXPECT_TRUE(mover.Has_Flag(Obj_Mover::Flag_Finished));
    EXPECT_TRUE(mover.Has_Flag(Obj_Mover::Flag_Point_Reached));
    EXPECT_EQ(mover.Data().next_point, 2);
    // One more step clears both flags even though the mover has stopped, so a caller has to look
    // at them after each update.
    Steps(mover, 1, 0.5f);
    EXPECT_FALSE(mover.Has_Flag(Obj_Mover::Flag_Finished));
    EXPECT_FALSE(mover.Has_Flag(Obj_Mover::Flag_Point_Reached));
}

TEST(Obj_Mover_Test, Segment_Ends_Only_Above_The_Progress_Threshold)
{
    struct Case {
        float segment_time;
        bool ends;
    };
    // The step itself adds nothing (dt 0): the stored segment time alone decides.
    for (const Case& c : {Case{0.999995f, true}, Case{0.99999f, false}}) {
        SCOPED_TRACE(c.segment_time);
        Obj_Mover mover(0);
        Build(mover, {0, 10, 20}, Interpolation_Linear, Loop_Once);
        mover.Data().segment_time = c.segment_time;
        Steps(mover, 1, 0.0f);
        EXPECT_EQ(mover.Has_Flag(Obj_Mover::Flag_Point_Reached), c.ends);
    }
}

TEST(Obj_Mover_Test, Start_Delay_Runs_On_Scaled_Time)
{
    Obj_Mover mover(0);
    // The delay and the speed factor are set before Build, because Build starts the mover and the
    // delay must be in force by then.
    mover.Set_Start_Delay(0.5f);
    mover.Set_Speed_Factor(2.0f);
    Build(mover, {0, 10}, Interpolation_Linear, Loop_Once);
    EXPECT_EQ(mover.Data().motion_state, 1);
    // At factor 2 these steps count as 0.4 seconds of the 0.5 delay, so the mover is still
    // waiting. The next step adds 0.1 and completes it.
    Steps(mover, 2, 0.1f);
    EXPECT_EQ(mover.Data().motion_state, 1);
    Steps(mover, 1, 0.05f); // 0.25 s of game time
    EXPECT_EQ(mover.Data().motion_state, 2);
    // A step of no time is enough to pass from the wait at the point to moving.
    Steps(mover, 1, 0.0f);
    EXPECT_EQ(mover.Data().motion_state, 0) << "no wait at the point";
    EXPECT_NEAR(Steps(mover, 1, 0.1f).back(), 2.0f, 1e-5f) << "speed factor 2 doubles the distance";
}

TEST(Obj_Mover_Test, Waits_At_A_Point_Before_Moving_On)
{
    Obj_Mover mover(0);
    mover.Add_Point(Vec2{0, 0}, 1.0f, -1);
    // Add_Point returns the stored point, so a field set through the pointer changes the path
    // itself.
    mover.Add_Point(Vec2{10, 0}, 1.0f, -1)->wait_time = 1.0f;
    mover.Add_Point(Vec2{20, 0}, 1.0f, -1);
    mover.Set_Interpolation(Interpolation_Linear);
    mover.Set_Loop_Mode(Loop_Once);
    mover.Resume();
    mover.Start(0);
    // The point at 10 is reached after two steps, the wait of 1.0 second takes the next two, and
    // the move to 20 takes the last two.
    EXPECT_EQ(Steps(mover, 6, 0.5f), (std::vector<float>{5, 10, 10, 10, 15, 20}));
}

TEST(Obj_Mover_Test, Ease_Out_Stops_At_Once_Or_Slows_Over_The_Ease_Time)
{
    {
        // With no ease time set, the stop takes effect in the call itself, without an update.
        Obj_Mover mover(0);
        Build(mover, {0, 100}, Interpolation_Linear, Loop_Once);
        mover.Ease_Out_And_Stop();
        EXPECT_FALSE(mover.Has_Flag(Obj_Mover::Flag_Running));
        EXPECT_TRUE(mover.Has_Flag(Obj_Mover::Flag_Stopped));
    }
    Obj_Mover mover(0);
    // At 100 units in 100 seconds the mover is far from the end throughout, so reaching a point
    // cannot be what stops it.
    mover.Add_Point(Vec2{0, 0}, 100.0f, -1);
    mover.Add_Point(Vec2{100, 0}, 100.0f, -1);
    mover.Set_Interpolation(Interpolation_Linear);
    mover.Set_Ease_Time(1.0f);
    mover.Resume();
    mover.Start(0);
    Steps(mover, 1, 0.25f);
    // The step before easing is the measure: every later step is divided by it to give the factor.
    const float full_step = mover.Get_Last_Delta().x;
    mover.Ease_Out_And_Stop();
    std::vector<float> steps;
    for (int i = 0; i < 8 && mover.Has_Flag(Obj_Mover::Flag_Running); ++i) {
        Steps(mover, 1, 0.25f);
        steps.push_back(mover.Get_Last_Delta().x / full_step);
    }
    // The factor falls linearly from 1; each step moves by the factor left after the one before.
    ASSERT_EQ(steps.size(), 5u);
    // Each step of 0.25 takes a quarter off the factor over an ease time of 1.0. The first step
    // still moves at full speed, and the fifth moves nothing and stops the mover.
    const float expected[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i], expected[i], 1e-4f) << i;
    EXPECT_TRUE(mover.Has_Flag(Obj_Mover::Flag_Stopped));
}

TEST(Obj_Mover_Test, Scheduled_Rewind_Turns_Back_After_The_Delay)
{
    Obj_Mover mover(0);
    Build(mover, {0, 10}, Interpolation_Linear, Loop_Once);
    Steps(mover, 1, 0.5f);
    mover.Schedule_Rewind(0.3f);
    // The delay of 0.3 runs out during the second step, at 0.5 in total. That step only turns the
    // direction round, so the position is still 5.
    EXPECT_EQ(Steps(mover, 2, 0.25f), (std::vector<float>{5, 5})) << "stopped while the delay runs";
    EXPECT_EQ(mover.Data().rewind_state, 2);
    EXPECT_EQ(mover.Data().direction, -1);
    // A quarter second backwards at 10 units per second leads from 5 to 2.5.
    EXPECT_EQ(Steps(mover, 1, 0.25f).back(), 2.5f);
    mover.Reset_Motion();
    EXPECT_EQ(mover.Data().direction, 1) << "the saved direction comes back";
    EXPECT_EQ(mover.Data().rewind_state, 0);
}

TEST(Obj_Mover_Test, Locked_Axis_Keeps_The_Callers_Coordinate)
{
    Obj_Mover mover(0);
    mover.Add_Point(Vec2{0, 0}, 1.0f, -1);
    mover.Add_Point(Vec2{10, 10}, 1.0f, -1);
    mover.Set_Interpolation(Interpolation_Linear);
    mover.Set_Locked_Axis(1);
    mover.Resume();
    mover.Start(0);
    Vec2 out{};
    // Axis 1 is y. The result takes 42 from the caller and not 5 from the path, while x follows
    // the path and the caller's -3 is ignored.
    mover.Update(0.5f, Vec2{-3, 42}, &out, nullptr, nullptr);
    EXPECT_EQ(out, (Vec2{5, 42}));
}

TEST(Obj_Mover_Test, Rotation_And_Attachments_Follow_The_Mover)
{
    Obj_Mover mover(0);
    mover.Add_Point(Vec2{0, 0}, 1.0f, -1);
    mover.Add_Point(Vec2{10, 0}, 1.0f, -1)->rotation = 3.14159265f;
    mover.Set_Interpolation(Interpolation_Linear);
    mover.Set_Rotation_Output(true);
    Vec2 attached{};
    // The mover writes to this variable through the pointer during updates, so it has to outlive
    // them.
    mover.Add_Attachment(&attached, Vec2{1, 0});
    mover.Resume();
    mover.Start(0);
    float rotation = -1.0f;
    // The position output may be null; the rotation and the attachment are still written. Halfway,
    // the offset (1, 0) turned by 90 degrees is (0, 1), which added to (5, 0) gives (5, 1).
    mover.Update(0.5f, Vec2{0, 0}, nullptr, &rotation, nullptr);
    EXPECT_NEAR(rotation, 3.14159265f / 2.0f, 1e-5f);
    EXPECT_NEAR(attached.x, 5.0f, 1e-5f) << "the offset turns with the rotation";
    EXPECT_NEAR(attached.y, 1.0f, 1e-5f);
}

TEST(Obj_Mover_Test, Progress_Over_The_Whole_Path)
{
    Obj_Mover mover(0);
    EXPECT_EQ(mover.Get_Progress(), 0.0f) << "no current point";
    Build(mover, {0, 1, 2, 3, 4}, Interpolation_Linear, Loop_Once);
    // Five points make four segments, so point 2 and a half gives 2.5 / 4 = 0.625. A continuous
    // path has the closing segment as a fifth, giving 2.5 / 5 = 0.5.
    mover.Data().current_point = 2;
    mover.Data().progress = 0.5f;
    EXPECT_FLOAT_EQ(mover.Get_Progress(), 0.625f);
    mover.Set_Loop_Mode(Loop_Continuous);
    EXPECT_FLOAT_EQ(mover.Get_Progress(), 0.5f);
}

TEST(Obj_Mover_Test, Assign_Copies_The_Path_And_State)
{
    Obj_Mover source(0);
    Build(source, {0, 10, 20}, Interpolation_Linear, Loop_Back_And_Forth);
    // After three steps the mover is at 15, so the next three cross the turn at 20. The copy has
    // to match there too, which covers its direction and loop mode as well as its position.
    Steps(source, 3, 0.5f);
    Obj_Mover copy(7);
    copy.Assign(source);
    EXPECT_EQ(Steps(copy, 3, 0.5f), Steps(source, 3, 0.5f));
    // The owner value belongs to each mover and is not overwritten by the copy.
    EXPECT_EQ(copy.Get_Owner_Value(), 7u);
}

TEST(Obj_Mover_Test, Points_Outside_The_List_Are_Refused)
{
    Obj_Mover mover(0);
    // Max_Points is one past the last valid index, so the call returns null and the list stays
    // empty.
    EXPECT_EQ(mover.Add_Point(Vec2{1, 1}, 1.0f, static_cast<s32>(Obj_Mover::Max_Points)), nullptr);
    EXPECT_EQ(mover.Data().num_points, 0u);
    for (u32 i = 0; i < Obj_Mover::Max_Points; ++i)
        ASSERT_NE(mover.Add_Point(Vec2{float(i), 0}, 1.0f, -1), nullptr);
    EXPECT_EQ(mover.Add_Point(Vec2{99, 0}, 1.0f, -1), nullptr) << "a full list takes no more";
    EXPECT_EQ(mover.Data().num_points, Obj_Mover::Max_Points);

    Obj_Mover empty(0);
    empty.Resume();
    empty.Start(3); // no such point: nothing to move along
    Vec2 out{};
    // Update reports false but still fills the output with the caller's position, so a caller that
    // uses it regardless stays in place.
    EXPECT_FALSE(empty.Update(0.5f, Vec2{4, 4}, &out, nullptr, nullptr));
    EXPECT_EQ(out, (Vec2{4, 4}));
}

} // namespace
