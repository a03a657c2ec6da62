// Runs the real program headless: interrupted it writes its files and exits 0; without video it exits 1.
// The runs and their waits are the program-run fixture's (Game/Data/Tests/Program_Run.h).
#include "Program_Run.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <SDL.h>
#include <sched.h>
#include <string>
#include <vector>

namespace {

using Testing::Program_Run;
using Testing::Read_Whole_File;

class Program_Run_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_run.Prepare("tessery_run_", error)) << error;
        m_run.Link_Sounds();
        m_run.Write_Stream();
        m_log = m_run.Pref_Dir() + "log.txt";
    }

    /// Starts the program at its menus (no level named), the fixture's window arguments first.
    pid_t Start(const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& environment = {})
    {
        Program_Run::Options options;
        options.menus = true;
        options.arguments = arguments;
        options.environment = environment;
        return m_run.Start(options);
    }

    /// Waits, as every program run waits, until the program's log holds text.
    bool Wait_For_Log(const char* text)
    {
        return m_run.Wait_Until([&] { return Log().find(text) != std::string::npos; },
                                "\"" + std::string(text) + "\" in its log");
    }

    std::string Log() const { return Read_Whole_File(m_log); }

    // True once the task bagger's workers (one per processor of the affinity mask but one, at
    // least one) all exist and sleep waiting for work: start-up is over.
    static bool Workers_Waiting(pid_t pid)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int processors = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
        const int expected = processors > 1 ? processors - 1 : 1;
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
        DIR* dir = opendir(tasks.c_str());
        if (dir == nullptr)
            return false;
        int waiting = 0;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string name = Read_Whole_File(tasks + entry->d_name + "/comm");
            const std::string stat = Read_Whole_File(tasks + entry->d_name + "/stat");
            const size_t name_end = stat.rfind(')');
            const bool asleep = name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'S';
            waiting += name.rfind("Task_Bagger", 0) == 0 && asleep;
        }
        closedir(dir);
        return waiting == expected;
    }

    Program_Run m_run;
    std::string m_log;
};

TEST_F(Program_Run_Test, Runs_Until_Interrupted_Then_Writes_Its_Files_And_Exits_0)
{
    if (Testing::Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const pid_t pid = Start({"-bogus%s"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Wait_For_Log("Command line: -windowed -w:320 -h:240 -nocontrolfocus -bogus%s"));
    // Interrupted once start-up is over (the display has logged the system report, the workers
    // wait for work): the quit reaches the main loop at its next frame.
    ASSERT_TRUE(Wait_For_Log("==END=="));
    ASSERT_TRUE(m_run.Wait_Until([&] { return Workers_Waiting(pid); }, "the task bagger's workers waiting for work"));
    EXPECT_EQ(0, m_run.Interrupt_And_Wait(pid));

    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("------  LOG OPENED ------"));
    EXPECT_NE(std::string::npos, log.find("Build: 'Master_113' Build time: "));
    EXPECT_NE(std::string::npos, log.find("Unknown command line parameter: -bogus%s"));
    EXPECT_NE(std::string::npos, log.find("==END=="));
    EXPECT_NE(std::string::npos, log.find("~System_Cycler - Remove log listener"));

    // The six lines; the first shown frame applied the settings to the window: the defaults, but
    // for the graphics quality a build under the emulator gives its runs.
    const char* quality = std::getenv("TESSERY_PROGRAM_GRAPHICS_QUALITY");
    const std::string settings = Read_Whole_File(m_run.Pref_Dir() + "settings.cfg");
    EXPECT_TRUE(std::regex_match(settings, std::regex("main loc -?[0-9]+, -?[0-9]+ size [0-9]+ x [0-9]+\n"
                                                      "cons loc 0, 0 size 0 x 0\n"
                                                      "fullscreen false\n"
                                                      "vsync true\n"
                                                      "rumble true\n"
                                                      "graphics_quality " +
                                                      std::string(quality != nullptr && *quality ? quality : "2") + "\n")))
        << settings;
}

TEST_F(Program_Run_Test, Draws_120_Frames_Through_The_OpenGL_Device_And_Its_Back_Buffer_Holds_The_Letterbox)
{
    if (Testing::Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string capture = m_run.Dir() + "/frame.bmp";
    const pid_t pid = Start({}, {{"TESSERY_CAPTURE_FRAMES", "120"}, {"TESSERY_CAPTURE_PATH", capture}});
    ASSERT_GT(pid, 0);
    // The capture asks the program to quit: it leaves through the normal shut-down.
    EXPECT_EQ(0, m_run.Wait_For_Exit(pid));
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("Frame capture: 320x240 written after 120 frames")) << log;
    EXPECT_NE(std::string::npos, log.find("~System_Cycler - Remove log listener"));
    EXPECT_FALSE(Read_Whole_File(m_run.Pref_Dir() + "settings.cfg").empty());

    SDL_Surface* pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, pixels) << SDL_GetError();
    EXPECT_EQ(320, pixels->w);
    EXPECT_EQ(240, pixels->h);
    // The 320 x 180 picture may already show the start level (how far boot got depends on speed);
    // the bars above and below it hold the display's clear colour, black.
    int other = 0;
    for (int y = 0; y < pixels->h; ++y)
        for (int x = 0; x < pixels->w; ++x) {
            if (y >= 30 && y < 210)
                continue;
            Uint32 p;
            std::memcpy(&p, static_cast<const unsigned char*>(pixels->pixels) + y * pixels->pitch + x * 4, 4);
            other += (p & 0x00FFFFFF) != 0;
        }
    EXPECT_EQ(0, other);
    SDL_FreeSurface(pixels);
}

