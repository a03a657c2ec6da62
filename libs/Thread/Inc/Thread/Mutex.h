// Holders of the engine: Mutex, Scoped_Lock and Semaphore.
#pragma once

#include "Thread/Native_Mutex.h"
#include "Thread/Native_Semaphore.h"

#include <limits>

namespace JQZ_Thread_Nov_2004 {

/// A recursive mutex made by the installed factory.
class Mutex : private JQZ_ORVO::Non_Copyable {
public:
    Mutex();
    /// Locks, waiting at most seconds (+infinity, the default, waits for ever); throws Lock_Timeout.
    void Lock(float seconds = std::numeric_limits<float>::infinity());
    /// Releases one level of ownership.
    void Unlock();
    /// The mutex held (never null).
    Native_Mutex* Get_Native() const { return m_native.Get(); }

private:
    JQZ_ORVO::Ref_Ptr<Native_Mutex> m_native;
};

/// Locks a mutex for its lifetime.
class Scoped_Lock : private JQZ_ORVO::Non_Copyable {
public:
    explicit Scoped_Lock(Mutex& mutex) : m_mutex(&mutex) { m_mutex->Lock(); }
    ~Scoped_Lock() { if (m_mutex) m_mutex->Unlock(); }

private:
    Mutex* m_mutex;
};

/// A semaphore made at construction with count 0.
class Semaphore : private JQZ_ORVO::Non_Copyable {
public:
    Semaphore();
    /// Waits for a count; false only when the wait fails.
    bool Wait();
    /// Adds one count; 0, or an error code when the count is at its maximum.
    int Signal();

private:
    JQZ_ORVO::Ref_Ptr<Native_Semaphore> m_native;
};

} // namespace JQZ_Thread_Nov_2004
