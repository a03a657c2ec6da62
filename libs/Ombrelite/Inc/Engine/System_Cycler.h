// The fixed-step cycler: runs the logic steps a frame owes against the clock, then the frame update.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Core/Timer.h"
#include "Containers/Vector.h"
#include "Engine/Published_Schedulers.h"
#include "Engine/Scheduler.h"
#include "Engine/Task_Bagger.h"

#include <functional>

namespace JQZ_Pivrex_Sep_2002 {
class Pollable_Device;
}

namespace JQZ_Ombrelite_Jul_2007 {

/// The cycler's view of time: readings, and waiting for the next step without burning a core.
class Cycler_Clock {
public:
    virtual ~Cycler_Clock() = default;
    /// The current reading.
    virtual JQZ_Core_Dec_2005::Timer_Reading Now() = 0;
    /// Gives the processor away while remaining seconds are left before the next step.
    virtual void Wait(float remaining) = 0;
};

/// The real clock: the performance counter; sleeps while more than about a millisecond remains,
/// yields through the thread starter for the last stretch.
class Cycler_Clock_Impl : public Cycler_Clock {
public:
    JQZ_Core_Dec_2005::Timer_Reading Now() override;
    void Wait(float remaining) override;
};

/// A clock that moves only while the cycler waits for the frame cap: every frame lasts exactly the
/// cap and runs one step, however long the machine took to draw it, and nothing sleeps. For runs
/// that must reach the same game time at the same frame on any machine (recorded captures).
class Cycler_Clock_Paced : public Cycler_Clock {
public:
    /// Starts at the real clock's reading.
    Cycler_Clock_Paced();
    JQZ_Core_Dec_2005::Timer_Reading Now() override { return m_now; }
    /// Passes the remaining time at once (a moment when none remains, so that a wait always ends).
    void Wait(float remaining) override;

private:
    JQZ_Core_Dec_2005::Timer_Reading m_now;
};

/// Steps and skipped steps of one frame.
struct Cycler_Frame_Result {
    /// Steps run.
    JQZ_ORVO::s32 steps;
    /// Steps whose time was dropped.
    JQZ_ORVO::s32 skipped;
};

/// Owns the frame and step schedulers and the task bagger; publishes both schedulers.
class System_Cycler {
public:
    /// Creates the schedulers and the bagger, reads clock (kept, not owned) and activates the
    /// control mapper factory registered as "system" when there is one.
    explicit System_Cycler(Cycler_Clock& clock);
    /// Deactivates the control mapper factory, deletes the bagger and the schedulers.
    ~System_Cycler();
    System_Cycler(const System_Cycler&) = delete;
    System_Cycler& operator=(const System_Cycler&) = delete;

    /// Runs one to five steps of step seconds and the frame update; returns the busy seconds
    /// (without the wait). frame_time is clamped to [0, clamp].
    float Run(float frame_time, float step, float min_frame_time, float clamp);
    /// One logic step: step scheduler, extra pollable devices, game logic, debug console.
    void Step(float step);
    /// The frame update: frame scheduler, game logic, debug console.
    void Update_Frame(float frame_time);

    /// Steps and skipped steps of the last Run.
    const Cycler_Frame_Result& Get_Last_Result() const { return m_last; }
    /// Called after every step Run makes with the seconds that step took (empty: nothing is called).
    void Set_Step_Observer(std::function<void(float seconds)> observer) { m_step_observer = std::move(observer); }

private:
    JQZ_ORVO::Owner_Ptr<JQZ_Core_Dec_2005::Scheduler> m_frame_scheduler;
    JQZ_ORVO::Owner_Ptr<JQZ_Core_Dec_2005::Scheduler> m_step_scheduler;
    JQZ_ORVO::Owner_Ptr<Task_Bagger> m_task_bagger;
    JQZ_Core_Dec_2005::Timer_Reading m_time_reference;
    Cycler_Clock& m_clock;
    Cycler_Frame_Result m_last = {0, 0};
    std::function<void(float)> m_step_observer;
};

/// The extra devices polled once per step after the step scheduler (nothing registers any).
JQZ_ORVO::Vector<JQZ_Pivrex_Sep_2002::Pollable_Device*>& Get_Extra_Pollable_Devices();

/// Processors this process may run on (1 when the affinity cannot be read).
JQZ_ORVO::u32 Count_Affinity_Processors();

/// The out-of-memory handler: reports the assertion, then throws std::bad_alloc.
void New_Handler();

} // namespace JQZ_Ombrelite_Jul_2007
