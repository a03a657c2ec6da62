// The figures' look in a frame of the real program: at the meadow's entry the player and a drifter
// are each drawn in many shades (not a flat box or two), ringed by a dark outline that parts them
// from what lies behind, and the player's body stands well apart in brightness from its
// surroundings.
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using Testing::Pixel_At;
using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;
using Testing::Rgb;

namespace {

struct Figure_Case {
    const char* name;
    unsigned base_rgb; ///< the colour of the figure's main part, kept flat in its middle
    bool middle_only;  ///< looked for in the middle of the picture only (where the camera keeps the player)
};

const Figure_Case Figure_Cases[] = {
    {"the player's body", 0xF2F0E6, true},
    {"a drifter's body", 0x9030F0, false},
};

bool Near(const Rgb& c, unsigned rgb)
{
    return std::abs(c.r - int((rgb >> 16) & 0xFF)) <= 12 && std::abs(c.g - int((rgb >> 8) & 0xFF)) <= 12 &&
           std::abs(c.b - int(rgb & 0xFF)) <= 12;
}

int Luma(const Rgb& c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

// The box round the pixels of the figure's colour within 40 pixels of the first solid patch of it
// found (a spark of a like colour is no patch).
struct Region {
    int count = 0, x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

bool Solid_Patch(const SDL_Surface& s, int x, int y, unsigned rgb)
{
    int n = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (x + dx >= 0 && x + dx < s.w && y + dy >= 0 && y + dy < s.h)
                n += Near(Pixel_At(s, x + dx, y + dy), rgb) ? 1 : 0;
    return n >= 45;
}

Region Find_Figure(const SDL_Surface& s, const Figure_Case& c)
{
    Region r;
    const int left = c.middle_only ? s.w / 4 : 0, right = c.middle_only ? s.w * 3 / 4 : s.w;
    int seed_x = -1, seed_y = -1;
    for (int y = c.middle_only ? s.h / 4 : 0; y < s.h && seed_x < 0; ++y)
        for (int x = left; x < right && seed_x < 0; ++x)
            if (Near(Pixel_At(s, x, y), c.base_rgb) && Solid_Patch(s, x, y, c.base_rgb)) {
                seed_x = x;
                seed_y = y;
            }
    if (seed_x < 0)
        return r;
    r.x0 = r.x1 = seed_x;
    r.y0 = r.y1 = seed_y;
    for (int y = std::max(0, seed_y - 40); y <= std::min(s.h - 1, seed_y + 40); ++y)
        for (int x = std::max(0, seed_x - 40); x <= std::min(s.w - 1, seed_x + 40); ++x) {
            if (!Near(Pixel_At(s, x, y), c.base_rgb))
                continue;
            ++r.count;
            r.x0 = std::min(r.x0, x);
            r.x1 = std::max(r.x1, x);
            r.y0 = std::min(r.y0, y);
            r.y1 = std::max(r.y1, y);
        }
    return r;
}

// The median brightness of a ring 6 to 16 pixels outside the region (what lies behind the figure).
int Surroundings_Luma(const SDL_Surface& s, const Region& r)
{
    std::vector<int> ring;
    for (int y = std::max(0, r.y0 - 16); y <= std::min(s.h - 1, r.y1 + 16); ++y)
        for (int x = std::max(0, r.x0 - 16); x <= std::min(s.w - 1, r.x1 + 16); ++x)
            if (x < r.x0 - 6 || x > r.x1 + 6 || y < r.y0 - 6 || y > r.y1 + 6)
                ring.push_back(Luma(Pixel_At(s, x, y)));
    if (ring.empty())
        return -1;
    std::nth_element(ring.begin(), ring.begin() + static_cast<long>(ring.size() / 2), ring.end());
    return ring[ring.size() / 2];
}

// The darkest pixel on the region's middle row from a quarter of its width inside its side to 12
// pixels outside (the region's side is its widest part's, which need not be the middle row's).
int Darkest_Beside(const SDL_Surface& s, const Region& r, int side)
{
    const int y = (r.y0 + r.y1) / 2, quarter = (r.x1 - r.x0) / 4;
    const int from = side < 0 ? r.x0 - 12 : r.x1 - quarter, to = side < 0 ? r.x0 + quarter : r.x1 + 12;
    int darkest = 255;
    for (int x = std::max(0, from); x <= std::min(s.w - 1, to); ++x)
        darkest = std::min(darkest, Luma(Pixel_At(s, x, y)));
    return darkest;
}

} // namespace

TEST(World_Figure_Look_Frame_Test, Figures_Are_Shaded_And_Outlined_And_The_Player_Stands_Out)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("world_figure_look_", error)) << error;
    run.Write_Stream();
    const std::string capture = run.Dir() + "/meadow.bmp";
    // Large enough that a figure covers some hundreds of pixels; the player stands at the entry.
    Program_Run::Options options = Program_Run::Capture_Options(capture, "240");
    options.arguments = {"-w:960", "-h:540"};
    ASSERT_EQ(0, run.Run(options)) << run.Console();
    SDL_Surface* frame = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, frame) << SDL_GetError() << run.Console();

    for (const Figure_Case& c : Figure_Cases) {
        SCOPED_TRACE(c.name);
        const Region r = Find_Figure(*frame, c);
        ASSERT_GE(r.count, 40) << "the figure is drawn";
        // Many shades inside its box: a flat box shows its colour and a few others.
        std::map<unsigned, int> colours;
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) {
                const Rgb p = Pixel_At(*frame, x, y);
                ++colours[unsigned(p.r) << 16 | unsigned(p.g) << 8 | unsigned(p.b)];
            }
        const long shades = std::count_if(colours.begin(), colours.end(), [](const auto& e) { return e.second >= 2; });
        EXPECT_GE(shades, 60);
        // A dark outline on both sides, darker than the figure and than what lies behind it.
        const int body = Luma(Rgb{int((c.base_rgb >> 16) & 0xFF), int((c.base_rgb >> 8) & 0xFF), int(c.base_rgb & 0xFF)});
        const int behind = Surroundings_Luma(*frame, r);
        ASSERT_GE(behind, 0);
        for (int side : {-1, 1})
            EXPECT_LE(Darkest_Beside(*frame, r, side), std::min(body, behind) - 30) << "side " << side;
        // The player's body is far brighter or darker than its surroundings.
        if (c.middle_only) {
            EXPECT_GE(std::abs(body - behind), 60) << "body " << body << ", surroundings " << behind;
        }
    }
    SDL_FreeSurface(frame);
}

