// The pause menu as the real program draws it: Escape in the quarry steps opens it over the level;
// a frame captured afterwards shows its four lines over the menus' in-game veil, through which the
// level stays in sight. The options and the settings opened from it stand on the same veil, with no
// box of their own.
#include "Menu_Frame_Fixture.h"

#include <algorithm>
#include <cstdlib>
#include <SDL.h>
#include <iterator>
#include <string>
#include <vector>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class Screen_Pause_Frame_Test : public Testing::Menu_Frame_Fixture {
protected:
    Screen_Pause_Frame_Test() : Menu_Frame_Fixture("screen_pause_") {}
    // The highlighted line's gold (green near 0.8 of its red); the other lines' amber, as bright
    // (the font raises it to read on the menus' dark grounds), has green near 0.66 of its red.
    static bool Is_Gold(const Rgb& c) { return c.r > 0x90 && c.g * 100 > c.r * 74 && c.b < c.r - 0x40; }
    // The other lines' amber: warmer than the veiled level around them.
    static bool Is_Dim_Ink(const Rgb& c) { return c.r > 0x40 && c.r > c.b + 0x20; }
};

} // namespace

TEST_F(Screen_Pause_Frame_Test, Escape_Opens_The_Pause_Menu_Over_The_Level)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string capture = m_run.Dir() + "/pause.bmp";
    // Escape as soon as the level shows, before its first hint could hold the game; the frame
    // counted lies well after the menu's fade-in.
    Program_Run::Options options = Program_Run::Capture_Options(m_run.Dir() + "/end.bmp", "1");
    options.arguments.push_back("-startup_level:levels.quarry_steps");
    // The level's first frame, before Escape, shows it unveiled. After the pause, its options and
    // their settings are opened, each captured once its fade-in is over.
    const std::string unveiled = m_run.Dir() + "/unveiled.bmp";
    options.environment.push_back(
        {"TESSERY_CAPTURE_KEYS", "Capture=" + unveiled + ":1,Escape:10,Capture=" + capture +
                                     ":90,Down,Down,Return,Screen=Screen_Options,Capture=" + m_run.Dir() +
                                     "/options.bmp:40,Down,Down,Return,Screen=Screen_Settings,Capture=" + m_run.Dir() +
                                     "/settings.bmp:40,Escape,Screen=Screen_Options,Escape,Screen=Screen_Pause,F13:40,"
                                     "Down,Return,Screen=Screen_Pause_Quit,Capture=" + m_run.Dir() + "/quit.bmp:40"});
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    const std::string console = m_run.Console();
    ASSERT_NE(std::string::npos, console.find("## Local system wants to pause the game (reason 3)")) << console;
    m_pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
    ASSERT_EQ(Width, m_pixels->w);
    ASSERT_EQ(Height, m_pixels->h);

    // Four lines 0.12 apart from 0.38 down: the first (resume, selected) in gold, the others
    // (leaderboards, options, quit) dim; no text above the first or below the last. Each frame is one
    // step (paced), so the selected line's pulse stands at the same moment on any machine: most of its
    // ink is gold, and none of the other lines' is.
    const int first_ink = Count_In(Is_Dim_Ink, -0.4, 0.4, 0.27, 0.37);
    EXPECT_GT(first_ink, 20) << "no text in the first line";
    EXPECT_GT(2 * Count_In(Is_Gold, -0.4, 0.4, 0.27, 0.37), first_ink) << "the first line is not gold";
    for (const double top : {0.25, 0.13, 0.01}) {
        SCOPED_TRACE(top);
        EXPECT_GT(Count_In(Is_Dim_Ink, -0.4, 0.4, top - 0.1, top), 20) << "no text in the line";
        EXPECT_EQ(0, Count_In(Is_Gold, -0.4, 0.4, top - 0.1, top)) << "a line not selected is gold";
    }
    EXPECT_EQ(0, Count_In(Is_Gold, -0.7, 0.7, 0.41, 0.48)) << "text above the list";
    EXPECT_EQ(0, Count_In(Is_Dim_Ink, -0.7, 0.7, -0.37, -0.17)) << "a fifth line";

    // The level shows through the veil everywhere around the lines, and on the pages opened from the
    // pause alike: each point of the level's bright sky (in the unveiled frame) is dark, most of its
    // light veiled but not all (the veil is no black box).
    SDL_FreeSurface(m_pixels);
    m_pixels = Testing::Load_Capture(unveiled);
    ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
    struct Point {
        const char* what;
        double x, y;
    } points[] = {
        {"sky left of the lines", -1.1, 0.45}, {"sky far left", -1.3, 0.0},    {"sky at the lines' left", -0.75, 0.45},
        {"sky above the lines", 0.0, 0.7},     {"sky far right", 1.6, 0.2},
    };
    auto sum = [](const Rgb& c) { return c.r + c.g + c.b; };
    std::vector<int> unveiled_sums;
    for (const Point& p : points) {
        const Rgb c = At(Pixel_X(p.x), Pixel_Y(p.y));
        ASSERT_GT(sum(c), 300) << p.what << " is no bright sky in the level: " << c.r << ", " << c.g << ", " << c.b;
        unveiled_sums.push_back(sum(c));
    }
    // The options last: their lines are read below.
    for (const char* page : {"pause", "settings", "options"}) {
        SDL_FreeSurface(m_pixels);
        m_pixels = Testing::Load_Capture(m_run.Dir() + "/" + page + ".bmp");
        ASSERT_NE(nullptr, m_pixels) << page << ": " << SDL_GetError();
        for (size_t i = 0; i < std::size(points); ++i) {
            const Rgb c = At(Pixel_X(points[i].x), Pixel_Y(points[i].y));
            SCOPED_TRACE(std::string(page) + ", " + points[i].what + ": " + std::to_string(c.r) + ", " +
                         std::to_string(c.g) + ", " + std::to_string(c.b));
            EXPECT_TRUE(Is_Dark(c));
            EXPECT_LT(2 * sum(c), unveiled_sums[i]) << "less than half the level's light veiled";
            EXPECT_GT(10 * sum(c), unveiled_sums[i]) << "the level is not in sight";
        }
    }
    // The options' lines read over the veil: the first (selected) in gold, three more below it.
    EXPECT_GT(Count_In(Is_Gold, -0.5, 0.5, 0.3, 0.42), 10) << "the options' first line";
    EXPECT_GT(Count_In(Is_Dim_Ink, -0.5, 0.5, 0.05, 0.3), 30) << "the options' other lines";
    SDL_FreeSurface(m_pixels);

    // The quit question over the pause: its box shows its own texts only. The pause's lines, still
    // drawn under it, do not read through the solid box above and beside the question.
    m_pixels = Testing::Load_Capture(m_run.Dir() + "/quit.bmp");
    ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
    // Through a box that let them, the lines would read as a faint grey a little above its dark blue.
    auto shows_through = [](const Rgb& c) {
        return c.r >= 0x1C && c.r < 0x70 && c.g >= 0x1C && std::abs(c.r - c.g) < 0x10;
    };
    EXPECT_LT(Count_In(shows_through, -0.4, 0.4, 0.30, 0.36), 8) << "the pause's first line under the question";
    EXPECT_LT(Count_In(shows_through, -0.4, 0.4, -0.08, -0.01), 8) << "the pause's last line under the question";
    EXPECT_GT(Count_In(Is_Gold, -0.9, 0.9, -0.45, -0.05), 5) << "the question's chosen answer";
}


