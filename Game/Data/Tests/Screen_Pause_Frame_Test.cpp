// The pause menu as the real program draws it: Escape in the quarry steps opens it over the level;
// a frame captured afterwards shows its dark panel in the middle with its four lines on it, and
// the level's sky beside the panel. The options and the settings opened from it stand on panels too.
#include "Menu_Frame_Fixture.h"

#include <cstdlib>
#include <SDL.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class Screen_Pause_Frame_Test : public Testing::Menu_Frame_Fixture {
protected:
    Screen_Pause_Frame_Test() : Menu_Frame_Fixture("screen_pause_") {}
    // The highlighted line's gold.
    static bool Is_Gold(const Rgb& c) { return c.r > 0x90 && c.g > 0x70 && c.b < c.r - 0x40; }
    // The other lines' dim brown on the dark panel: warmer than the panel's blue-grey.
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

    // The panel (-0.8 to 0.8, 0.5 to -0.7): dark inside, away from its lines; the sky beside it.
    struct Point {
        const char* what;
        double x, y;
        bool dark;
    } points[] = {
        {"panel, below the lines", 0.0, -0.3, true},
        {"panel, left edge", -0.77, 0.45, true},
        {"panel, right edge", 0.77, -0.6, true},
        // Lower than on the left: the HUD's tip box (the region just discovered) stands at the top right.
        {"sky right of the panel", 1.1, 0.0, false},
        {"sky left of the panel", -1.1, 0.45, false},
    };
    for (const Point& p : points) {
        const Rgb c = At(Pixel_X(p.x), Pixel_Y(p.y));
        EXPECT_EQ(p.dark, Is_Dark(c)) << p.what << ": " << c.r << ", " << c.g << ", " << c.b;
    }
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

    // Beside the panel the level shows through the pause's veil: the sky is still in sight but its
    // colour has moved from the unveiled frame's.
    const Rgb veiled_left = At(Pixel_X(-1.1), Pixel_Y(0.45)), veiled_right = At(Pixel_X(1.1), Pixel_Y(0.0));
    SDL_FreeSurface(m_pixels);
    m_pixels = Testing::Load_Capture(unveiled);
    ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
    const Rgb left = At(Pixel_X(-1.1), Pixel_Y(0.45)), right = At(Pixel_X(1.1), Pixel_Y(0.0));
    auto moved = [](const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); };
    EXPECT_GT(moved(left, veiled_left), 12) << "left: " << left.r << ", " << left.g << ", " << left.b;
    EXPECT_GT(moved(right, veiled_right), 12) << "right: " << right.r << ", " << right.g << ", " << right.b;
    SDL_FreeSurface(m_pixels);

    // The pages opened from the pause: their lines stand on the boxes they have in the front end
    // (the options on the list's box, the settings on the large one), not on the bare level.
    struct Page_Point {
        const char* page;
        const char* what;
        double x, y;
    } page_points[] = {
        {"options", "box, top left", -0.75, 0.45},
        {"options", "box, bottom right", 0.75, -0.65},
        {"settings", "box, top left", -1.45, 0.75},
        {"settings", "box, left of the lines", -1.3, 0.0},
        {"settings", "box, bottom right", 1.45, -0.75},
    };
    std::string loaded;
    m_pixels = nullptr;
    for (const Page_Point& p : page_points) {
        if (loaded != p.page) {
            if (m_pixels != nullptr)
                SDL_FreeSurface(m_pixels);
            loaded = p.page;
            m_pixels = Testing::Load_Capture(m_run.Dir() + "/" + p.page + ".bmp");
            ASSERT_NE(nullptr, m_pixels) << p.page << ": " << SDL_GetError();
        }
        const Rgb c = At(Pixel_X(p.x), Pixel_Y(p.y));
        EXPECT_TRUE(Is_Dark(c)) << p.page << ", " << p.what << ": " << c.r << ", " << c.g << ", " << c.b;
    }

    SDL_FreeSurface(m_pixels);

    // The quit question over the pause: its box shows its own texts only. The pause's lines, once
    // drawn on under it, read through the box above and beside the question.
    m_pixels = Testing::Load_Capture(m_run.Dir() + "/quit.bmp");
    ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
    // Through the box the lines read as a faint grey a little above the box's own dark blue.
    auto shows_through = [](const Rgb& c) {
        return c.r >= 0x1C && c.r < 0x70 && c.g >= 0x1C && std::abs(c.r - c.g) < 0x10;
    };
    EXPECT_LT(Count_In(shows_through, -0.4, 0.4, 0.30, 0.36), 8) << "the pause's first line under the question";
    EXPECT_LT(Count_In(shows_through, -0.4, 0.4, -0.08, -0.01), 8) << "the pause's last line under the question";
    EXPECT_GT(Count_In(Is_Gold, -0.9, 0.9, -0.45, -0.05), 5) << "the question's chosen answer";
}

