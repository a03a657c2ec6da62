// The three process-wide services and the engine's mutex and semaphore holders.
#include "Thread/Mutex.h"
#include "Thread/Thread_Starter.h"

namespace JQZ_Thread_Nov_2004 {

namespace {
// Written before any second thread exists, only read afterwards.
Thread_Starter* g_thread_starter = nullptr;
Native_Mutex_Factory* g_mutex_factory = nullptr;
Semaphore_Factory* g_semaphore_factory = nullptr;

// Used while nothing is installed (tools and tests that do not run the engine runner).
Thread_Starter& Default_Starter()
{
    static Thread_Starter_Impl s_starter;
    return s_starter;
}
Native_Mutex_Factory& Default_Mutex_Factory()
{
    static Native_Mutex_Factory_Impl s_factory;
    return s_factory;
}
} // namespace

void Set_Thread_Starter(Thread_Starter* starter) { g_thread_starter = starter; }
Thread_Starter* Get_Thread_Starter() { return g_thread_starter ? g_thread_starter : &Default_Starter(); }

void Set_Native_Mutex_Factory(Native_Mutex_Factory* factory) { g_mutex_factory = factory; }
Native_Mutex_Factory* Get_Native_Mutex_Factory()
{
    return g_mutex_factory ? g_mutex_factory : &Default_Mutex_Factory();
}

void Set_Semaphore_Factory(Semaphore_Factory* factory) { g_semaphore_factory = factory; }
Semaphore_Factory* Get_Semaphore_Factory() { return g_semaphore_factory; }

Mutex::Mutex() : m_native(Get_Native_Mutex_Factory()->Create()) {}
void Mutex::Lock(float seconds) { m_native->Lock(seconds); }
void Mutex::Unlock() { m_native->Unlock(); }

Semaphore::Semaphore() : m_native(Create_Native_Semaphore()) {}
bool Semaphore::Wait() { return m_native->Wait(); }
int Semaphore::Signal() { return m_native->Signal(); }

} // namespace JQZ_Thread_Nov_2004
