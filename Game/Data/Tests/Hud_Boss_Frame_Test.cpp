// The HUD in the golem's fight as the real program draws it: once the golem has struck, its bar lies
// at the top of the picture, filled in the health meter's red, with the golem's name written under
// it; the picture's foot, the floor of the fight, is left clear.
#include "Menu_Frame_Fixture.h"

#include <cstdlib>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class Hud_Boss_Frame_Test : public Testing::Menu_Frame_Fixture {
protected:
    Hud_Boss_Frame_Test() : Menu_Frame_Fixture("hud_boss_") {}

    void Load(const char* moment)
    {
        m_pixels = Testing::Load_Capture(m_run.Dir() + "/" + moment + ".bmp");
        ASSERT_NE(nullptr, m_pixels) << moment << ": " << SDL_GetError();
    }
    static bool Is_Red(const Rgb& c) { return c.r > 0x90 && c.g < 0x50 && c.b < 0x50; }
    static bool Is_Letter(const Rgb& c) { return c.r > 0xB0 && c.g > 0xB0 && c.b > 0xA0; }
};

} // namespace

TEST_F(Hud_Boss_Frame_Test, The_Golems_Bar_And_Name_Show_In_Its_Fight)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const char* play = std::getenv("TESSERY_PLAY_DIR");
    ASSERT_NE(nullptr, play) << "TESSERY_PLAY_DIR names the recorded plays' folder";
    const std::string dir = m_run.Dir() + "/";
    Program_Run::Options options;
    options.paced = true;
    options.skip_level_waits = true;
    options.arguments = {"-startup_level:levels.golem_arena"};
    // Five rounds into the fight (the golem charging again, no spike wave on the floor), an eighth of
    // its health is gone; the run ends ten frames on. One step in eight is drawn on the way there.
    options.environment = {{"TESSERY_CAPTURE_KEYS", "Log=entities.golem: strikes,Log=Input frames: step 2220 at,Capture=" +
                                                        dir + "fight.bmp:10"},
                           {"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", dir + "end.bmp"},
                           {"TESSERY_INPUT_FRAMES", std::string(play) + "/golem.frames"},
                           {"TESSERY_DRAW_EVERY", "8"},
                           {"TESSERY_RANDOM_SEED", "66"}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    ASSERT_NO_FATAL_FAILURE(Load("fight"));
    // The bar's fill along its left part; the bar's back, in the boxes' navy, along its right end.
    const int bar = Count_In([](const Rgb&) { return true; }, -0.75, -0.3, 0.885, 0.915);
    EXPECT_GT(Count_In(Is_Red, -0.75, -0.3, 0.885, 0.915), bar * 9 / 10) << "the bar is filled";
    EXPECT_GT(Count_In([](const Rgb& c) { return Is_Dark(c) && c.b > c.r; }, 0.7, 0.77, 0.885, 0.915), 0)
        << "the bar's back";
    // The name, centred under the bar.
    EXPECT_GT(Count_In(Is_Letter, -0.6, 0.6, 0.68, 0.86), 15) << "the name is written";
    // No bar lies on the floor at the picture's foot, where it used to be.
    const int foot = Count_In([](const Rgb&) { return true; }, -0.75, -0.3, -0.865, -0.835);
    EXPECT_LT(Count_In(Is_Red, -0.75, -0.3, -0.865, -0.835), foot / 2) << "the floor is left clear";
    EXPECT_EQ(std::string::npos, m_run.Console().find("MISSING_FROM_DB")) << "every text is found";
}
