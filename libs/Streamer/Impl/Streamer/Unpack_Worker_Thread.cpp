// The unpack worker: takes jobs in order, inflates each in place and flags its record.
#include "Unpack_Worker_Thread.h"

#include "Core/Log.h"
#include "Thread/Thread_Starter.h"

namespace JQZ_Streamer_Nov_2004 {

using namespace JQZ_ORVO;

Unpack_Worker_Thread::Unpack_Worker_Thread() : m_tables(Create_Inflate_Tables())
{
    m_thread = JQZ_Thread_Nov_2004::Get_Thread_Starter()->Start(this, JQZ_Thread_Nov_2004::Priority_Above_Normal);
}

Unpack_Worker_Thread::~Unpack_Worker_Thread()
{
    Request_Stop();
    m_thread.Reset(); // joins: after this no payload is written
    Free_Inflate_Tables(m_tables);
}

void Unpack_Worker_Thread::Request_Stop()
{
    m_stop.store(1);
    m_semaphore.Signal();
}

void Unpack_Worker_Thread::Queue_Job(const Unpack_Job& job)
{
    {
        JQZ_Thread_Nov_2004::Scoped_Lock lock(m_mutex);
        m_jobs.push_back(job);
    }
    m_semaphore.Signal();
}

void Unpack_Worker_Thread::Run()
{
    while (!m_stop.load()) {
        m_semaphore.Wait();
        if (m_stop.load())
            break;
        Unpack_Job job;
        {
            JQZ_Thread_Nov_2004::Scoped_Lock lock(m_mutex);
            if (m_jobs.empty())
                continue;
            job = m_jobs.front();
            m_jobs.pop_front();
        }
        void* destination = job.m_destination;
        s32 length = static_cast<s32>(job.m_capacity);
        const char* error = m_tables ? Inflate_Block(job.m_source, static_cast<s32>(job.m_stored_size), &destination,
                                                     &length, m_tables)
                                     : "Out of memory error!";
        // A payload that inflates short or long is as damaged as one that fails to inflate.
        if (!error && length != static_cast<s32>(job.m_capacity))
            error = "Unpacked size differs from the block header!";
        if (error)
            JQZ_LOG("Streamer LZ unpack error: '%s'", error);
        job.m_done->store(error ? Unpack_Failed : Unpack_Done, std::memory_order_release);
    }
}

} // namespace JQZ_Streamer_Nov_2004
