// The program-run fixture's waits, over a stand-in program (a shell script) in place of the game.
#include "Program_Run.h"

#include "Core/Poll_Until.h"
#include "Core/Scoped_Env.h"
#include "Core/Thread_Stacks.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
        ASSERT_TRUE(m_run->Prepare("program_run_test_", error)) << error;
    }
    void TearDown() override
    {
        Forget_Run();
        std::error_code ignored;
        fs::remove_all(m_scratch, ignored);
    }
    // Ends the run's fixture and removes the folder it kept, for the next case.
    void Forget_Run()
    {
        const std::string dir = m_run->Dir();
        m_run = std::make_unique<Program_Run>();
        std::error_code ignored;
        if (!dir.empty())
            fs::remove_all(dir, ignored);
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
    std::unique_ptr<Program_Run> m_run = std::make_unique<Program_Run>();
};

TEST_F(Program_Run_Test, A_Program_That_Ends_Gives_Its_Exit_Code)
{
    Use_Program("echo ready\nexit 3");
    int code = 0;
    EXPECT_EQ("", Failures_Of([&] { return m_run->Run(Program_Run::Options{}); }, code));
    EXPECT_EQ(3, code);
    EXPECT_NE(std::string::npos, m_run->Console().find("ready"));
}

// A game stopped on its error screen would wait for a player until the guard: the run ends at once
// and names the error.
TEST_F(Program_Run_Test, A_Game_Stopped_On_Its_Error_Screen_Fails_The_Run_Naming_The_Error)
{
    Use_Program("echo 'Screen_Game: the game stopped (text 659)'\nexec sleep 600");
    int code = 0;
    const std::string failures = Failures_Of([&] { return m_run->Run(Program_Run::Options{}); }, code);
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
    const pid_t pid = m_run->Start(Program_Run::Options{});
    EXPECT_EQ("", Failures_Of([&] { return m_run->Wait_For_Exit(pid); }, code));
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
    m_run->Set_Wait_Limits(std::chrono::seconds(30), Program_Run::Run_Time_Out);
    const pid_t pid = m_run->Start(Program_Run::Options{});
    ASSERT_GT(pid, 0);
    const std::string report = m_run->Dir() + "/" + Program_Run::Progress_File;
    // Throttled once it runs (its first report is written).
    ASSERT_TRUE(Testing::Poll_Until([&] { return fs::exists(report); }));
    int code = -1;
    std::string failures;
    int stops = 0;
    {
        Testing::Program_Throttle throttle(pid, report, std::chrono::seconds(1));
        failures = Failures_Of([&] { return m_run->Wait_For_Exit(pid); }, code);
        stops = throttle.Stops();
    }
    EXPECT_GE(stops, 2) << "the run was throttled";
    EXPECT_EQ("", failures);
    EXPECT_EQ(0, code);
    EXPECT_THAT(m_run->Console(), ::testing::HasSubstr("done"));
}

