// Timer: differences of readings in seconds and advancing a reading by seconds.
#include "Core/Timer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace JQZ_Core_Dec_2005;
using JQZ_ORVO::s64;

namespace {

// Checks both timer conversions, ticks to seconds and seconds to ticks, against SDL's performance
// counter frequency, which also scales the tolerances. Fixed starting readings make those results
// depend on the frequency alone, not on elapsed time; live readings serve only for the zero and
// ordering checks.
double Frequency()
{
    return double(SDL_GetPerformanceFrequency());
}

} // namespace

// The frequency is read by a static initialiser, before anything could call SDL_Init.
TEST(Timer, Frequency_Is_Known_Without_SDL_Init)
{
    const Timer_Reading r = 1000;
    Timer_Reading later = r;
    Timer_Add_Seconds(later, 1.0f);
    EXPECT_NEAR(double(later - r), Frequency(), Frequency() * 1e-6);
}

TEST(Timer, Seconds_Between_A_Reading_And_Itself_Is_Zero)
{
    const Timer_Reading now = Read_Timer();
    EXPECT_EQ(Timer_Seconds_Between(now, now), 0.0f);
}

TEST(Timer, Seconds_Between_Is_Signed)
{
    const Timer_Reading a = 5'000'000'000ull;
    // Half the frequency is half a second of ticks. The later reading goes first for a positive
    // result.
    const Timer_Reading b = a + SDL_GetPerformanceFrequency() / 2;
    EXPECT_NEAR(Timer_Seconds_Between(b, a), 0.5f, 1e-6f);
    EXPECT_NEAR(Timer_Seconds_Between(a, b), -0.5f, 1e-6f);
}

TEST(Timer, Readings_Do_Not_Go_Backwards)
{
    const Timer_Reading a = Read_Timer();
    const Timer_Reading b = Read_Timer();
    EXPECT_GE(Timer_Seconds_Between(b, a), 0.0f);
}

TEST(Timer, Add_Seconds_Moves_By_Whole_Ticks_Truncated)
{
    const float step = 1.0f / 60.0f;
    const float ticks_per_second = float(SDL_GetPerformanceFrequency());
    // The product is formed in float because the check below is exact; a double product could
    // truncate to a different tick.
    const s64 expected = s64(step * ticks_per_second);

    Timer_Reading r = 123'456'789;
    Timer_Add_Seconds(r, step);
    EXPECT_EQ(s64(r - 123'456'789), expected);
    EXPECT_NEAR(double(expected), Frequency() / 60.0, 2.0 + Frequency() * 1e-6);
    EXPECT_NEAR(Timer_Seconds_Between(r, 123'456'789), step, 1e-6f);

    // Fractions of a tick are dropped, never rounded up.
    const float ticks[] = {0.4f, 1.5f, 2.9f};
    const s64 whole[] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
        Timer_Reading t = 1'000;
        // Dividing by the frequency turns ticks into seconds, so 2.9 ticks must move the reading
        // by 2. The fractions lie well away from whole numbers, so float rounding cannot tip them
        // over.
        Timer_Add_Seconds(t, ticks[i] / ticks_per_second);
        EXPECT_EQ(s64(t - 1'000), whole[i]) << ticks[i] << " ticks";
    }
}

TEST(Timer, Add_Negative_Seconds_Moves_Back)
{
    Timer_Reading r = 10'000'000'000ull;
    Timer_Add_Seconds(r, -0.25f);
    EXPECT_NEAR(Timer_Seconds_Between(r, 10'000'000'000ull), -0.25f, 1e-6f);
}

TEST(Timer, Add_Seconds_Out_Of_Range_Saturates_And_NaN_Moves_Nothing)
{
    // An unset update rate makes the step astronomically long; the move must stay defined.
    const Timer_Reading start = 1000;
    // 0x1.fffffep62 is the largest float below 2^63, so the limit still fits a signed 64-bit
    // count. 0x1p126f is finite, but its tick count is far beyond that limit and must saturate
    // just as infinity does.
    struct Case {
        float seconds;
        Timer_Reading expected;
    } const cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), start},
        {std::numeric_limits<float>::infinity(), start + static_cast<Timer_Reading>(0x1.fffffep62)},
        {0x1p126f, start + static_cast<Timer_Reading>(0x1.fffffep62)},
        {-std::numeric_limits<float>::infinity(), start - static_cast<Timer_Reading>(0x1.fffffep62)},
    };
    for (const Case& c : cases) {
        Timer_Reading r = start;
        Timer_Add_Seconds(r, c.seconds);
        EXPECT_EQ(r, c.expected) << c.seconds;
    }
}
