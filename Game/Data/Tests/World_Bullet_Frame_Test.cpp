// The bullets and beams as the real program draws them, in one run: in the hollow camp the player
// walks east to the foot of the ledge, where the light shooter beyond it fires its volleys. Captured
// frames show light and dark bullets' round cores in their flows' colours in the air above the
// floor, and the volley's dark beam, aimed at the player, stopping at the ledge's face with its edge
// burst there rather than reaching the player behind it.
#include "Frame_Pixels.h"
#include "Program_Run.h"
#include "Scenery_Colours.h"

#include <SDL.h>

#include <algorithm>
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
// The camp's floor (its stone, or the moss along its top) and its terracotta ledge.
bool Is_Floor(const SDL_Surface* s, int x, int y)
{
    return Scenery_Colours::Hollow_Floor(Testing::Pixel_At(*s, x, y));
}
bool Is_Ledge(const SDL_Surface* s, int x, int y)
{
    return Scenery_Colours::Hollow_Ledge(Testing::Pixel_At(*s, x, y));
}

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

// The dark beam and the bursts where it starts and ends: a bright violet, redder and brighter
// than a dark bullet's core.
bool Beam_Violet(const SDL_Surface* s, int x, int y)
{
    const Testing::Rgb c = Testing::Pixel_At(*s, x, y);
    return c.b > 200 && c.r >= 130 && c.r <= 180 && c.g < 100;
}

// Where the ledge stands in the picture: its faces' columns and its top and bottom rows.
struct Box {
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
};

// The ledge is the one broad block of its colour: the widest run of columns in which the colour fills
// at least a third as many rows as in the fullest column (a figure of a like colour nearby is a few
// columns wide), and the rows it fills within them.
Box Ledge_In(const SDL_Surface* s)
{
    std::vector<int> filled(static_cast<size_t>(s->w), 0);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            filled[static_cast<size_t>(x)] += Is_Ledge(s, x, y) ? 1 : 0;
    const int least = std::max(1, *std::max_element(filled.begin(), filled.end()) / 3);
    Box b;
    for (int x = 0; x < s->w;) {
        if (filled[static_cast<size_t>(x)] < least) {
            ++x;
            continue;
        }
        int end = x;
        while (end + 1 < s->w && filled[static_cast<size_t>(end + 1)] >= least)
            ++end;
        if (b.x0 < 0 || end - x > b.x1 - b.x0) {
            b.x0 = x;
            b.x1 = end;
        }
        x = end + 1;
    }
    if (b.x0 < 0)
        return b;
    for (int y = 0; y < s->h; ++y)
        for (int x = b.x0; x <= b.x1; ++x)
            if (Is_Ledge(s, x, y)) {
                b.y0 = b.y0 < 0 ? y : std::min(b.y0, y);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

// The row of the ledge's height in which the beam runs east of its face: most of a stretch a little
// way off the face (clear of the bursts at either end) is beam-coloured; -1 where no beam is drawn.
int Beam_Row(const SDL_Surface* s, const Box& ledge)
{
    const int from = ledge.x1 + 8, to = std::min(s->w, ledge.x1 + 24);
    int best = -1, most = 0;
    for (int y = ledge.y0; y <= ledge.y1; ++y) {
        int n = 0;
        for (int x = from; x < to; ++x)
            n += Beam_Violet(s, x, y) ? 1 : 0;
        if (n > most) {
            most = n;
            best = y;
        }
    }
    return most * 4 >= (to - from) * 3 ? best : -1;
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
    // player walked east to the ledge, each in the file Frame names; true when it ended well.
    bool Play(const char* frames)
    {
        Program_Run::Options options = Program_Run::Capture_Options(m_run.Dir() + "/bullets.bmp", frames);
        options.arguments = {"-nocontrolfocus", "-startup_level:levels.hollow_camp"};
        // The light shooter's first volley comes once the player is past the teleporter, every two
        // seconds after; the player walks on to the ledge's foot while it flies and stands there.
        options.environment.push_back({"TESSERY_CAPTURE_KEYS", "D:75"});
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

TEST_F(World_Bullet_Frame_Test, Bullets_Show_In_Their_Colours_Above_The_Floor_And_The_Beam_Stops_At_The_Ledge)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // A volley lives some seconds and the next follows two seconds later, its beam for one of
    // them: a frame may fall where one flow's bullets have all gone or no beam is drawn, one of a
    // few frames shows each. The sparks of the beam's bursts are drawn at random and may hide its
    // line in any one frame, the more so the longer it burns: every fourth frame of its first
    // half second is taken.
    const char* const counts[] = {"60", "80", "88", "92", "96", "100", "104", "108", "112", "116", "120"};
    ASSERT_TRUE(Play("60,80,88,92,96,100,104,108,112,116,120"));
    bool both = false;
    int beams = 0;
    int reaching = 0;
    int bursts = 0;
    for (const char* frames : counts) {
        SCOPED_TRACE(frames);
        SDL_Surface* frame = Frame(frames);
        ASSERT_NE(nullptr, frame);
        int floor_row = -1;
        for (int y = frame->h - 1; y >= 0; --y)
            if (Is_Floor(frame, 5, y))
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
        both = both || (dark.count > 0 && light.count > 0);

        // The beam runs west from the shooter at the ledge's height and ends at its east face, where
        // its edge burst is; nothing of it is drawn over the ledge or past it toward the player.
        const Box ledge = Ledge_In(frame);
        ASSERT_GT(ledge.x1 - ledge.x0, 20) << "the ledge is in the picture";
        const int row = Beam_Row(frame, ledge);
        if (row >= 0) {
            ++beams;
            // The burst's sparks fly at random: a frame may catch the beam's line as it grows or
            // fades short of the face, or sparks over the ledge. One frame of the run shows the
            // line reaching the face; none shows an unbroken line over the ledge.
            int at_face = 0;
            for (int y = row - 1; y <= row + 1; ++y)
                for (int x = ledge.x1 - 2; x <= ledge.x1 + 4; ++x)
                    at_face += Beam_Violet(frame, x, y) ? 1 : 0;
            reaching += at_face >= 3 ? 1 : 0;
            int run = 0, longest = 0;
            for (int x = ledge.x0 + 2; x < ledge.x1 - 16; ++x) {
                run = Is_Ledge(frame, x, row) ? 0 : run + 1;
                longest = std::max(longest, run);
            }
            EXPECT_LT(longest * 2, ledge.x1 - 16 - (ledge.x0 + 2)) << "no beam over the ledge in row " << row;
            int past = 0;
            for (int y = std::max(0, row - 8); y <= std::min(frame->h - 1, row + 8); ++y)
                for (int x = 0; x < ledge.x0; ++x)
                    past += Beam_Violet(frame, x, y) ? 1 : 0;
            EXPECT_EQ(0, past) << "no beam west of the ledge";
            // The edge burst stands out of the thin beam at the face, above and below its row.
            int burst = 0;
            for (int y = std::max(0, row - 6); y <= row + 6; ++y)
                for (int x = ledge.x1 - 4; x <= ledge.x1 + 10; ++x)
                    burst += std::abs(y - row) >= 3 && Beam_Violet(frame, x, y) ? 1 : 0;
            bursts += burst >= 10 ? 1 : 0;
        }
        SDL_FreeSurface(frame);
    }
    EXPECT_TRUE(both) << "a frame shows bullets of both flows";
    EXPECT_LE(1, beams) << "a frame shows the beam";
    EXPECT_LE(1, reaching) << "a frame shows the beam reaching the ledge's east face";
    EXPECT_LE(1, bursts) << "a frame shows the edge burst at the face";
}
