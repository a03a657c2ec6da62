// The levels' decorations as the real program draws them: a frame read back from the back buffer
// after a second of play shows each level's flag, its pole and its cloth. (The sparks are not
// looked for here: the drawn frames step them by the time each frame took, so how many are alive
// depends on the machine's speed; their emission is checked in-process.)
#include "Core/Poll_Until.h"

#include <SDL.h>

#include <cmath>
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

// Window and picture: the 16:9 picture letterboxed in a 320 x 240 window, its centre on the
// camera's height (the levels' entry points lie at height 0), some 11 to 12 pixels a unit. Heights
// are all the test needs: the flag is looked for along rows, so where the camera stands across the
// level does not matter.
constexpr int Width = 320, Height = 240;
constexpr double Scale = 11.8; // pixels per unit, to a few per cent

int Pixel_Y(double y) { return static_cast<int>(std::lround(Height / 2 - y * Scale)); }

struct Rgb {
    int r, g, b;
};

bool Near(const Rgb& want, const Rgb& got)
{
    return std::abs(want.r - got.r) <= 10 && std::abs(want.g - got.g) <= 10 && std::abs(want.b - got.b) <= 10;
}

// A folder of its own holding the program (linked) and its data file; the program writes the
// frame's capture and quits.
class World_Decor_Frame_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* program = getenv("TESSERY_PROGRAM");
        const char* stream = getenv("TESSERY_STREAM_FILE");
        ASSERT_NE(nullptr, program);
        ASSERT_NE(nullptr, stream);
        char folder[] = "world_decor_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_dir = fs::absolute(folder).string();
        m_program = m_dir + "/Tessery";
        if (link(program, m_program.c_str()) != 0)
            fs::copy_file(program, m_program);
        fs::copy_file(stream, m_dir + "/stream.dat");
    }
    void TearDown() override
    {
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Runs the program until it has written the capture of its 60th frame in the level; extra is
    // one more argument or null. False when it did not end cleanly or wrote no picture.
    bool Capture(const char* extra)
    {
        const std::string capture = m_dir + "/frame.bmp";
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_DATA_HOME", (m_dir + "/home").c_str(), 1);
            setenv("TESSERY_ONLINE_DIR", (m_dir + "/online").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("TESSERY_ASSERT_ANSWER", "ignore", 1);
            setenv("TESSERY_CAPTURE_FRAMES", "60", 1);
            setenv("TESSERY_CAPTURE_IN_LEVEL", "1", 1);
            setenv("TESSERY_CAPTURE_PATH", capture.c_str(), 1);
            if (chdir(m_dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout))
                _exit(126);
            execl(m_program.c_str(), m_program.c_str(), "-windowed", "-w:320", "-h:240", extra, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid < 0)
            return false;
        int status = 0;
        // A run under a software rasteriser and an emulator on a busy machine: a long guard.
        if (!Testing::Poll_Until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::milliseconds(600000))) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return false;
        SDL_Surface* image = SDL_LoadBMP(capture.c_str());
        if (image == nullptr)
            return false;
        m_pixels = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(image);
        return m_pixels != nullptr && m_pixels->w == Width && m_pixels->h == Height;
    }

    // The first column from px0 (inclusive) to px1 (exclusive) in the row at height y whose pixel
    // has the colour, or -1.
    int Find_In_Row(double y, int px0, int px1, const Rgb& colour) const
    {
        for (int px = px0; px < px1; ++px)
            if (Near(colour, At_Pixel(px, Pixel_Y(y))))
                return px;
        return -1;
    }

    Rgb At_Pixel(int px, int py) const
    {
        Uint32 argb;
        std::memcpy(&argb, static_cast<const unsigned char*>(m_pixels->pixels) + py * m_pixels->pitch + px * 4, 4);
        return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
    }

    std::string m_dir;
    std::string m_program;
    SDL_Surface* m_pixels = nullptr;
};

} // namespace

TEST_F(World_Decor_Frame_Test, Each_Level_Shows_Its_Flag_On_Its_Pole)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    struct Case {
        const char* argument;
        const char* level;
        Rgb pole;
        Rgb cloth; // halfway down the cloth near the pole: about the mean of its two colours
    };
    const Case cases[] = {
        {nullptr, "levels.meadow_gate", {0x60, 0x40, 0x20}, {230, 147, 147}},
        {"-startup_level:levels.quarry_steps", "levels.quarry_steps", {0x30, 0x30, 0x30}, {147, 147, 140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        if (m_pixels != nullptr) {
            SDL_FreeSurface(m_pixels);
            m_pixels = nullptr;
        }
        ASSERT_TRUE(Capture(c.argument));
        // The flag stands left of the level's middle: its pole reaches down to the ground...
        const int pole = Find_In_Row(-3.0, 0, Width / 2, c.pole);
        ASSERT_GE(pole, 0);
        EXPECT_GE(Find_In_Row(-5.5, pole - 2, pole + 3, c.pole), 0);
        // ...and its cloth hangs from the pole's top, whatever the wave's phase, on its right only.
        const int cloth = Find_In_Row(-0.8, 0, Width, c.cloth);
        ASSERT_GE(cloth, 0);
        EXPECT_GT(cloth, pole);
        EXPECT_LT(cloth, pole + static_cast<int>(Scale));
        EXPECT_LT(Find_In_Row(-0.8, pole + static_cast<int>(3.0 * Scale), Width, c.cloth), 0);
    }
}
