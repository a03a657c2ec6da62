// The gamma setting as the real program shows it: a headless window has no gamma ramp, so the
// picture's last pass must brighten or darken the whole frame by the setting's exponent. The same
// settings screen is captured at the default gamma and after the gamma line was moved to each end,
// all in one run; the amber of the lines not selected, drawn alike in every capture, must follow the
// ramp's curve.
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

constexpr int Gamma_Width = 320, Gamma_Height = 240;
// The list's last lines (v-sync to rumble), in window pixels: never selected here, so drawn in one
// shade in every capture, a dim amber short of white (the prompts are white: a ramp cannot lift them).
constexpr int Lines_X0 = 125, Lines_X1 = 190, Lines_Y0 = 133, Lines_Y1 = 162;

// Down to the settings (as the start-up frame test goes), then down twice to the gamma line.
const char* const To_Gamma_Line = "Return,Screen=Screen_Main,Down,Down,Down,Return,Screen=Screen_Options,Down,Down,Return,Screen=Screen_Settings,F13:60,Down,Down";

// The brightest green of those lines: their text's own colour, whatever its edges do.
int Lines_Green(const SDL_Surface& image)
{
    int brightest = 0;
    for (int y = Lines_Y0; y <= Lines_Y1; ++y)
        for (int x = Lines_X0; x <= Lines_X1; ++x) {
            brightest = std::max(brightest, Testing::Pixel_At(image, x, y).g);
        }
    return brightest;
}

// A corner of the letterbox's black bar.
int Corner_Green(const SDL_Surface& image)
{
    return Testing::Pixel_At(image, 0, 0).g;
}

struct Gamma_Case {
    const char* what;
    const char* keys; // from the setting the case before left (the default, 0.5, for the first)
    float exponent;   // the ramp's exponent at the setting the keys leave
};

const Gamma_Case Gamma_Cases[] = {
    {"brightest", "Right,Right,Right,Right,Right", 1.2f},
    {"darkest", "Left,Left,Left,Left,Left,Left,Left,Left,Left,Left", 0.8f},
};

std::string Capture_File(const Program_Run& run, const char* what) { return run.Dir() + "/" + what + ".bmp"; }

} // namespace

TEST(Settings_Gamma_Frame_Test, The_Whole_Picture_Follows_The_Ramp)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("gamma_frame_", error)) << error;
    run.Write_Stream();
    // Left then right leaves the default setting with the same line selected; each capture comes
    // five frames after its keys.
    std::string keys = std::string(Testing::Skip_To_Title_Keys) + "," + To_Gamma_Line + ",Left,Right,Capture=" +
                       Capture_File(run, "plain") + ":5";
    for (const Gamma_Case& c : Gamma_Cases)
        keys += std::string(",") + c.keys + ",Capture=" + Capture_File(run, c.what) + ":5";
    Program_Run::Options options;
    options.menus = true;
    options.paced = true;
    options.arguments = {"-nocontrolfocus"};
    options.environment = {{"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", run.Dir() + "/end.bmp"},
                           {"TESSERY_CAPTURE_KEYS", keys}};
    ASSERT_EQ(0, run.Run(options)) << run.Console();
    ASSERT_NE(std::string::npos, run.Console().find("Menu setting change")) << run.Console();
    SDL_Surface* plain = Testing::Load_Capture(Capture_File(run, "plain"));
    ASSERT_NE(nullptr, plain) << SDL_GetError();
    ASSERT_EQ(Gamma_Width, plain->w);
    ASSERT_EQ(Gamma_Height, plain->h);
    for (const Gamma_Case& c : Gamma_Cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* changed = Testing::Load_Capture(Capture_File(run, c.what));
        ASSERT_NE(nullptr, changed) << SDL_GetError();
        const int before = Lines_Green(*plain);
        // Short of white and of black, so that the ramps neither darken it to black nor lift it to white.
        ASSERT_GT(before, 60) << "the lines are not a middle shade";
        ASSERT_LT(before, 232) << "the lines are not a middle shade";
        const double expected = 255.0 * std::pow(before / 255.0, 1.0 / c.exponent);
        EXPECT_NEAR(expected, Lines_Green(*changed), 2.0) << "from " << before;
        EXPECT_EQ(0, Corner_Green(*changed)) << "black stays black";
        SDL_FreeSurface(changed);
    }
    SDL_FreeSurface(plain);
}
