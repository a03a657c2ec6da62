// Tests of the scheduler: order of calls, deferred starts and stops, and timed one-shots.
#include "Engine/Scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace JQZ_Core_Dec_2005;
using JQZ_ORVO::Owner_Ptr;

namespace {

// Runs a scheduler by hand and records who is called. Each Named adds its letter to m_trace, so
// the string returned by Cycle shows both the calls of that one cycle and their order. A handle
// from Make is idle until it is started or scheduled.
class Scheduler_Test : public ::testing::Test {
protected:
    // A cyclable that writes its name into the test's trace and runs an optional action.
    struct Named : Cyclable {
        Named(Scheduler_Test* test, char name) : m_test(test), m_name(name) {}
        void Cycle() override
        {
            m_test->m_trace += m_name;
            if (m_action)
                m_action();
        }
        Scheduler_Test* m_test;
        char m_name;
        // Runs inside the call, which lets a test start, stop or delete handles in the middle of a
        // cycle.
        std::function<void()> m_action;
        Owner_Ptr<Cycle_Handle> m_handle;
    };

    // The 0.1 is what the scheduler reports as its last time step before the first cycle.
    void SetUp() override { Create_Scheduler(m_scheduler, 0.1f); }

    Named& Make(char name)
    {
        // Each object is allocated on its own, because the scheduler and the tests keep its
        // address while the vector grows.
        m_cyclables.push_back(std::make_unique<Named>(this, name));
        Named& c = *m_cyclables.back();
        c.m_handle = m_scheduler->Add(&c);
        return c;
    }

    std::string Cycle(float dt = 0.1f)
    {
        m_trace.clear();
        m_scheduler->Cycle(dt);
        return m_trace;
    }

    void TearDown() override
    {
        for (auto& c : m_cyclables)
            c->m_handle.Reset(); // handles go before their scheduler
    }

    Owner_Ptr<Scheduler> m_scheduler;
    std::vector<std::unique_ptr<Named>> m_cyclables;
    std::string m_trace;
};

} // namespace

TEST_F(Scheduler_Test, Clock_And_Last_Step_Follow_The_Cycles)
{
    EXPECT_EQ(m_scheduler->Get_Clock(), 0.0f);
    EXPECT_EQ(m_scheduler->Get_Last_Time_Step(), 0.1f);
    Named& a = Make('a');
    float seen_step = 0, seen_clock = 0;
    a.m_action = [&] {
        seen_step = a.m_handle->Last_Time_Step();
        seen_clock = a.m_handle->Scheduler_Clock();
    };
    a.m_handle->Start();
    // The clock moves before the calls, so the second call sees 0.25 + 0.5 = 0.75. These values
    // are exact in binary, which allows the comparison with EXPECT_EQ.
    Cycle(0.25f);
    Cycle(0.5f);
    EXPECT_EQ(seen_step, 0.5f);
    EXPECT_EQ(seen_clock, 0.75f);
}

TEST_F(Scheduler_Test, Handles_Run_In_Start_Order_And_Change_State)
{
    Named& a = Make('a');
    Named& b = Make('b');
    Named& c = Make('c');
    EXPECT_EQ(a.m_handle->State(), Cycle_Idle);
    a.m_handle->Start();
    b.m_handle->Start();
    c.m_handle->Start();
    EXPECT_EQ(a.m_handle->State(), Cycle_Running);
    EXPECT_EQ(Cycle(), "abc");
    EXPECT_EQ(Cycle(), "abc");
    // The last handle fills the empty place. Here that is c, so the order looks the same as if the
    // gap had been closed; the next test tells the two apart.
    b.m_handle->Stop();
    EXPECT_EQ(b.m_handle->State(), Cycle_Idle);
    EXPECT_EQ(Cycle(), "ac");
}

TEST_F(Scheduler_Test, A_Stop_While_Idle_Is_Filled_By_The_Last_Handle)
{
    Named& a = Make('a');
    // b is started before a, so the list follows the starts and not the order of creation.
    Make('b').m_handle->Start();
    a.m_handle->Start();
    Make('c').m_handle->Start();
    Make('d').m_handle->Start();
    EXPECT_EQ(Cycle(), "bacd");
    m_cyclables[1]->m_handle->Stop(); // b
    // b had the first place and d, the last handle, moves into it: "bacd" becomes "dac".
    EXPECT_EQ(Cycle(), "dac");
}

TEST_F(Scheduler_Test, A_Start_During_A_Cycle_Runs_From_The_Next_Cycle)
{
    Named& a = Make('a');
    Named& b = Make('b');
    a.m_action = [&] { b.m_handle->Start(); };
    a.m_handle->Start();
    EXPECT_EQ(Cycle(), "a");
    // The state changes at once, although the call has to wait for the next cycle.
    EXPECT_EQ(b.m_handle->State(), Cycle_Running);
    EXPECT_EQ(Cycle(), "ab");
}

TEST_F(Scheduler_Test, A_Stop_During_A_Cycle_Still_Calls_A_Later_Handle_Once)
{
    Named& a = Make('a');
    Named& b = Make('b');
    // The stop takes effect after the cycle, so b, which comes later in the list, is still called
    // this time.
    a.m_action = [&] { b.m_handle->Stop(); };
    a.m_handle->Start();
    b.m_handle->Start();
    EXPECT_EQ(Cycle(), "ab");
    EXPECT_EQ(Cycle(), "a");
}

