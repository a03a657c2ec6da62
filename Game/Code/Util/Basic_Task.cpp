// Basic_Task: the per-step driver and the default operations.
#include "Util/Basic_Task.h"

// Runs a task one step at a time and reports its end through On_End. Set_State only raises a flag;
// the same or the next Tick consumes it and calls On_End if the state is not running. Start resets
// the clock but leaves the state alone, so Tick runs no Update until the state is set to running.
void Basic_Task::Start()
{
    m_elapsed = 0.0f;
    m_timeout_armed = true;
}

void Basic_Task::Cancel()
{
    Set_State(state_cancelled);
}

void Basic_Task::On_End()
{
}

float Basic_Task::Get_Timeout() const
{
    return default_timeout;
}

void Basic_Task::On_Timeout()
{
    Set_State(state_timed_out);
}

void Basic_Task::Set_State(JQZ_ORVO::s32 s)
{
    if (s != m_state) {
        m_state = s;
        m_state_changed = true;
    }
}

void Basic_Task::Tick(float dt, float timeout_dt)
{
    if (m_state == state_running) {
        m_timeout_step = timeout_dt;
        Update(dt);
        // A task that ended in this very update did so in time.
        if (m_state == state_running && m_timeout_armed) {
            const float timeout = Get_Timeout();
            if (timeout > 0.0f) {
                m_elapsed += timeout_dt;
                if (m_elapsed > timeout) {
                    m_timeout_armed = false;
                    On_Timeout();
                }
            }
        }
    }
    if (m_state_changed) {
        // Cleared before On_End, so a state change made inside On_End is kept for the next Tick.
        m_state_changed = false;
        if (m_state != state_running)
            On_End();
    }
}
