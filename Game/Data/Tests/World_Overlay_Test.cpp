// The real program over the built data, run headless from a folder of its own, with keys pressed
// in the level: the console's key shows its title over the level, drawn from its font atlas; its
// performance page's counter key shows the profiler's bars, also once the console is hidden. The
// same frame without the keys shows the level alone.
#include "Program_Run.h"

#include <SDL.h>

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// Where the console's title lies in a 320 x 240 window: its first line, at console y 30 to 46, in
// the 16:9 picture letterboxed to rows 30 to 210.
constexpr int Title_Left = 30, Title_Right = 170, Title_Top = 34, Title_Bottom = 50;

class World_Overlay_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_run.Prepare("world_overlay_", error)) << error;
        m_run.Write_Stream();
    }

    // Runs the program until it has captured its fifth frame in the level after the keys (names
    // separated by commas, or null) were pressed and released, and quit; the capture as ARGB
    // pixels, or null.
    SDL_Surface* Capture(const char* keys, const std::string& name)
    {
        const std::string path = m_run.Dir() + "/" + name + ".bmp";
        Program_Run::Options options = Program_Run::Capture_Options(path, "5");
        if (keys)
            options.environment.emplace_back("TESSERY_CAPTURE_KEYS", keys);
        options.console_file = name + ".out";
        const pid_t pid = m_run.Start(options);
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return nullptr;
        EXPECT_EQ(0, m_run.Wait_For_Exit(pid)) << Output(name);
        SDL_Surface* pixels = Testing::Load_Capture(path);
        EXPECT_NE(nullptr, pixels) << SDL_GetError() << Output(name);
        return pixels;
    }

    std::string Output(const std::string& name) const { return m_run.Console_File(name + ".out"); }

    Program_Run m_run;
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
