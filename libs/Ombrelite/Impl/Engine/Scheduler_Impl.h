// Scheduler_Impl and Cycle_Handle_Impl: the running list, deferred changes and the timed heap.
#pragma once

#include "Base/Types.h"
#include "Containers/Vector.h"
#include "Engine/Scheduler.h"

#include <map>
#include <utility>

namespace JQZ_Core_Dec_2005 {

// Calls cyclables on each cycle while their handles run, or once when a due time is reached.
// Starting, scheduling and stopping move a handle between the running list and the timed heap;
// starts and stops made during the running pass wait in the pending map and are applied before due
// timers fire. A handle's destructor uses its scheduler, so the scheduler must outlive its
// handles.
class Scheduler_Impl;

class Cycle_Handle_Impl : public Cycle_Handle {
public:
    Cycle_Handle_Impl(Cyclable* cyclable, Scheduler_Impl* scheduler)
        : m_cyclable(cyclable), m_scheduler(scheduler) {}
    ~Cycle_Handle_Impl() override;

    int State() const override { return m_state; }
    void Start() override;
    void Schedule_Once(float due_time) override;
    void Stop() override;
    float Scheduler_Clock() const override;
    float Last_Time_Step() const override;

private:
    friend class Scheduler_Impl;
    int m_state = Cycle_Idle;
    JQZ_ORVO::s32 m_index = -1; // position in the running list
    Cyclable* m_cyclable;
    Scheduler_Impl* m_scheduler;
};

class Scheduler_Impl : public Scheduler {
public:
    explicit Scheduler_Impl(float initial_last_time_step) : Scheduler(initial_last_time_step) {}

    JQZ_ORVO::Owner_Ptr<Cycle_Handle> Add(Cyclable* cyclable) override;
    void Cycle(float dt) override;

private:
    friend class Cycle_Handle_Impl;

    enum Pending_Op : int { Pending_Add = 0, Pending_Remove = 2 };
    struct Timed_Entry {
        float m_due;
        Cycle_Handle_Impl* m_handle;
    };

    void Put_Running(Cycle_Handle_Impl* handle);
    void Take_Running(Cycle_Handle_Impl* handle);
    void Forget_Running(Cycle_Handle_Impl* handle);
    void Put_Timed(Cycle_Handle_Impl* handle, float due);
    void Take_Timed(Cycle_Handle_Impl* handle);
    void Compact_Running();
    void Sift_Down(JQZ_ORVO::u32 i);
    void Sift_Up(JQZ_ORVO::u32 i);
    template <class T>
    static void Shrink(JQZ_ORVO::Vector<T>& v)
    {
        // Half of a capacity at least three times the size still holds every entry: 48 for 16
        // entries becomes 24.
        if (v.Capacity() >= 3 * v.Size())
            v.Reserve(v.Capacity() / 2, true);
    }

    // May hold nulls left by stopped or deleted handles; the next cycle compacts them away first.
    JQZ_ORVO::Vector<Cycle_Handle_Impl*> m_running;
    // A start and a stop in the same pass cancel out, so a handle has at most one entry.
    std::map<Cycle_Handle_Impl*, std::pair<int, JQZ_ORVO::s32>> m_pending;
    JQZ_ORVO::Vector<Timed_Entry> m_timed; // binary min-heap on the due time
    bool m_idle = true;
};

} // namespace JQZ_Core_Dec_2005
