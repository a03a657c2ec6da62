// Posix_Native_Mutex: ownership and recursion are tracked so that a wrong unlock is reported.
#include "Posix_Native_Mutex.h"

#include "Exceptions/Assert.h"
#include "Thread/Lockable_Exception.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace JQZ_Thread_Nov_2004 {

using JQZ_ORVO::u32;

JQZ_ORVO::Ref_Ptr<Native_Mutex> Native_Mutex_Factory_Impl::Create()
{
    return JQZ_ORVO::Ref_Ptr<Native_Mutex>(new Posix_Native_Mutex);
}

void Posix_Native_Mutex::Lock()
{
    Lock(std::numeric_limits<float>::infinity());
}

void Posix_Native_Mutex::Lock(float seconds)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_guard);
    if (m_depth && m_owner == self) {
        ++m_depth;
        return;
    }
    if (m_depth) {
        auto is_free = [this] { return m_depth == 0; };
        ++m_waiters;
        // Whole milliseconds, as the time-out has always been counted; a NaN or negative time
        // does not wait, and anything beyond about 49 days waits for ever.
        if (std::isinf(seconds) && seconds > 0) {
            m_released.wait(lock, is_free);
        } else {
            const double ms = seconds > 0 ? std::floor(double(seconds) * 1000.0) : 0.0;
            bool got;
            if (ms >= 4294967295.0) {
                m_released.wait(lock, is_free);
                got = true;
            } else {
                got = m_released.wait_for(lock, std::chrono::milliseconds(u32(ms)), is_free);
            }
            if (!got) {
                --m_waiters;
                throw Lock_Timeout();
            }
        }
        --m_waiters;
    }
    m_owner = self;
    m_depth = 1;
}

void Posix_Native_Mutex::Unlock()
{
    std::unique_lock<std::mutex> lock(m_guard);
    const bool success = m_depth && m_owner == std::this_thread::get_id();
    if (!success) {
        lock.unlock();
        JQZ_ASSERT_MSG(success, "Win32 failed to Unlock() Mutex!");
        return; // going on past the report: the mutex stays as it is
    }
    if (--m_depth == 0) {
        m_owner = std::thread::id();
        if (m_waiters)
            m_released.notify_one();
    }
}

} // namespace JQZ_Thread_Nov_2004
