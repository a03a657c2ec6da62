// The thread interfaces: a thread's body and the handle that controls a running thread.
#pragma once

#include "Containers/Non_Copyable.h"
#include "Containers/Ref_Counted.h"

namespace JQZ_Thread_Nov_2004 {

/// The body of an engine thread; implemented by each kind of thread.
class Thread : private JQZ_ORVO::Non_Copyable {
public:
    virtual ~Thread() = default;
    /// The name shown by debuggers and tools, or null.
    virtual const char* Name() const { return nullptr; }
    /// The thread's body; returns when the thread is to end.
    virtual void Run() = 0;
    /// Asks Run to return soon; must not block.
    virtual void Request_Stop() = 0;
};

/// Priority indices of Thread_Starter::Start and Thread_Handle::Set_Priority.
enum Thread_Priority : int {
    Priority_Lowest = 0,
    Priority_Below_Normal = 1,
    Priority_Normal = 2,
    Priority_Above_Normal = 3,
    Priority_Time_Critical = 4,
};

/// A running thread; releasing the last reference asks the thread to stop and joins it.
class Thread_Handle : private JQZ_ORVO::Non_Copyable, public JQZ_ORVO::Ref_Counted {
public:
    explicit Thread_Handle(Thread* thread) : m_thread(thread) {}
    /// Sets the priority (index 0 to 4); the system may refuse, which is not an error.
    virtual void Set_Priority(int priority) = 0;
    /// The thread object (not owned).
    Thread* Get_Thread() const { return m_thread; }

protected:
    Thread* m_thread;
};

} // namespace JQZ_Thread_Nov_2004
