// Watchdog_Clock: the step's seconds, bounded by the real clock where the frames are paced.
#include "Util/Watchdog_Clock.h"

#include <algorithm>

void Watchdog_Clock::Restart(bool paced)
{
    m_paced = paced;
    m_started = false;
}

float Watchdog_Clock::Count(float dt)
{
    if (!m_paced)
        return dt;
    const JQZ_Core_Dec_2005::Timer_Reading now = JQZ_Core_Dec_2005::Read_Timer();
    const float real = m_started ? JQZ_Core_Dec_2005::Timer_Seconds_Between(now, m_last) : 0.0f;
    m_started = true;
    m_last = now;
    return std::clamp(real, 0.0f, dt);
}
