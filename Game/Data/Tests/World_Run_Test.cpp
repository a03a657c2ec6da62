// The real program over the built data, run headless from a folder of its own: it boots into the
// game and ends cleanly on SIGINT with no error line; with its data file cut short it reports the
// fatal error exactly once and still ends cleanly. Error lines are the console's red ones.
#include "Core/Poll_Until.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An instrumented program under the emulator cannot start threads once Mesa made its context.
bool Program_Cannot_Run_Here() { return getenv("TESSERY_SANITIZED_EMULATOR") != nullptr; }

std::string Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The console marks error lines bright red where its output is a terminal.
constexpr const char* Error_Colour = "\x1b[91m";
constexpr const char* Warning_Colour = "\x1b[93m";

// A folder beside the built program holding the program (linked, so that it finds its data in its
// own folder, where it goes at start) and a data file.
class World_Run_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* program = getenv("TESSERY_PROGRAM");
        const char* stream = getenv("TESSERY_STREAM_FILE");
        ASSERT_NE(nullptr, program);
        ASSERT_NE(nullptr, stream);
        m_stream = Read_File(stream);
        ASSERT_FALSE(m_stream.empty());
        char folder[] = "world_run_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_dir = fs::absolute(folder).string();
        m_program = m_dir + "/Tessery";
        if (link(program, m_program.c_str()) != 0)
            fs::copy_file(program, m_program);
        m_pref = m_dir + "/home/Quillometra/Umbrane/";
        // The sound event project and its sounds, which the build puts beside the program.
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(program).parent_path()))
            if (entry.path().extension() == ".fev" || entry.path().extension() == ".ogg")
                fs::create_symlink(entry.path(), m_dir + "/" + entry.path().filename().string());
    }
    void TearDown() override
    {
        if (m_reader.joinable())
            m_reader.join();
        if (m_terminal >= 0)
            close(m_terminal);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    void Write_Stream(size_t bytes)
    {
        std::ofstream(m_dir + "/stream.dat", std::ios::binary).write(m_stream.data(), static_cast<std::streamsize>(bytes));
    }

    // Starts the program on a terminal of its own, whose output a thread collects; extra is one more
    // argument, or null.
    pid_t Start(const char* extra = nullptr)
    {
        pid_t pid = forkpty(&m_terminal, nullptr, nullptr, nullptr);
        if (pid == 0) {
            signal(SIGINT, SIG_DFL);
            setenv("XDG_DATA_HOME", (m_dir + "/home").c_str(), 1);
            setenv("TESSERY_ONLINE_DIR", (m_dir + "/online").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            // A report is answered without a dialog, and the program goes on.
            setenv("TESSERY_ASSERT_ANSWER", "ignore", 1);
            if (chdir(m_dir.c_str()) != 0)
                _exit(126);
            execl(m_program.c_str(), m_program.c_str(), "-windowed", "-w:320", "-h:240", extra, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid > 0)
            m_reader = std::thread([this] {
                char buffer[4096];
                for (;;) {
                    const ssize_t n = read(m_terminal, buffer, sizeof buffer);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        break; // EIO once the program and its children have closed the terminal
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_console.append(buffer, static_cast<size_t>(n));
                }
            });
        return pid;
    }

    std::string Console()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_console;
    }

    // A run under a software rasteriser and an emulator on a busy machine: a long guard.
    static constexpr std::chrono::milliseconds Run_Time_Out{600000};

    bool Wait_For_Console(const char* text)
    {
        return Testing::Poll_Until([&] { return Console().find(text) != std::string::npos; }, Run_Time_Out);
    }

    // The exit code, or -1 when it did not end before the guard gave up (it is then killed).
    int Interrupt_And_Wait(pid_t pid)
    {
        // To the main thread: qemu-user may hold back a signal that lands on a thread blocked in a wait.
        EXPECT_EQ(0, syscall(SYS_tgkill, pid, pid, SIGINT));
        return Wait_For_Exit(pid);
    }

    int Wait_For_Exit(pid_t pid)
    {
        int status = 0;
        if (Testing::Poll_Until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, Run_Time_Out))
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    std::string m_stream;
    std::string m_dir;
    std::string m_program;
    std::string m_pref;
    int m_terminal = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::string m_console;
};

} // namespace

