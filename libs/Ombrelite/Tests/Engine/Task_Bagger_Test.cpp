// Tests of the task bagger: job order, prerequisites, syncs, inline tasks, stress and shut-down.
#include "Core/Poll_Until.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Task_Bagger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::u32;

namespace {

constexpr u32 None = Task_Bagger::No_Job;

// A guard against hanging, never a measure of speed.
constexpr auto Guard_Time = std::chrono::seconds(60);

// Waits until done() holds; false when the guard time ran out first.
template <class Fn>
bool Wait_Until(Fn done)
{
    return Testing::Poll_Until(done, Guard_Time);
}

// Blocks the tasks that wait on it until opened.
class Gate {
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Runs an action unless disarmed within the guard time: a test that would otherwise hang for ever
// ends, and knows the action was needed.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> action)
        : m_thread([this, action = std::move(action)] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_changed.wait_for(lock, Guard_Time, [this] { return m_disarmed; })) {
                  m_fired = true;
                  action();
              }
          })
    {
    }
    ~Watchdog() { Disarm(); }
    /// Stops the watch; true when the action had to run.
    bool Disarm()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_disarmed = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_disarmed = false;
    bool m_fired = false;
    std::thread m_thread;
};

// Runs a function with the first value; counts runs and releases.
class Fn_Task : public Task {
public:
    explicit Fn_Task(std::function<void(Task_Value)> fn, bool inline_run = false)
        : m_fn(std::move(fn)), m_inline(inline_run) {}
    void Run(Task_Value a, Task_Value, Task_Value, Task_Value) override
    {
        m_fn(a);
        ++m_runs;
    }
    void Release() override { ++m_releases; }
    bool Run_Inline() const override { return m_inline; }

    std::function<void(Task_Value)> m_fn;
    bool m_inline;
    std::atomic<int> m_runs{0};
    std::atomic<int> m_releases{0};
};

class Task_Bagger_Test : public ::testing::Test {
protected:
    void Make(u32 workers) { Create_Task_Bagger(m_bagger, workers); }
    void TearDown() override { m_bagger.Reset(); }

    u32 Add_After(Task& task, u32 value, u32 a, u32 b = None)
    {
        const Task_Value values[4] = {value, 0, 0, 0};
        const u32 pre[4] = {a, b, None, None};
        return m_bagger->Add_With_Prerequisites(&task, values, pre);
    }

    JQZ_ORVO::Owner_Ptr<Task_Bagger> m_bagger;
};

} // namespace

TEST_F(Task_Bagger_Test, Registers_As_The_System_Component_Until_Destroyed)
{
    const u32 system = Get_Component_Id_Registry().Get_Id("system");
    Make(2);
    EXPECT_EQ(Find_Task_Bagger(system), m_bagger.Get());
    m_bagger.Reset();
    EXPECT_EQ(Find_Task_Bagger(system), nullptr);
}

TEST_F(Task_Bagger_Test, Pointer_Sized_Values_Reach_Run_Whole)
{
    // Tasks are handed the address of their work: no bit of a value may be lost on the way, whichever
    // way the job is added and wherever it runs.
    class Values_Task : public Task {
    public:
        explicit Values_Task(bool inline_run) : m_inline(inline_run) {}
        void Run(Task_Value a, Task_Value b, Task_Value c, Task_Value d) override
        {
            m_seen[0] = a;
            m_seen[1] = b;
            m_seen[2] = c;
            m_seen[3] = d;
        }
        bool Run_Inline() const override { return m_inline; }
        bool m_inline;
        Task_Value m_seen[4] = {};
    };
    int work = 0;
    const Task_Value top_bit = Task_Value(1) << (8 * sizeof(Task_Value) - 1);
    const Task_Value values[4] = {reinterpret_cast<Task_Value>(&work), ~Task_Value(0), top_bit, top_bit | 0x1234u};
    const u32 none[4] = {None, None, None, None};
    const struct {
        const char* name;
        bool inline_run, with_prerequisites;
    } cases[] = {{"added, on a worker", false, false},
                 {"added with prerequisites, on a worker", false, true},
                 {"added, inline", true, false},
                 {"added with prerequisites, inline", true, true}};
    Make(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Values_Task task(c.inline_run);
        const u32 id = c.with_prerequisites ? m_bagger->Add_With_Prerequisites(&task, values, none)
                                            : m_bagger->Add(&task, values[0], values[1], values[2], values[3]);
        m_bagger->Sync(id);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(task.m_seen[i], values[i]) << i;
        EXPECT_EQ(reinterpret_cast<int*>(task.m_seen[0]), &work);
    }
}

