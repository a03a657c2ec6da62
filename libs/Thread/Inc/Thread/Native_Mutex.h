// Recursive mutexes with time-outs and the process-wide factory that makes them.
#pragma once

#include "Containers/Non_Copyable.h"
#include "Containers/Ref_Counted.h"

namespace JQZ_Thread_Nov_2004 {

/// A recursive mutex; lock failures throw Lock_Timeout or Lock_Failed_Error.
class Native_Mutex : private JQZ_ORVO::Non_Copyable, public JQZ_ORVO::Ref_Counted {
public:
    /// Releases one level of ownership; unlocking a mutex the caller does not hold is asserted.
    virtual void Unlock() = 0;
    /// Locks, waiting at most seconds (whole milliseconds; +infinity waits for ever).
    virtual void Lock(float seconds) = 0;
    /// Locks, waiting for ever.
    virtual void Lock() = 0;
};

class Native_Mutex_Factory {
public:
    virtual ~Native_Mutex_Factory() = default;
    /// A new unlocked mutex.
    virtual JQZ_ORVO::Ref_Ptr<Native_Mutex> Create() = 0;
};

/// Makes Posix_Native_Mutex objects.
class Native_Mutex_Factory_Impl : public Native_Mutex_Factory {
public:
    JQZ_ORVO::Ref_Ptr<Native_Mutex> Create() override;
};

/// Installs the process-wide mutex factory (not owned; it must outlive every user).
void Set_Native_Mutex_Factory(Native_Mutex_Factory* factory);
/// The installed factory; a built-in Native_Mutex_Factory_Impl while none is installed.
Native_Mutex_Factory* Get_Native_Mutex_Factory();

} // namespace JQZ_Thread_Nov_2004
