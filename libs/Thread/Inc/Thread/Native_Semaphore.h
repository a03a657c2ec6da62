// Counting semaphores (count from 0, at most 65535) and the semaphore factory token.
#pragma once

#include "Base/Types.h"
#include "Containers/Non_Copyable.h"
#include "Containers/Ref_Counted.h"

namespace JQZ_Thread_Nov_2004 {

/// Largest count a semaphore holds; further signals fail.
constexpr JQZ_ORVO::u32 Semaphore_Max_Count = 65535;

class Native_Semaphore : private JQZ_ORVO::Non_Copyable, public JQZ_ORVO::Ref_Counted {
public:
    /// Waits for a count and takes it; false only when the wait fails.
    virtual bool Wait() = 0;
    /// Adds one count; returns 0, or an error code (EOVERFLOW) when the count is at its maximum.
    virtual int Signal() = 0;
};

/// The semaphore implementation: a mutex and a condition variable with the maximum checked.
class Native_Semaphore_Impl;

/// A new semaphore with count 0.
JQZ_ORVO::Ref_Ptr<Native_Semaphore> Create_Native_Semaphore();

/// Installed like the other services; semaphores are always Native_Semaphore_Impl.
class Semaphore_Factory {
public:
    virtual ~Semaphore_Factory() = default;
};

/// Installs the process-wide semaphore factory token (not owned).
void Set_Semaphore_Factory(Semaphore_Factory* factory);
/// The installed token, or null.
Semaphore_Factory* Get_Semaphore_Factory();

} // namespace JQZ_Thread_Nov_2004
