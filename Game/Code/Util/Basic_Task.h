// Basic_Task: a shared task ticked once per step, with states and a time-out.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"

class Basic_Task : public JQZ_ORVO::Ref_Counted {
public:
    /// Task states (the values are stable: other code stores and compares them).
    enum State : JQZ_ORVO::s32 {
        state_new = 0,
        state_failed = 1,
        state_succeeded = 2,
        state_running = 3,
        state_cancelled = 4,
        state_timed_out = 5,
    };

    /// Default time-out in seconds of steps in which the task runs.
    static constexpr float default_timeout = 30.0f;

    /// Starts the time-out clock (elapsed 0, armed); tasks then set themselves running.
    virtual void Start();
    /// Becomes cancelled.
    virtual void Cancel();
    /// Called once by Tick after the state has left running (or changed while not running).
    virtual void On_End();
    /// One step of the task's work while it runs.
    virtual void Update(float dt) = 0;
    /// Seconds of running steps before the task times out; 0 or less: never.
    virtual float Get_Timeout() const;
    /// Called when the time-out passes: becomes timed out.
    virtual void On_Timeout();

    /// The owner's per-step driver: runs Update while running, counts the time-out, ends the task.
    void Tick(float dt) { Tick(dt, dt); }
    /// The same, with timeout_dt the seconds the step counts towards the time-out (an owner whose
    /// steps run faster than real time counts no more than the real seconds: see Watchdog_Clock).
    void Tick(float dt, float timeout_dt);
    /// Stores s and raises the state-changed flag when s differs from the current state.
    void Set_State(JQZ_ORVO::s32 s);
    /// The current state.
    JQZ_ORVO::s32 Get_State() const { return m_state; }
    /// Seconds counted towards the time-out since Start.
    float Get_Elapsed() const { return m_elapsed; }

protected:
    Basic_Task() = default;
    /// What the step being run counts towards time-outs (a task that ticks others passes it on).
    float Get_Timeout_Step() const { return m_timeout_step; }

private:
    JQZ_ORVO::s32 m_state = state_new;
    bool m_state_changed = false;
    float m_elapsed = 0.0f;
    float m_timeout_step = 0.0f;
    bool m_timeout_armed = false;
};
