// The HUD as the real program draws it: in the level the player's health meter lies at the top left
// of the picture, filled in its red while the player is unhurt, with the sky around it.
#include "Program_Run.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// The 16:9 picture letterboxed in the 320 x 240 window; menu x runs from -16/9 to 16/9 across it
// and y from 1 (top) to -1.
constexpr int Width = 320, Picture_Top = 30, Picture_Height = 180;
constexpr double Menu_Half_Width = 16.0 / 9.0;

int Pixel_X(double x) { return static_cast<int>(std::lround((x / Menu_Half_Width + 1) / 2 * Width)); }
int Pixel_Y(double y) { return static_cast<int>(std::lround(Picture_Top + (1 - y) / 2 * Picture_Height)); }

} // namespace

TEST(World_Hud_Frame_Test, The_Health_Meter_Is_Drawn_Full_At_The_Top_Left)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("world_hud_", error)) << error;
    run.Write_Stream();
    const std::string capture = run.Dir() + "/hud.bmp";
    ASSERT_EQ(0, run.Run(Program_Run::Capture_Options(capture, "5"))) << run.Console();
    SDL_Surface* pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, pixels) << SDL_GetError();

    struct Point {
        const char* what;
        double x, y;
        bool red;
    } points[] = {
        {"meter, near its start", -1.6, 0.9, true},
        {"meter, near its end", -1.0, 0.9, true},
        {"below the meter", -1.3, 0.75, false},
        {"past the meter's end", -0.8, 0.9, false},
    };
    for (const Point& p : points) {
        Uint32 argb;
        std::memcpy(&argb,
                    static_cast<const unsigned char*>(pixels->pixels) + Pixel_Y(p.y) * pixels->pitch + Pixel_X(p.x) * 4,
                    4);
        const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        const bool red = r > 0x90 && g < 0x50 && b < 0x50;
        EXPECT_EQ(p.red, red) << p.what << ": " << r << ", " << g << ", " << b;
    }
    SDL_FreeSurface(pixels);
}
