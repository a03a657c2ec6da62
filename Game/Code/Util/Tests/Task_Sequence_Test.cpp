// Tests of Basic_Task's driver and of Task_Sequence.
#include "Util/Task_Sequence.h"
#include "Util/Watchdog_Clock.h"

#include "Core/Poll_Until.h"
#include "Core/Timer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// A task that finishes with a chosen state after a number of updates and writes what happens to
// it into a shared journal.
class Script_Task : public Basic_Task {
public:
    Script_Task(std::string name, std::vector<std::string>& journal, int updates, s32 end_state,
                float timeout = default_timeout)
        : m_name(std::move(name)), m_journal(journal), m_updates(updates), m_end_state(end_state),
          m_timeout(timeout)
    {
    }
    void Start() override
    {
        Basic_Task::Start();
        m_journal.push_back(m_name + " start");
        Set_State(state_running);
    }
    void Cancel() override
    {
        m_journal.push_back(m_name + " cancel");
        Basic_Task::Cancel();
    }
    void Update(float) override
    {
        if (--m_updates <= 0)
            Set_State(m_end_state);
    }
    float Get_Timeout() const override { return m_timeout; }
    void On_End() override { m_journal.push_back(m_name + " end " + std::to_string(Get_State())); }

    std::string m_name;
    std::vector<std::string>& m_journal;
    int m_updates;
    s32 m_end_state;
    float m_timeout;
};

TEST(Basic_Task_Test, TimesOutOnlyOverRunningStepsAndEndsOnce)
{
    std::vector<std::string> journal;
    Ref_Ptr<Script_Task> task(new Script_Task("t", journal, 1000, Basic_Task::state_succeeded, 1.0f));
    task->Tick(5.0f); // not started: nothing runs, nothing counts
    EXPECT_EQ(task->Get_State(), Basic_Task::state_new);
    EXPECT_EQ(task->Get_Elapsed(), 0.0f);

    task->Start();
    for (int i = 0; i < 4; ++i)
        task->Tick(0.25f); // exactly 1 s: not yet beyond the time-out
    EXPECT_EQ(task->Get_State(), Basic_Task::state_running);
    task->Tick(0.25f);
    EXPECT_EQ(task->Get_State(), Basic_Task::state_timed_out);
    task->Tick(0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"t start", "t end 5"}));
}

TEST(Basic_Task_Test, FinishingInTheLastAllowedStepIsNotATimeOut)
{
    std::vector<std::string> journal;
    Ref_Ptr<Script_Task> task(new Script_Task("t", journal, 3, Basic_Task::state_succeeded, 1.0f));
    task->Start();
    for (int i = 0; i < 3; ++i)
        task->Tick(0.5f);
    EXPECT_EQ(task->Get_State(), Basic_Task::state_succeeded);
}

TEST(Basic_Task_Test, NoTimeOutAtZeroOrBelow)
{
    std::vector<std::string> journal;
    Ref_Ptr<Script_Task> task(new Script_Task("t", journal, 1000, Basic_Task::state_succeeded, 0.0f));
    task->Start();
    for (int i = 0; i < 100; ++i)
        task->Tick(1.0f);
    EXPECT_EQ(task->Get_State(), Basic_Task::state_running);
}

void Run_Steps(Task_Sequence& sequence, int steps)
{
    for (int i = 0; i < steps; ++i)
        sequence.Tick(1.0f / 60.0f);
}

TEST(Task_Sequence_Test, RunsSubTasksInOrderAndReleasesThem)
{
    std::vector<std::string> journal;
    Ref_Ptr<Task_Sequence> sequence(new Task_Sequence);
    Ref_Ptr<Script_Task> a(new Script_Task("a", journal, 2, Basic_Task::state_succeeded));
    sequence->Add_Task(a.Get());
    sequence->Add_Task(new Script_Task("b", journal, 1, Basic_Task::state_succeeded));
    EXPECT_EQ(a->Ref_Count(), 2u);

    sequence->Start();
    sequence->Start(); // already started: nothing
    Run_Steps(*sequence, 10);
    EXPECT_EQ(sequence->Get_State(), Basic_Task::state_succeeded);
    EXPECT_EQ(journal, (std::vector<std::string>{"a start", "a end 2", "b start", "b end 2"}));
    EXPECT_EQ(sequence->Get_Task_Count(), 0u);
    EXPECT_EQ(sequence->Get_Current_Index(), -1);
    EXPECT_EQ(a->Ref_Count(), 1u);
}

