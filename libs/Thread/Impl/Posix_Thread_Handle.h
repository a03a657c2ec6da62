// Posix_Thread_Handle: a pthread that waits at a gate until it has been set up, then runs.
#pragma once

#include "Thread/Thread.h"

#include <atomic>
#include <latch>
#include <memory>
#include <pthread.h>
#include <sys/types.h>

namespace JQZ_Thread_Nov_2004 {

class Posix_Thread_Handle : public Thread_Handle {
public:
    explicit Posix_Thread_Handle(Thread* thread) : Thread_Handle(thread) {}
    /// Asks the thread to stop, yields, and joins it unless it is the calling thread.
    ~Posix_Thread_Handle() override;

    void Set_Priority(int priority) override;

    /// Creates the thread held at its gate; false when the system refuses a thread.
    bool Create();
    /// Opens the gate: the thread runs its body.
    void Resume() { m_gate.count_down(); }
    /// The native thread.
    pthread_t Native() const { return m_native; }
    /// True once the body has returned or ended by an exception.
    bool Has_Ended() const { return m_ended->load(std::memory_order_acquire); }

private:
    static void* Start_Routine(void* self);

    pthread_t m_native{};
    bool m_created = false;
    std::atomic<pid_t> m_tid{0};
    // Shared with the thread: when the body drops the last reference to its own handle, the handle
    // is gone before the thread notes its end.
    std::shared_ptr<std::atomic<bool>> m_ended = std::make_shared<std::atomic<bool>>(false);
    std::latch m_known{1}; // the thread has published its id
    std::latch m_gate{1};  // the starter has finished setting the thread up
};

} // namespace JQZ_Thread_Nov_2004
