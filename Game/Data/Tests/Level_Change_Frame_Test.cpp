// The pictures around a change of level as the real program draws them, in one run: the meadow's
// loading picture while the game's first level loads, the fade between levels half-way, and the
// quarry's loading picture while it loads.
#include "Menu_Frame_Fixture.h"

#include <cstdlib>
#include <memory>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// The run, made by the first test that reads it and shared by the others.
struct Change_Run {
    Program_Run run;
    std::string error; // why it could not be made
    int code = -1;
    std::string console;
};

class Level_Change_Frame_Test : public Testing::Menu_Frame_Fixture {
protected:
    Level_Change_Frame_Test() : Menu_Frame_Fixture("level_change_") {}
    static void TearDownTestSuite() { s_run.reset(); }
    // The meadow played by its frames from the level's start up to its east gate: the loading of the
    // first level, the fade when the player reaches the gate and the quarry's loading, each
    // moment in a capture of its own.
    static Change_Run& Run_Through_The_Gate()
    {
        if (s_run)
            return *s_run;
        s_run = std::make_unique<Change_Run>();
        Change_Run& r = *s_run;
        if (!r.run.Prepare("level_change_run_", r.error))
            return r;
        r.run.Write_Stream();
        const char* play = std::getenv("TESSERY_PLAY_DIR");
        if (play == nullptr) {
            r.error = "TESSERY_PLAY_DIR names the frames";
            return r;
        }
        const std::string dir = r.run.Dir() + "/";
        // A level loads for two seconds at least: 40 frames into its loading its picture has faded
        // well in. The door's fade takes a second: 30 frames after the player runs out it stands
        // half-way. (Log gates hear every line since the start: the game's opening fade and first
        // load must not open them, hence lines only the door's change writes.)
        const std::string keys = "Log=Job_Load_And_Create_Level: Start,Capture=" + dir + "first_load.bmp:40,"
                                 "Log=Transition_State_Machine: Player(s) running out,Capture=" + dir + "before_fade.bmp:1,"
                                 "Capture=" + dir + "mid_fade.bmp:30,Log=levels.meadow_gate: left,Capture=" + dir +
                                 "second_load.bmp:60";
        Program_Run::Options options;
        options.paced = true;
        options.arguments = {"-startup_level:levels.meadow_gate"};
        options.environment = {{"TESSERY_CAPTURE_FRAMES", "1"},
                               {"TESSERY_CAPTURE_PATH", dir + "end.bmp"},
                               {"TESSERY_CAPTURE_KEYS", keys},
                               {"TESSERY_INPUT_FRAMES", std::string(play) + "/meadow_gate.frames"},
                               {"TESSERY_RANDOM_SEED", "66"}};
        r.code = r.run.Run(options);
        r.console = r.run.Console();
        return r;
    }
    // Reads the run's capture of that moment into m_pixels.
    void Load(const char* moment)
    {
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
        m_pixels = nullptr;
        const Change_Run& r = Run_Through_The_Gate();
        ASSERT_EQ("", r.error);
        ASSERT_EQ(0, r.code) << r.console;
        m_pixels = Testing::Load_Capture(r.run.Dir() + "/" + moment + ".bmp");
        ASSERT_NE(nullptr, m_pixels) << moment << ": " << SDL_GetError();
    }
    // The mean brightness (0-255) of the picture's menu rectangle [x0, x1] x [y_low, y_high].
    double Mean_In(double x0, double x1, double y_low, double y_high) const
    {
        double sum = 0.0;
        int n = 0;
        for (int py = Pixel_Y(y_high); py <= Pixel_Y(y_low); ++py)
            for (int px = Pixel_X(x0); px <= Pixel_X(x1); ++px) {
                const Rgb c = At(px, py);
                sum += (c.r + c.g + c.b) / 3.0;
                ++n;
            }
        return n > 0 ? sum / n : 0.0;
    }
    // A loading picture in its layout box ("LoadingImage": -1 to 1 across, 0.55 to -0.575 down) on
    // black: the box shows the painted landscape, the picture's sides stay black.
    void Expect_Loading_Picture(const char* moment)
    {
        ASSERT_NO_FATAL_FAILURE(Load(moment));
        SCOPED_TRACE(moment);
        const int box = Count_In([](const Rgb& c) { return !Is_Dark(c); }, -0.95, 0.95, -0.5, 0.5);
        const int all = Count_In([](const Rgb&) { return true; }, -0.95, 0.95, -0.5, 0.5);
        EXPECT_GT(box, all / 3) << "the picture shows in its box";
        EXPECT_EQ(0, Count_In([](const Rgb& c) { return !Is_Dark(c); }, -1.7, -1.1, -0.5, 0.5)) << "left of the box";
        EXPECT_EQ(0, Count_In([](const Rgb& c) { return !Is_Dark(c); }, 1.1, 1.7, -0.5, 0.5)) << "right of the box";
    }

    static std::unique_ptr<Change_Run> s_run;
};

std::unique_ptr<Change_Run> Level_Change_Frame_Test::s_run;

} // namespace

TEST_F(Level_Change_Frame_Test, The_First_Level_And_The_Next_Show_Their_Loading_Pictures)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Expect_Loading_Picture("first_load");
    Expect_Loading_Picture("second_load");
}

TEST_F(Level_Change_Frame_Test, Half_Way_Through_The_Fade_The_Level_Shows_At_Half_Its_Brightness)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    ASSERT_NO_FATAL_FAILURE(Load("before_fade"));
    const double before = Mean_In(-1.7, 1.7, -0.95, 0.95);
    ASSERT_GT(before, 20.0) << "the level is in sight before the fade";
    ASSERT_NO_FATAL_FAILURE(Load("mid_fade"));
    const double mid = Mean_In(-1.7, 1.7, -0.95, 0.95);
    EXPECT_GT(mid, before * 0.25) << "not black yet";
    EXPECT_LT(mid, before * 0.75) << "darkened";
}

TEST_F(Level_Change_Frame_Test, The_Fade_Darkens_The_HUD_With_The_Level)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // The transitions draw over the HUD: its health meter (top left) darkens as much as the level.
    ASSERT_NO_FATAL_FAILURE(Load("before_fade"));
    const double level_before = Mean_In(-0.5, 1.7, -0.95, 0.95);
    const double meter_before = Mean_In(-1.6, -1.0, 0.88, 0.92);
    ASSERT_GT(meter_before, 40.0) << "the meter is in sight before the fade";
    ASSERT_NO_FATAL_FAILURE(Load("mid_fade"));
    const double level_ratio = Mean_In(-0.5, 1.7, -0.95, 0.95) / level_before;
    const double meter_ratio = Mean_In(-1.6, -1.0, 0.88, 0.92) / meter_before;
    EXPECT_LT(meter_ratio, 0.75) << "the meter is darkened";
    EXPECT_NEAR(level_ratio, meter_ratio, 0.1) << "as much as the level";
}
