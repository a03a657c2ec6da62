// The process-wide thread starter: starts engine threads, sleeps and yields.
#pragma once

#include "Thread/Thread.h"

namespace JQZ_Thread_Nov_2004 {

class Thread_Starter {
public:
    virtual ~Thread_Starter() = default;
    /// Starts thread at the priority index (0 to 4); flag is unused. The caller keeps the thread
    /// object alive while the handle lives; releasing the handle stops and joins the thread.
    virtual JQZ_ORVO::Ref_Ptr<Thread_Handle> Start(Thread* thread, int priority, int flag = 0) = 0;
    /// Blocks the calling thread for seconds.
    virtual void Sleep(float seconds) = 0;
    /// Gives the processor to another thread.
    virtual void Yield() = 0;
};

/// The POSIX thread starter: threads start gated, get the process's affinity, a priority and
/// flush-to-zero, then run.
class Thread_Starter_Impl : public Thread_Starter {
public:
    JQZ_ORVO::Ref_Ptr<Thread_Handle> Start(Thread* thread, int priority, int flag = 0) override;
    void Sleep(float seconds) override;
    void Yield() override;
};

/// Installs the process-wide starter (not owned; it must outlive every user).
void Set_Thread_Starter(Thread_Starter* starter);
/// The installed starter; a built-in Thread_Starter_Impl while none is installed.
Thread_Starter* Get_Thread_Starter();

} // namespace JQZ_Thread_Nov_2004
