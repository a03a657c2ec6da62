// Exceptions of the locking primitives: a lock that timed out or failed.
#pragma once

#include "Exceptions/Exception.h"

namespace JQZ_Thread_Nov_2004 {

/// Base of the locking failures; carries no text.
class Lockable_Exception : public JQZ_ORVO::Exception {
public:
    Lockable_Exception() : JQZ_ORVO::Exception(nullptr) {}
};

/// A lock with a time-out did not get the mutex in time.
class Lock_Timeout : public Lockable_Exception {};

/// The system failed to wait for the mutex.
class Lock_Failed_Error : public Lockable_Exception {};

} // namespace JQZ_Thread_Nov_2004
