// The camera shaker: its bounds, its fade and end, the endless shake, pausing, and the starts it refuses.
#include "Core/Log_Capture.h"
#include "Game/Camera/Camera_Shaker.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace JQZ_ORVO;

namespace {

constexpr float Step = 1.0f / 60.0f;

// Each axis lies within its own magnitude, between 15 % and 100 % of the amplitude: never beyond a.
void Expect_Within(const Vec2& offset, float amplitude)
{
    EXPECT_LE(std::fabs(offset.x), amplitude + 1e-6f);
    EXPECT_LE(std::fabs(offset.y), amplitude + 1e-6f);
}

TEST(Camera_Shaker_Test, A_Finite_Shake_Fades_Within_Its_Amplitude_And_Ends_At_Its_Duration)
{
    Camera_Shaker shaker;
    ASSERT_TRUE(shaker.Start(2.0f, 0.2f));
    // 0.05 s a step: at 0.05, 0.1 and 0.15 the amplitude is (2 - 2 d) / 2.
    float largest = 0.0f;
    for (int i = 1; i <= 3; ++i) {
        const Vec2 o = shaker.Evaluate(0.05f);
        const float amplitude = (2.0f - 2.0f * (0.05f * static_cast<float>(i) / 0.2f)) * 0.5f;
        Expect_Within(o, amplitude);
        largest = std::max({largest, std::fabs(o.x), std::fabs(o.y)});
    }
    EXPECT_GT(largest, 0.0f);
    EXPECT_EQ(shaker.Evaluate(0.05f), (Vec2{0.0f, 0.0f})) << "at the duration";
    EXPECT_FALSE(shaker.Is_Shaking());
    EXPECT_EQ(shaker.Evaluate(0.05f), (Vec2{0.0f, 0.0f}));
}

TEST(Camera_Shaker_Test, An_Infinite_Shake_Keeps_Its_Full_Amplitude_Until_Stopped)
{
    Camera_Shaker shaker;
    ASSERT_TRUE(shaker.Start(1.0f, Camera_Shaker::Infinite_Shake_Time));
    // Over many steps the offsets reach near the full half strength and never beyond it.
    float largest = 0.0f;
    for (int i = 0; i < 600; ++i) {
        const Vec2 o = shaker.Evaluate(Step);
        Expect_Within(o, 0.5f);
        largest = std::max({largest, std::fabs(o.x), std::fabs(o.y)});
    }
    EXPECT_GT(largest, 0.4f) << "ten seconds on, no fade";
    EXPECT_TRUE(shaker.Is_Shaking());
    shaker.Stop();
    EXPECT_EQ(shaker.Evaluate(Step), (Vec2{0.0f, 0.0f}));
}

TEST(Camera_Shaker_Test, Paused_It_Gives_No_Offset_And_Its_Time_Stands)
{
    Camera_Shaker shaker;
    shaker.Start(1.0f, 1.0f);
    shaker.Evaluate(0.25f);
    shaker.Pause();
    EXPECT_EQ(shaker.Evaluate(0.5f), (Vec2{0.0f, 0.0f}));
    EXPECT_EQ(shaker.Get_Time(), 0.25f);
    EXPECT_EQ(shaker.Get_Random_Cursor(), 4u) << "no draws while paused";
    shaker.Resume();
    Expect_Within(shaker.Evaluate(0.25f), 0.25f);
    // A stop clears the pause too.
    shaker.Pause();
    shaker.Stop();
    EXPECT_FALSE(shaker.Is_Paused());
}

TEST(Camera_Shaker_Test, The_Same_Start_After_The_Same_Draws_Gives_The_Same_Offsets)
{
    Camera_Shaker a, b;
    a.Start(1.0f, 2.0f);
    b.Start(1.0f, 2.0f);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(a.Evaluate(Step), b.Evaluate(Step)) << i;
}

// A duration of 0 (or any but -1 and above 0) or a negative strength is refused with an error line;
// the running shake goes on.
TEST(Camera_Shaker_Test, Bad_Starts_Are_Refused_And_Keep_The_Running_Shake)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log{9};
    Camera_Shaker shaker;
    shaker.Start(1.0f, 3.0f);
    const struct {
        float strength, duration;
    } bad[] = {{1.0f, 0.0f}, {1.0f, -0.5f}, {1.0f, -2.0f}, {-1.0f, 1.0f}, {1.0f, NAN}, {NAN, 1.0f}};
    for (const auto& c : bad)
        EXPECT_FALSE(shaker.Start(c.strength, c.duration)) << c.strength << " " << c.duration;
    EXPECT_EQ(log->Count(JQZ_Core_Dec_2005::Log_Channel_Error, "Camera shake refused"), 6);
    EXPECT_EQ(shaker.Get_Strength(), 1.0f);
    EXPECT_EQ(shaker.Get_Duration(), 3.0f);
    EXPECT_TRUE(shaker.Start(0.0f, 1.0f)) << "strength 0 is no shake, but no error";
}

} // namespace
