// The main menus' lines read against what lies behind them, as the real program draws them: on the
// main menu (the selected line's gold, the others' amber) and on the new-game page's arcade chapters,
// all locked in a fresh folder (the locked lines' grey), every line stands out of its ground by a
// clear step of brightness; and the main menus' day scene around the panel is a lit sky.
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;
using Testing::Rgb;

namespace {

// A 16:9 window, filled by the menus' picture: x from -16/9 to 16/9, y from 1 (top) to -1.
constexpr int Width = 640, Height = 360;
int Pixel_X(double x) { return int(std::lround((x / (16.0 / 9.0) + 1) / 2 * Width)); }
int Pixel_Y(double y) { return int(std::lround((1 - y) / 2 * Height)); }
int Luma(const Rgb& c) { return (2 * c.r + 5 * c.g + c.b) / 8; }
// The step of brightness between a text's strokes and its ground that reads at a glance.
constexpr int Readable_Step = 36;

struct Region {
    const char* what;
    double x0, x1;
    double first_line, line_step; // the middle of the list's first line, and the next's below it
    int lines;
};

// The median brightness of the list's rectangle: its ground (the panel and the scene through it),
// which the strokes of its texts hardly move.
int Ground(const SDL_Surface& image, const Region& r)
{
    std::vector<int> lumas;
    const double top = r.first_line + r.line_step / 2, bottom = r.first_line - (r.lines - 0.5) * r.line_step;
    for (int py = Pixel_Y(top); py <= Pixel_Y(bottom); ++py)
        for (int px = Pixel_X(r.x0); px <= Pixel_X(r.x1); ++px)
            lumas.push_back(Luma(Testing::Pixel_At(image, px, py)));
    std::nth_element(lumas.begin(), lumas.begin() + lumas.size() / 2, lumas.end());
    return lumas[lumas.size() / 2];
}

// Pixels of line i (its band, a little under a line's height) a readable step brighter or darker
// than the ground: the strokes that a player reads (a line of a few words has a hundred and more
// at this size; a line lost on its ground, none).
int Readable_Strokes(const SDL_Surface& image, const Region& r, int i, int ground)
{
    const double middle = r.first_line - i * r.line_step, half = 0.4 * r.line_step;
    int strokes = 0;
    for (int py = Pixel_Y(middle + half); py <= Pixel_Y(middle - half); ++py)
        for (int px = Pixel_X(r.x0); px <= Pixel_X(r.x1); ++px)
            strokes += std::abs(Luma(Testing::Pixel_At(image, px, py)) - ground) >= Readable_Step;
    return strokes;
}

} // namespace

TEST(Menu_Contrast_Frame_Test, Every_Line_Of_The_Main_Menus_Reads_Against_Its_Ground)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("menu_contrast_", error)) << error;
    run.Write_Stream();
    const std::string main_menu = run.Dir() + "/main.bmp", chapters = run.Dir() + "/chapters.bmp";
    Program_Run::Options options;
    options.menus = true;
    options.paced = true;
    options.arguments = {"-w:640", "-h:360"};
    options.environment = {{"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", run.Dir() + "/end.bmp"},
                           {"TESSERY_CAPTURE_KEYS", std::string(Testing::Skip_To_Title_Keys) +
                                                        ",Return,Screen=Screen_Main,F13:60,Capture=" + main_menu +
                                                        ":1,Return,Screen=Screen_Game_Parameter_Select,F13:40,Right,"
                                                        "F13:60,Capture=" + chapters + ":1"}};
    ASSERT_EQ(0, run.Run(options)) << run.Console();

    // The main menu's five lines in a fresh folder: the selected one gold, the others amber.
    const Region main_lines = {"the main menu's lines", -0.6, 0.6, 0.3, 0.1, 5};
    // The arcade chapters under the mode's row, left of the page's middle: all locked, grey.
    const Region chapter_lines = {"the arcade chapters", -1.1, -0.1, 0.19, 0.1, 5};
    for (const auto& [file, region] : {std::pair{main_menu, main_lines}, std::pair{chapters, chapter_lines}}) {
        SCOPED_TRACE(region.what);
        SDL_Surface* image = Testing::Load_Capture(file);
        ASSERT_NE(nullptr, image) << SDL_GetError();
        ASSERT_EQ(Width, image->w);
        const int ground = Ground(*image, region);
        for (int i = 0; i < region.lines; ++i)
            EXPECT_GE(Readable_Strokes(*image, region, i, ground), 60)
                << "line " << i + 1 << " hardly stands out of its ground of brightness " << ground;
        if (file == main_menu) {
            // Beside the panel, above the hills: the day's sky, lit.
            for (const double x : {-1.45, 1.45}) {
                const Rgb sky = Testing::Pixel_At(*image, Pixel_X(x), Pixel_Y(0.55));
                EXPECT_GE(Luma(sky), 0x50) << "a dark sky at " << x << ": " << sky.r << ", " << sky.g << ", " << sky.b;
                EXPECT_GT(sky.b, sky.r) << "no day's blue at " << x;
            }
        }
        SDL_FreeSurface(image);
    }
}
