// The real program over the built data shows the drifter: a frame captured in the first level holds
// the drifter's colour, in one square the drifter's size somewhere along its crawl.
#include "Program_Run.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// The drifter's vertex colour; nothing else in the level has it.
constexpr Uint32 Drifter_Rgb = 0x9030F0;

bool Is_Drifter(Uint32 argb)
{
    for (int shift : {16, 8, 0}) {
        const int got = static_cast<int>((argb >> shift) & 0xFF);
        const int want = static_cast<int>((Drifter_Rgb >> shift) & 0xFF);
        if (std::abs(got - want) > 8)
            return false;
    }
    return true;
}

class World_Entity_Run_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_run.Prepare("world_entity_run_", error)) << error;
        m_run.Write_Stream();
    }

    Program_Run m_run;
};

} // namespace

TEST_F(World_Entity_Run_Test, A_Frame_Of_The_First_Level_Shows_The_Drifter_Once)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string capture = m_run.Dir() + "/level.bmp";
    ASSERT_EQ(0, m_run.Run(Program_Run::Capture_Options(capture, "60"))) << m_run.Console();
    SDL_Surface* pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, pixels) << SDL_GetError() << m_run.Console();
    // The box around every pixel of the drifter's colour.
    int count = 0, left = pixels->w, right = -1, top = pixels->h, bottom = -1;
    for (int y = 0; y < pixels->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(pixels->pixels) + y * pixels->pitch);
        for (int x = 0; x < pixels->w; ++x) {
            if (!Is_Drifter(row[x]))
                continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    SDL_FreeSurface(pixels);
    ASSERT_GT(count, 0) << "the drifter is drawn";
    // One compact square. How far it has crawled by the captured frame depends on how many steps
    // the machine ran per frame: it may be turning round a corner of the red block, a square at an
    // angle and partly behind the block.
    const int width = right - left + 1, height = bottom - top + 1;
    EXPECT_GE(count, width * height / 4);
    EXPECT_LE(width, 40) << "one drifter, not a smear";
    EXPECT_LE(height, 40) << "one drifter, not a smear";
}
