// Timer readings from SDL's performance counter; the frequency is read once before main.
#include "Core/Timer.h"

#include <SDL.h>

namespace JQZ_Core_Dec_2005 {

using JQZ_ORVO::s64;

namespace {

// The counter's rate as two floats, filled by a static initialiser. SDL answers this without SDL_Init.
struct Timer_Frequency {
    float ticks_per_second;
    float seconds_per_tick;

    Timer_Frequency() noexcept
        : ticks_per_second(static_cast<float>(SDL_GetPerformanceFrequency())),
          seconds_per_tick(1.0f / ticks_per_second)
    {
    }
};

const Timer_Frequency g_timer_frequency;

} // namespace

Timer_Reading Read_Timer() noexcept
{
    return SDL_GetPerformanceCounter();
}

float Timer_Seconds_Between(Timer_Reading later, Timer_Reading earlier) noexcept
{
    return static_cast<float>(static_cast<s64>(later - earlier)) * g_timer_frequency.seconds_per_tick;
}

void Timer_Add_Seconds(Timer_Reading& reading, float seconds) noexcept
{
    const float ticks = seconds * g_timer_frequency.ticks_per_second;
    // Converting a float beyond the 64-bit range is undefined: saturate (NaN moves nothing).
    constexpr float limit = 0x1.fffffep62f; // the largest float below 2^63
    s64 whole = 0;
    if (ticks >= limit)
        whole = static_cast<s64>(limit);
    else if (ticks <= -limit)
        whole = -static_cast<s64>(limit);
    else if (ticks == ticks)
        whole = static_cast<s64>(ticks);
    reading += static_cast<Timer_Reading>(whole);
}

} // namespace JQZ_Core_Dec_2005
