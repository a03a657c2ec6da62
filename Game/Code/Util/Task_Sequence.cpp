// Task_Sequence: starting, advancing, cancelling and ending a run of sub-tasks.
#include "Util/Task_Sequence.h"

using namespace JQZ_ORVO;

// The list holds a reference to the task until On_End frees it.
void Task_Sequence::Add_Task(Basic_Task* task)
{
    m_tasks.Append(Ref_Ptr<Basic_Task>(task));
}

void Task_Sequence::Start()
{
    // A remembered cancel is used up here: the first sub-task is cancelled instead of started, and
    // Update passes the cancel on to the others.
    if (m_cancel_requested) {
        m_cancel_requested = false;
        if (m_tasks.Is_Empty()) {
            Set_State(state_cancelled);
            return;
        }
        Basic_Task::Start();
        m_current = 0;
        m_tasks[0]->Cancel();
        Set_State(state_running);
        return;
    }
    // On_End puts the index back to -1, so a finished sequence can be filled and started again.
    if (m_current != -1)
        return;
    Basic_Task::Start();
    if (m_tasks.Is_Empty()) {
        Set_State(state_succeeded);
        return;
    }
    m_current = 0;
    m_tasks[0]->Start();
    Set_State(state_running);
}

void Task_Sequence::Update(float dt)
{
    if (!Has_Current())
        return;
    Basic_Task* task = m_tasks[m_current].Get();
    task->Tick(dt, Get_Timeout_Step());
    switch (task->Get_State()) {
    case state_failed:
        Set_State(state_failed);
        break;
    case state_succeeded:
        // The next sub-task starts in this update but gets its first Tick in the following one.
        ++m_current;
        if (Has_Current())
            m_tasks[m_current]->Start();
        else
            Set_State(state_succeeded);
        break;
    case state_cancelled:
        ++m_current;
        if (Has_Current())
            m_tasks[m_current]->Cancel();
        else
            Set_State(state_cancelled);
        break;
    case state_timed_out:
        Set_State(state_timed_out);
        break;
    default:
        break;
    }
}

void Task_Sequence::Cancel()
{
    if (Has_Current())
        m_tasks[m_current]->Cancel();
    else if (m_current == -1)
        m_cancel_requested = true;
}

void Task_Sequence::On_End()
{
    // m_current still names the sub-task that was running. If that one timed out by itself, its
    // On_End runs a second time here.
    if (Get_State() == state_timed_out && m_current >= 0) {
        for (u32 i = static_cast<u32>(m_current); i < m_tasks.Size(); ++i) {
            m_tasks[i]->Set_State(state_timed_out);
            m_tasks[i]->On_End();
        }
    }
    m_tasks.Free();
    m_current = -1;
}