TEST_F(Task_Bagger_Test, One_Worker_Runs_Jobs_In_Id_Order_And_Sync_Releases_Them)
{
    Make(0); // asks for none, gets one
    Gate gate;
    std::vector<u32> order;
    Fn_Task blocker([&](u32) { gate.Wait(); });
    Fn_Task record([&](u32 v) { order.push_back(v); });
    const u32 first = m_bagger->Add(&blocker, 0, 0, 0, 0);
    std::vector<u32> ids;
    for (u32 i = 0; i < 20; ++i)
        ids.push_back(m_bagger->Add(&record, i, 0, 0, 0));
    EXPECT_EQ(ids.front(), first + 1);
    gate.Open();
    for (u32 id : ids)
        m_bagger->Sync(id);
    ASSERT_EQ(order.size(), 20u);
    for (u32 i = 0; i < 20; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(record.m_releases, 20);
    m_bagger->Sync(ids[3]); // already released: returns at once, releases nothing
    EXPECT_EQ(record.m_releases, 20);
}

TEST_F(Task_Bagger_Test, A_Blocked_Job_Is_Skipped_For_A_Later_Runnable_One)
{
    Make(2);
    Gate gate, c_ran_gate;
    std::atomic<bool> b_ran{false}, c_ran{false};
    Fn_Task a([&](u32) { gate.Wait(); });
    Fn_Task b([&](u32) { b_ran = true; });
    Fn_Task c([&](u32) {
        c_ran = true;
        c_ran_gate.Open();
    });
    const u32 ida = m_bagger->Add(&a, 0, 0, 0, 0);
    const u32 idb = Add_After(b, 0, ida);
    const u32 idc = m_bagger->Add(&c, 0, 0, 0, 0);
    c_ran_gate.Wait(); // c ran while a still runs
    EXPECT_FALSE(b_ran);
    gate.Open();
    // Nothing else is added: b must still be taken once a is done.
    m_bagger->Sync(idb);
    EXPECT_TRUE(b_ran);
    EXPECT_EQ(a.m_releases, 1); // a's record went when b, which needed it, was taken
    m_bagger->Sync(ida);
    EXPECT_EQ(a.m_releases, 1);
    m_bagger->Sync(idc);
}

TEST_F(Task_Bagger_Test, A_Chain_Of_Prerequisites_Runs_In_Order_On_Many_Workers)
{
    Make(3);
    std::vector<u32> order;
    std::mutex order_mutex;
    Fn_Task step([&](u32 v) {
        std::lock_guard<std::mutex> lock(order_mutex);
        order.push_back(v);
    });
    u32 last = None;
    for (u32 i = 0; i < 50; ++i)
        last = Add_After(step, i, last);
    m_bagger->Sync(last);
    ASSERT_EQ(order.size(), 50u);
    for (u32 i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST_F(Task_Bagger_Test, Inline_Tasks_Run_At_Once_And_Sync_Just_Releases)
{
    Make(1);
    std::thread::id ran_on;
    Fn_Task task([&](u32) { ran_on = std::this_thread::get_id(); }, true);
    const u32 id = m_bagger->Add(&task, 0, 0, 0, 0);
    EXPECT_EQ(task.m_runs, 1);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(task.m_releases, 0);
    m_bagger->Sync(id);
    EXPECT_EQ(task.m_releases, 1);
}

TEST_F(Task_Bagger_Test, Syncs_Of_No_Job_And_Of_Unknown_Ids_Return_At_Once)
{
    Make(1);
    m_bagger->Sync_All(); // nothing was ever added
    Gate gate;
    Fn_Task blocker([&](u32) { gate.Wait(); });
    Fn_Task finished([](u32) {}, true);
    const u32 running = m_bagger->Add(&blocker, 0, 0, 0, 0);
    const u32 done = m_bagger->Add(&finished, 0, 0, 0, 0);
    // Neither may wait for the job that runs, nor release a record that is not theirs.
    Watchdog watchdog([&] { gate.Open(); });
    m_bagger->Sync(None);
    m_bagger->Sync(123456);
    EXPECT_FALSE(watchdog.Disarm()) << "a sync waited for a job it did not name";
    EXPECT_EQ(finished.m_releases, 0);
    EXPECT_EQ(m_bagger->Sync_Callers(), 0u);
    m_bagger->Sync(done);
    EXPECT_EQ(finished.m_releases, 1);
    gate.Open();
    m_bagger->Sync(running);
    EXPECT_EQ(blocker.m_releases, 1);
}

TEST_F(Task_Bagger_Test, A_Throwing_Task_Still_Finishes_Its_Job)
{
    Make(1);
    Fn_Task bad([](u32) { throw std::runtime_error("task failure"); });
    Fn_Task good([](u32) {});
    const u32 id = m_bagger->Add(&bad, 0, 0, 0, 0);
    m_bagger->Sync(id);
    const u32 next = m_bagger->Add(&good, 0, 0, 0, 0);
    m_bagger->Sync(next);
    EXPECT_EQ(good.m_runs, 1);
}

TEST_F(Task_Bagger_Test, More_Than_Four_Concurrent_Syncs_All_Return)
{
    Make(2);
    Gate gate;
    Fn_Task blocked([&](u32) { gate.Wait(); });
    std::vector<u32> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(m_bagger->Add(&blocked, 0, 0, 0, 0));
    std::atomic<int> returned{0};
    std::vector<std::thread> syncs;
    for (u32 id : ids)
        syncs.emplace_back([&, id] {
            m_bagger->Sync(id);
            ++returned;
        });
    EXPECT_TRUE(Wait_Until([&] { return m_bagger->Sync_Callers() == 8; }));
    EXPECT_EQ(returned, 0); // the gate is shut: no job can be done yet
    gate.Open();
    for (auto& t : syncs)
        t.join();
    EXPECT_EQ(returned, 8);
    EXPECT_EQ(blocked.m_runs, 8);
    EXPECT_EQ(blocked.m_releases, 8);
}

TEST_F(Task_Bagger_Test, A_Fifth_Concurrent_Sync_Waits_Until_One_Of_The_First_Four_Returns)
{
    Make(1);
    Gate gates[4];
    std::vector<std::unique_ptr<Fn_Task>> blocked;
    std::vector<u32> ids;
    for (int i = 0; i < 4; ++i) {
        blocked.emplace_back(new Fn_Task([&gates, i](u32) { gates[i].Wait(); }));
        ids.push_back(m_bagger->Add(blocked.back().get(), 0, 0, 0, 0));
    }
    Fn_Task finished([](u32) {}, true); // done at once: a sync with a place returns at once
    const u32 done = m_bagger->Add(&finished, 0, 0, 0, 0);
    auto open_all = [&] {
        for (Gate& gate : gates)
            gate.Open();
    };
    std::vector<std::thread> syncs;
    for (u32 id : ids)
        syncs.emplace_back([&, id] { m_bagger->Sync(id); });
    EXPECT_TRUE(Wait_Until([&] { return m_bagger->Sync_Callers() == 4; }));

    std::atomic<bool> fifth_returned{false};
    std::thread fifth([&] {
        m_bagger->Sync(done);
        fifth_returned = true;
    });
    EXPECT_TRUE(Wait_Until([&] { return m_bagger->Sync_Callers() == 5 || finished.m_releases > 0; }));
    EXPECT_EQ(finished.m_releases, 0) << "a fifth sync went ahead while four waited";
    EXPECT_FALSE(fifth_returned);

    gates[0].Open(); // the first job is done; its sync returns and frees a place
    EXPECT_TRUE(Wait_Until([&] { return fifth_returned.load(); }));
    EXPECT_EQ(finished.m_releases, 1);
    EXPECT_EQ(blocked[0]->m_releases, 1);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(blocked[i]->m_releases, 0) << i;

    open_all();
    fifth.join();
    for (auto& t : syncs)
        t.join();
    for (auto& task : blocked)
        EXPECT_EQ(task->m_releases, 1);
}

TEST_F(Task_Bagger_Test, Many_Producers_Lose_And_Double_No_Task)
{
    Make(3);
    constexpr u32 producers = 4, per_producer = 3000;
    std::vector<std::atomic<int>> runs(producers * per_producer);
    Fn_Task count([&](u32 slot) { ++runs[slot]; });
    std::vector<std::thread> threads;
    for (u32 p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            std::vector<u32> mine;
            for (u32 i = 0; i < per_producer; ++i) {
                mine.push_back(m_bagger->Add(&count, p * per_producer + i, 0, 0, 0));
                if (i % 500 == 499)
                    for (u32 id : mine)
                        m_bagger->Sync(id);
                if (i % 500 == 499)
                    mine.clear();
            }
            for (u32 id : mine)
                m_bagger->Sync(id);
        });
    for (auto& t : threads)
        t.join();
    m_bagger->Sync_All();
    for (auto& r : runs)
        ASSERT_EQ(r.load(), 1);
    EXPECT_EQ(count.m_runs, int(producers * per_producer));
}

TEST_F(Task_Bagger_Test, Sync_All_Waits_For_Every_Job)
{
    Make(2);
    std::atomic<int> done{0};
    Fn_Task slow([&](u32) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++done;
    });
    for (int i = 0; i < 40; ++i)
        m_bagger->Add(&slow, 0, 0, 0, 0);
    m_bagger->Sync_All();
    EXPECT_EQ(done, 40);
}

TEST_F(Task_Bagger_Test, Shut_Down_While_Busy_Runs_Each_Task_At_Most_Once)
{
    Make(2);
    std::vector<std::atomic<int>> runs(500);
    Fn_Task count([&](u32 slot) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        ++runs[slot];
    });
    for (u32 i = 0; i < 500; ++i)
        m_bagger->Add(&count, i, 0, 0, 0);
    m_bagger.Reset();
    for (auto& r : runs)
        ASSERT_LE(r.load(), 1);
}