// A stand-in that hangs, stopped for good or blocked in a call as a deadlock would leave it, is
// stopped once it made no progress for the stall time-out, whichever wait was on it: the failure
// says it hung and what it last reported, shows every thread's stack taken before it was killed,
// and the run's folder stays, with the stacks in it. The stacks come from gdb where it is installed
// and can attach; else (not installed, or ptrace refused: a stand-in gdb that answers as gdb does
// then) from the program's crash guard, which the stand-in plays: it answers the abort with a
// crash report.
TEST_F(Program_Run_Test, A_Hung_Program_Is_Stopped_With_Its_Stacks_Its_Last_Report_And_Its_Folder_Kept)
{
    enum class Debugger { Installed, Missing, Cannot_Attach };
    struct Case {
        const char* what;
        const char* hang;       // how the stand-in hangs
        const char* blocked_in; // a frame its stack then shows (from gdb)
        bool console_wait;      // a console wait, else the wait for its end
        Debugger debugger;
        bool answers_abort;     // the stand-in's shell is still there to write its report
    };
    const Case cases[] = {
        {"stopped, waiting for its end", "kill -STOP $$", "#0 ", false, Debugger::Installed, true},
        {"stopped, waiting for console text", "kill -STOP $$", "#0 ", true, Debugger::Installed, true},
        {"blocked in a sleep, waiting for console text", "exec sleep 1000", "nanosleep", true, Debugger::Installed, false},
        {"stopped, where gdb is not installed", "kill -STOP $$", "", false, Debugger::Missing, true},
        {"stopped, where gdb cannot attach", "kill -STOP $$", "", true, Debugger::Cannot_Attach, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As the crash guard does, the stand-in answers an abort with a report of its threads.
        Use_Program(std::string("trap 'echo \"--- thread $$ (stand_in)\" > crash_stand_in.txt; exit 255' ABRT\n"
                                "echo 'frame 60 step 7 playing' > \"$TESSERY_PROGRESS_FILE\"\necho started\n") +
                    c.hang + "\nexit 0");
        // gdb refused by ptrace: it says so, prints no frame, and exits 0.
        const fs::path refused = m_scratch / "refused";
        fs::create_directories(refused);
        std::ofstream(refused / "gdb") << "#!/bin/sh\necho 'ptrace: Operation not permitted.' >&2\necho 'No threads.'\n";
        fs::permissions(refused / "gdb", fs::perms::owner_all);
        m_run->Set_Wait_Limits(std::chrono::seconds(2), Program_Run::Run_Time_Out);
        const pid_t pid = m_run->Start(Program_Run::Options{});
        ASSERT_GT(pid, 0);
        // Its report and first line are out before the wait begins: a busy machine may hold a new
        // program back longer than the short stall allowed here.
        ASSERT_TRUE(Testing::Poll_Until([&] { return m_run->Console().find("started") != std::string::npos; }))
            << "the stand-in never started";
        // The stand-in has its environment: from now on the fixture finds no gdb, or the refused one.
        std::optional<Testing::Scoped_Env> path;
        if (c.debugger == Debugger::Missing)
            path.emplace("PATH", "/nonexistent");
        if (c.debugger == Debugger::Cannot_Attach)
            path.emplace("PATH", refused.c_str());
        const bool from_gdb = c.debugger == Debugger::Installed && !Testing::Stack_Debugger().empty();
        const bool gdb_here = !Testing::Stack_Debugger().empty();
        int code = 0;
        const std::string failures = Failures_Of(
            [&] { return c.console_wait ? (m_run->Wait_For_Console("ready") ? 1 : -1) : m_run->Wait_For_Exit(pid); }, code);
        path.reset();
        EXPECT_EQ(-1, code);
        EXPECT_THAT(failures, ::testing::HasSubstr(c.console_wait ? "waited for \"ready\" in the console" : "waited for the end"));
        EXPECT_THAT(failures, ::testing::HasSubstr("made no progress for 2 s"));
        EXPECT_THAT(failures, ::testing::HasSubstr("it hung"));
        EXPECT_THAT(failures, ::testing::HasSubstr("its last progress report: frame 60 step 7 playing"));
        EXPECT_THAT(failures, ::testing::HasSubstr("started"));
        EXPECT_THAT(failures, ::testing::HasSubstr("its folder is kept: " + m_run->Dir()));
        EXPECT_TRUE(fs::is_directory(m_run->Dir()));
        if (from_gdb) {
            EXPECT_THAT(failures, ::testing::HasSubstr("its threads' stacks (kept in " + m_run->Dir() + "/stacks.txt)"));
            EXPECT_THAT(failures, ::testing::HasSubstr(c.blocked_in));
            EXPECT_THAT(Testing::Read_Whole_File(m_run->Dir() + "/stacks.txt"), ::testing::HasSubstr(c.blocked_in));
        } else {
            EXPECT_THAT(failures, ::testing::HasSubstr(gdb_here ? "no stacks: gdb could not attach to process " + std::to_string(pid) +
                                                                      "; it said:\nptrace: Operation not permitted.\nNo threads.\n\n"
                                                                      "the program was then aborted"
                                                                : "gdb is not installed here: the program was aborted"));
            if (c.answers_abort) {
                EXPECT_THAT(failures, ::testing::HasSubstr("for its crash guard's report of its threads' stacks; its crash report " +
                                                           m_run->Dir() + "/crash_stand_in.txt"));
                EXPECT_THAT(failures, ::testing::HasSubstr("--- thread " + std::to_string(pid) + " (stand_in)"));
            } else {
                EXPECT_THAT(failures, ::testing::HasSubstr("for its crash guard's report of its threads' stacks; it wrote none"));
            }
        }
        // It was killed or ended on its abort: the wait for its end says so at once, and adds no failure.
        EXPECT_EQ("", Failures_Of([&] { return m_run->Wait_For_Exit(pid); }, code));
        EXPECT_EQ(from_gdb ? 128 + SIGKILL : c.answers_abort ? 255 : 128 + SIGABRT, code);
        Forget_Run();
    }
}

// What counts as progress. A stand-in that reports for several times the stall time-out and writes
// nothing to its console ends its run only because its reports count: in a level (its report says
// "playing") a new step, elsewhere a new frame. In a level a new frame alone is no progress: the
// game draws on while it is stuck. The stand-in writes its reports whole, as the game does. The
// cases run side by side, each a run of its own.
TEST_F(Program_Run_Test, In_A_Level_Progress_Is_A_New_Step_Elsewhere_A_New_Frame)
{
    struct Case {
        const char* what;
        const char* step;    // the step of round $i: "$i", or one that stands still
        const char* playing; // "1" when the report says a level runs
        bool passes;
    };
    const Case cases[] = {
        {"steps in a level", "$i", "1", true},
        {"frames outside a level", "-1", "", true},
        {"frames after a game's last step, paused", "40", "", true},
        {"frames in a level whose steps stand still", "40", "1", false},
    };
    // It reports until the test has waited three stall time-outs (a file in its folder says so).
    Use_Program("i=0\nwhile [ ! -e enough ]; do i=$((i+1)); eval \"step=$STEP\"; echo \"frame $i step $step${PLAYING:+ playing}\" "
                "> \"$TESSERY_PROGRESS_FILE.new\"; mv \"$TESSERY_PROGRESS_FILE.new\" \"$TESSERY_PROGRESS_FILE\"; "
                "sleep 0.1; done\necho done\nexit 0");
    // Long enough that a stand-in the busy machine holds back still shows progress in time (5 s was
    // too short for the first report of a stand-in started under the emulator on a loaded machine),
    // short beside the stretch it reports for.
    const auto stall = std::chrono::seconds(10);
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Program_Run>> runs;
    std::vector<std::thread> waits;
    std::vector<std::string> failures(std::size(cases));
    std::vector<int> codes(std::size(cases), -1);
    for (const Case& c : cases) {
        runs.push_back(std::make_unique<Program_Run>());
        Program_Run& run = *runs.back();
        std::string error;
        const bool prepared = run.Prepare("program_run_test_", error);
        run.Set_Wait_Limits(stall, std::chrono::seconds(120));
        Program_Run::Options options;
        options.environment = {{"STEP", c.step}, {"PLAYING", c.playing}};
        const pid_t pid = prepared ? run.Start(options) : -1;
        // The runs begun so far still end below.
        if (pid <= 0) {
            ADD_FAILURE() << "not started: " << error;
            break;
        }
        // The wait holds its run itself: the vector of runs grows while earlier waits go on.
        const size_t at = runs.size() - 1;
        waits.emplace_back(
            [&, at, pid, waited = &run] { failures[at] = Failures_Of([&] { return waited->Wait_For_Exit(pid); }, codes[at]); });
    }
    Testing::Poll_Until([&] { return std::chrono::steady_clock::now() - started >= 3 * stall; }, std::chrono::minutes(5));
    for (const auto& run : runs)
        std::ofstream(run->Dir() + "/enough");
    for (std::thread& wait : waits)
        wait.join();
    for (size_t i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        if (cases[i].passes) {
            EXPECT_EQ("", failures[i]);
            EXPECT_EQ(0, codes[i]);
            EXPECT_THAT(runs[i]->Console(), ::testing::HasSubstr("done"));
        } else {
            EXPECT_EQ(-1, codes[i]);
            EXPECT_THAT(failures[i], ::testing::HasSubstr("made no progress for 10 s"));
            EXPECT_THAT(failures[i], ::testing::HasSubstr("step 40 playing"));
        }
        const std::string dir = runs[i]->Dir();
        runs[i].reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
}

// A recording that went another way leaves the game in its level with its steps running and
// nothing coming: once the input frames ended, a wait still not over after the idle budget of game
// steps is stopped, long before the stall time-out or the last resort, naming what it waited for.
// What comes within the budget ends the wait; steps before the input's end do not count.
TEST_F(Program_Run_Test, A_Wait_Still_Open_Long_After_The_Input_Frames_Ended_Is_Stopped_Naming_What_It_Waited_For)
{
    struct Case {
        const char* what;
        int rounds_after_end; // rounds of 500 steps after the input's end before the text (0: never)
        bool console_wait;
    };
    const Case cases[] = {
        {"the text comes within the budget", 1, true},
        {"the end comes within the budget", 1, false},
        {"the text never comes", 0, true},
        {"the end never comes", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 2000 steps of play (more than the budget), the input's end, then steps on and on; "the boss
        // is beaten" after rounds_after_end rounds.
        Use_Program("step=0\nwhile [ $step -lt 2000 ]; do step=$((step+500)); echo \"frame $step step $step playing\" > "
                    "\"$TESSERY_PROGRESS_FILE.new\"; mv \"$TESSERY_PROGRESS_FILE.new\" \"$TESSERY_PROGRESS_FILE\"; "
                    "sleep 0.1; done\n"
                    "echo 'Input frames: golem.frames ended at step 1990'\nround=0\n"
                    "while :; do round=$((round+1)); step=$((step+500)); echo \"frame $step step $step playing\" > "
                    "\"$TESSERY_PROGRESS_FILE.new\"; mv \"$TESSERY_PROGRESS_FILE.new\" \"$TESSERY_PROGRESS_FILE\"; "
                    "if [ $round -eq " + std::to_string(c.rounds_after_end) +
                    " ]; then echo 'the boss is beaten'; exit 0; fi; sleep 0.1; done");
        m_run->Set_Wait_Limits(std::chrono::seconds(120), std::chrono::seconds(240), 1000);
        const pid_t pid = m_run->Start(Program_Run::Options{});
        ASSERT_GT(pid, 0);
        int code = 0;
        const std::string failures = Failures_Of(
            [&] { return c.console_wait ? (m_run->Wait_For_Console("the boss is beaten") ? 0 : -1) : m_run->Wait_For_Exit(pid); },
            code);
        if (c.rounds_after_end > 0) {
            EXPECT_EQ("", failures);
            EXPECT_EQ(0, code);
        } else {
            EXPECT_EQ(-1, code);
            EXPECT_THAT(failures, ::testing::HasSubstr(c.console_wait ? "waited for \"the boss is beaten\" in the console"
                                                                      : "waited for the end"));
            EXPECT_THAT(failures, ::testing::HasSubstr("game steps past the end of its input frames (at step 1990) without it"));
            EXPECT_THAT(failures, ::testing::HasSubstr("Input frames: golem.frames ended at step 1990"));
        }
        m_run->Wait_For_Exit(pid);
        Forget_Run();
    }
}

// A console wait knows its program: one that ends without the text fails at once, with its exit
// code and its last lines; one whose last line is the text passes.
TEST_F(Program_Run_Test, A_Console_Wait_On_A_Program_That_Ended_Ends_At_Once)
{
    Use_Program("echo started\necho 'about to leave'\nexit 4");
    m_run->Set_Wait_Limits(std::chrono::seconds(120), std::chrono::seconds(240));
    pid_t pid = m_run->Start(Program_Run::Options{});
    ASSERT_GT(pid, 0);
    int code = 0;
    const std::string failures = Failures_Of([&] { return m_run->Wait_For_Console("ready") ? 1 : -1; }, code);
    EXPECT_EQ(-1, code);
    EXPECT_THAT(failures, ::testing::HasSubstr("waited for \"ready\" in the console"));
    EXPECT_THAT(failures, ::testing::HasSubstr("which ended first (exit code 4)"));
    EXPECT_THAT(failures, ::testing::HasSubstr("about to leave"));
    EXPECT_EQ("", Failures_Of([&] { return m_run->Wait_For_Exit(pid); }, code));
    EXPECT_EQ(4, code);
    Forget_Run();

    // On a terminal too, where the text's last bytes may still be unread when it ends.
    Use_Program("echo started\nprintf ready\nexit 0");
    Program_Run::Options terminal;
    terminal.console = Program_Run::Console_To::Terminal;
    pid = m_run->Start(terminal);
    ASSERT_GT(pid, 0);
    EXPECT_EQ("", Failures_Of([&] { return m_run->Wait_For_Console("ready") ? 1 : -1; }, code));
    EXPECT_EQ(1, code);
    EXPECT_EQ("", Failures_Of([&] { return m_run->Wait_For_Exit(pid); }, code));
    EXPECT_EQ(0, code);
}

// A crash (the crash guard's exit code, or a fault's signal no guard answered) fails the run
// showing each crash report with the stack in it, and the folder stays.
TEST_F(Program_Run_Test, A_Crashed_Program_Shows_Its_Crash_Report_And_Keeps_Its_Folder)
{
    struct Case {
        const char* what;
        const char* body;
        int code;
        const char* shown;
    };
    const Case cases[] = {
        {"its crash guard's exit",
         "mkdir -p home/Quillometra/Umbrane\nprintf 'build 113\\ncode 0xb\\n./Tessery(Level_Manager::Update+0x4c)[0x55d1]\\n' "
         "> home/Quillometra/Umbrane/crash_1765000000.txt\necho 'loading the level'\nexit 255",
         255, "Level_Manager::Update+0x4c"},
        {"an abort no guard answered", "echo 'loading the level'\nkill -ABRT $$", 128 + SIGABRT, "it wrote no crash report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use_Program(c.body);
        for (const bool console_wait : {false, true}) {
            const pid_t pid = m_run->Start(Program_Run::Options{});
            ASSERT_GT(pid, 0);
            int code = 0;
            const std::string failures = Failures_Of(
                [&] { return console_wait ? (m_run->Wait_For_Console("ready") ? 1 : -1) : m_run->Wait_For_Exit(pid); }, code);
            EXPECT_EQ(console_wait ? -1 : c.code, code);
            EXPECT_THAT(failures, ::testing::HasSubstr("crashed (exit code " + std::to_string(c.code) + ")"));
            EXPECT_THAT(failures, ::testing::HasSubstr(c.shown));
            EXPECT_THAT(failures, ::testing::HasSubstr("loading the level"));
            EXPECT_THAT(failures, ::testing::HasSubstr("its folder is kept: " + m_run->Dir()));
            EXPECT_TRUE(fs::is_directory(m_run->Dir()));
            // Shown once a run.
            EXPECT_EQ("", Failures_Of([&] { return m_run->Wait_For_Exit(pid); }, code));
        }
        Forget_Run();
    }
}

// A program that goes on writing but never ends is not hung: the last resort stops it, and says so.
TEST_F(Program_Run_Test, A_Program_That_Never_Ends_Meets_The_Last_Resort)
{
    Use_Program("while :; do echo tick; sleep 0.2; done");
    m_run->Set_Wait_Limits(std::chrono::seconds(60), std::chrono::seconds(3));
    int code = 0;
    const std::string failures = Failures_Of([&] { return m_run->Run(Program_Run::Options{}); }, code);
    EXPECT_EQ(-1, code);
    EXPECT_THAT(failures, ::testing::HasSubstr("was still running at the last resort (3 s from when the test set it), though not hung"));
    EXPECT_THAT(failures, ::testing::HasSubstr("its last progress report: none"));
}

} // namespace
