// The challenge begin screen as the real program draws it: started in the quarry's trial, the game
// pauses and shows the trial's description over the menus' veil, with no panel, the level held
// black behind it until play has run a moment.
#include "Menu_Frame_Fixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class Screen_Challenge_Frame_Test : public Testing::Menu_Frame_Fixture {
protected:
    Screen_Challenge_Frame_Test() : Menu_Frame_Fixture("screen_challenge_") {}
    // The menus' grey text over the veil.
    static bool Is_Ink(const Rgb& c) { return c.r > 0x28 && c.g > 0x28; }
};

} // namespace

TEST_F(Screen_Challenge_Frame_Test, A_Trial_Begins_With_Its_Description_Over_The_Level)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string capture = m_run.Dir() + "/challenge_begin.bmp";
    Program_Run::Options options;
    options.paced = true;
    options.skip_level_waits = true;
    options.environment = {{"TESSERY_CAPTURE_FRAMES", "5"},
                           {"TESSERY_CAPTURE_AFTER_SCREEN", "Screen_Challenge_Begin"},
                           {"TESSERY_CAPTURE_PATH", capture}};
    options.arguments.push_back("-startup_level:levels.quarry_trial");
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    const std::string console = m_run.Console();
    ASSERT_NE(std::string::npos, console.find("Screen_Game: a challenge begins")) << console;
    m_pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
    ASSERT_EQ(Width, m_pixels->w);
    ASSERT_EQ(Height, m_pixels->h);

    // The veil darkens the level alike inside the page's text column and beside it: no panel's edge.
    struct Point {
        const char* what;
        double x, y;
    } points[] = {
        {"top left of the text", -1.15, 0.7},
        {"bottom right of the text", 1.15, -0.72},
        {"left of the text", -1.5, 0.5},
        {"right of the text", 1.5, 0.5},
    };
    for (const Point& p : points) {
        const Rgb c = At(Pixel_X(p.x), Pixel_Y(p.y));
        EXPECT_TRUE(Is_Dark(c)) << p.what << ": " << c.r << ", " << c.g << ", " << c.b;
    }
    const Rgb inside = At(Pixel_X(-1.15), Pixel_Y(0.5)), beside = At(Pixel_X(-1.25), Pixel_Y(0.5));
    EXPECT_LT(std::abs(inside.r - beside.r) + std::abs(inside.g - beside.g) + std::abs(inside.b - beside.b), 12)
        << "an edge between " << inside.r << ", " << inside.g << ", " << inside.b << " and " << beside.r << ", "
        << beside.g << ", " << beside.b;
    // The trials' loading picture may linger under the page (a page holds the loading overlay
    // still): its soft edges melt into the level, so no box stands around the page's lines. The
    // picture's box spans x -1 to 1 and y 0.55 to -0.575; across each of its sides, along lines
    // clear of text, no step from one pixel to the next.
    auto largest_step = [&](double x0, double y0, double x1, double y1) {
        int largest = 0;
        const int steps = 2 * std::max(std::abs(Pixel_X(x1) - Pixel_X(x0)), std::abs(Pixel_Y(y1) - Pixel_Y(y0)));
        Rgb last = At(Pixel_X(x0), Pixel_Y(y0));
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            const Rgb c = At(Pixel_X(x0 + (x1 - x0) * t), Pixel_Y(y0 + (y1 - y0) * t));
            largest = std::max(largest, std::abs(c.r - last.r) + std::abs(c.g - last.g) + std::abs(c.b - last.b));
            last = c;
        }
        return largest;
    };
    const struct {
        const char* side;
        double x0, y0, x1, y1;
    } sides[] = {
        {"left", -1.2, -0.42, -0.8, -0.42},
        {"right", 0.8, -0.42, 1.2, -0.42},
        {"top", -0.6, 0.47, -0.6, 0.63},
        {"bottom", -0.6, -0.45, -0.6, -0.7},
    };
    for (const auto& side : sides)
        EXPECT_LT(largest_step(side.x0, side.y0, side.x1, side.y1), 24) << "an edge along the picture's " << side.side;
    // The title, the common description and the trial's own lines read over the veil.
    EXPECT_GT(Count_In(Is_Ink, -1.0, 1.0, 0.54, 0.66), 20) << "no title";
    EXPECT_GT(Count_In(Is_Ink, -1.0, 1.0, 0.14, 0.44), 20) << "no common description";
    EXPECT_GT(Count_In(Is_Ink, -1.0, 1.0, -0.3, 0.1), 20) << "no description of the trial";
    EXPECT_EQ(0, Count_In(Is_Ink, -1.0, 1.0, -0.5, -0.34)) << "text between the description and the prompt";
    EXPECT_GT(Count_In(Is_Ink, -1.1, 1.1, -0.72, -0.58), 20) << "no prompt to go on";
}

// Past its description the trial's level comes in from black: a moment after play runs again the
// picture is still black, and a little later the level shows.
TEST_F(Screen_Challenge_Frame_Test, After_Its_Description_A_Trial_Fades_In_From_Black)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string held = m_run.Dir() + "/held.bmp", clear = m_run.Dir() + "/clear.bmp";
    Program_Run::Options options;
    options.paced = true;
    options.skip_level_waits = true;
    options.environment = {{"TESSERY_CAPTURE_KEYS", "Screen=Screen_Challenge_Begin,Return,Screen=Screen_Game,Capture=" +
                                                        held + ":1,Capture=" + clear + ":45"},
                           {"TESSERY_CAPTURE_FRAMES", "5"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/last.bmp"}};
    options.arguments.push_back("-startup_level:levels.quarry_trial");
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    // The level's middle, clear of the HUD along the picture's edges.
    const auto lit = [](const Rgb& c) { return c.r > 0x18 || c.g > 0x18 || c.b > 0x18; };
    const struct {
        const char* path;
        bool black;
    } frames[] = {{held.c_str(), true}, {clear.c_str(), false}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.path);
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
        m_pixels = Testing::Load_Capture(f.path);
        ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
        const int shown = Count_In(lit, -1.2, 1.2, -0.4, 0.5);
        if (f.black)
            EXPECT_EQ(0, shown) << "the level shows through";
        else
            EXPECT_GT(shown, 2000) << "the level is still dark";
    }
}
