// Watchdog_Clock: what a step counts towards a watchdog's time-out.
#pragma once

#include "Core/Timer.h"

/// Counts the steps' seconds towards a time-out. Where the frames are paced (each frame one step, as
/// fast as the machine goes, as recorded runs play), a step counts no more than the real seconds
/// since the one before: a load or a partner that is slow in real time then gets its whole
/// allowance instead of the fraction of a second in which a waiting game steps through it.
class Watchdog_Clock {
public:
    /// Starts counting afresh, paced or not (the first paced step after it counts nothing).
    void Restart(bool paced);
    /// The seconds this step of dt counts.
    float Count(float dt);

private:
    bool m_paced = false;
    bool m_started = false;
    JQZ_Core_Dec_2005::Timer_Reading m_last{};
};