// The frame of each capture's log line ("... (frame N) to <path>"), or -1 when none names the path.
long Capture_Frame(const std::string& log, const std::string& path)
{
    const size_t at = log.find(") to " + path + "\n");
    const size_t open = at == std::string::npos ? at : log.rfind("(frame ", at);
    return open == std::string::npos ? -1 : std::strtol(log.c_str() + open + 7, nullptr, 10);
}

TEST_F(Program_Run_Test, One_Run_Captures_On_Its_Keys_And_At_Each_Listed_Frame_Then_Quits_After_The_Last)
{
    if (Testing::Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string dir = m_run.Dir();
    const std::string first = dir + "/first.bmp", second = dir + "/second.bmp";
    // Each capture in the keys counts its frames from the one before it; the listed frames count
    // from the last key, each written to a file of its own.
    const pid_t pid = Start({}, {{"TESSERY_CAPTURE_KEYS", "Capture=" + first + ":2,Capture=" + second + ":3"},
                                 {"TESSERY_CAPTURE_FRAMES", "1,4"},
                                 {"TESSERY_CAPTURE_PATH", dir + "/frame.bmp"}});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(0, m_run.Wait_For_Exit(pid));
    const std::string log = Log();
    const long at_first = Capture_Frame(log, first);
    ASSERT_GT(at_first, 0) << log;
    struct Expected {
        std::string path;
        long frames_after_first;
    };
    for (const Expected& e : {Expected{second, 3}, Expected{dir + "/frame_1.bmp", 4}, Expected{dir + "/frame_4.bmp", 7}}) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(at_first + e.frames_after_first, Capture_Frame(log, e.path)) << log;
        SDL_Surface* image = SDL_LoadBMP(e.path.c_str());
        ASSERT_NE(nullptr, image) << SDL_GetError();
        EXPECT_EQ(320, image->w);
        SDL_FreeSurface(image);
    }
    // With a list no file takes the path itself; the run ended by itself once the last was written.
    EXPECT_EQ(-1, Capture_Frame(log, dir + "/frame.bmp"));
    EXPECT_NE(std::string::npos, log.find("written after 4 frames (frame")) << log;
    EXPECT_NE(std::string::npos, log.find("~System_Cycler - Remove log listener"));
}

TEST_F(Program_Run_Test, Exits_1_When_No_Window_Can_Be_Made)
{
    const pid_t pid = Start({"-noconsole"}, {{"SDL_VIDEODRIVER", "no_such_video_driver"}});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(1, m_run.Wait_For_Exit(pid));
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("Command line: -windowed -w:320 -h:240 -nocontrolfocus -noconsole")) << log;
    // Nothing of the engine ran: no settings written back.
    EXPECT_EQ(std::string::npos, log.find("~System_Cycler"));
}

} // namespace
