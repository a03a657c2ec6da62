// Native_Semaphore_Impl: a count guarded by a mutex, with waiters on a condition variable.
#include "Thread/Native_Semaphore.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace JQZ_Thread_Nov_2004 {

using JQZ_ORVO::u32;

// Keeps a count that Wait lowers, sleeping while it is zero, and Signal raises up to a limit. One
// mutex guards the count and the number of waiters, which tells Signal whether a wake-up is
// needed.
class Native_Semaphore_Impl : public Native_Semaphore {
public:
    bool Wait() override
    {
        std::unique_lock<std::mutex> lock(m_guard);
        ++m_waiters;
        // The count is tested again after each wake-up, since another thread may have taken it
        // first.
        m_signalled.wait(lock, [this] { return m_count != 0; });
        --m_waiters;
        --m_count;
        return true;
    }

    int Signal() override
    {
        std::lock_guard<std::mutex> lock(m_guard);
        if (m_count >= Semaphore_Max_Count)
            return EOVERFLOW;
        ++m_count;
        if (m_waiters)
            m_signalled.notify_one();
        return 0;
    }

private:
    std::mutex m_guard;
    std::condition_variable m_signalled;
    u32 m_count = 0;
    u32 m_waiters = 0;
};

JQZ_ORVO::Ref_Ptr<Native_Semaphore> Create_Native_Semaphore()
{
    return JQZ_ORVO::Ref_Ptr<Native_Semaphore>(new Native_Semaphore_Impl);
}

} // namespace JQZ_Thread_Nov_2004
