// Runs the real program headless: interrupted it writes its files and exits 0; without video it exits 1.
#include "Core/Child_Command.h"
#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"
#include "Core/Thread_Stacks.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <SDL.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The test binary's start, near enough: static objects are made before main.
const std::chrono::steady_clock::time_point g_binary_start = std::chrono::steady_clock::now();

// An instrumented program under the emulator cannot start threads once Mesa made its context.
bool Program_Cannot_Run_Here() { return getenv("TESSERY_SANITIZED_EMULATOR") != nullptr; }

std::string Read_File(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Program_Run_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* program = getenv("TESSERY_PROGRAM");
        ASSERT_NE(nullptr, program);
        m_program = program;
        m_home = Testing::Make_Scratch_Folder("tessery_run_");
        ASSERT_FALSE(m_home.empty());
        m_pref = m_home + "/Quillometra/Umbrane/";
    }
    void TearDown() override
    {
        if (!m_keep)
            Testing::Remove_Tree(m_home);
    }

    // Starts the program with SIGINT at its default (a background shell would have it ignored).
    pid_t Start(const char* video_driver, const std::vector<std::string>& args)
    {
        std::vector<std::string> command = Testing::Child_Command(m_program, args);
        std::vector<char*> argv;
        for (std::string& word : command)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            signal(SIGINT, SIG_DFL);
            setenv("XDG_DATA_HOME", m_home.c_str(), 1);
            setenv("TESSERY_ONLINE_DIR", (m_home + "/online").c_str(), 1);
            setenv("SDL_VIDEODRIVER", video_driver, 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // A missing-data report, should there be one, is answered "ignore".
            setenv("TESSERY_ASSERT_ANSWER", "ignore", 1);
            int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        m_pid = pid;
        return pid;
    }

    // A run is waited on while it moves on (its log grows), its log read once a second: one that
    // writes nothing for this long hangs. A last resort, one budget for the whole test binary from
    // its start, under the test's own time-out, stops one that goes on and on.
    static constexpr std::chrono::milliseconds Stall_Time_Out{120000};
    static constexpr std::chrono::milliseconds Last_Resort{540000};

    // Calls done() once a second until it answers true, or ended() (cheap: between looks) does;
    // false once the log stopped growing for the stall time-out, or at the last resort (what_failed
    // then says which, with every thread's stack taken, and the folder is kept).
    bool Wait_While_Log_Grows(const std::function<bool()>& done, std::string& what_failed,
                              const std::function<bool()>& ended = [] { return false; })
    {
        using Clock = std::chrono::steady_clock;
        size_t last_size = Read_File(m_pref + "log.txt").size();
        Clock::time_point last_growth = Clock::now();
        Clock::time_point next_look = last_growth;
        bool stalled = false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Binary_Start() + Last_Resort - Clock::now());
        const bool over = Testing::Poll_Until(
            [&] {
                if (ended())
                    return true;
                const Clock::time_point now = Clock::now();
                if (now < next_look)
                    return false;
                next_look = now + std::chrono::seconds(1);
                if (done())
                    return true;
                const size_t size = Read_File(m_pref + "log.txt").size();
                if (size != last_size) {
                    last_size = size;
                    last_growth = now;
                }
                stalled = now - last_growth >= Stall_Time_Out;
                return stalled;
            },
            std::max(left, std::chrono::milliseconds(0)));
        if (over && !stalled)
            return true;
        what_failed = stalled ? "its log did not grow for " + std::to_string(Stall_Time_Out.count() / 1000) + " s: it hung"
                              : "it still ran " + std::to_string(Last_Resort.count() / 1000) +
                                    " s after the test binary's start";
        Keep_Evidence(what_failed);
        return false;
    }

    // Before a hung run is killed: every thread's stack, in the failure and in the kept folder.
    void Keep_Evidence(std::string& what_failed)
    {
        m_keep = true;
        if (m_pid > 0) {
            std::string stacks;
            Testing::Take_Thread_Stacks(m_pid, m_home + "/stacks.txt", stacks);
            what_failed += "\nits threads' stacks (kept in " + m_home + "/stacks.txt):\n" + stacks;
        }
        what_failed += "\nits folder is kept: " + m_home;
    }

    // The exit code, or -1 when it hung or outlived the last resort (it is then killed). A crash
    // (the crash guard's exit code 255, a fault's signal) fails the test showing its crash report.
    int Wait_For_Exit(pid_t pid)
    {
        int status = 0;
        std::string what_failed;
        m_pid = pid;
        if (Wait_While_Log_Grows([] { return false; }, what_failed,
                                 [&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
            m_pid = -1;
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            const int fault = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            if (code == 255 || fault == SIGSEGV || fault == SIGBUS || fault == SIGFPE || fault == SIGILL || fault == SIGABRT)
                Report_Crash(code);
            return code;
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        m_pid = -1;
        ADD_FAILURE() << "the program was killed: " << what_failed;
        return -1;
    }

    // Each crash report the crash guard wrote in the preference folder, which is kept.
    void Report_Crash(int code)
    {
        m_keep = true;
        std::string reports;
        if (DIR* dir = opendir(m_pref.c_str())) {
            while (dirent* entry = readdir(dir))
                if (std::strncmp(entry->d_name, "crash_", 6) == 0)
                    reports += "its crash report " + m_pref + entry->d_name + ":\n" + Read_File(m_pref + entry->d_name);
            closedir(dir);
        }
        ADD_FAILURE() << "the program crashed (exit code " << code << "); its folder is kept: " << m_home << "\n"
                      << (reports.empty() ? std::string("it wrote no crash report") : reports);
    }

    bool Wait_For_Log(const char* text)
    {
        std::string what_failed;
        if (Wait_While_Log_Grows([&] { return Read_File(m_pref + "log.txt").find(text) != std::string::npos; },
                                 what_failed))
            return true;
        ADD_FAILURE() << "waited for \"" << text << "\" in " << m_pref << "log.txt: " << what_failed;
        return false;
    }

    static std::chrono::steady_clock::time_point Binary_Start() { return g_binary_start; }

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
            const std::string name = Read_File(tasks + entry->d_name + "/comm");
            const std::string stat = Read_File(tasks + entry->d_name + "/stat");
            const size_t name_end = stat.rfind(')');
            const bool asleep = name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'S';
            waiting += name.rfind("Task_Bagger", 0) == 0 && asleep;
        }
        closedir(dir);
        return waiting == expected;
    }

    std::string m_program;
    std::string m_home;
    std::string m_pref;
    // The program being waited on, and whether a failed run keeps the folder.
    pid_t m_pid = -1;
    bool m_keep = false;
};

