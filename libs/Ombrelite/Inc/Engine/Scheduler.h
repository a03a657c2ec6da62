// Schedulers run cyclables once per cycle, or once when their clock reaches a due time.
#pragma once

#include "Containers/Owner_Ptr.h"

namespace JQZ_Core_Dec_2005 {

/// An object that acts on every cycle of a scheduler; it reads the cycle's time step through its
/// handle.
class Cyclable {
public:
    virtual ~Cyclable() = default;
    /// Called once per cycle while running, or once when scheduled.
    virtual void Cycle() = 0;
};

/// States of a Cycle_Handle.
enum Cycle_Handle_State : int {
    Cycle_Running = 0,
    Cycle_Scheduled_Once = 1,
    Cycle_Idle = 2,
};

/// A cyclable's place in one scheduler; deleting it stops it. Delete it before its scheduler.
class Cycle_Handle {
public:
    virtual ~Cycle_Handle() = default;
    /// Cycle_Running, Cycle_Scheduled_Once or Cycle_Idle.
    virtual int State() const = 0;
    /// Runs the cyclable on every cycle, from the next cycle on (already running: nothing).
    virtual void Start() = 0;
    /// Runs the cyclable once when the scheduler's clock reaches due_time (absolute seconds);
    /// a running or scheduled handle is stopped first.
    virtual void Schedule_Once(float due_time) = 0;
    /// Takes the handle off the running list or the timed heap; it becomes idle.
    virtual void Stop() = 0;
    /// The scheduler's clock in seconds.
    virtual float Scheduler_Clock() const = 0;
    /// The scheduler's last time step in seconds.
    virtual float Last_Time_Step() const = 0;
};

/// Runs cyclables at the rate it is cycled. Belongs to one thread; nothing is locked.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    /// A new idle handle for cyclable (not owned).
    virtual JQZ_ORVO::Owner_Ptr<Cycle_Handle> Add(Cyclable* cyclable) = 0;
    /// Advances the clock by dt seconds, runs every running cyclable, then the due one-shots.
    virtual void Cycle(float dt) = 0;

    /// The clock in seconds (starts at 0).
    float Get_Clock() const { return m_clock; }
    /// The last time step in seconds.
    float Get_Last_Time_Step() const { return m_last_time_step; }

protected:
    explicit Scheduler(float initial_last_time_step) : m_last_time_step(initial_last_time_step) {}

    float m_clock = 0.0f;
    float m_last_time_step;
};

/// Makes a scheduler whose last time step starts at initial_last_time_step.
void Create_Scheduler(JQZ_ORVO::Owner_Ptr<Scheduler>& out, float initial_last_time_step);

} // namespace JQZ_Core_Dec_2005
