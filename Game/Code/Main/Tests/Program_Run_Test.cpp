// Runs the real program headless: interrupted it writes its files and exits 0; without video it exits 1.
#include "Core/Child_Command.h"

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <SDL.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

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
        char pattern[] = "/tmp/tessery_run_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_home = pattern;
        m_pref = m_home + "/Quillometra/Umbrane/";
    }
    void TearDown() override { std::system(("rm -rf '" + m_home + "'").c_str()); }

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
            int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // The exit code, or -1 when it did not end within seconds (it is then killed).
    int Wait_For_Exit(pid_t pid, double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    bool Wait_For_Log(const char* text, double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Read_File(m_pref + "log.txt").find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string m_program;
    std::string m_home;
    std::string m_pref;
};

TEST_F(Program_Run_Test, Runs_Until_Interrupted_Then_Writes_Its_Files_And_Exits_0)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    pid_t pid = Start("offscreen", {"-windowed", "-w:640", "-h:480", "-bogus%s"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Wait_For_Log("Command line: -windowed -w:640 -h:480 -bogus%s", 20.0));
    // Let it run frames for a while before the interrupt.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(0, kill(pid, SIGINT));
    EXPECT_EQ(0, Wait_For_Exit(pid, 20.0));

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
    EXPECT_EQ(0, Wait_For_Exit(pid, 600.0));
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
    // With no level loaded nothing draws into the 320 x 180 image: the whole back buffer is the
    // display's clear colour, black, bars and image alike.
    int other = 0;
    for (int y = 0; y < pixels->h; ++y)
        for (int x = 0; x < pixels->w; ++x) {
            Uint32 p;
            std::memcpy(&p, static_cast<const unsigned char*>(pixels->pixels) + y * pixels->pitch + x * 4, 4);
            other += (p & 0x00FFFFFF) != 0;
        }
    EXPECT_EQ(0, other);
    SDL_FreeSurface(pixels);
}

TEST_F(Program_Run_Test, Exits_1_When_No_Window_Can_Be_Made)
{
    pid_t pid = Start("no_such_video_driver", {"-noconsole"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(1, Wait_For_Exit(pid, 20.0));
    const std::string log = Read_File(m_pref + "log.txt");
    EXPECT_NE(std::string::npos, log.find("Command line: -noconsole"));
    // Nothing of the engine ran: no settings written back.
    EXPECT_EQ(std::string::npos, log.find("~System_Cycler"));
}

} // namespace
