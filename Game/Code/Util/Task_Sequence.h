// Task_Sequence: a task that runs its sub-tasks one after another.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "Util/Basic_Task.h"

class Task_Sequence : public Basic_Task {
public:
    Task_Sequence() = default;

    /// Appends a sub-task; a running sequence reaches it in turn.
    void Add_Task(Basic_Task* task);

    /// Starts the first sub-task (or ends at once without any); nothing when already started.
    void Start() override;
    /// Ticks the current sub-task and moves on by its state.
    void Update(float dt) override;
    /// Cancels the current sub-task, or remembers the request until Start.
    void Cancel() override;
    /// After a time-out ends the remaining sub-tasks as timed out; releases every sub-task.
    void On_End() override;

    /// Number of sub-tasks held.
    JQZ_ORVO::u32 Get_Task_Count() const { return m_tasks.Size(); }
    /// Index of the current sub-task, -1 before the start.
    JQZ_ORVO::s32 Get_Current_Index() const { return m_current; }

private:
    bool Has_Current() const { return m_current >= 0 && static_cast<JQZ_ORVO::u32>(m_current) < m_tasks.Size(); }

    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Basic_Task>> m_tasks;
    JQZ_ORVO::s32 m_current = -1;
    bool m_cancel_requested = false;
};
