// Posix_Native_Mutex: a recursive mutex with time-outs on the C++ standard library.
#pragma once

#include "Base/Types.h"
#include "Thread/Native_Mutex.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace JQZ_Thread_Nov_2004 {

class Posix_Native_Mutex : public Native_Mutex {
public:
    void Unlock() override;
    void Lock(float seconds) override;
    void Lock() override;

private:
    std::mutex m_guard;
    std::condition_variable m_released;
    std::thread::id m_owner;
    JQZ_ORVO::u32 m_depth = 0;   // recursion depth of the owner; 0 = free
    JQZ_ORVO::u32 m_waiters = 0; // threads waiting in Lock, so unlocking wakes only when needed
};

} // namespace JQZ_Thread_Nov_2004
