// Watchdog_Clock: what a step counts towards a watchdog's time-out.
#pragma once

/// Counts the steps' seconds towards a time-out. Where the frames are paced (each frame one step, as
/// fast as the machine goes, as recorded runs play), a step counts no more than the seconds the
/// program's main thread ran since the one before: a load or a partner that is slow in real time
/// then gets its whole allowance instead of the fraction of a second in which a waiting game steps
/// through it, and a program that a busy machine runs only now and then (or that was stopped) gets
/// it in the seconds it ran, not in those it waited for the processor.
class Watchdog_Clock {
public:
    /// Starts counting afresh, paced or not (the first paced step after it counts nothing).
    void Restart(bool paced);
    /// The seconds this step of dt counts.
    float Count(float dt);

private:
    bool m_paced = false;
    bool m_started = false;
    double m_last = 0.0; // the main thread's processor seconds at the last step
};
