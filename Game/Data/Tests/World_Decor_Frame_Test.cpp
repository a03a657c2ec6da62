// The levels' decorations as the real program draws them: a frame read back from the back buffer
// after a second of play shows each level's flag, its pole and its cloth. (The sparks are not
// looked for here: the drawn frames step them by the time each frame took, so how many are alive
// depends on the machine's speed; their emission is checked in-process.)
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// Window and picture: the 16:9 picture letterboxed in a 320 x 240 window, its centre on the
// camera's height (the levels' entry points lie at height 0), some 11 to 12 pixels a unit. Heights
// are all the test needs: the flag is looked for along rows, so where the camera stands across the
// level does not matter.
constexpr int Width = 320, Height = 240;
constexpr double Scale = 11.8; // pixels per unit, to a few per cent

int Pixel_Y(double y) { return static_cast<int>(std::lround(Height / 2 - y * Scale)); }

using Testing::Rgb;

bool Near(const Rgb& want, const Rgb& got)
{
    return std::abs(want.r - got.r) <= 10 && std::abs(want.g - got.g) <= 10 && std::abs(want.b - got.b) <= 10;
}

// A folder of its own holding the program (linked) and its data file; the program writes the
// frame's capture and quits.
class World_Decor_Frame_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_run.Prepare("world_decor_", error)) << error;
        m_run.Write_Stream();
    }
    void TearDown() override
    {
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
    }

    // Runs the program until it has written the capture of its 60th frame in the level; extra is
    // one more argument or null. False when it did not end cleanly or wrote no picture.
    bool Capture(const char* extra)
    {
        const std::string capture = m_run.Dir() + "/frame.bmp";
        Program_Run::Options options = Program_Run::Capture_Options(capture, "60");
        if (extra != nullptr)
            options.arguments.push_back(extra);
        if (m_run.Run(options) != 0)
            return false;
        m_pixels = Testing::Load_Capture(capture);
        return m_pixels != nullptr && m_pixels->w == Width && m_pixels->h == Height;
    }

    // The first column from px0 (inclusive) to px1 (exclusive) in the row at height y whose pixel
    // has the colour, or -1.
    int Find_In_Row(double y, int px0, int px1, const Rgb& colour) const
    {
        for (int px = px0; px < px1; ++px)
            if (Near(colour, At_Pixel(px, Pixel_Y(y))))
                return px;
        return -1;
    }

    Rgb At_Pixel(int px, int py) const { return Testing::Pixel_At(*m_pixels, px, py); }

    Program_Run m_run;
    SDL_Surface* m_pixels = nullptr;
};

} // namespace

TEST_F(World_Decor_Frame_Test, Each_Level_Shows_Its_Flag_On_Its_Pole)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    struct Case {
        const char* argument;
        const char* level;
        Rgb pole;
        Rgb cloth; // halfway down the cloth near the pole: about the mean of its two colours
    };
    const Case cases[] = {
        {nullptr, "levels.meadow_gate", {0x60, 0x40, 0x20}, {230, 147, 147}},
        {"-startup_level:levels.quarry_steps", "levels.quarry_steps", {0x30, 0x30, 0x30}, {147, 147, 140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        if (m_pixels != nullptr) {
            SDL_FreeSurface(m_pixels);
            m_pixels = nullptr;
        }
        ASSERT_TRUE(Capture(c.argument));
        // The flag stands left of the level's middle: its pole reaches down to the ground...
        const int pole = Find_In_Row(-3.0, 0, Width / 2, c.pole);
        ASSERT_GE(pole, 0);
        EXPECT_GE(Find_In_Row(-5.5, pole - 2, pole + 3, c.pole), 0);
        // ...and its cloth hangs from the pole's top, whatever the wave's phase, on its right only.
        const int cloth = Find_In_Row(-0.8, 0, Width, c.cloth);
        ASSERT_GE(cloth, 0);
        EXPECT_GT(cloth, pole);
        EXPECT_LT(cloth, pole + static_cast<int>(Scale));
        EXPECT_LT(Find_In_Row(-0.8, pole + static_cast<int>(3.0 * Scale), Width, c.cloth), 0);
    }
}
