// The unpack worker: a thread that inflates queued block payloads in place.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Streamer/Inflate.h"
#include "Thread/Mutex.h"
#include "Thread/Thread.h"

#include <atomic>
#include <deque>

namespace JQZ_Streamer_Nov_2004 {

/// Values of a block record's unpacked flag.
enum Unpack_Status : JQZ_ORVO::u8 {
    Unpack_Pending = 0, ///< not inflated yet
    Unpack_Done = 1,    ///< inflated to exactly the unpacked size
    Unpack_Failed = 2,  ///< the inflater reported an error (logged)
};

/// One payload to inflate: the stored bytes sit at the end of the destination.
struct Unpack_Job {
    const JQZ_ORVO::u8* m_source;      ///< stored bytes
    JQZ_ORVO::u32 m_stored_size;       ///< S
    JQZ_ORVO::u8* m_destination;       ///< payload begin
    JQZ_ORVO::u32 m_capacity;          ///< U
    std::atomic<JQZ_ORVO::u8>* m_done; ///< the record's unpacked flag, an Unpack_Status
};

class Unpack_Worker_Thread : public JQZ_Thread_Nov_2004::Thread {
public:
    /// Makes the worker's inflate tables and starts the thread.
    Unpack_Worker_Thread();
    /// Stops and joins the thread; jobs still queued are dropped.
    ~Unpack_Worker_Thread() override;

    const char* Name() const override { return "Streamer unpack thread"; }
    void Run() override;
    void Request_Stop() override;

    /// Appends a job and wakes the thread.
    void Queue_Job(const Unpack_Job& job);

private:
    Inflate_Tables* m_tables;
    std::atomic<JQZ_ORVO::u8> m_stop{0};
    JQZ_Thread_Nov_2004::Semaphore m_semaphore;
    JQZ_Thread_Nov_2004::Mutex m_mutex;
    std::deque<Unpack_Job> m_jobs;
    JQZ_ORVO::Ref_Ptr<JQZ_Thread_Nov_2004::Thread_Handle> m_thread;
};

} // namespace JQZ_Streamer_Nov_2004
