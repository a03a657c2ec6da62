// Starting, naming, prioritising and joining POSIX threads for the engine.
#include "Posix_Thread_Handle.h"

#include "Core/Log.h"
#include "Exceptions/Exception.h"
#include "Thread/Thread_Starter.h"

#include <SDL.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xmmintrin.h>

namespace JQZ_Thread_Nov_2004 {

namespace {

// Nice offsets for the priority indices lowest, below normal, normal, above normal, time critical.
constexpr int g_nice_offsets[5] = {10, 5, 0, -5, -15};

void Apply_Priority(pid_t tid, int priority)
{
    if (!tid || priority < 0 || priority > 4)
        return;
    errno = 0;
    int base = getpriority(PRIO_PROCESS, 0);
    if (base == -1 && errno)
        base = 0;
    int nice = base + g_nice_offsets[priority];
    nice = nice < -20 ? -20 : nice > 19 ? 19 : nice;
    // Raising a thread above the process usually needs a privilege; the thread then simply
    // keeps its priority.
    (void)setpriority(PRIO_PROCESS, tid, nice);
}

void Report_Unhandled(const JQZ_ORVO::Exception& e)
{
    static const char* const title = "UNHANDLED EXCEPTION IN A SEPARATE THREAD";
    const char* text = e.Get_Message();
    JQZ_LOG_ERROR("%s: %s", title, text);
    // A message box only where the program has a display; headless runs use standard error.
    if (!SDL_WasInit(SDL_INIT_VIDEO) ||
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) != 0)
        std::fprintf(stderr, "%s\n%s\n", title, text);
}

} // namespace

bool Posix_Thread_Handle::Create()
{
    if (pthread_create(&m_native, nullptr, &Start_Routine, this) != 0)
        return false;
    m_created = true;
    m_known.wait();
    return true;
}

void* Posix_Thread_Handle::Start_Routine(void* arg)
{
    auto* self = static_cast<Posix_Thread_Handle*>(arg);
    self->m_tid.store(static_cast<pid_t>(gettid()), std::memory_order_release);
    self->m_known.count_down();
    self->m_gate.wait();

    _mm_setcsr(_mm_getcsr() | 0x8000); // flush-to-zero, as on every engine thread
    // The body may release the last reference to this handle; after Run only this copy is touched.
    const std::shared_ptr<std::atomic<bool>> ended = self->m_ended;
    try {
        self->m_thread->Run();
    } catch (const JQZ_ORVO::Exception& e) {
        Report_Unhandled(e);
    }
    ended->store(true, std::memory_order_release);
    return nullptr;
}

Posix_Thread_Handle::~Posix_Thread_Handle()
{
    if (!m_created)
        return;
    m_thread->Request_Stop();
    sched_yield();
    if (pthread_equal(pthread_self(), m_native))
        pthread_detach(m_native); // a thread cannot join itself
    else
        pthread_join(m_native, nullptr);
}

void Posix_Thread_Handle::Set_Priority(int priority)
{
    Apply_Priority(m_tid.load(std::memory_order_acquire), priority);
}

JQZ_ORVO::Ref_Ptr<Thread_Handle> Thread_Starter_Impl::Start(Thread* thread, int priority, int)
{
    Posix_Thread_Handle* handle = new Posix_Thread_Handle(thread);
    JQZ_ORVO::Ref_Ptr<Thread_Handle> holder(handle);
    if (!handle->Create())
        return JQZ_ORVO::Ref_Ptr<Thread_Handle>();

    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0)
        (void)pthread_setaffinity_np(handle->Native(), sizeof(mask), &mask);
    handle->Set_Priority(priority);
    if (const char* name = thread->Name()) {
        char cut[16]; // Linux keeps 15 characters of a thread's name
        std::snprintf(cut, sizeof(cut), "%s", name);
        (void)pthread_setname_np(handle->Native(), cut);
    }
    handle->Resume();
    return holder;
}

void Thread_Starter_Impl::Sleep(float seconds)
{
    const JQZ_ORVO::u32 ms =
        seconds > 0 ? static_cast<JQZ_ORVO::u32>(std::fmin(double(seconds) * 1000.0, 4294967295.0)) : 0;
    if (ms == 0) {
        sched_yield(); // a sleep of no whole millisecond gives the processor away
        return;
    }
    timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) == -1 && errno == EINTR) {
    }
}

void Thread_Starter_Impl::Yield()
{
    sched_yield();
}

} // namespace JQZ_Thread_Nov_2004
