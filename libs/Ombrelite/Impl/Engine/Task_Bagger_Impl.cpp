// Task_Bagger_Impl: workers wait on a condition over the job maps, so a job that becomes runnable
// when its prerequisites finish is always taken, and Sync ends once the job is done or the bagger
// has stopped.
#include "Engine/Task_Bagger.h"

#include "Containers/Vector.h"
#include "Core/Log.h"
#include "Engine/Component_Id_Registry.h"
#include "Exceptions/Exception.h"
#include "Thread/Thread_Starter.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::u32;

namespace {

constexpr u32 No_Job = Task_Bagger::No_Job;
constexpr u32 Max_Syncs = 4;
constexpr int Idle_Spins = 64;

struct Job_Record {
    Task* m_task;
    u32 m_id;
    Task_Value m_values[4];
    u32 m_prerequisites[4];
};

// Everything the bagger and its workers share; the job mutex guards all but the id counter.
struct Shared_State {
    mutable std::mutex m_job_mutex;
    std::condition_variable m_work_ready; // workers: a job may be runnable, or the bagger stops
    std::condition_variable m_job_done;   // syncs: a job finished, a sync ended, or the bagger stops
    std::map<u32, Job_Record> m_pending;
    std::map<u32, Job_Record> m_done;     // finished jobs whose record is not yet released
    JQZ_ORVO::Vector<u32> m_current;      // per worker: the job it runs, No_Job when idle
    u32 m_syncs = 0;                      // syncs waiting for their job (at most Max_Syncs)
    u32 m_sync_callers = 0;               // threads inside Sync, waiting for a place or a job
    bool m_running = true;

    std::mutex m_id_mutex; // guards the id counter; held through a whole Sync_All
    u32 m_id_counter = 0;

    bool Is_Current(u32 id) const
    {
        for (u32 current : m_current)
            if (current == id)
                return true;
        return false;
    }

    bool Is_Blocking(u32 prerequisite) const
    {
        return prerequisite != No_Job && (m_pending.count(prerequisite) || Is_Current(prerequisite));
    }

    std::map<u32, Job_Record>::iterator Find_Runnable()
    {
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            const u32* pre = it->second.m_prerequisites;
            if (!Is_Blocking(pre[0]) && !Is_Blocking(pre[1]) && !Is_Blocking(pre[2]) &&
                !Is_Blocking(pre[3]))
                return it;
        }
        return m_pending.end();
    }

    void Release_Done(u32 id)
    {
        auto it = m_done.find(id);
        if (it == m_done.end())
            return;
        it->second.m_task->Release();
        m_done.erase(it);
    }
};

class Worker : public JQZ_Thread_Nov_2004::Thread {
public:
    Worker(Shared_State& state, u32 index) : m_state(state), m_index(index) {}

    const char* Name() const override { return "Task_Bagger_Impl::Worker thread"; }

    void Run() override
    {
        Job_Record job{};
        bool have_job = false;
        while (Pick(job, have_job)) {
            have_job = true;
            Run_Job(job);
        }
        JQZ_LOG("Worker %i exiting", int(m_index));
    }

    void Request_Stop() override
    {
        std::lock_guard<std::mutex> lock(m_state.m_job_mutex);
        m_keep_running = false;
        m_state.m_work_ready.notify_all();
    }

    /// Starts the worker's thread; false when the system gave none.
    bool Start()
    {
        m_handle = JQZ_Thread_Nov_2004::Get_Thread_Starter()->Start(
            this, JQZ_Thread_Nov_2004::Priority_Below_Normal);
        return bool(m_handle);
    }

    /// Joins the thread.
    void Join() { m_handle.Reset(); }

private:
    // Files the job run last as done, then waits for a runnable job; false when stopping.
    bool Pick(Job_Record& job, bool have_last)
    {
        std::unique_lock<std::mutex> lock(m_state.m_job_mutex);
        u32& current = m_state.m_current[m_index];
        if (have_last && current != No_Job) {
            m_state.m_done[current] = job;
            current = No_Job;
            m_state.m_job_done.notify_all();
            if (!m_state.m_pending.empty())
                m_state.m_work_ready.notify_all(); // jobs that waited for this one may run now
        }
        int spins = Idle_Spins;
        for (;;) {
            if (!m_state.m_running || !m_keep_running)
                return false;
            auto it = m_state.Find_Runnable();
            if (it != m_state.m_pending.end()) {
                job = it->second;
                m_state.m_pending.erase(it);
                for (u32 pre : job.m_prerequisites)
                    if (pre != No_Job)
                        m_state.Release_Done(pre);
                current = job.m_id;
                return true;
            }
            if (spins-- > 0) {
                // Work often follows within microseconds (the next job of a batch): yielding a
                // few times first spares the cost of sleeping and being woken.
                lock.unlock();
                std::this_thread::yield();
                lock.lock();
                continue;
            }
            m_state.m_work_ready.wait(lock);
        }
    }

    // A task that throws would otherwise end the worker with its job never done.
    void Run_Job(const Job_Record& job)
    {
        try {
            job.m_task->Run(job.m_values[0], job.m_values[1], job.m_values[2], job.m_values[3]);
        } catch (const JQZ_ORVO::Exception& e) {
            Log_Failure(job, e.Get_Message());
        } catch (const std::exception& e) {
            Log_Failure(job, e.what());
        }
    }

