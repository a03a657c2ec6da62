// What the meadow shows along its recorded walk, as the real program draws it: the coin counter and
// the notice of a relic just picked up each in a row of their own under the health meter; the
// signs' captions still written over the fade to the quarry, while the level's picture dims under them.
// A run of the real program, headless.
#include "Frame_Pixels.h"
#include "Play_Fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using Testing::Error_Colour;
using Testing::Lines_With;
using Testing::Program_Run;
using Testing::Rgb;

namespace {

// The window: the 16:9 picture whole; menu x runs from -16/9 to 16/9 across it and y from 1 (top)
// to -1.
constexpr int Width = 480, Height = 270;
constexpr double Menu_Half_Width = 16.0 / 9.0;

int Pixel_X(double x) { return static_cast<int>(std::lround((x / Menu_Half_Width + 1) / 2 * Width)); }
int Pixel_Y(double y) { return static_cast<int>(std::lround((1 - y) / 2 * Height)); }

// The HUD's pale letters over the meadow's sky.
bool Letter(const Rgb& c) { return c.r > 180 && c.g > 180 && c.b > 160; }

// How many letter pixels the box (menu units) holds.
int Letters_In(const SDL_Surface& frame, double left, double right, double bottom, double top)
{
    int n = 0;
    for (int y = Pixel_Y(top); y <= Pixel_Y(bottom); ++y)
        for (int x = Pixel_X(left); x <= Pixel_X(right); ++x)
            n += Letter(Testing::Pixel_At(frame, x, y)) ? 1 : 0;
    return n;
}

} // namespace

class Play_Look_Test : public Testing::Play_Fixture {};

TEST_F(Play_Look_Test, The_Coin_Counter_And_A_Pick_Up_Notice_Keep_Apart_And_Signs_Stay_Over_The_Fade)
{
    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:480", "-h:270", "-startup_level:levels.meadow_gate"};
    // Step 331: a coin and the first relic were just taken, both counted on the HUD. Then the frame
    // before the walk out east, and one about three quarters into the fade to the quarry (a frame a
    // step; the fade takes a second).
    const std::string counters = m_run.Dir() + "/counters.bmp", before = m_run.Dir() + "/before.bmp",
                      fading = m_run.Dir() + "/fading.bmp";
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("meadow_gate.frames")},
                           {"TESSERY_RANDOM_SEED", "66"},
                           {"TESSERY_CAPTURE_KEYS", "Log=Input frames: step 300 at,Capture=" + counters +
                                                        ":31,Log=Transition triggered.,Capture=" + before +
                                                        ":1,Capture=" + fading + ":52"},
                           {"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/end.bmp"}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";
    Testing::Expect_Play_In_Picture(log);

    // The coin counter's row under the meter (its layout box, 0.70 to 0.78) and the notice's row
    // under it each hold their letters, and the band between them none: neither is drawn over the
    // other.
    SDL_Surface* hud = Testing::Load_Capture(counters);
    ASSERT_NE(nullptr, hud) << counters;
    ASSERT_EQ(Width, hud->w);
    const int counter = Letters_In(*hud, -1.60, -1.10, 0.70, 0.78);
    const int notice = Letters_In(*hud, -1.62, -1.10, 0.55, 0.645);
    const int between = Letters_In(*hud, -1.62, -1.10, 0.655, 0.69);
    SDL_FreeSurface(hud);
    EXPECT_GT(counter, 10) << "the coin counter";
    EXPECT_GT(notice, 10) << "the relic's notice";
    EXPECT_EQ(between, 0) << "the counter and the notice run into each other";

    // Before the fade the signs' captions are written in white; three quarters into it the picture
    // is dimmed to under half, and only the captions, written over the fade, still show bright: what
    // shows brighter than half is their white and its grey edges, none of the level's colours.
    SDL_Surface* lit = Testing::Load_Capture(before);
    ASSERT_NE(nullptr, lit) << before;
    const int white = Testing::Count_Pixels(*lit, [](const Rgb& c) { return std::min({c.r, c.g, c.b}) > 230; });
    SDL_FreeSurface(lit);
    EXPECT_GT(white, 50) << "the signs' captions are written";
    SDL_Surface* dim = Testing::Load_Capture(fading);
    ASSERT_NE(nullptr, dim) << fading;
    const auto bright = [](const Rgb& c) { return std::max({c.r, c.g, c.b}) > 128; };
    const int captions = Testing::Count_Pixels(*dim, [](const Rgb& c) { return std::min({c.r, c.g, c.b}) > 230; });
    const int coloured = Testing::Count_Pixels(*dim, [&](const Rgb& c) {
        return bright(c) && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 24;
    });
    SDL_FreeSurface(dim);
    EXPECT_GT(captions, 20) << "the signs' captions fade with the picture";
    EXPECT_EQ(coloured, 0) << "the level's picture is not dimmed under the captions";
}