TEST_F(World_Run_Test, Boots_Into_The_Start_Level_Runs_Its_Script_And_Ends_Cleanly_With_No_Error_Line)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // The world's start level by default; the other one when the command line names it.
    struct Case {
        const char* argument;
        const char* level;
    };
    const Case cases[] = {{nullptr, "levels.meadow_gate"}, {"-startup_level:levels.quarry_steps", "levels.quarry_steps"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Write_Stream(m_stream.size());
        std::error_code ignored;
        fs::remove_all(m_dir + "/home", ignored);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_console.clear();
        }
        const pid_t pid = Start(c.argument);
        ASSERT_GT(pid, 0);
        // Boot has loaded every game-wide resource and script, the game has entered its level and
        // the level's script has seen a step of play.
        const std::string first_update = std::string(c.level) + ": first update";
        ASSERT_TRUE(Wait_For_Console(first_update.c_str())) << Console();
        EXPECT_EQ(0, Interrupt_And_Wait(pid));
        m_reader.join();
        close(m_terminal);
        m_terminal = -1;

        const std::string console = Console();
        const std::string log = Read_File(m_pref + "log.txt");
        for (const char* line : {"## Initial data loaded", "## Global data loaded", "Menu_Manager: starting a story game",
                                 "Game_Manager: state_gameplay", "~System_Cycler - Remove log listener",
                                 // the gameplay layer's stored bounds (its quads' box) grown by 2.5 a side
                                 "Gameplay layer size: (85.000000, 35.000000)"})
            EXPECT_NE(std::string::npos, log.find(line)) << line;
        // The level script's callbacks ran in order: entry, a step, and the exit as the game closed.
        const size_t entered = log.find(std::string(c.level) + ": entered");
        const size_t updated = log.find(first_update);
        const size_t left = log.find(std::string(c.level) + ": left");
        EXPECT_NE(std::string::npos, entered);
        EXPECT_NE(std::string::npos, left);
        EXPECT_LT(entered, updated);
        EXPECT_LT(updated, left);
        // Only the level asked for was entered.
        for (const char* other : {"levels.meadow_gate: entered", "levels.quarry_steps: entered"}) {
            if (std::string(other).find(c.level) != 0) {
                EXPECT_EQ(std::string::npos, log.find(other)) << other;
            }
        }
        // The console does colour its lines (the warning of the entity manager's seed is yellow)...
        EXPECT_NE(std::string::npos, console.find(Warning_Colour));
        // ...and none is an error.
        EXPECT_EQ(0u, Count(console, Error_Colour)) << console;
        EXPECT_EQ(0u, Count(console, "Assert failed")) << console;
        // Boot asked for the sound event project (the volumes go to its categories from then on),
        // which loaded with every category and event the game names.
        EXPECT_NE(std::string::npos, log.find("******************** VOLUMES"));
        for (const char* complaint : {"Error loading event file", "AUDIO EVENT DEFINED IN C++ NOT FOUND",
                                      "Trying to set volume for category"})
            EXPECT_EQ(std::string::npos, log.find(complaint)) << complaint;
        // The debug console found its font mesh in the data.
        EXPECT_EQ(std::string::npos, console.find("has no usable entry in its table"));
    }
}

// Where a point of a layer lands in the 320 x 240 window: the camera stands at the level's entry point,
// 74 units in front of the gameplay plane, looking along +z with the in-game field of view (20 degrees
// over the diagonal of the 16:9 picture, as the engine divides it), and the picture is letterboxed to
// 320 x 180. Layers behind the gameplay plane (z > 0) look smaller, layers in front of it larger.
struct Layer_Point {
    const char* what;
    double x, y, z;
    Uint32 rgb;
};

void Window_Pixel(const Layer_Point& p, double camera_x, double camera_y, int& px, int& py)
{
    const double aspect = 16.0 / 9.0;
    const double t = std::tan(10.0 * M_PI / 180.0);
    const double half_height = std::sqrt(t * t / (aspect + 1.0)) * (p.z + 74.0);
    const double scale = 90.0 / half_height; // pixels per unit at that depth
    px = static_cast<int>(std::lround(160.0 + (p.x - camera_x) * scale));
    py = static_cast<int>(std::lround(120.0 - (p.y - camera_y) * scale));
}

