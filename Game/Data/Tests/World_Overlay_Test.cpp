// The real program over the built data, run headless from a folder of its own, with keys pressed
// in the level: the console's key shows its title over the level, drawn from its font atlas; its
// performance page's counter key shows the profiler's bars, also once the console is hidden. The
// same frame without the keys shows the level alone. One run captures the level, then the console,
// then the bars.
#include "Program_Run.h"

#include <SDL.h>

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// Where the console's title lies in a 320 x 240 window: its first line, at console y 30 to 46, in
// the 16:9 picture letterboxed to rows 30 to 210.
constexpr int Title_Left = 30, Title_Right = 170, Title_Top = 34, Title_Bottom = 50;

// The run's captures: the level alone, the console's title over it, and the bars with the console
// hidden again.
struct Overlay_Run {
    Program_Run run;
    std::string error; // why it could not be made
    int code = -1;
    std::string console;
};

class World_Overlay_Test : public ::testing::Test {
protected:
    static void TearDownTestSuite() { s_run.reset(); }
    void TearDown() override
    {
        for (SDL_Surface* pixels : m_captures)
            SDL_FreeSurface(pixels);
    }

    // Runs the program once (for the first test that asks): five frames into the level the level
    // alone, five after the console's key the console, and five after the performance page's
    // counter was switched on and the console hidden, the bars.
    static Overlay_Run& Run()
    {
        if (s_run)
            return *s_run;
        s_run = std::make_unique<Overlay_Run>();
        Overlay_Run& r = *s_run;
        if (!r.run.Prepare("world_overlay_", r.error))
            return r;
        r.run.Write_Stream();
        Program_Run::Options options = Program_Run::Capture_Options(r.run.Dir() + "/bars.bmp", "5");
        options.environment.emplace_back("TESSERY_CAPTURE_KEYS", "Capture=" + r.run.Dir() + "/plain.bmp:5,F1,Capture=" +
                                                                     r.run.Dir() + "/console.bmp:5,F3,F3,F3,F5,F1");
        r.code = r.run.Run(options);
        r.console = r.run.Console();
        return r;
    }
    // The run's capture of that name as ARGB pixels, or null.
    SDL_Surface* Capture(const std::string& name)
    {
        const Overlay_Run& r = Run();
        EXPECT_EQ("", r.error);
        EXPECT_EQ(0, r.code) << r.console;
        if (!r.error.empty())
            return nullptr;
        SDL_Surface* pixels = Testing::Load_Capture(r.run.Dir() + "/" + name + ".bmp");
        EXPECT_NE(nullptr, pixels) << SDL_GetError() << r.console;
        if (pixels != nullptr)
            m_captures.push_back(pixels);
        return pixels;
    }

    static std::unique_ptr<Overlay_Run> s_run;
    std::vector<SDL_Surface*> m_captures;
};

std::unique_ptr<Overlay_Run> World_Overlay_Test::s_run;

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
    SDL_Surface* plain = Capture("plain");
    SDL_Surface* console = Capture("console");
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
    EXPECT_NE(std::string::npos, Run().console.find("Debug console shown"));
    // The console and the profiler found their meshes in the data.
    EXPECT_EQ(std::string::npos, Run().console.find("has no usable entry in its table"));
}

TEST_F(World_Overlay_Test, The_Performance_Counter_Shows_The_Profiler_Bars_Also_With_The_Console_Hidden)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    SDL_Surface* plain = Capture("plain");
    // The console shown, paged on to "Performance", its counter switched on, the console hidden.
    SDL_Surface* bars = Capture("bars");
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, bars);
    EXPECT_EQ(0, Bar_Columns(plain));
    EXPECT_GE(Bar_Columns(bars), 2);
    // The console itself is hidden again.
    EXPECT_EQ(0, Title_Yellow_Pixels(bars));
}
