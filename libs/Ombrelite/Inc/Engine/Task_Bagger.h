// The task bagger: the engine's pool of worker threads that run tasks in job-id order.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Engine/Component_Interface.h"

#include <cstdint>

namespace JQZ_Ombrelite_Jul_2007 {

/// A value a task is queued with and run with: pointer-sized, since tasks are handed the address
/// of their work (a u32 on the 32-bit program).
using Task_Value = std::uintptr_t;

/// A unit of work; the object must stay alive until its job's record is released.
class Task {
public:
    virtual ~Task() = default;
    /// The work, on a worker thread (or on the adding thread when Run_Inline is true).
    virtual void Run(Task_Value a, Task_Value b, Task_Value c, Task_Value d) = 0;
    /// Called when the finished job's record is released (by Sync or by a job that needed it).
    virtual void Release() {}
    /// True when adding the task runs it at once on the adding thread.
    virtual bool Run_Inline() const { return false; }
    /// The task's name for logs.
    virtual const char* Name() const { return "unknown task"; }
};

/// The pool, registered as the component "system" of its interface. Add, Sync and Sync_All are
/// called from the main thread.
class Task_Bagger : public Component_Interface_Base<Task_Bagger> {
public:
    /// The job id that names no job; Sync returns at once for it.
    static constexpr JQZ_ORVO::u32 No_Job = 0xFFFFFFFFu;

    /// Queues task with four values; returns its job id.
    virtual JQZ_ORVO::u32 Add(Task* task, Task_Value a, Task_Value b, Task_Value c, Task_Value d) = 0;
    /// Queues task to run once the prerequisite jobs (No_Job = none) are done; returns its job id.
    virtual JQZ_ORVO::u32 Add_With_Prerequisites(Task* task, const Task_Value values[4],
                                                 const JQZ_ORVO::u32 prerequisites[4]) = 0;
    /// Returns when the job is done (or will never run because the bagger stopped) and releases
    /// its record. At most 4 syncs wait at once; further ones wait for a free place.
    virtual void Sync(JQZ_ORVO::u32 job) = 0;
    /// Returns when no job is pending or running.
    virtual void Sync_All() = 0;
    /// Threads inside Sync now: those waiting for their job (at most 4) and those waiting for a place.
    virtual JQZ_ORVO::u32 Sync_Callers() const = 0;
};

/// Makes a bagger with worker_count workers (at least one) at below-normal priority, registered
/// as the component "system".
void Create_Task_Bagger(JQZ_ORVO::Owner_Ptr<Task_Bagger>& out, JQZ_ORVO::u32 worker_count);

/// The bagger registered under the component id, or null.
inline Task_Bagger* Find_Task_Bagger(JQZ_ORVO::u32 id) { return Find_Component<Task_Bagger>(id); }

} // namespace JQZ_Ombrelite_Jul_2007