TEST_F(Program_Run_Test, Runs_Until_Interrupted_Then_Writes_Its_Files_And_Exits_0)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    pid_t pid = Start("offscreen", {"-windowed", "-w:640", "-h:480", "-bogus%s"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Wait_For_Log("Command line: -windowed -w:640 -h:480 -bogus%s"));
    // Interrupted once start-up is over (the display has logged the system report, the workers
    // wait for work): the quit reaches the main loop at its next frame. The signal goes to the
    // main thread, as qemu-user may hold back one that lands on a thread blocked in a wait.
    ASSERT_TRUE(Wait_For_Log("==END=="));
    std::string what_failed;
    ASSERT_TRUE(Wait_While_Log_Grows([&] { return Workers_Waiting(pid); }, what_failed)) << what_failed;
    ASSERT_EQ(0, tgkill(pid, pid, SIGINT));
    EXPECT_EQ(0, Wait_For_Exit(pid));

    const std::string log = Read_File(m_pref + "log.txt");
    EXPECT_NE(std::string::npos, log.find("------  LOG OPENED ------"));
    EXPECT_NE(std::string::npos, log.find("Build: 'Master_113' Build time: "));
    EXPECT_NE(std::string::npos, log.find("Unknown command line parameter: -bogus%s"));
    EXPECT_NE(std::string::npos, log.find("==END=="));
    EXPECT_NE(std::string::npos, log.find("~System_Cycler - Remove log listener"));

    // The six lines; the first shown frame applied the (default) settings to the window.
    const std::string settings = Read_File(m_pref + "settings.cfg");
    EXPECT_TRUE(std::regex_match(settings, std::regex("main loc -?[0-9]+, -?[0-9]+ size [0-9]+ x [0-9]+\n"
                                                      "cons loc 0, 0 size 0 x 0\n"
                                                      "fullscreen false\n"
                                                      "vsync true\n"
                                                      "rumble true\n"
                                                      "graphics_quality 2\n")))
        << settings;
}

