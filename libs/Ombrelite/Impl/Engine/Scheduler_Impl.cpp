// Scheduler_Impl: changes made while the running list is being called wait until it is done.
#include "Scheduler_Impl.h"

namespace JQZ_Core_Dec_2005 {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

void Create_Scheduler(JQZ_ORVO::Owner_Ptr<Scheduler>& out, float initial_last_time_step)
{
    out.Reset(new Scheduler_Impl(initial_last_time_step));
}

// ---- Cycle_Handle_Impl

Cycle_Handle_Impl::~Cycle_Handle_Impl()
{
    if (m_scheduler) {
        if (m_state == Cycle_Scheduled_Once)
            m_scheduler->Take_Timed(this);
        // Also when idle: a stop made during the cycle leaves a pending removal behind.
        m_scheduler->Forget_Running(this);
    }
    m_cyclable = nullptr;
    m_scheduler = nullptr;
    m_index = -1;
}

void Cycle_Handle_Impl::Start()
{
    if (m_state == Cycle_Running)
        return; // a second entry in the running list would outlive the handle
    if (m_state == Cycle_Scheduled_Once)
        Stop();
    m_scheduler->Put_Running(this);
    m_state = Cycle_Running;
}

void Cycle_Handle_Impl::Schedule_Once(float due_time)
{
    if (m_state != Cycle_Idle)
        Stop();
    m_scheduler->Put_Timed(this, due_time);
    m_state = Cycle_Scheduled_Once;
}

void Cycle_Handle_Impl::Stop()
{
    if (m_state == Cycle_Scheduled_Once)
        m_scheduler->Take_Timed(this);
    else if (m_state == Cycle_Running)
        m_scheduler->Take_Running(this);
    m_state = Cycle_Idle;
}

float Cycle_Handle_Impl::Scheduler_Clock() const { return m_scheduler->Get_Clock(); }
float Cycle_Handle_Impl::Last_Time_Step() const { return m_scheduler->Get_Last_Time_Step(); }

// ---- Scheduler_Impl

JQZ_ORVO::Owner_Ptr<Cycle_Handle> Scheduler_Impl::Add(Cyclable* cyclable)
{
    return JQZ_ORVO::Owner_Ptr<Cycle_Handle>(new Cycle_Handle_Impl(cyclable, this));
}

void Scheduler_Impl::Put_Running(Cycle_Handle_Impl* handle)
{
    if (m_idle) {
        m_running.Append(handle);
        handle->m_index = static_cast<s32>(m_running.Size() - 1);
        return;
    }
    auto it = m_pending.find(handle);
    if (it != m_pending.end())
        m_pending.erase(it); // cancels a removal made in this cycle: the handle keeps its place
    else
        m_pending.emplace(handle, std::make_pair(int(Pending_Add), s32(-1)));
}

void Scheduler_Impl::Take_Running(Cycle_Handle_Impl* handle)
{
    if (m_idle) {
        m_running[u32(handle->m_index)] = nullptr;
        handle->m_index = -1;
        return;
    }
    auto it = m_pending.find(handle);
    if (it != m_pending.end())
        m_pending.erase(it); // cancels a start made in this cycle
    else
        m_pending.emplace(handle, std::make_pair(int(Pending_Remove), handle->m_index));
}

// A handle deleted while the list is being called must not be called later in that cycle, and
// no pending entry may keep its address (a new handle could be given the same one).
void Scheduler_Impl::Forget_Running(Cycle_Handle_Impl* handle)
{
    auto it = m_pending.find(handle);
    if (it != m_pending.end()) {
        const bool was_added = it->second.first == Pending_Add;
        m_pending.erase(it);
        if (was_added)
            return;
    }
    if (handle->m_index >= 0)
        m_running[u32(handle->m_index)] = nullptr;
    handle->m_index = -1;
    handle->m_state = Cycle_Idle;
}

void Scheduler_Impl::Put_Timed(Cycle_Handle_Impl* handle, float due)
{
    m_timed.Append(Timed_Entry{due, handle});
    Sift_Up(m_timed.Size() - 1);
}

void Scheduler_Impl::Take_Timed(Cycle_Handle_Impl* handle)
{
    for (u32 i = 0; i < m_timed.Size(); ++i) {
        if (m_timed[i].m_handle != handle)
            continue;
        m_timed[i] = m_timed.Back();
        m_timed.Pop_Back();
        for (u32 j = m_timed.Size() / 2; j-- > 0;)
            Sift_Down(j);
        return;
    }
}

void Scheduler_Impl::Sift_Up(u32 i)
{
    while (i > 0) {
        const u32 parent = (i - 1) / 2;
        if (!(m_timed[i].m_due < m_timed[parent].m_due))
            return;
        std::swap(m_timed[i], m_timed[parent]);
        i = parent;
    }
}

void Scheduler_Impl::Sift_Down(u32 i)
{
    const u32 n = m_timed.Size();
    for (;;) {
        u32 smallest = i;
        const u32 left = 2 * i + 1;
        const u32 right = left + 1;
        if (left < n && m_timed[left].m_due < m_timed[smallest].m_due)
            smallest = left;
        if (right < n && m_timed[right].m_due < m_timed[smallest].m_due)
            smallest = right;
        if (smallest == i)
            return;
        std::swap(m_timed[i], m_timed[smallest]);
        i = smallest;
    }
}

void Scheduler_Impl::Compact_Running()
{
    auto trim = [this] {
        while (!m_running.Is_Empty() && !m_running.Back())
            m_running.Pop_Back();
    };
    trim();
    for (u32 i = 0; i < m_running.Size(); ++i) {
        if (m_running[i])
            continue;
        m_running[i] = m_running.Back();
        m_running[i]->m_index = static_cast<s32>(i);
        m_running.Pop_Back();
        trim();
    }
    Shrink(m_running);
}

void Scheduler_Impl::Cycle(float dt)
{
    Compact_Running();

    m_last_time_step = dt;
    m_clock += dt;
    m_idle = false;

    // The list does not grow while it is called (starts wait in the pending map), so entries
    // are read afresh on each step: a handle deleted meanwhile has left a null behind.
    for (u32 i = 0; i < m_running.Size(); ++i)
        if (Cycle_Handle_Impl* handle = m_running[i])
            handle->m_cyclable->Cycle();

    m_idle = true;
    for (auto& [handle, change] : m_pending) {
        if (change.first == Pending_Remove) {
            m_running[u32(change.second)] = nullptr;
            handle->m_index = -1;
        } else {
            m_running.Append(handle);
            handle->m_index = static_cast<s32>(m_running.Size() - 1);
        }
    }
    m_pending.clear();

    while (!m_timed.Is_Empty() && m_clock >= m_timed[0].m_due) {
        Cycle_Handle_Impl* handle = m_timed[0].m_handle;
        handle->m_state = Cycle_Idle;
        m_timed[0] = m_timed.Back();
        m_timed.Pop_Back();
        Sift_Down(0);
        Shrink(m_timed);
        handle->m_cyclable->Cycle();
    }
}

} // namespace JQZ_Core_Dec_2005