// Each start level seen from its entry point a few frames after entry: all five layers drawn in their
// order, each through its own depth. The points lie well inside their shapes; the pairs at a block's
// edge show that the camera is at the entry point and not at the origin.
TEST_F(World_Run_Test, A_Frame_Drawn_In_The_Level_Shows_Every_Layer_At_Its_Place_From_The_Entry_Point)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    struct Case {
        const char* argument;
        const char* level;
        double entry_x, entry_y;
        std::vector<Layer_Point> points;
    };
    const Case cases[] = {
        {nullptr,
         "levels.meadow_gate",
         2.0,
         0.0,
         {{"sky (layer 1)", 2.0, 6.0, 60.0, 0x3060C0},
          {"hills (layer 2)", 2.0, -5.0, 20.0, 0x206020},
          {"ground", 2.0, -6.7, 0.0, 0x805020},
          {"red block", -6.0, -4.0, 0.0, 0xE02020},
          {"red block's left edge", -7.5, -4.0, 0.0, 0xE02020},
          {"hills left of the red block", -8.5, -4.0, 0.0, 0x206020},
          {"yellow block", 6.0, -3.0, 0.0, 0xE0E020},
          {"sky above the blocks", 2.0, -1.0, 0.0, 0x3060C0},
          {"cyan square (layer 4)", -7.0, 4.0, -10.0, 0x20E0E0},
          {"magenta square (layer 5)", 9.0, 4.0, -20.0, 0xE020E0}}},
        {"-startup_level:levels.quarry_steps",
         "levels.quarry_steps",
         2.0,
         0.0,
         {{"sky (layer 1)", 2.0, 6.0, 60.0, 0xC08040},
          {"hills (layer 2)", -10.0, -4.0, 20.0, 0x606060},
          {"ground", 2.0, -6.7, 0.0, 0x404040},
          {"top step", 4.0, -1.0, 0.0, 0xA0A0A0},
          {"lowest step's left edge", -5.5, -5.0, 0.0, 0xA0A0A0},
          {"hills left of the lowest step", -6.5, -5.0, 0.0, 0x606060},
          {"green square (layer 4)", -7.0, 4.0, -10.0, 0x20E020},
          {"blue square (layer 5)", 9.0, 4.0, -20.0, 0x2020E0}}},
    };
    const std::string capture = m_dir + "/level.bmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::error_code ignored;
        fs::remove(capture, ignored);
        fs::remove_all(m_dir + "/home", ignored);
        Write_Stream(m_stream.size());
        // Frames are counted from the level's entry, whatever the speed of the machine.
        setenv("TESSERY_CAPTURE_FRAMES", "5", 1);
        setenv("TESSERY_CAPTURE_IN_LEVEL", "1", 1);
        setenv("TESSERY_CAPTURE_PATH", capture.c_str(), 1);
        const pid_t pid = Start(c.argument);
        unsetenv("TESSERY_CAPTURE_FRAMES");
        unsetenv("TESSERY_CAPTURE_IN_LEVEL");
        unsetenv("TESSERY_CAPTURE_PATH");
        ASSERT_GT(pid, 0);
        // The capture asks the program to quit once it is written.
        EXPECT_EQ(0, Wait_For_Exit(pid));
        m_reader.join();
        close(m_terminal);
        m_terminal = -1;

        SDL_Surface* image = SDL_LoadBMP(capture.c_str());
        ASSERT_NE(nullptr, image) << SDL_GetError() << Console();
        SDL_Surface* pixels = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(image);
        ASSERT_NE(nullptr, pixels);
        ASSERT_EQ(320, pixels->w);
        ASSERT_EQ(240, pixels->h);
        for (const Layer_Point& p : c.points) {
            SCOPED_TRACE(p.what);
            int px = 0, py = 0;
            Window_Pixel(p, c.entry_x, c.entry_y, px, py);
            ASSERT_TRUE(px >= 0 && px < 320 && py >= 30 && py < 210) << px << ", " << py;
            Uint32 argb;
            std::memcpy(&argb, static_cast<const unsigned char*>(pixels->pixels) + py * pixels->pitch + px * 4, 4);
            for (int shift : {16, 8, 0}) {
                const int got = static_cast<int>((argb >> shift) & 0xFF);
                const int want = static_cast<int>((p.rgb >> shift) & 0xFF);
                EXPECT_NEAR(want, got, 8) << "at " << px << ", " << py << " found " << std::hex << argb;
            }
        }
        SDL_FreeSurface(pixels);
    }
}

TEST_F(World_Run_Test, Data_File_Cut_Short_Gives_One_Fatal_Report_And_Still_Ends_Cleanly)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Write_Stream(m_stream.size() / 2 + 1);
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Wait_For_Console("Fatal error! (Possible cause")) << Console();
    // The report is raised once, however many steps follow: the program keeps stepping until the
    // log shows it has gone past the report's step.
    ASSERT_TRUE(Testing::Poll_Until([&] { return Read_File(m_pref + "log.txt").find("Stream failure detected") != std::string::npos; },
                                    Run_Time_Out));
    EXPECT_EQ(0, Interrupt_And_Wait(pid));
    m_reader.join();

    const std::string console = Console();
    EXPECT_EQ(1u, Count(console, "Assert failed")) << console;
    EXPECT_EQ(std::string::npos, Read_File(m_pref + "log.txt").find("Menu_Manager: starting a story game"));
    EXPECT_NE(std::string::npos, Read_File(m_pref + "log.txt").find("~System_Cycler - Remove log listener"));
}
