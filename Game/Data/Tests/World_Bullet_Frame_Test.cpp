// The bullets as the real program draws them: in the quarry the light shooter's volleys put light and
// dark bullets in the air, and a captured frame shows their round cores in their flows' colours in
// the air above the floor. (Where each bullet is depends on how many steps the machine ran per drawn
// frame: only the floor bounds them.)
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// The cores' colours: the blended bullet meshes' vertex colours, drawn opaque at the middle.
constexpr Uint32 Dark_Core = 0x6A20D0;
constexpr Uint32 Light_Core = 0xFFE070;
// The quarry's floor.
constexpr Uint32 Floor_Rgb = 0x404040;

// The pixel at x, y is within 12 of the colour 0xRRGGBB in each channel.
bool Near(const SDL_Surface* s, int x, int y, Uint32 rgb)
{
    const Testing::Rgb c = Testing::Pixel_At(*s, x, y);
    return std::abs(c.r - int((rgb >> 16) & 0xFF)) <= 12 && std::abs(c.g - int((rgb >> 8) & 0xFF)) <= 12 &&
           std::abs(c.b - int(rgb & 0xFF)) <= 12;
}

struct Found {
    int count = 0;
    int max_y = -1;
};

Found Find(const SDL_Surface* s, Uint32 rgb, int x0, int x1)
{
    Found f;
    for (int y = 0; y < s->h; ++y)
        for (int x = x0; x < x1; ++x)
            if (Near(s, x, y, rgb)) {
                ++f.count;
                f.max_y = std::max(f.max_y, y);
            }
    return f;
}

class World_Bullet_Frame_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_run.Prepare("world_bullet_frame_", error)) << error;
        m_run.Write_Stream();
    }
    // One run capturing the frames counted in the list (rising, separated by commas) after the
    // player walked west, each in the file Frame names; true when it ended well.
    bool Play(const char* frames)
    {
        Program_Run::Options options = Program_Run::Capture_Options(m_run.Dir() + "/bullets.bmp", frames);
        options.arguments = {"-nocontrolfocus", "-startup_level:levels.quarry_steps"};
        // The light shooter's first volley comes at once; the player walks west down the steps while
        // it flies.
        options.environment.push_back({"TESSERY_CAPTURE_KEYS", "A:25"});
        const int code = m_run.Run(options);
        EXPECT_EQ(0, code) << m_run.Console();
        return code == 0;
    }
    // The capture of the frame counted `frames` in the run's list, or null.
    SDL_Surface* Frame(const char* frames)
    {
        SDL_Surface* pixels = Testing::Load_Capture(m_run.Dir() + "/bullets_" + frames + ".bmp");
        EXPECT_NE(nullptr, pixels) << SDL_GetError() << m_run.Console();
        return pixels;
    }

    Program_Run m_run;
};

} // namespace

TEST_F(World_Bullet_Frame_Test, Bullets_Of_Both_Flows_Show_In_Their_Colours_Above_The_Floor)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // A volley lives some seconds and the next follows two seconds later, but a frame may fall where
    // one flow's bullets have all gone: one of a few frames shows both.
    ASSERT_TRUE(Play("2,6,12"));
    bool both = false;
    for (const char* frames : {"2", "6", "12"}) {
        SCOPED_TRACE(frames);
        SDL_Surface* frame = Frame(frames);
        ASSERT_NE(nullptr, frame);
        int floor_row = -1;
        for (int y = frame->h - 1; y >= 0; --y)
            if (Near(frame, 5, y, Floor_Rgb))
                floor_row = y;
        ASSERT_GT(floor_row, 0) << "the floor is in the picture";
        const Found dark = Find(frame, Dark_Core, 0, frame->w);
        const Found light = Find(frame, Light_Core, 0, frame->w);
        for (const Found* f : {&dark, &light}) {
            if (f->count == 0)
                continue;
            // A bullet striking the floor may touch its top row in the frame of the strike (a fast
            // renderer draws every step), never lie below it.
            EXPECT_LE(f->max_y, floor_row) << "above the floor";
        }
        SDL_FreeSurface(frame);
        if (dark.count > 0 && light.count > 0) {
            both = true;
            break;
        }
    }
    EXPECT_TRUE(both) << "a frame shows bullets of both flows";
}