TEST_F(Scheduler_Test, Stop_And_Restart_During_A_Cycle_Keeps_The_Place)
{
    Named& a = Make('a');
    Named& b = Make('b');
    Named& c = Make('c');
    // A start after a stop cancels the pending removal, so a keeps the first place. Had it been
    // removed and appended, the second cycle would give "ba".
    b.m_action = [&] {
        a.m_handle->Stop();
        a.m_handle->Start();
        c.m_handle->Start(); // c: start then stop within the cycle leaves it out
        c.m_handle->Stop();
    };
    a.m_handle->Start();
    b.m_handle->Start();
    EXPECT_EQ(Cycle(), "ab");
    EXPECT_EQ(Cycle(), "ab");
    EXPECT_EQ(c.m_handle->State(), Cycle_Idle);
}

TEST_F(Scheduler_Test, A_Handle_Deleted_Before_Its_Call_Is_Skipped)
{
    Named& a = Make('a');
    Named& b = Make('b');
    Named& c = Make('c');
    // Deleting differs from stopping: b must be skipped in this very cycle, since its handle no
    // longer exists when its turn comes.
    a.m_action = [&] { b.m_handle.Reset(); };
    a.m_handle->Start();
    b.m_handle->Start();
    c.m_handle->Start();
    EXPECT_EQ(Cycle(), "ac");
    EXPECT_EQ(Cycle(), "ac");

    // Started and deleted within one cycle: never called, nothing left behind.
    Named& d = Make('d');
    c.m_action = [&] {
        // The action runs again in the second cycle, when d's handle is already gone.
        if (!d.m_handle)
            return;
        d.m_handle->Start();
        d.m_handle.Reset();
    };
    EXPECT_EQ(Cycle(), "ac");
    EXPECT_EQ(Cycle(), "ac");
}

TEST_F(Scheduler_Test, A_Handle_Stopped_Then_Deleted_During_A_Cycle_Leaves_Nothing_Behind)
{
    Named& a = Make('a');
    Named& b = Make('b');
    Named& c = Make('c');
    Named& d = Make('d');
    // b is stopped and deleted before its call; d is stopped after its call, then rescheduled and
    // deleted (its pending removal must not outlive it either).
    a.m_action = [&] {
        if (!b.m_handle)
            return;
        b.m_handle->Stop();
        b.m_handle.Reset();
    };
    d.m_action = [&] {
        if (!c.m_handle)
            return;
        c.m_handle->Stop();
        // By now c has been called and its removal is pending. Scheduling adds a one-shot on top,
        // and deleting the handle has to clear both.
        c.m_handle->Schedule_Once(100.0f);
        c.m_handle.Reset();
    };
    a.m_handle->Start();
    b.m_handle->Start();
    c.m_handle->Start();
    d.m_handle->Start();
    EXPECT_EQ(Cycle(), "acd");
    EXPECT_EQ(Cycle(), "ad");
    EXPECT_EQ(Cycle(), "ad");
}

TEST_F(Scheduler_Test, One_Shots_Come_After_Running_Calls_In_Due_Order)
{
    Named& r = Make('r');
    Named& late = Make('1');
    Named& early = Make('5');
    r.m_handle->Start();
    // Scheduled in the wrong order on purpose: the calls have to follow the due times, not the
    // order of scheduling.
    late.m_handle->Schedule_Once(1.0f);
    early.m_handle->Schedule_Once(0.5f);
    EXPECT_EQ(late.m_handle->State(), Cycle_Scheduled_Once);
    int state_during_call = -1;
    // The handle is idle already while its one-shot runs, not only afterwards.
    early.m_action = [&] { state_during_call = early.m_handle->State(); };
    EXPECT_EQ(Cycle(0.25f), "r");
    // The clock is now 0.25 + 1.0 = 1.25, past both due times: r runs first, then the one due at
    // 0.5, then the one due at 1.0.
    EXPECT_EQ(Cycle(1.0f), "r51");
    EXPECT_EQ(state_during_call, Cycle_Idle);
    EXPECT_EQ(late.m_handle->State(), Cycle_Idle);
    EXPECT_EQ(Cycle(1.0f), "r"); // once only
}

TEST_F(Scheduler_Test, A_One_Shot_Due_Now_Runs_At_The_End_Of_The_Next_Cycle)
{
    Named& a = Make('a');
    Cycle(0.5f);
    // The due time equals the present clock of 0.5, and the next cycle must count it as due.
    a.m_handle->Schedule_Once(m_scheduler->Get_Clock());
    EXPECT_EQ(Cycle(0.1f), "a");
}

TEST_F(Scheduler_Test, Stopping_A_One_Shot_Keeps_The_Others_In_Order)
{
    std::string names = "abcdefgh";
    // The due times fall from 8 for a to 1 for h, so without the two removals the calls would run
    // from h back to a.
    for (std::size_t i = 0; i < names.size(); ++i)
        Make(names[i]).m_handle->Schedule_Once(float(names.size() - i));
    m_cyclables[3]->m_handle->Stop(); // d
    // One is taken out by a stop and one by deletion, both from the middle, and the rest must
    // still run in due order.
    m_cyclables[6]->m_handle.Reset(); // g
    EXPECT_EQ(Cycle(100.0f), "hfecba");
}

TEST_F(Scheduler_Test, Scheduling_A_Running_Handle_Takes_It_Off_The_List)
{
    Named& a = Make('a');
    Named& b = Make('b');
    a.m_handle->Start();
    b.m_handle->Start();
    // The due time of 0.15 lies between the two cycles, which end at 0.1 and 0.2. A one-shot left
    // behind would add another "a" to the second trace.
    a.m_handle->Schedule_Once(0.15f);
    a.m_handle->Start(); // back to running: no second list entry, no one-shot
    a.m_handle->Start();
    EXPECT_EQ(Cycle(), "ab"); // a was appended, then moved into its old, empty place
    EXPECT_EQ(Cycle(), "ab");
}
