// The HUD as the real program draws it: in the level the player's health meter lies at the top left
// of the picture, filled in its red while the player is unhurt, with the sky around it; once the
// player has landed in the meadow the tip about the switch shows in its box at the right. One run
// captures both frames.
#include "Frame_Pixels.h"
#include "Program_Run.h"
#include "Scenery_Colours.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// The 16:9 picture letterboxed in the 320 x 240 window; menu x runs from -16/9 to 16/9 across it
// and y from 1 (top) to -1.
constexpr int Width = 320, Picture_Top = 30, Picture_Height = 180;
constexpr double Menu_Half_Width = 16.0 / 9.0;

int Pixel_X(double x) { return static_cast<int>(std::lround((x / Menu_Half_Width + 1) / 2 * Width)); }
int Pixel_Y(double y) { return static_cast<int>(std::lround(Picture_Top + (1 - y) / 2 * Picture_Height)); }

using Testing::Rgb;

Rgb Pixel(const SDL_Surface* s, int x, int y) { return Testing::Pixel_At(*s, x, y); }

// The run, made by the first test that reads it: frames 5 and 40 in the level.
struct Hud_Run {
    Program_Run run;
    std::string error; // why it could not be made
    int code = -1;
    std::string console;
};

class World_Hud_Frame_Test : public ::testing::Test {
protected:
    static void TearDownTestSuite() { s_run.reset(); }
    void TearDown() override
    {
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
    }
    // Loads the run's capture of that frame.
    void Load_Frame(const char* frames)
    {
        if (!s_run) {
            s_run = std::make_unique<Hud_Run>();
            if (s_run->run.Prepare("world_hud_", s_run->error)) {
                s_run->run.Write_Stream();
                s_run->code = s_run->run.Run(Program_Run::Capture_Options(s_run->run.Dir() + "/hud.bmp", "5,40"));
                s_run->console = s_run->run.Console();
            }
        }
        ASSERT_EQ("", s_run->error);
        ASSERT_EQ(0, s_run->code) << s_run->console;
        m_pixels = Testing::Load_Capture(s_run->run.Dir() + "/hud_" + frames + ".bmp");
        ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
    }

    static std::unique_ptr<Hud_Run> s_run;
    SDL_Surface* m_pixels = nullptr;
};

std::unique_ptr<Hud_Run> World_Hud_Frame_Test::s_run;

} // namespace

TEST_F(World_Hud_Frame_Test, The_Health_Meter_Is_Drawn_Full_At_The_Top_Left)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    ASSERT_NO_FATAL_FAILURE(Load_Frame("5"));
    const SDL_Surface* pixels = m_pixels;

    struct Point {
        const char* what;
        double x, y;
        bool red;
    } points[] = {
        {"meter, near its start", -1.6, 0.9, true},
        {"meter, near its end", -1.0, 0.9, true},
        {"below the meter", -1.3, 0.75, false},
        {"past the meter's end", -0.8, 0.9, false},
    };
    for (const Point& p : points) {
        const auto [r, g, b] = Pixel(pixels, Pixel_X(p.x), Pixel_Y(p.y));
        const bool red = r > 0x90 && g < 0x50 && b < 0x50;
        EXPECT_EQ(p.red, red) << p.what << ": " << r << ", " << g << ", " << b;
    }
}

TEST_F(World_Hud_Frame_Test, The_Landing_Tip_Is_Written_In_Its_Box)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // The player lands some 20 steps into the level; the tip, long enough to be held the longest,
    // then shows for 4.8 s (288 steps), faded in after the first 8: frame 40 (a step each) falls
    // within it.
    ASSERT_NO_FATAL_FAILURE(Load_Frame("40"));
    const SDL_Surface* pixels = m_pixels;

    // Inside the box (its layout box "HUDTipBG" less a pixel or two at each edge): the box's dark
    // blue where no letter is, and letters far brighter than it.
    int box = 0, letters = 0, all = 0;
    for (int y = Pixel_Y(0.64); y <= Pixel_Y(0.4); ++y)
        for (int x = Pixel_X(0.77); x <= Pixel_X(1.7); ++x) {
            const Rgb c = Pixel(pixels, x, y);
            ++all;
            if (c.r < 0x40 && c.g < 0x50 && c.b < 0x70 && c.b > c.r)
                ++box;
            else if (c.r + c.g + c.b > 3 * 0x70)
                ++letters;
        }
    EXPECT_GT(box, all / 2) << "the box is drawn";
    EXPECT_GT(letters, 20) << "the tip is written in it";
    EXPECT_GT(box + letters, all * 9 / 10) << "nothing else shows through";
}

// The game's geometry is drawn with 4 samples and resolved: where the flag by the entry slants
// into the sky, the first pixel below the sky in most columns is a blend of the two, a single
// pixel deep (not a blur), where a picture of whole pixels would show the flag's own colour.
// Whether c is a blend of the colours above and below it: every channel between theirs, and apart
// from both.
static bool Flag_Edge_Blend(const Rgb& above, const Rgb& c, const Rgb& below)
{
    auto within = [](int a, int v, int b) { return v >= std::min(a, b) - 6 && v <= std::max(a, b) + 6; };
    auto apart = [](const Rgb& a, const Rgb& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
    };
    return within(above.r, c.r, below.r) && within(above.g, c.g, below.g) && within(above.b, c.b, below.b) &&
           apart(c, above) && apart(c, below);
}

TEST_F(World_Hud_Frame_Test, The_Flags_Slanted_Edge_Is_Smoothed_By_The_Samples)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    ASSERT_NO_FATAL_FAILURE(Load_Frame("40"));
    const SDL_Surface* pixels = m_pixels;
    // The sky there, well above its paler horizon (blue over red by about 90): even a quarter of the
    // white cloth blended in takes it well below that.
    auto sky = [](const Rgb& c) { return Scenery_Colours::Fields_Sky(c) && c.b > c.r + 78; };
    auto flag = [](const Rgb& c) { return c.r > 0xD0 && std::abs(c.g - c.b) <= 0x10; };
    // The flag's cloth hangs from its pole at the left, its top edge falling to the right about
    // half a menu unit up the picture; the columns of the cloth, from under the sky above them.
    int blended = 0, whole = 0;
    for (int x = Pixel_X(-1.49); x <= Pixel_X(-1.25); ++x)
        for (int y = Pixel_Y(0.1); y <= Pixel_Y(-0.2); ++y) {
            const Rgb c = Pixel(pixels, x, y);
            if (sky(c))
                continue;
            if (flag(c)) {
                ++whole;
            } else if (Flag_Edge_Blend(Pixel(pixels, x, y - 1), c, Pixel(pixels, x, y + 1)) && flag(Pixel(pixels, x, y + 1))) {
                ++blended;
            }
            break;
        }
    EXPECT_GE(blended + whole, 15) << "the cloth's edge lies in the region";
    EXPECT_GE(blended, 8) << "the edge is smoothed";
    EXPECT_GE(blended, whole);
}