TEST_F(Program_Run_Test, Draws_120_Frames_Through_The_OpenGL_Device_And_Its_Back_Buffer_Holds_The_Letterbox)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string capture = m_home + "/frame.bmp";
    setenv("TESSERY_CAPTURE_FRAMES", "120", 1);
    setenv("TESSERY_CAPTURE_PATH", capture.c_str(), 1);
    pid_t pid = Start("offscreen", {"-windowed", "-w:320", "-h:240"});
    unsetenv("TESSERY_CAPTURE_FRAMES");
    unsetenv("TESSERY_CAPTURE_PATH");
    ASSERT_GT(pid, 0);
    // The capture asks the program to quit: it leaves through the normal shut-down.
    EXPECT_EQ(0, Wait_For_Exit(pid));
    const std::string log = Read_File(m_pref + "log.txt");
    EXPECT_NE(std::string::npos, log.find("Frame capture: 320x240 written after 120 frames")) << log;
    EXPECT_NE(std::string::npos, log.find("~System_Cycler - Remove log listener"));
    EXPECT_FALSE(Read_File(m_pref + "settings.cfg").empty());

    SDL_Surface* image = SDL_LoadBMP(capture.c_str());
    ASSERT_NE(nullptr, image) << SDL_GetError();
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(image);
    ASSERT_NE(nullptr, pixels);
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
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string first = m_home + "/first.bmp", second = m_home + "/second.bmp";
    // Each capture in the keys counts its frames from the one before it; the listed frames count
    // from the last key, each written to a file of its own.
    setenv("TESSERY_CAPTURE_KEYS", ("Capture=" + first + ":2,Capture=" + second + ":3").c_str(), 1);
    setenv("TESSERY_CAPTURE_FRAMES", "1,4", 1);
    setenv("TESSERY_CAPTURE_PATH", (m_home + "/frame.bmp").c_str(), 1);
    pid_t pid = Start("offscreen", {"-windowed", "-w:320", "-h:240"});
    unsetenv("TESSERY_CAPTURE_KEYS");
    unsetenv("TESSERY_CAPTURE_FRAMES");
    unsetenv("TESSERY_CAPTURE_PATH");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(0, Wait_For_Exit(pid));
    const std::string log = Read_File(m_pref + "log.txt");
    const long at_first = Capture_Frame(log, first);
    ASSERT_GT(at_first, 0) << log;
    struct Expected {
        std::string path;
        long frames_after_first;
    };
    for (const Expected& e : {Expected{second, 3}, Expected{m_home + "/frame_1.bmp", 4}, Expected{m_home + "/frame_4.bmp", 7}}) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(at_first + e.frames_after_first, Capture_Frame(log, e.path)) << log;
        SDL_Surface* image = SDL_LoadBMP(e.path.c_str());
        ASSERT_NE(nullptr, image) << SDL_GetError();
        EXPECT_EQ(320, image->w);
        SDL_FreeSurface(image);
    }
    // With a list no file takes the path itself; the run ended by itself once the last was written.
    EXPECT_EQ(-1, Capture_Frame(log, m_home + "/frame.bmp"));
    EXPECT_NE(std::string::npos, log.find("written after 4 frames (frame")) << log;
    EXPECT_NE(std::string::npos, log.find("~System_Cycler - Remove log listener"));
}

TEST_F(Program_Run_Test, Exits_1_When_No_Window_Can_Be_Made)
{
    pid_t pid = Start("no_such_video_driver", {"-noconsole"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(1, Wait_For_Exit(pid));
    const std::string log = Read_File(m_pref + "log.txt");
    EXPECT_NE(std::string::npos, log.find("Command line: -noconsole"));
    // Nothing of the engine ran: no settings written back.
    EXPECT_EQ(std::string::npos, log.find("~System_Cycler"));
}

} // namespace
