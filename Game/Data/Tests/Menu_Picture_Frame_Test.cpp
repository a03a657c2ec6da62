// The menus' pictures as the real program draws them: the concept-art gallery's locked picture (a
// fresh folder has no unlocks) and the keyboard's chart on the controls screen (no pad is
// connected). Each frame must show the picture's own colours inside the layout box that holds it.
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;
using Testing::Rgb;

namespace {

// As in the start-up frame test: the 16:9 picture letterboxed in the 320 x 240 window.
constexpr int Width = 320, Height = 240, Picture_Top = 30, Picture_Height = 180;
constexpr double Menu_Half_Width = 16.0 / 9.0;

int Pixel_X(double x) { return static_cast<int>(std::lround((x / Menu_Half_Width + 1) / 2 * Width)); }
int Pixel_Y(double y) { return static_cast<int>(std::lround(Picture_Top + (1 - y) / 2 * Picture_Height)); }

struct Picture_Case {
    const char* what;
    const char* file;                  // its capture in the run's folder
    const char* keys;                  // from the options screen as the case before left it
    double x0, x1, y_low, y_high;      // the layout box of the picture, in menu units
    Rgb first, second;                 // two colours the picture is painted in
};

// The options' lines: controls second, concept art fourth; back from a screen the options keep the
// line that opened it. Each screen is waited for until shown, the gallery's picture until its scene
// has arrived (the loader's pace depends on the machine); F13 (no key of the game's), held a second
// at the end, lets the picture fade in.
const char* const To_Options = "Return,Screen=Screen_Main,Down,Down,Down,Return,Screen=Screen_Options";
const Picture_Case Cases[] = {
    // The keyboard's chart spans the page's label rows: light key caps, dark plates under the buttons.
    {"the controls screen's keyboard", "controls.bmp", "Down,Return,Screen=Screen_Controls,F13:60",
     -1.45, 1.45, -0.7, 0.5, {191, 199, 217}, {82, 87, 102}},
    {"the gallery's locked picture", "gallery.bmp",
     "Escape,Screen=Screen_Options,Down,Down,Return,Screen=Screen_Concept_Art,Log=Screen_Concept_Art: picture,F13:60",
     -1.0, 1.0, -0.5, 0.7, {140, 140, 153}, {77, 77, 87}},
};

int Pixels_Near(const SDL_Surface& image, const Picture_Case& c, Rgb colour)
{
    int n = 0;
    for (int py = Pixel_Y(c.y_high); py <= Pixel_Y(c.y_low); ++py)
        for (int px = Pixel_X(c.x0); px <= Pixel_X(c.x1); ++px) {
            const Rgb at = Testing::Pixel_At(image, px, py);
            n += std::abs(at.r - colour.r) <= 10 && std::abs(at.g - colour.g) <= 10 && std::abs(at.b - colour.b) <= 10;
        }
    return n;
}

} // namespace

TEST(Menu_Picture_Frame_Test, Pictures_Show_In_Their_Boxes)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // One run visits every screen and captures each.
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("picture_frame_", error)) << error;
    run.Write_Stream();
    std::string keys = std::string(Testing::Skip_To_Title_Keys) + "," + To_Options;
    for (const Picture_Case& c : Cases)
        keys += std::string(",") + c.keys + ",Capture=" + run.Dir() + "/" + c.file + ":5";
    Program_Run::Options options;
    options.menus = true;
    options.paced = true;
    options.arguments = {"-nocontrolfocus"};
    options.environment = {{"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", run.Dir() + "/end.bmp"},
                           {"TESSERY_CAPTURE_KEYS", keys}};
    ASSERT_EQ(0, run.Run(options)) << run.Console();
    for (const Picture_Case& c : Cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* pixels = Testing::Load_Capture(run.Dir() + "/" + c.file);
        ASSERT_NE(nullptr, pixels) << SDL_GetError();
        ASSERT_EQ(Width, pixels->w);
        ASSERT_EQ(Height, pixels->h);
        EXPECT_GT(Pixels_Near(*pixels, c, c.first), 100) << run.Console();
        EXPECT_GT(Pixels_Near(*pixels, c, c.second), 100);
        SDL_FreeSurface(pixels);
    }
}
