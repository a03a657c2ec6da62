// The challenge begin screen as the real program draws it: started in the quarry's trial, the game
// pauses and shows the trial's description on a dark panel over the level.
#include "Menu_Frame_Fixture.h"

#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class Screen_Challenge_Frame_Test : public Testing::Menu_Frame_Fixture {
protected:
    Screen_Challenge_Frame_Test() : Menu_Frame_Fixture("screen_challenge_") {}
    // The menus' grey text on the dark panel.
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

    // The panel (-1.2 to 1.2, 0.75 to -0.75) is dark at its edges; the level's sky shows beside it.
    struct Point {
        const char* what;
        double x, y;
        bool dark;
    } points[] = {
        {"panel, top left", -1.15, 0.7, true},
        {"panel, bottom right", 1.15, -0.72, true},
        {"sky left of the panel", -1.5, 0.5, false},
        {"sky right of the panel", 1.5, 0.5, false},
    };
    for (const Point& p : points) {
        const Rgb c = At(Pixel_X(p.x), Pixel_Y(p.y));
        EXPECT_EQ(p.dark, Is_Dark(c)) << p.what << ": " << c.r << ", " << c.g << ", " << c.b;
    }
    // The title, the common description and the trial's own lines stand on the panel.
    EXPECT_GT(Count_In(Is_Ink, -1.0, 1.0, 0.54, 0.66), 20) << "no title";
    EXPECT_GT(Count_In(Is_Ink, -1.0, 1.0, 0.14, 0.44), 20) << "no common description";
    EXPECT_GT(Count_In(Is_Ink, -1.0, 1.0, -0.3, 0.1), 20) << "no description of the trial";
    EXPECT_EQ(0, Count_In(Is_Ink, -1.0, 1.0, -0.5, -0.34)) << "text between the description and the prompt";
    EXPECT_GT(Count_In(Is_Ink, -1.1, 1.1, -0.72, -0.58), 20) << "no prompt to go on";
}