    void Log_Failure(const Job_Record& job, const char* text)
    {
        JQZ_LOG_ERROR("Task '%s' (job %u) failed: %s", job.m_task->Name(), job.m_id, text);
    }

    Shared_State& m_state;
    u32 m_index;
    bool m_keep_running = true; // guarded by the job mutex
    JQZ_ORVO::Ref_Ptr<JQZ_Thread_Nov_2004::Thread_Handle> m_handle;
};

class Task_Bagger_Impl : public Task_Bagger {
public:
    explicit Task_Bagger_Impl(u32 worker_count)
    {
        Set_Id(Get_Component_Id_Registry().Get_Id("system"), this);
        if (worker_count < 1)
            worker_count = 1; // with no worker nothing queued would ever run
        m_state.m_current.Resize(worker_count, No_Job);
        for (u32 i = 0; i < worker_count; ++i) {
            m_workers.Append(JQZ_ORVO::Owner_Ptr<Worker>(new Worker(m_state, i)));
            if (m_workers.Back()->Start())
                ++m_started;
        }
    }

    ~Task_Bagger_Impl() override
    {
        {
            std::lock_guard<std::mutex> lock(m_state.m_job_mutex);
            m_state.m_running = false;
            m_state.m_work_ready.notify_all();
            m_state.m_job_done.notify_all();
        }
        for (auto& worker : m_workers)
            worker->Request_Stop();
        for (auto& worker : m_workers)
            worker->Join();
        m_workers.Free();
        // A sync on another thread may still be on its way out; the state must outlive it.
        std::unique_lock<std::mutex> lock(m_state.m_job_mutex);
        m_state.m_job_done.wait(lock, [this] { return m_state.m_sync_callers == 0; });
    }

    u32 Add(Task* task, Task_Value a, Task_Value b, Task_Value c, Task_Value d) override
    {
        const Task_Value values[4] = {a, b, c, d};
        const u32 none[4] = {No_Job, No_Job, No_Job, No_Job};
        return Add_With_Prerequisites(task, values, none);
    }

    u32 Add_With_Prerequisites(Task* task, const Task_Value values[4], const u32 prerequisites[4]) override
    {
        Job_Record record{task, 0, {values[0], values[1], values[2], values[3]},
                          {prerequisites[0], prerequisites[1], prerequisites[2], prerequisites[3]}};
        {
            std::lock_guard<std::mutex> lock(m_state.m_id_mutex);
            record.m_id = m_state.m_id_counter + 1;
            m_state.m_id_counter = record.m_id & 0x7FFFFFFFu;
        }
        if (task->Run_Inline() || m_started == 0) {
            task->Run(values[0], values[1], values[2], values[3]);
            std::lock_guard<std::mutex> lock(m_state.m_job_mutex);
            m_state.m_done[record.m_id] = record;
            return record.m_id;
        }
        {
            std::lock_guard<std::mutex> lock(m_state.m_job_mutex);
            m_state.m_pending[record.m_id] = record;
        }
        m_state.m_work_ready.notify_one();
        return record.m_id;
    }

    void Sync(u32 job) override
    {
        if (job == No_Job)
            return;
        std::unique_lock<std::mutex> lock(m_state.m_job_mutex);
        ++m_state.m_sync_callers;
        m_state.m_job_done.wait(lock, [this] { return m_state.m_syncs < Max_Syncs || !m_state.m_running; });
        ++m_state.m_syncs;
        // A running job always finishes; a pending one is given up when the bagger stops.
        auto finished = [this, job] {
            return !m_state.Is_Current(job) && (!m_state.m_running || !m_state.m_pending.count(job));
        };
        for (int spin = 0; spin < Idle_Spins && !finished(); ++spin) {
            lock.unlock(); // as the workers do: a tiny job is often done within microseconds
            std::this_thread::yield();
            lock.lock();
        }
        m_state.m_job_done.wait(lock, finished);
        m_state.Release_Done(job);
        --m_state.m_syncs;
        --m_state.m_sync_callers;
        m_state.m_job_done.notify_all();
    }

    void Sync_All() override
    {
        std::lock_guard<std::mutex> id_lock(m_state.m_id_mutex);
        Sync(m_state.m_id_counter);
        for (;;) {
            u32 highest;
            {
                std::lock_guard<std::mutex> lock(m_state.m_job_mutex);
                if (m_state.m_pending.empty() || !m_state.m_running)
                    break;
                highest = m_state.m_pending.rbegin()->first;
            }
            Sync(highest);
        }
        for (u32 i = 0; i < m_state.m_current.Size(); ++i) {
            u32 current;
            {
                std::lock_guard<std::mutex> lock(m_state.m_job_mutex);
                current = m_state.m_current[i];
            }
            Sync(current);
        }
    }

    u32 Sync_Callers() const override
    {
        std::lock_guard<std::mutex> lock(m_state.m_job_mutex);
        return m_state.m_sync_callers;
    }

private:
    Shared_State m_state;
    JQZ_ORVO::Vector<JQZ_ORVO::Owner_Ptr<Worker>> m_workers;
    u32 m_started = 0;
};

} // namespace

void Create_Task_Bagger(JQZ_ORVO::Owner_Ptr<Task_Bagger>& out, u32 worker_count)
{
    out.Reset(new Task_Bagger_Impl(worker_count));
}

} // namespace JQZ_Ombrelite_Jul_2007