// Paused in the level's first step, the loading picture (fading since the level was built, still
// well lit) holds still under the page: the menus' veil lies over it as over the level, so that every
// line of the pause reads, the dim ones on the picture's sky and orange included.
TEST_F(Screen_Pause_Frame_Test, A_Pause_As_The_Level_Starts_Reads_Over_The_Held_Loading_Picture)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string start = m_run.Dir() + "/start.bmp";
    const std::string capture = m_run.Dir() + "/pause.bmp";
    Program_Run::Options options;
    options.paced = true;
    // The load screen's least time holds the picture at full strength until play begins.
    options.skip_level_waits = false;
    options.arguments.push_back("-startup_level:levels.meadow_gate");
    options.environment = {{"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/end.bmp"},
                           {"TESSERY_CAPTURE_KEYS", "Log=Game_Manager: state_gameplay,Capture=" + start +
                                                        ":1,Escape,Screen=Screen_Pause,F13:90,Capture=" + capture +
                                                        ":1"}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    ASSERT_NE(std::string::npos, m_run.Console().find("## Local system wants to pause the game (reason 3)"))
        << m_run.Console();

    auto luma = [](const Rgb& c) { return (2 * c.r + 5 * c.g + c.b) / 8; };
    // The four lines' bands (as above), across the picture's middle.
    const double tops[] = {0.37, 0.25, 0.13, 0.01};
    const double x0 = -0.4, x1 = 0.4;
    // A band's ground: its median brightness (a line's strokes are a few of its pixels).
    auto ground_of = [&](double top) {
        std::vector<int> lumas;
        for (int py = Pixel_Y(top); py <= Pixel_Y(top - 0.1); ++py)
            for (int px = Pixel_X(x0); px <= Pixel_X(x1); ++px)
                lumas.push_back(luma(At(px, py)));
        std::nth_element(lumas.begin(), lumas.begin() + lumas.size() / 2, lumas.end());
        return lumas[lumas.size() / 2];
    };
    // As play begins the picture, fading out since the level was built, still stands lit behind
    // where the lines come (over the black of the load screen).
    m_pixels = Testing::Load_Capture(start);
    ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
    for (const double top : tops)
        EXPECT_GE(ground_of(top), 0x30) << top << ": no loading picture held as the pause opens";
    SDL_FreeSurface(m_pixels);

    m_pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
    for (const double top : tops) {
        SCOPED_TRACE(top);
        const int ground = ground_of(top);
        EXPECT_LT(ground, 0x40) << "the picture is not veiled under the line";
        // Readable: strokes of the line's warm ink well above its ground.
        const int ink = Count_In([&](const Rgb& c) { return c.r > c.b + 0x20 && luma(c) > ground + 0x28; }, x0, x1,
                                 top - 0.1, top);
        EXPECT_GT(ink, 20) << "the line does not stand out of its ground " << ground;
    }
}
