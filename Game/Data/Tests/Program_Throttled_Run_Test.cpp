// The real program under a machine that runs it only now and then: a run stopped and continued
// again and again still ends and captures its frame, its progress reported as it goes; a run that
// stops for good is stopped as hung, the failure naming the frame and step it last reported and
// showing its threads' stacks.
#include "Program_Run.h"

#include "Core/Poll_Until.h"
#include "Core/Thread_Stacks.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <utility>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class Program_Throttled_Run_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Program_Cannot_Run_Here())
            GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
        std::string error;
        ASSERT_TRUE(m_run.Prepare("program_throttled_", error)) << error;
        m_run.Write_Stream();
    }

    // The frame and step of the program's progress report (-1 where there is none).
    std::pair<long, long> Reported() const
    {
        long frame = -1, step = -1;
        const std::string report = Testing::Read_Whole_File(m_run.Dir() + "/" + Program_Run::Progress_File);
        if (std::sscanf(report.c_str(), "frame %ld step %ld", &frame, &step) != 2)
            return {-1, -1};
        return {frame, step};
    }

    Program_Run m_run;
};

} // namespace

TEST_F(Program_Throttled_Run_Test, A_Run_Stopped_And_Continued_Again_And_Again_Ends_And_Captures_Its_Frame)
{
    // Stopped four seconds at a time, and again once it has moved on: each stop is far shorter than
    // the hang the wait allows, however late a thread wakes on a busy machine.
    m_run.Set_Wait_Limits(std::chrono::seconds(60), Program_Run::Run_Time_Out);
    const std::string capture = m_run.Dir() + "/level.bmp";
    const pid_t pid = m_run.Start(Program_Run::Capture_Options(capture, "240"));
    ASSERT_GT(pid, 0);
    // Throttled from its first report on (the program has started).
    ASSERT_TRUE(Testing::Poll_Until([&] { return Reported().first >= 0; }, Program_Run::Stall_Time_Out))
        << m_run.Console();
    int code = -1;
    {
        Testing::Program_Throttle throttle(pid, m_run.Dir() + "/" + Program_Run::Progress_File, std::chrono::seconds(4));
        code = m_run.Wait_For_Exit(pid);
        EXPECT_GE(throttle.Stops(), 2) << "the run was throttled";
    }
    ASSERT_EQ(0, code) << m_run.Console();
    EXPECT_NE(std::string::npos, m_run.Console().find("Frame capture:")) << m_run.Console();
    // The frames it reported came from the game's steps in the level.
    const auto [frame, step] = Reported();
    EXPECT_GE(frame, 240) << m_run.Console();
    EXPECT_GE(step, 200) << m_run.Console();
}

TEST_F(Program_Throttled_Run_Test, A_Run_Stopped_For_Good_Is_Stopped_As_Hung_Naming_Its_Last_Step)
{
    m_run.Set_Wait_Limits(std::chrono::seconds(10), Program_Run::Run_Time_Out);
    const pid_t pid = m_run.Start(Program_Run::Capture_Options(m_run.Dir() + "/never.bmp", "100000"));
    ASSERT_GT(pid, 0);
    // Once the game steps in its level, it is stopped for good; its report is read once it stopped.
    ASSERT_TRUE(m_run.Wait_For_Console("first update")) << m_run.Console();
    ASSERT_TRUE(Testing::Poll_Until([&] { return Reported().second > 0; }, Program_Run::Stall_Time_Out))
        << m_run.Console();
    ASSERT_EQ(0, kill(pid, SIGSTOP));
    int status = 0;
    ASSERT_TRUE(Testing::Poll_Until([&] { return waitpid(pid, &status, WNOHANG | WUNTRACED) == pid; }));
    ASSERT_TRUE(WIFSTOPPED(status));
    const auto [frame, step] = Reported();
    ::testing::TestPartResultArray results;
    int code = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        code = m_run.Wait_For_Exit(pid);
    }
    EXPECT_EQ(-1, code);
    ASSERT_EQ(1, results.size());
    const std::string failure = results.GetTestPartResult(0).message();
    EXPECT_THAT(failure, ::testing::HasSubstr("made no progress for 10 s"));
    EXPECT_THAT(failure, ::testing::HasSubstr("it hung"));
    EXPECT_THAT(failure, ::testing::HasSubstr("its last progress report: frame " + std::to_string(frame) + " step " +
                                              std::to_string(step) + " playing"));
    // Its threads' stacks were taken before it was killed, and its folder kept for a look.
    EXPECT_THAT(failure, ::testing::HasSubstr("its folder is kept: " + m_run.Dir()));
    if (!Testing::Stack_Debugger().empty()) {
        EXPECT_THAT(failure, ::testing::HasSubstr("its threads' stacks"));
        // The main thread may be stopped inside the driver's generated code, which has no frames to
        // walk; the game's own threads always wait in frames of ours.
        EXPECT_THAT(failure, ::testing::HasSubstr("Posix_Thread_Handle::Start_Routine"));
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_run.Dir(), ignored);
}
