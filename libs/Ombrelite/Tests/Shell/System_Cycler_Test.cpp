// The fixed-step cycler against a fake clock, the rate control, and the runner's frame.
#include "Core/Log_Capture.h"
#include "Core/Timer.h"
#include "Engine/Game_Runner.h"
#include "Render/Frame_Stats.h"
#include "Shell_Test_Support.h"

#include "Exceptions/Assertion_Report.h"

#include <cfloat>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

using namespace JQZ_Ombrelite_Jul_2007;
using Shell_Test::Fake_Clock;
using Shell_Test::Scripted_Logic;

namespace {

constexpr float S = 1.0f / 60.0f;

struct Cycler_Case {
    const char* name;
    float lag_steps_before;   // clock advance before the frame, in steps
    float step_cost_steps;    // clock time each step takes, in steps (first step only when first_only)
    bool first_only;
    float min_frame_time;
    int expect_steps;
    int expect_skipped;
};

void PrintTo(const Cycler_Case& c, std::ostream* os) { *os << c.name; }

class System_Cycler_Test : public ::testing::TestWithParam<Cycler_Case> {};

TEST_P(System_Cycler_Test, Runs_And_Skips_The_Owed_Steps)
{
    const Cycler_Case& c = GetParam();
    Fake_Clock clock;
    Scripted_Logic logic;
    System_Cycler cycler(clock);
    logic.m_on_step = [&](int n) {
        if (n == 1 || !c.first_only)
            clock.Advance(c.step_cost_steps * S);
    };
    clock.Advance(c.lag_steps_before * S);
    cycler.Run(S, S, c.min_frame_time, 8 * S);
    EXPECT_EQ(c.expect_steps, logic.m_steps);
    EXPECT_EQ(c.expect_steps, cycler.Get_Last_Result().steps);
    EXPECT_EQ(c.expect_skipped, cycler.Get_Last_Result().skipped);
    EXPECT_EQ(c.expect_steps, Get_Frame_Stats().Get_Steps_Run());
    EXPECT_EQ(c.expect_skipped, Get_Frame_Stats().Get_Skipped_Count());
    EXPECT_FLOAT_EQ(S, logic.m_step_seconds);
    ASSERT_EQ(1u, logic.m_frame_times.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, System_Cycler_Test,
                         ::testing::Values(
                             // 3.5 steps of lag, fast steps: three run.
                             Cycler_Case{"fast", 3.5f, 0.0f, false, S, 3, 0},
                             // The first step is slower than a step: it runs, the two owed after it are dropped.
                             Cycler_Case{"slow_first", 2.0f, 1.5f, true, S, 1, 2},
                             // At most five run; the rest of the lag is dropped step by step.
                             Cycler_Case{"cap_of_five", 7.2f, 0.0f, false, S, 5, 2},
                             // Exactly one step of lag: one step.
                             Cycler_Case{"one", 1.0f, 0.0f, false, S, 1, 0},
                             // No frame cap: no wait, exactly one step whatever the lag.
                             Cycler_Case{"no_cap", 4.0f, 0.0f, false, 0.0f, 1, 0}),
                         [](const ::testing::TestParamInfo<Cycler_Case>& info) { return info.param.name; });

TEST(System_Cycler, A_Long_Stall_Resets_The_Reference_Then_Waits_One_Frame_And_Runs_One_Step)
{
    Fake_Clock clock;
    Scripted_Logic logic;
    System_Cycler cycler(clock);
    clock.Advance(3.0f);
    const JQZ_Core_Dec_2005::Timer_Reading before = clock.Now();
    const float busy = cycler.Run(S, S, S, 8 * S);
    EXPECT_EQ(1, logic.m_steps);
    EXPECT_EQ(0, cycler.Get_Last_Result().skipped);
    // The frame waited one minimum frame time; the busy time leaves the wait out.
    EXPECT_NEAR(S, JQZ_Core_Dec_2005::Timer_Seconds_Between(clock.Now(), before), 1e-4f);
    EXPECT_NEAR(0.0f, busy, 1e-4f);
    // The next frame, a frame later, runs one step again instead of the stalled backlog.
    clock.Advance(S);
    cycler.Run(S, S, S, 8 * S);
    EXPECT_EQ(2, logic.m_steps);
}

TEST(System_Cycler, Waits_By_Handing_Over_What_Remains_Of_The_Frame)
{
    Fake_Clock clock;
    Scripted_Logic logic;
    System_Cycler cycler(clock);
    clock.Advance(0.25f * S);
    cycler.Run(S, S, S, 8 * S);
    // One wait for the three quarters left: the real clock sleeps through it.
    ASSERT_EQ(1u, clock.m_waits.size());
    EXPECT_NEAR(0.75f * S, clock.m_waits[0], 1e-5f);
    EXPECT_EQ(1, logic.m_steps);
}

TEST(System_Cycler, Tells_The_Step_Observer_What_Each_Step_Took_Without_The_Wait)
{
    Fake_Clock clock;
    Scripted_Logic logic;
    System_Cycler cycler(clock);
    const float costs[] = {0.25f * S, 0.5f * S, 0.125f * S, 0.375f * S};
    logic.m_on_step = [&](int n) { clock.Advance(costs[(n - 1) % 4]); };
    std::vector<float> seen;
    cycler.Set_Step_Observer([&](float seconds) { seen.push_back(seconds); });
    // A quarter step of lag: one step, then a wait for the rest of the frame.
    clock.Advance(0.25f * S);
    cycler.Run(S, S, S, 8 * S);
    ASSERT_EQ(1u, clock.m_waits.size());
    // Three and a quarter steps of lag: three steps, no wait.
    clock.Advance(3.25f * S - costs[1]);
    cycler.Run(S, S, S, 8 * S);
    ASSERT_EQ(4, logic.m_steps);
    ASSERT_EQ(4u, seen.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(costs[i], seen[i], 1e-5f) << "step " << i;
    // Without an observer the steps go on as before.
    cycler.Set_Step_Observer(nullptr);
    clock.Advance(0.5f * S);
    cycler.Run(S, S, S, 8 * S);
    EXPECT_EQ(4u, seen.size());
    EXPECT_EQ(5, logic.m_steps);
}

TEST(System_Cycler, Clamps_The_Frame_Time_Handed_To_The_Frame_Update)
{
    Fake_Clock clock;
    Scripted_Logic logic;
    System_Cycler cycler(clock);
    cycler.Run(-1.0f, S, 0.0f, 8 * S);
    cycler.Run(1.0f, S, 0.0f, 8 * S);
    cycler.Run(0.5f * S, S, 0.0f, 8 * S);
    ASSERT_EQ(3u, logic.m_frame_times.size());
    EXPECT_EQ(0.0f, logic.m_frame_times[0]);
    EXPECT_FLOAT_EQ(8 * S, logic.m_frame_times[1]);
    EXPECT_FLOAT_EQ(0.5f * S, logic.m_frame_times[2]);
}

TEST(System_Cycler, Publishes_Its_Schedulers_While_It_Lives)
{
    Fake_Clock clock;
    {
        System_Cycler cycler(clock);
        ASSERT_NE(nullptr, Get_Step_Scheduler());
        ASSERT_NE(nullptr, Get_Frame_Scheduler());
        const float step_clock = Get_Step_Scheduler()->Get_Clock();
        cycler.Run(S, S, 0.0f, 8 * S);
        EXPECT_FLOAT_EQ(step_clock + S, Get_Step_Scheduler()->Get_Clock());
    }
    EXPECT_EQ(nullptr, Get_Step_Scheduler());
    EXPECT_EQ(nullptr, Get_Frame_Scheduler());
}

int Keep_Report(const char* report, void* context)
{
    *static_cast<std::string*>(context) = report;
    return JQZ_ORVO::Assertion_Answer_Ignore_Now;
}

TEST(System_Cycler, Installs_The_Out_Of_Memory_Handler_That_Reports_Then_Throws_Bad_Allocation)
{
    Fake_Clock clock;
    System_Cycler cycler(clock);
    EXPECT_EQ(&New_Handler, std::get_new_handler());
    std::string report;
    JQZ_ORVO::Set_Assertion_Answer_Override(Keep_Report, &report);
    std::string what;
    try {
        New_Handler();
    } catch (const std::bad_alloc& e) {
        what = e.what();
    }
    JQZ_ORVO::Set_Assertion_Answer_Override(nullptr, nullptr);
    std::set_new_handler(nullptr);
    EXPECT_EQ("bad allocation", what);
    EXPECT_NE(std::string::npos, report.find("File: Impl\\Engine\\Game_Runner\nLine: 77\n"
                                             "Expr: '!\"OUT OF MEMORY: New_Handler() called!\". '\n"))
        << report;
}

TEST(Cycler_Clock_Impl, Sleeps_Through_A_Wait_Without_Spinning)
{
    Cycler_Clock_Impl clock;
    // A first short wait sets up the thread starter, whose start-up would count as CPU time.
    clock.Wait(0.0f);
    const clock_t cpu_before = clock_t(std::clock());
    const JQZ_Core_Dec_2005::Timer_Reading before = clock.Now();
    clock.Wait(0.1f);
    const float waited = JQZ_Core_Dec_2005::Timer_Seconds_Between(clock.Now(), before);
    const double cpu = double(std::clock() - cpu_before) / CLOCKS_PER_SEC;
    EXPECT_GE(waited, 0.095f);
    // Spinning would spend about the whole wait; half of it leaves room for a loaded machine.
    EXPECT_LT(cpu, 0.05);
}

TEST(Cycler_Clock_Paced, Runs_One_Step_Of_One_Frame_Time_Per_Frame_However_Slow_The_Steps)
{
    Cycler_Clock_Paced clock;
    Scripted_Logic logic;
    Game_Runner_Impl runner(&clock);
    runner.Get_Control().Set_Update_Rate(60.0f);
    // Each step lasts until the real clock has moved well over two steps: on the real clock the
    // runner would fall behind and stretch its frames; the paced clock must not see it.
    logic.m_on_step = [](int) {
        const JQZ_Core_Dec_2005::Timer_Reading start = JQZ_Core_Dec_2005::Read_Timer();
        while (JQZ_Core_Dec_2005::Timer_Seconds_Between(JQZ_Core_Dec_2005::Read_Timer(), start) < 2.5f * S)
            std::this_thread::yield();
    };
    for (int frame = 1; frame <= 8; ++frame)
        runner.Run_Frame();
    EXPECT_EQ(8, logic.m_steps);
    ASSERT_EQ(8u, logic.m_frame_times.size());
    // The first frame counts from the runner's start; every later one lasts the frame cap.
    for (size_t frame = 1; frame < logic.m_frame_times.size(); ++frame)
        EXPECT_FLOAT_EQ(S, logic.m_frame_times[frame]) << "frame " << frame + 1;
}

TEST(Game_Runner_Control_Impl, Starts_Unset_And_Sets_The_Frame_Cap_With_The_Rate)
{
    Game_Runner_Control_Impl control;
    EXPECT_EQ(&control, Game_Runner_Control::Instance());
    EXPECT_EQ(FLT_MIN, control.Get_Update_Rate());
    EXPECT_EQ(FLT_MIN, control.Get_Frame_Cap());
    EXPECT_EQ(std::ldexp(1.0f, 126), control.Get_Step());
    // Unset: no wait at all (its reciprocal would never be reached).
    EXPECT_EQ(0.0f, control.Get_Min_Frame_Time());
    control.Set_Update_Rate(30.0f);
    EXPECT_EQ(30.0f, control.Get_Frame_Cap());
    EXPECT_FLOAT_EQ(1.0f / 30.0f, control.Get_Step());
    EXPECT_FLOAT_EQ(1.0f / 30.0f, control.Get_Min_Frame_Time());
    control.Set_Frame_Cap(120.0f);
    EXPECT_FLOAT_EQ(1.0f / 120.0f, control.Get_Min_Frame_Time());
    EXPECT_FLOAT_EQ(1.0f / 30.0f, control.Get_Step());
}

TEST(Game_Runner_Impl, Measures_The_Frame_Rate_From_Frame_106_On)
{
    Fake_Clock clock;
    Scripted_Logic logic;
    Game_Runner_Impl runner(&clock);
    runner.Get_Control().Set_Update_Rate(60.0f);
    Get_Frame_Stats().Set_Leading_Float(0.0f);
    for (int frame = 1; frame <= 105; ++frame) {
        clock.Advance(S);
        runner.Run_Frame();
    }
    EXPECT_EQ(0.0f, Get_Frame_Stats().Get_Leading_Float());
    clock.Advance(S);
    runner.Run_Frame();
    // Five frames of which each waited for its minimum frame time: about 60 per second.
    EXPECT_NEAR(60.0f, Get_Frame_Stats().Get_Leading_Float(), 6.0f);
    EXPECT_GE(logic.m_steps, 106);
}

TEST(Game_Runner_Impl, Logs_An_Exception_That_Escapes_The_Frame_And_Throws_It_On)
{
    Fake_Clock clock;
    Scripted_Logic logic;
    Game_Runner_Impl runner(&clock);
    runner.Get_Control().Set_Update_Rate(60.0f);
    logic.m_on_step = [](int) { throw std::runtime_error("wheel fell off"); };
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(7, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    EXPECT_THROW(runner.Run_Frame(), std::runtime_error);
    EXPECT_TRUE(log->Has_Line("********** Exception occurred in main game loop! ********** \n"));
    EXPECT_TRUE(log->Has_Line("Message: wheel fell off\n"));
}

} // namespace
