// Watchdog_Clock: the step's seconds, bounded by the main thread's running time where the frames are paced.
#include "Util/Watchdog_Clock.h"

#include <algorithm>
#include <ctime>

namespace {

// The seconds of processor time the calling thread has used: they stand still while it waits for
// the processor or is stopped, and never run ahead of the real clock.
double Watchdog_Thread_Seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace

void Watchdog_Clock::Restart(bool paced)
{
    m_paced = paced;
    m_started = false;
}

float Watchdog_Clock::Count(float dt)
{
    if (!m_paced)
        return dt;
    const double now = Watchdog_Thread_Seconds();
    const float ran = m_started ? float(now - m_last) : 0.0f;
    m_started = true;
    m_last = now;
    return std::clamp(ran, 0.0f, dt);
}