TEST_F(Task_Bagger_Test, A_Sync_Ends_When_The_Bagger_Stops)
{
    Make(1);
    Gate gate;
    std::atomic<bool> started{false};
    Fn_Task blocker([&](u32) {
        started = true;
        gate.Wait();
    });
    Fn_Task never([](u32) {});
    m_bagger->Add(&blocker, 0, 0, 0, 0);
    const u32 pending = m_bagger->Add(&never, 0, 0, 0, 0);
    // The stop must come while the blocker runs, or there is no running job to wait for.
    ASSERT_TRUE(Wait_Until([&] { return started.load(); }));
    std::atomic<bool> returned{false};
    Task_Bagger* bagger = m_bagger.Get();
    std::thread sync([&] {
        bagger->Sync(pending);
        returned = true;
    });
    // The bagger may only go once the Sync waits inside it.
    if (!Wait_Until([&] { return bagger->Sync_Callers() == 1; })) {
        gate.Open();
        sync.join();
        FAIL() << "the sync never reached the bagger";
    }
    EXPECT_FALSE(returned); // its job is pending behind the running one
    m_bagger.Release();
    std::thread destroy([bagger] { delete bagger; });
    // Stopped, the bagger will never run the pending job: the Sync ends while the blocker still runs.
    EXPECT_TRUE(Wait_Until([&] { return returned.load(); }));
    gate.Open(); // the running job finishes; the pending one is given up
    sync.join();
    destroy.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(blocker.m_runs, 1);
    EXPECT_EQ(never.m_runs, 0);
}
