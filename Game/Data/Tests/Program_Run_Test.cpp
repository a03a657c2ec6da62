// The program-run fixture's waits, over a stand-in program (a shell script) in place of the game.
#include "Program_Run.h"

#include "Core/Poll_Until.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Testing::Program_Run;

class Program_Run_Test : public ::testing::Test {
protected:
    // The stand-in prints body's lines and does what body says; the fixture finds it as the game.
    void Use_Program(const std::string& body)
    {
        m_scratch = fs::absolute("program_run_test_" + std::to_string(getpid()));
        fs::create_directories(m_scratch);
        const fs::path program = m_scratch / "stand_in.sh";
        std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(program, fs::perms::owner_all);
        std::ofstream(m_scratch / "stream.dat") << "data";
        setenv("TESSERY_PROGRAM", program.c_str(), 1);
        setenv("TESSERY_STREAM_FILE", (m_scratch / "stream.dat").c_str(), 1);
        std::string error;
        ASSERT_TRUE(m_run.Prepare("program_run_test_", error)) << error;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_scratch, ignored);
    }

    // What a wait reported as failures, caught so that the test can look at them.
    template <typename Wait> std::string Failures_Of(Wait wait, int& code)
    {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            code = wait();
        }
        std::string text;
        for (int i = 0; i < results.size(); ++i)
            text += results.GetTestPartResult(i).message();
        return text;
    }

    fs::path m_scratch;
    Program_Run m_run;
};

TEST_F(Program_Run_Test, A_Program_That_Ends_Gives_Its_Exit_Code)
{
    Use_Program("echo ready\nexit 3");
    int code = 0;
    EXPECT_EQ("", Failures_Of([&] { return m_run.Run(Program_Run::Options{}); }, code));
    EXPECT_EQ(3, code);
    EXPECT_NE(std::string::npos, m_run.Console().find("ready"));
}

// A game stopped on its error screen would wait for a player until the guard: the run ends at once
// and names the error.
TEST_F(Program_Run_Test, A_Game_Stopped_On_Its_Error_Screen_Fails_The_Run_Naming_The_Error)
{
    Use_Program("echo 'Screen_Game: the game stopped (text 659)'\nexec sleep 600");
    int code = 0;
    const std::string failures = Failures_Of([&] { return m_run.Run(Program_Run::Options{}); }, code);
    EXPECT_EQ(-1, code);
    EXPECT_THAT(failures, ::testing::HasSubstr("stopped on its error screen"));
    EXPECT_THAT(failures, ::testing::HasSubstr("(text 659)"));
    EXPECT_THAT(failures, ::testing::Not(::testing::HasSubstr("had not ended")));
}

// A test that drives the program itself may mean to reach the error screen: its wait goes on.
TEST_F(Program_Run_Test, A_Plain_Wait_Goes_On_Past_The_Error_Screen)
{
    Use_Program("echo 'Screen_Game: the game stopped (text 659)'\nsleep 2\nexit 0");
    int code = -1;
    const pid_t pid = m_run.Start(Program_Run::Options{});
    EXPECT_EQ("", Failures_Of([&] { return m_run.Wait_For_Exit(pid); }, code));
    EXPECT_EQ(0, code);
}

// A run of a program that a busy machine runs only now and then: stopped for a second at a time,
// again and again, it takes many times its own length, yet it moves on between stops, so the wait
// goes on until it ends and passes.
TEST_F(Program_Run_Test, A_Program_Stopped_And_Continued_Again_And_Again_Still_Ends_Its_Run)
{
    Use_Program("i=0\nwhile [ $i -lt 12 ]; do i=$((i+1)); echo \"frame $i\" > \"$TESSERY_PROGRESS_FILE\"; sleep 0.2; done\n"
                "echo done\nexit 0");
    // A hang shows after 30 s without progress: far longer than any of its stops, however late a
    // thread wakes on a busy machine.
    m_run.Set_Wait_Limits(std::chrono::seconds(30), Program_Run::Run_Time_Out);
    const pid_t pid = m_run.Start(Program_Run::Options{});
    ASSERT_GT(pid, 0);
    const std::string report = m_run.Dir() + "/" + Program_Run::Progress_File;
    // Throttled once it runs (its first report is written).
    ASSERT_TRUE(Testing::Poll_Until([&] { return fs::exists(report); }));
    int code = -1;
    std::string failures;
    int stops = 0;
    {
        Testing::Program_Throttle throttle(pid, report, std::chrono::seconds(1));
        failures = Failures_Of([&] { return m_run.Wait_For_Exit(pid); }, code);
        stops = throttle.Stops();
    }
    EXPECT_GE(stops, 2) << "the run was throttled";
    EXPECT_EQ("", failures);
    EXPECT_EQ(0, code);
    EXPECT_THAT(m_run.Console(), ::testing::HasSubstr("done"));
}

// A program that stops moving (here it stops itself for good, as a deadlock would leave it) is
// stopped once it made no progress for the stall time-out, and the failure says it hung and what
// it last reported; a console wait on it ends the same way.
TEST_F(Program_Run_Test, A_Hung_Program_Is_Stopped_Naming_The_Hang_And_Its_Last_Report)
{
    Use_Program("echo 'frame 60 step 7' > \"$TESSERY_PROGRESS_FILE\"\necho started\nkill -STOP $$\nexit 0");
    m_run.Set_Wait_Limits(std::chrono::seconds(3), Program_Run::Run_Time_Out);
    const pid_t pid = m_run.Start(Program_Run::Options{});
    ASSERT_GT(pid, 0);
    int code = 0;
    const std::string console_wait = Failures_Of([&] { return m_run.Wait_For_Console("ready") ? 1 : 0; }, code);
    EXPECT_EQ(0, code);
    EXPECT_THAT(console_wait, ::testing::HasSubstr("waited for \"ready\""));
    EXPECT_THAT(console_wait, ::testing::HasSubstr("made no progress for 3 s"));
    const std::string failures = Failures_Of([&] { return m_run.Wait_For_Exit(pid); }, code);
    EXPECT_EQ(-1, code);
    EXPECT_THAT(failures, ::testing::HasSubstr("made no progress for 3 s"));
    EXPECT_THAT(failures, ::testing::HasSubstr("it hung"));
    EXPECT_THAT(failures, ::testing::HasSubstr("its last progress report: frame 60 step 7"));
    EXPECT_THAT(failures, ::testing::HasSubstr("started"));
}

// A program that goes on writing but never ends is not hung: the last resort stops it, and says so.
TEST_F(Program_Run_Test, A_Program_That_Never_Ends_Meets_The_Last_Resort)
{
    Use_Program("while :; do echo tick; sleep 0.2; done");
    m_run.Set_Wait_Limits(std::chrono::seconds(60), std::chrono::seconds(3));
    int code = 0;
    const std::string failures = Failures_Of([&] { return m_run.Run(Program_Run::Options{}); }, code);
    EXPECT_EQ(-1, code);
    EXPECT_THAT(failures, ::testing::HasSubstr("still ran after 3 s (the last resort), though not hung"));
    EXPECT_THAT(failures, ::testing::HasSubstr("its last progress report: none"));
}

} // namespace
