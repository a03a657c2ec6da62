// The real program over the built data, run headless from a folder of its own, with keys pressed
// in the level: the console's key shows its title over the level, drawn from its font atlas; its
// performance page's counter key shows the profiler's bars, also once the console is hidden. The
// same frame without the keys shows the level alone.
#include "Core/Poll_Until.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An instrumented program under the emulator cannot start threads once Mesa made its context.
bool Program_Cannot_Run_Here() { return getenv("TESSERY_SANITIZED_EMULATOR") != nullptr; }

// A run under a software rasteriser and an emulator on a busy machine: a long guard.
constexpr std::chrono::milliseconds Run_Time_Out{600000};

// Where the console's title lies in a 320 x 240 window: its first line, at console y 30 to 46, in
// the 16:9 picture letterboxed to rows 30 to 210.
constexpr int Title_Left = 30, Title_Right = 170, Title_Top = 34, Title_Bottom = 50;

class World_Overlay_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* program = getenv("TESSERY_PROGRAM");
        const char* stream = getenv("TESSERY_STREAM_FILE");
        ASSERT_NE(nullptr, program);
        ASSERT_NE(nullptr, stream);
        char folder[] = "world_overlay_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_dir = fs::absolute(folder).string();
        m_program = m_dir + "/Tessery";
        if (link(program, m_program.c_str()) != 0)
            fs::copy_file(program, m_program);
        fs::copy_file(stream, m_dir + "/stream.dat");
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Runs the program until it has captured its fifth frame in the level after the keys (names
    // separated by commas, or null) were pressed and released, and quit; the capture as ARGB
    // pixels, or null.
    SDL_Surface* Capture(const char* keys, const std::string& name)
    {
        const std::string path = m_dir + "/" + name + ".bmp";
        fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_DATA_HOME", (m_dir + "/home").c_str(), 1);
            setenv("TESSERY_ONLINE_DIR", (m_dir + "/online").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("TESSERY_ASSERT_ANSWER", "ignore", 1);
            setenv("TESSERY_CAPTURE_FRAMES", "5", 1);
            setenv("TESSERY_CAPTURE_IN_LEVEL", "1", 1);
            setenv("TESSERY_CAPTURE_PATH", path.c_str(), 1);
            if (keys)
                setenv("TESSERY_CAPTURE_KEYS", keys, 1);
            const std::string log = m_dir + "/" + name + ".out";
            if (chdir(m_dir.c_str()) != 0 || !freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr))
                _exit(126);
            execl(m_program.c_str(), m_program.c_str(), "-windowed", "-w:320", "-h:240", static_cast<char*>(nullptr));
            _exit(127);
        }
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return nullptr;
        int status = 0;
        if (!Testing::Poll_Until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, Run_Time_Out)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output(name);
        SDL_Surface* image = SDL_LoadBMP(path.c_str());
        EXPECT_NE(nullptr, image) << SDL_GetError() << Output(name);
        if (!image)
            return nullptr;
        SDL_Surface* pixels = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(image);
        return pixels;
    }

    std::string Output(const std::string& name) const
    {
        std::ifstream in(m_dir + "/" + name + ".out", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_dir;
    std::string m_program;
};

Uint32 Pixel(const SDL_Surface* s, int x, int y)
{
    Uint32 argb;
    std::memcpy(&argb, static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4, 4);
    return argb;
}

// The focused console's title colour: yellow, whatever lies under it at full alpha.
bool Is_Title_Yellow(Uint32 argb)
{
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return r > 180 && g > 180 && b < 100;
}

int Title_Yellow_Pixels(const SDL_Surface* s)
{
    int n = 0;
    for (int y = Title_Top; y < Title_Bottom; ++y)
        for (int x = Title_Left; x < Title_Right; ++x)
            n += Is_Title_Yellow(Pixel(s, x, y));
    return n;
}

// Under white at half alpha every channel is at least half bright.
bool Half_Bright(Uint32 argb)
{
    return ((argb >> 16) & 0xFF) >= 0x7F && ((argb >> 8) & 0xFF) >= 0x7F && (argb & 0xFF) >= 0x7F;
}

// The profiler's one-step reference bar stands on the picture's bottom (row 210) and reaches its
// middle (row 120), at the view's left edge by the display's ratio: within the first quarter.
constexpr int Bar_Top = 130, Bar_Bottom = 205, Bar_Search_Right = 80;

// Columns of the first quarter that are half bright from Bar_Top to Bar_Bottom.
int Bar_Columns(const SDL_Surface* s)
{
    int columns = 0;
    for (int x = 0; x < Bar_Search_Right; ++x) {
        bool bright = true;
        for (int y = Bar_Top; bright && y < Bar_Bottom; ++y)
            bright = Half_Bright(Pixel(s, x, y));
        columns += bright;
    }
    return columns;
}

} // namespace

TEST_F(World_Overlay_Test, The_Console_Key_Shows_The_Title_In_Glyphs_Over_The_Level)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    SDL_Surface* plain = Capture(nullptr, "plain");
    SDL_Surface* console = Capture("F1", "console");
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, console);
    ASSERT_EQ(320, console->w);
    ASSERT_EQ(240, console->h);
    const int area = (Title_Right - Title_Left) * (Title_Bottom - Title_Top);
    const int yellow_plain = Title_Yellow_Pixels(plain), yellow_console = Title_Yellow_Pixels(console);
    // The level alone has no title there; with the console the title's strokes are there, and
    // only strokes: glyphs of the atlas, not filled cells (the atlas cells are mostly empty).
    EXPECT_EQ(0, yellow_plain);
    EXPECT_GT(yellow_console, 40);
    EXPECT_LT(yellow_console, area / 2);
    SDL_FreeSurface(plain);
    SDL_FreeSurface(console);
    EXPECT_NE(std::string::npos, Output("console").find("Debug console shown"));
    // The console and the profiler found their meshes in the data.
    EXPECT_EQ(std::string::npos, Output("console").find("has no usable entry in its table"));
}

TEST_F(World_Overlay_Test, The_Performance_Counter_Shows_The_Profiler_Bars_Also_With_The_Console_Hidden)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    SDL_Surface* plain = Capture(nullptr, "plain");
    // Show the console, page on to "Performance", switch its counter on, hide the console.
    SDL_Surface* bars = Capture("F1,F3,F3,F3,F5,F1", "bars");
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, bars);
    EXPECT_EQ(0, Bar_Columns(plain));
    EXPECT_GE(Bar_Columns(bars), 2);
    // The console itself is hidden again.
    EXPECT_EQ(0, Title_Yellow_Pixels(bars));
    SDL_FreeSurface(plain);
    SDL_FreeSurface(bars);
}
