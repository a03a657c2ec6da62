// The menu font's colours as the real program draws them: its effect doubles a text's colour, so
// the ordinary grey (0.5) is white and the selected line's gold is bright; a line not selected, a
// dim amber doubled, is raised (its hue kept) to read on the dark panel. Captured on the settings
// page with its third line selected.
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;
using Testing::Rgb;

namespace {

// Window pixels (320 x 240) of the settings page.
struct Region {
    int x0, x1, y0, y1;
};
constexpr Region Prompts = {195, 300, 190, 200};     // the change and back prompts
constexpr Region Selected_Line = {100, 150, 106, 116}; // "Brightness:" and its bar
constexpr Region Other_Lines = {125, 190, 133, 162};  // "V sync" to "Rumble"

// The pixel of the region whose channel ch (0 r, 1 g, 2 b) is highest: the text's own colour at the
// middle of a stroke, whatever its edges blend with.
Rgb Brightest(const SDL_Surface& image, const Region& r, int ch)
{
    Rgb best = {0, 0, 0};
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) {
            const Rgb c = Testing::Pixel_At(image, x, y);
            const int v[3] = {c.r, c.g, c.b}, b[3] = {best.r, best.g, best.b};
            if (v[ch] > b[ch])
                best = c;
        }
    return best;
}

} // namespace

TEST(Menu_Text_Colour_Frame_Test, The_Font_Draws_Its_Colours_At_Twice_Their_Value)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("menu_text_colour_", error)) << error;
    run.Write_Stream();
    const std::string capture = run.Dir() + "/settings.bmp";
    const std::string keys = std::string(Testing::Skip_To_Title_Keys) +
                             ",Return,Screen=Screen_Main,Down,Down,Down,Return,Screen=Screen_Options,Down,Down,Return,"
                             "Screen=Screen_Settings,F13:60,Down,Down,F13:60,Capture=" + capture + ":1";
    Program_Run::Options options;
    options.menus = true;
    options.paced = true;
    options.arguments = {"-nocontrolfocus"};
    options.environment = {{"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", run.Dir() + "/end.bmp"},
                           {"TESSERY_CAPTURE_KEYS", keys}};
    ASSERT_EQ(0, run.Run(options)) << run.Console();
    SDL_Surface* image = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, image) << SDL_GetError();
    ASSERT_EQ(320, image->w);

    // The prompts' grey 0.5 is white.
    const Rgb prompt = Brightest(*image, Prompts, 1);
    EXPECT_GE(std::min({prompt.r, prompt.g, prompt.b}), 240) << prompt.r << " " << prompt.g << " " << prompt.b;

    // The selected line's gold (0.5, 0.4, 0.18) pulsing by 0.9 to 1.2: a bright gold.
    const Rgb gold = Brightest(*image, Selected_Line, 0);
    EXPECT_GE(gold.r, 215) << gold.r << " " << gold.g << " " << gold.b;
    EXPECT_GT(gold.r, gold.g);
    EXPECT_GT(gold.g, gold.b + 60);

    // A line not selected: (0.32, 0.21, 0.04) at 0.9 alpha, doubled and raised to a light of 0.37 of
    // white's, opaque: about (223, 148, 31), an amber still, darker than the gold.
    const Rgb amber = Brightest(*image, Other_Lines, 0);
    EXPECT_GE(amber.r, 200) << amber.r << " " << amber.g << " " << amber.b;
    EXPECT_LE(amber.r, 240) << amber.r << " " << amber.g << " " << amber.b;
    EXPECT_LT(amber.g + 25, gold.g) << amber.r << " " << amber.g << " " << amber.b;
    EXPECT_NEAR(0.66, double(amber.g) / amber.r, 0.12);
    EXPECT_LT(amber.b, amber.g / 2);
    SDL_FreeSurface(image);
}
