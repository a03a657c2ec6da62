// Tests of Position_Tracker: sampling by time and distance, the ring's wrap and the spline it builds.
#include "Game/Entities/Player/Position_Tracker.h"
#include "Util/Spline_Path.h"

#include <gtest/gtest.h>

using namespace JQZ_ORVO;

namespace {

/// Samples once per call: 0.6 s pass, so only the distance decides.
void Sample(Position_Tracker& tracker, float x, float y)
{
    tracker.Add_Point(0.6f, {x, y});
}

} // namespace

TEST(Position_Tracker_Test, Standing_Still_Adds_The_First_Point_Only)
{
    Position_Tracker tracker;
    // Half a second is not enough: the sample waits for more.
    tracker.Add_Point(0.25f, {3.0f, 4.0f});
    tracker.Add_Point(0.25f, {3.0f, 4.0f});
    EXPECT_EQ(tracker.Get_Count(), 0u);
    tracker.Add_Point(0.25f, {3.0f, 4.0f});
    ASSERT_EQ(tracker.Get_Count(), 1u);
    EXPECT_EQ(tracker.Get_Point(0), (Vec2{3.0f, 4.0f}));
    EXPECT_EQ(tracker.Get_Time(), 0.0f);
    for (int step = 0; step < 600; ++step)
        tracker.Add_Point(1.0f / 60.0f, {3.0f, 4.0f});
    EXPECT_EQ(tracker.Get_Count(), 1u);
}

TEST(Position_Tracker_Test, Only_Moves_Of_More_Than_One_Unit_Are_Stored)
{
    Position_Tracker tracker;
    Sample(tracker, 0.0f, 0.0f);
    Sample(tracker, 1.0f, 0.0f);  // exactly one unit: not more
    Sample(tracker, 0.6f, 0.8f);  // also one unit
    EXPECT_EQ(tracker.Get_Count(), 1u);
    Sample(tracker, 0.8f, 0.7f);  // 1.13 units
    ASSERT_EQ(tracker.Get_Count(), 2u);
    EXPECT_EQ(tracker.Get_Point(1), (Vec2{0.8f, 0.7f}));
    // The time restarts at every sample, stored or not: a far move right after one waits.
    tracker.Add_Point(0.4f, {10.0f, 0.0f});
    EXPECT_EQ(tracker.Get_Count(), 2u);
    tracker.Add_Point(0.2f, {10.0f, 0.0f});
    EXPECT_EQ(tracker.Get_Count(), 3u);
}

TEST(Position_Tracker_Test, The_Seventeenth_Point_Replaces_The_Oldest)
{
    Position_Tracker tracker;
    for (int i = 0; i < 17; ++i) {
        Sample(tracker, 2.0f * float(i), 0.0f);
        EXPECT_EQ(tracker.Has_Enough_Points(), i >= 3) << i; // 3 points are not enough, 4 are
    }
    ASSERT_EQ(tracker.Get_Count(), 16u);
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(tracker.Get_Point(i).x, 2.0f * float(i + 1)) << i;
    tracker.Clear();
    EXPECT_EQ(tracker.Get_Count(), 0u);
    EXPECT_FALSE(tracker.Has_Enough_Points());
}

TEST(Position_Tracker_Test, The_Spline_Runs_From_The_Oldest_To_The_Newest_Point)
{
    Position_Tracker tracker;
    for (int i = 0; i < 20; ++i)
        Sample(tracker, 2.0f * float(i), float(i % 3));
    Spline_Path path;
    path.Add_Point({100.0f, 100.0f, 100.0f}); // anything there before is replaced
    tracker.Build_Spline(path);
    ASSERT_EQ(path.Get_Point_Count(), 16);
    EXPECT_FALSE(path.Is_Closed());
    for (s32 i = 0; i < 16; ++i) {
        const Vec2& p = tracker.Get_Point(u32(i));
        EXPECT_EQ(path.Get_Point(i), (Vec3{p.x, p.y, 0.0f})) << i;
    }
    EXPECT_EQ(path.Get_Point(0).x, 8.0f);
    EXPECT_EQ(path.Get_Point(15).x, 38.0f);
    EXPECT_GT(path.Get_Length(), 30.0f); // the length table was built
}