// Enemies of different flows wear one figure each (the walker's, the shooter's), and their flow shows
// by the figure's colour: in the quarry's opening frame its dark shooter, light walker and dark
// stalker each show a solid patch of their flow's copy of the figure, and no enemy wears the
// figure's own (neutral) colours. The colours are the flat middles of the recoloured bodies.
TEST(World_Figure_Look_Frame_Test, Enemies_Sharing_A_Figure_Show_Their_Flow_By_Colour)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("world_figure_flow_", error)) << error;
    run.Write_Stream();
    const std::string capture = run.Dir() + "/quarry.bmp";
    // The map's tutorial page comes up early and stands over the walker: once it can be read, one
    // press shows its whole text and the next closes it; the frame is taken a few steps on.
    Program_Run::Options options = Program_Run::Capture_Options(capture, "30");
    options.environment.push_back({"TESSERY_CAPTURE_KEYS", "Log=Tutorial popup 22 shown,F13:60,Space,F13:10,Space,"
                                                           "Log=Tutorial popup 22 closed"});
    options.environment.push_back({"TESSERY_CAPTURE_IN_LEVEL", "0"});
    options.arguments = {"-w:960", "-h:540", "-nocontrolfocus", "-startup_level:levels.quarry_steps"};
    ASSERT_EQ(0, run.Run(options)) << run.Console();
    SDL_Surface* frame = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, frame) << SDL_GetError() << run.Console();

    const struct {
        const char* name;
        unsigned rgb;
        bool shown;
    } cases[] = {
        {"the light walker (sky blue)", 0x6BA9BC, true},
        {"the dark stalker (violet)", 0x8D3E90, true},
        {"the dark shooter (violet)", 0x6046BA, true},
        {"a walker in the figure's own orange", 0xD06020, false},
        {"a shooter in the figure's own teal", 0x20A0A0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Region r = Find_Figure(*frame, Figure_Case{c.name, c.rgb, false});
        if (c.shown) {
            EXPECT_GE(r.count, 100) << "a body of that colour";
        } else {
            EXPECT_EQ(r.count, 0) << "at " << r.x0 << ", " << r.y0;
        }
    }
    SDL_FreeSurface(frame);
}