TEST(Task_Sequence_Test, EndsAsItsFirstFailingOrTimedOutSubTask)
{
    struct Case {
        s32 middle_end;
        float middle_timeout;
        s32 sequence_end;
        std::vector<std::string> journal;
    };
    const Case cases[] = {
        {Basic_Task::state_failed, 30.0f, Basic_Task::state_failed,
         {"a start", "a end 2", "b start", "b end 1"}},
        // b never finishes within its 0.05 s: b and the tasks after it end timed out.
        {Basic_Task::state_succeeded, 0.05f, Basic_Task::state_timed_out,
         {"a start", "a end 2", "b start", "b end 5", "b end 5", "c end 5"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> journal;
        Ref_Ptr<Task_Sequence> sequence(new Task_Sequence);
        sequence->Add_Task(new Script_Task("a", journal, 1, Basic_Task::state_succeeded));
        sequence->Add_Task(new Script_Task("b", journal, 100, c.middle_end, c.middle_timeout));
        sequence->Add_Task(new Script_Task("c", journal, 1, Basic_Task::state_succeeded));
        sequence->Start();
        Run_Steps(*sequence, 200);
        EXPECT_EQ(sequence->Get_State(), c.sequence_end);
        EXPECT_EQ(journal, c.journal);
    }
}

TEST(Task_Sequence_Test, TimesOutOverTheWholeQueue)
{
    std::vector<std::string> journal;
    Ref_Ptr<Task_Sequence> sequence(new Task_Sequence);
    // Each job alone stays within its own 30 s; together they exceed the queue's 30 s.
    sequence->Add_Task(new Script_Task("a", journal, 20 * 60, Basic_Task::state_succeeded));
    sequence->Add_Task(new Script_Task("b", journal, 20 * 60, Basic_Task::state_succeeded));
    sequence->Start();
    Run_Steps(*sequence, 31 * 60);
    EXPECT_EQ(sequence->Get_State(), Basic_Task::state_timed_out);
}

TEST(Task_Sequence_Test, CancelBeforeStartCancelsEverySubTask)
{
    std::vector<std::string> journal;
    Ref_Ptr<Task_Sequence> sequence(new Task_Sequence);
    sequence->Add_Task(new Script_Task("a", journal, 1, Basic_Task::state_succeeded));
    sequence->Add_Task(new Script_Task("b", journal, 1, Basic_Task::state_succeeded));
    sequence->Cancel();
    sequence->Start();
    Run_Steps(*sequence, 5);
    EXPECT_EQ(sequence->Get_State(), Basic_Task::state_cancelled);
    EXPECT_EQ(journal, (std::vector<std::string>{"a cancel", "a end 4", "b cancel", "b end 4"}));
}

TEST(Task_Sequence_Test, CancelWhileRunningCancelsTheCurrentAndTheRest)
{
    std::vector<std::string> journal;
    Ref_Ptr<Task_Sequence> sequence(new Task_Sequence);
    sequence->Add_Task(new Script_Task("a", journal, 100, Basic_Task::state_succeeded));
    sequence->Add_Task(new Script_Task("b", journal, 1, Basic_Task::state_succeeded));
    sequence->Start();
    Run_Steps(*sequence, 2);
    sequence->Cancel();
    Run_Steps(*sequence, 5);
    EXPECT_EQ(sequence->Get_State(), Basic_Task::state_cancelled);
    EXPECT_EQ(journal, (std::vector<std::string>{"a start", "a cancel", "a end 4", "b cancel", "b end 4"}));
}

TEST(Task_Sequence_Test, EmptySequenceSucceedsAtOnceOrIsCancelled)
{
    Ref_Ptr<Task_Sequence> plain(new Task_Sequence);
    plain->Start();
    EXPECT_EQ(plain->Get_State(), Basic_Task::state_succeeded);

    Ref_Ptr<Task_Sequence> cancelled(new Task_Sequence);
    cancelled->Cancel();
    cancelled->Start();
    EXPECT_EQ(cancelled->Get_State(), Basic_Task::state_cancelled);
}

TEST(Task_Sequence_Test, AFinishedSequenceCanBeFedAndStartedAgain)
{
    std::vector<std::string> journal;
    Ref_Ptr<Task_Sequence> queue(new Task_Sequence);
    queue->Add_Task(new Script_Task("a", journal, 1, Basic_Task::state_succeeded));
    queue->Start();
    Run_Steps(*queue, 5);
    EXPECT_EQ(queue->Get_State(), Basic_Task::state_succeeded);
    queue->Add_Task(new Script_Task("b", journal, 1, Basic_Task::state_succeeded));
    queue->Start();
    Run_Steps(*queue, 5);
    EXPECT_EQ(queue->Get_State(), Basic_Task::state_succeeded);
    EXPECT_EQ(journal, (std::vector<std::string>{"a start", "a end 2", "b start", "b end 2"}));
}

// A paced run steps far faster than real time: its watchdogs count the bounded seconds, while the
// tasks' own work still sees the steps' seconds.
TEST(Task_Sequence_Test, TimeOutsCountTheWatchdogSecondsAtEveryLevel)
{
    std::vector<std::string> journal;
    Ref_Ptr<Task_Sequence> queue(new Task_Sequence);
    queue->Add_Task(new Script_Task("a", journal, 1000, Basic_Task::state_succeeded, 1.0f));
    queue->Start();
    for (int i = 0; i < 9; ++i)
        queue->Tick(10.0f, 0.1f); // 90 s of steps, 0.9 s towards the time-outs
    EXPECT_EQ(queue->Get_State(), Basic_Task::state_running);
    queue->Tick(10.0f, 0.2f); // the sub-task's 1 s passes first
    EXPECT_EQ(queue->Get_State(), Basic_Task::state_timed_out);
    EXPECT_EQ(journal.back(), "a end 5");
}

TEST(Watchdog_Clock_Test, UnpacedCountsEachStepsSeconds)
{
    Watchdog_Clock clock;
    clock.Restart(false);
    float counted = 0.0f;
    for (int i = 0; i < 600; ++i)
        counted += clock.Count(1.0f / 60.0f);
    EXPECT_NEAR(counted, 10.0f, 1e-3f);
}

// The main thread's processor seconds so far (what the paced clock counts by).
double Test_Thread_Processor_Seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

TEST(Watchdog_Clock_Test, PacedNeverCountsMoreThanTheRealSecondsNorTheStep)
{
    Watchdog_Clock clock;
    clock.Restart(true);
    EXPECT_EQ(clock.Count(1.0f), 0.0f); // nothing has passed before the first step
    const JQZ_Core_Dec_2005::Timer_Reading start = JQZ_Core_Dec_2005::Read_Timer();
    float counted = 0.0f;
    for (int i = 0; i < 3000; ++i)
        counted += clock.Count(1.0f / 60.0f);
    const float real = JQZ_Core_Dec_2005::Timer_Seconds_Between(JQZ_Core_Dec_2005::Read_Timer(), start);
    EXPECT_LE(counted, real + 1e-4f);
    EXPECT_LT(counted, 50.0f); // what the steps alone would have counted

    // A step over which the program ran longer than the step counts no more than the step.
    const double busy = Test_Thread_Processor_Seconds();
    while (Test_Thread_Processor_Seconds() - busy < 0.03) {
    }
    EXPECT_EQ(clock.Count(0.01f), 0.01f);
    clock.Restart(true);
    EXPECT_EQ(clock.Count(0.01f), 0.0f);
}

// A program the machine does not run (it waits for the processor, or it was stopped) counts only
// the little it ran, however much real time went by: here the thread rests in a poll.
TEST(Watchdog_Clock_Test, PacedCountsTheSecondsTheProgramRanNotThoseItWaited)
{
    Watchdog_Clock clock;
    clock.Restart(true);
    clock.Count(1.0f);
    const JQZ_Core_Dec_2005::Timer_Reading start = JQZ_Core_Dec_2005::Read_Timer();
    const double ran_before = Test_Thread_Processor_Seconds();
    ASSERT_TRUE(Testing::Poll_Until(
        [&] { return JQZ_Core_Dec_2005::Timer_Seconds_Between(JQZ_Core_Dec_2005::Read_Timer(), start) > 0.5f; }));
    const double ran = Test_Thread_Processor_Seconds() - ran_before;
    const float counted = clock.Count(10.0f);
    EXPECT_LE(counted, float(ran) + 1e-3f);
    EXPECT_LT(counted, 0.5f) << "the real seconds, not the running ones";
}

} // namespace
