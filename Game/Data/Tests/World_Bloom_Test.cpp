// The high-quality picture's bloom as the real program draws it: the meadow's white-hot lamp, the
// one colour of the level above the bloom's threshold, glows into the sky around it while the sky
// farther off keeps its colour.
#include "Program_Run.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb At_Pixel(const SDL_Surface* s, int px, int py)
{
    Uint32 argb;
    std::memcpy(&argb, static_cast<const unsigned char*>(s->pixels) + py * s->pitch + px * 4, 4);
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
}

// Where a point of the lamp's layer (z -10) lands in the 320 x 240 window with the camera at the
// level's entry point (2, 0), 74 units before the gameplay plane, the in-game field of view and the
// 16:9 picture letterboxed to 320 x 180 (as the level frame test places its points).
void Window_Pixel(double x, double y, int& px, int& py)
{
    const double aspect = 16.0 / 9.0;
    const double t = std::tan(10.0 * M_PI / 180.0);
    const double scale = 90.0 / (std::sqrt(t * t / (aspect + 1.0)) * (74.0 - 10.0));
    px = static_cast<int>(std::lround(160.0 + (x - 2.0) * scale));
    py = static_cast<int>(std::lround(120.0 - y * scale));
}

} // namespace

TEST(World_Bloom_Test, The_Lamp_Glows_Into_The_Sky_Around_It)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // The high-quality chain costs tens of seconds a frame on software GL under the emulator, and
    // its shaders are the same on every build: the native runs check it.
    if (Testing::Program_Is_Emulated())
        GTEST_SKIP() << "the high-quality picture under the emulator";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("world_bloom_", error)) << error;
    run.Write_Stream();
    const std::string capture = run.Dir() + "/frame.bmp";
    Program_Run::Options options = Program_Run::Capture_Options(capture, "5");
    // The bloom is part of the high-quality picture, whatever the build's runs draw otherwise.
    options.environment.push_back({"TESSERY_PROGRAM_GRAPHICS_QUALITY", "2"});
    ASSERT_EQ(0, run.Run(options)) << run.Console();
    SDL_Surface* pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, pixels) << SDL_GetError();
    ASSERT_EQ(320, pixels->w);
    ASSERT_EQ(240, pixels->h);

    int cx = 0, cy = 0;
    Window_Pixel(-1.0, 5.5, cx, cy); // the lamp's centre; it is 1 unit (about 13 pixels) wide
    const Rgb lamp = At_Pixel(pixels, cx, cy);
    EXPECT_TRUE(lamp.r >= 0xF0 && lamp.g >= 0xF0 && lamp.b >= 0xF0) << lamp.r << " " << lamp.g << " " << lamp.b;
    // The sky's gradient runs down the picture, the same all along a row (its haze lies lower): the
    // sky of a row is its colour far right of the lamp (left of it the health bar crosses its rows).
    auto sky_of_row = [&](int y) { return At_Pixel(pixels, cx + 70, y); };
    // Just outside the lamp on every side, the sky is lit up by its glow...
    const int offsets[4][2] = {{-9, 0}, {9, 0}, {0, -9}, {0, 9}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(testing::Message() << "beside the lamp at " << cx + o[0] << ", " << cy + o[1]);
        const Rgb near = At_Pixel(pixels, cx + o[0], cy + o[1]), sky = sky_of_row(cy + o[1]);
        EXPECT_GT(near.r, sky.r + 12);
        EXPECT_GT(near.g, sky.g + 12);
        EXPECT_GE(near.b, sky.b);
    }
    // ...while farther off it keeps its colour: the same as the row's sky farther off still.
    const Rgb far = At_Pixel(pixels, cx - 40, cy + 25), sky = sky_of_row(cy + 25);
    SCOPED_TRACE(testing::Message() << "the row's sky " << sky.r << " " << sky.g << " " << sky.b);
    EXPECT_NEAR(sky.r, far.r, 8);
    EXPECT_NEAR(sky.g, far.g, 8);
    EXPECT_NEAR(sky.b, far.b, 8);
    // And it is the fields' blue sky, not a glow spread over the whole picture.
    EXPECT_TRUE(far.b > far.r + 30 && far.b >= far.g) << far.r << " " << far.g << " " << far.b;
    SDL_FreeSurface(pixels);
}
