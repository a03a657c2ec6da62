// The pause menu as the real program draws it: Escape in the quarry steps opens it over the level;
// a frame captured afterwards shows its dark panel in the middle with its three lines on it, and
// the level's sky beside the panel.
#include "Program_Run.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// The 16:9 picture letterboxed in the 320 x 240 window; menu x runs from -16/9 to 16/9 across it
// and y from 1 (top) to -1.
constexpr int Width = 320, Height = 240, Picture_Top = 30, Picture_Height = 180;
constexpr double Menu_Half_Width = 16.0 / 9.0;

int Pixel_X(double x) { return static_cast<int>(std::lround((x / Menu_Half_Width + 1) / 2 * Width)); }
int Pixel_Y(double y) { return static_cast<int>(std::lround(Picture_Top + (1 - y) / 2 * Picture_Height)); }

struct Rgb {
    int r, g, b;
};

class Screen_Pause_Frame_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_run.Prepare("screen_pause_", error)) << error;
        m_run.Write_Stream();
    }
    void TearDown() override
    {
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
    }

    Rgb At(int px, int py) const
    {
        Uint32 argb;
        std::memcpy(&argb, static_cast<const unsigned char*>(m_pixels->pixels) + py * m_pixels->pitch + px * 4, 4);
        return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
    }
    static bool Is_Dark(const Rgb& c) { return c.r < 0x40 && c.g < 0x40 && c.b < 0x40; }
    // The highlighted line's gold.
    static bool Is_Gold(const Rgb& c) { return c.r > 0x90 && c.g > 0x70 && c.b < c.r - 0x40; }
    // The other lines' dim brown on the dark panel: warmer than the panel's blue-grey.
    static bool Is_Dim_Ink(const Rgb& c) { return c.r > 0x40 && c.r > c.b + 0x20; }
    template <class Test>
    int Count_In(Test test, double x0, double x1, double y_low, double y_high) const
    {
        int n = 0;
        for (int py = Pixel_Y(y_high); py <= Pixel_Y(y_low); ++py)
            for (int px = Pixel_X(x0); px <= Pixel_X(x1); ++px)
                n += test(At(px, py));
        return n;
    }

    Program_Run m_run;
    SDL_Surface* m_pixels = nullptr;
};

} // namespace

TEST_F(Screen_Pause_Frame_Test, Escape_Opens_The_Pause_Menu_Over_The_Level)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string capture = m_run.Dir() + "/pause.bmp";
    // Escape as soon as the level shows, before its first hint could hold the game; the frame
    // counted lies well after the menu's fade-in.
    Program_Run::Options options = Program_Run::Capture_Options(capture, "90");
    options.arguments.push_back("-startup_level:levels.quarry_steps");
    options.environment.push_back({"TESSERY_CAPTURE_KEYS", "Escape:10"});
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    const std::string console = m_run.Console();
    ASSERT_NE(std::string::npos, console.find("## Local system wants to pause the game (reason 3)")) << console;
    m_pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
    ASSERT_EQ(Width, m_pixels->w);
    ASSERT_EQ(Height, m_pixels->h);

    // The panel (-0.8 to 0.8, 0.5 to -0.7): dark inside, away from its lines; the sky beside it.
    struct Point {
        const char* what;
        double x, y;
        bool dark;
    } points[] = {
        {"panel, below the lines", 0.0, -0.3, true},
        {"panel, left edge", -0.77, 0.45, true},
        {"panel, right edge", 0.77, -0.6, true},
        {"sky right of the panel", 1.1, 0.45, false},
        {"sky left of the panel", -1.1, 0.45, false},
    };
    for (const Point& p : points) {
        const Rgb c = At(Pixel_X(p.x), Pixel_Y(p.y));
        EXPECT_EQ(p.dark, Is_Dark(c)) << p.what << ": " << c.r << ", " << c.g << ", " << c.b;
    }
    // Three lines 0.12 apart from 0.38 down: the first (resume, selected) in gold, the other two
    // (leaderboards, quit) dim; no text above the first or below the last.
    EXPECT_GT(Count_In(Is_Gold, -0.4, 0.4, 0.27, 0.37), 40) << "no gold text in the first line";
    EXPECT_GT(Count_In(Is_Dim_Ink, -0.4, 0.4, 0.15, 0.25), 20) << "no text in the second line";
    EXPECT_GT(Count_In(Is_Dim_Ink, -0.4, 0.4, 0.03, 0.13), 20) << "no text in the third line";
    EXPECT_EQ(0, Count_In(Is_Gold, -0.7, 0.7, 0.41, 0.48)) << "text above the list";
    EXPECT_EQ(0, Count_In(Is_Dim_Ink, -0.7, 0.7, -0.25, -0.05)) << "a fourth line";
}
