// The levels' painted look as the real program draws it: in a frame of each level seen from its entry,
// named regions (the sky, the silhouettes behind the gameplay layer, the ground) are textured, many
// colours rather than a flat fill, and the player stands out from what is behind it. The regions were
// read off the captured frames kept in Tests/Look (960 x 540, the same pictures the 320 x 240 window
// shows letterboxed); they hold whatever the camera shows there, not exact pixels.
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Testing::Rgb;
using Testing::Program_Run;
using Testing::Program_Cannot_Run_Here;

// The 16:9 picture letterboxed in the 320 x 240 window.
constexpr int Look_Width = 320, Look_Picture_Top = 30, Look_Picture_Height = 180;

// A rectangle in fractions of the picture: left, top, right, bottom.
struct Area {
    double x0, y0, x1, y1;
};

struct Look_Region {
    const char* name;
    Area area;
};

// Distinct colours among the area's pixels.
size_t Colours_In(const SDL_Surface& frame, const Area& a)
{
    std::set<int> colours;
    for (int y = Look_Picture_Top + int(a.y0 * Look_Picture_Height); y < Look_Picture_Top + int(a.y1 * Look_Picture_Height); ++y)
        for (int x = int(a.x0 * Look_Width); x < int(a.x1 * Look_Width); ++x) {
            const Rgb c = Testing::Pixel_At(frame, x, y);
            colours.insert(c.r << 16 | c.g << 8 | c.b);
        }
    return colours.size();
}

// The player's pixels that no colour around it comes near: how many pixels of a box holding the
// figure and its sword stand out from every pixel of the ring of background four pixels wide around
// the box (by more than 80 summed over the channels).
int Standing_Out(const SDL_Surface& frame, const Area& box)
{
    const int x0 = int(box.x0 * Look_Width), x1 = int(box.x1 * Look_Width);
    const int y0 = Look_Picture_Top + int(box.y0 * Look_Picture_Height), y1 = Look_Picture_Top + int(box.y1 * Look_Picture_Height);
    std::vector<Rgb> ring;
    for (int y = y0 - 4; y < y1 + 4; ++y)
        for (int x = x0 - 4; x < x1 + 4; ++x)
            if ((y < y0 || y >= y1 || x < x0 || x >= x1) && x >= 0 && x < frame.w && y >= Look_Picture_Top &&
                y < Look_Picture_Top + Look_Picture_Height)
                ring.push_back(Testing::Pixel_At(frame, x, y));
    int out = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = Testing::Pixel_At(frame, x, y);
            int nearest = 1 << 20;
            for (const Rgb& r : ring)
                nearest = std::min(nearest, std::abs(c.r - r.r) + std::abs(c.g - r.g) + std::abs(c.b - r.b));
            out += nearest > 80 ? 1 : 0;
        }
    return out;
}

} // namespace

TEST(Level_Look_Frame_Test, Every_Level_Is_Textured_And_Its_Player_Stands_Out)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    struct Case {
        const char* level;
        const char* frames; // in the level: the player has landed (the last arena's camera has come down)
        std::vector<Look_Region> regions;
        Area player; // the figure and its sword where it stands, with a little room around (none: empty)
        // Keys that take the level past a page it opens on; frames then count from them (not from the
        // level's start, which waits behind the page).
        const char* keys = nullptr;
        // Objects drawn as figures (shaded shapes in an outline), once flat squares: many colours.
        std::vector<Look_Region> figures = {};
    };
    // The usual arena: the sky over the middle (clear of the health bar and the tips' box), the
    // silhouettes standing on the ground's line, the ground below its edge (above the foreground's bank).
    const std::vector<Look_Region> usual = {{"sky", {0.40, 0.15, 0.65, 0.35}},
                                            {"silhouettes", {0.70, 0.60, 0.95, 0.78}},
                                            {"ground", {0.05, 0.905, 0.95, 0.935}}};
    const Case cases[] = {
        {"levels.meadow_gate", "40", {{"sky", {0.40, 0.15, 0.65, 0.35}}, {"hills", {0.30, 0.70, 0.45, 0.80}},
                                      {"ground", {0.05, 0.905, 0.95, 0.935}}}, {0.46, 0.75, 0.52, 0.89}, nullptr,
         {{"relic", {0.635, 0.42, 0.668, 0.475}}, {"coin", {0.852, 0.80, 0.882, 0.85}},
          {"lift", {0.075, 0.40, 0.125, 0.417}}, {"switch", {0.335, 0.83, 0.352, 0.86}}}},
        {"levels.quarry_steps", "40", {{"sky", {0.40, 0.15, 0.65, 0.35}}, {"crags", {0.75, 0.62, 0.95, 0.76}},
                                       {"ground", {0.05, 0.905, 0.95, 0.935}}}, {0.47, 0.38, 0.54, 0.53}, nullptr,
         // The loose rock hangs in the sky at the top left, under the health bar.
         {{"crate", {0.25, 0.64, 0.32, 0.82}}, {"loose rock", {0.055, 0.095, 0.085, 0.145}},
          {"light lift", {0.84, 0.86, 0.905, 0.878}}}},
        {"levels.hollow_camp", "40", usual, {0.245, 0.75, 0.30, 0.89}},
        // The boss wakes as a game started here begins, with the player before the arena's gate: the
        // player is set down beside the gate, east of it, as the gate shuts.
        {"levels.golem_arena", "40", usual, {0.325, 0.75, 0.38, 0.89}},
        {"levels.spider_arena", "40", usual, {0.325, 0.75, 0.38, 0.89}},
        // The checkpoint east of the entry: its banner, pole and foot.
        {"levels.shaman_arena", "40", usual, {0.175, 0.75, 0.23, 0.89}, nullptr,
         {{"checkpoint", {0.556, 0.80, 0.603, 0.878}}}},
        {"levels.ch0_hub2", "40", usual, {0.315, 0.75, 0.37, 0.89}, nullptr, {{"checkpoint", {0.556, 0.80, 0.603, 0.878}}}},
        {"levels.dragon_arena", "40", {{"sky", {0.40, 0.15, 0.65, 0.30}}, {"cliffs", {0.05, 0.40, 0.30, 0.55}},
                                       {"ground", {0.05, 0.70, 0.95, 0.85}}}, {0.355, 0.75, 0.41, 0.89}},
        // The last arena's camera looks high over its floor: its sky and ruins, and no player to find.
        {"levels.chaos_arena", "240", {{"sky", {0.05, 0.10, 0.30, 0.50}}, {"crags", {0.05, 0.72, 0.35, 0.90}}},
         {0, 0, 0, 0}},
        {"levels.objects_hall", "40", usual, {0.745, 0.75, 0.80, 0.89}},
        {"levels.objects_cellar", "40", usual, {0.745, 0.75, 0.80, 0.89}},
        // The trial holds the game on its opening page until it is accepted; the player has landed
        // by the west wall 90 frames after.
        {"levels.quarry_trial", "90", usual, {0.175, 0.75, 0.25, 0.89}, "Screen=Screen_Challenge_Begin,Return"},
        // The quarry once more, walked west down its steps: the launch pad below them, its plate's
        // west end (east of it the pad's sparks rise).
        {"levels.quarry_steps", "10", {}, {0, 0, 0, 0}, "Log=levels.quarry_steps: first update,A:80",
         {{"launch pad", {0.35, 0.878, 0.372, 0.889}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Program_Run run;
        std::string error;
        ASSERT_TRUE(run.Prepare("level_look_", error)) << error;
        run.Write_Stream();
        const std::string capture = run.Dir() + "/frame.bmp";
        Program_Run::Options options = Program_Run::Capture_Options(capture, c.frames);
        options.arguments.push_back(std::string("-startup_level:") + c.level);
        if (c.keys != nullptr) {
            options.environment.push_back({"TESSERY_CAPTURE_KEYS", c.keys});
            options.environment.push_back({"TESSERY_CAPTURE_IN_LEVEL", "0"});
        }
        ASSERT_EQ(0, run.Run(options)) << run.Console();
        SDL_Surface* frame = Testing::Load_Capture(capture);
        ASSERT_NE(nullptr, frame) << SDL_GetError();
        ASSERT_EQ(Look_Width, frame->w);
        for (const Look_Region& r : c.regions)
            // A flat fill is one colour and its softened edges a few more.
            EXPECT_GT(Colours_In(*frame, r.area), 12u) << r.name << " is textured";
        if (c.player.x1 > c.player.x0) {
            EXPECT_GE(Standing_Out(*frame, c.player), 12) << "the player stands out from what is behind it";
        }
        for (const Look_Region& r : c.figures)
            // A flat square is one colour and its softened edges a few more.
            EXPECT_GT(Colours_In(*frame, r.area), 8u) << r.name << " is drawn as a figure";
        if (std::string(c.level) == "levels.meadow_gate") {
            // The meadow's lamp is round: white at its heart, the sky (through its fading halo) at the
            // corners of the square it once was.
            auto at = [&](double fx, double fy) {
                return Testing::Pixel_At(*frame, int(fx * Look_Width), Look_Picture_Top + int(fy * Look_Picture_Height));
            };
            const Rgb heart = at(0.376, 0.094);
            EXPECT_TRUE(heart.r > 0xE8 && heart.g > 0xE8 && heart.b > 0xE8) << heart.r << " " << heart.g << " " << heart.b;
            for (const auto& corner : {std::pair{0.358, 0.062}, std::pair{0.394, 0.062}, std::pair{0.358, 0.126},
                                       std::pair{0.394, 0.126}}) {
                const Rgb c = at(corner.first, corner.second);
                EXPECT_GT(c.b, c.r + 16) << "the lamp's corner at " << corner.first << ", " << corner.second << ": " << c.r
                                         << " " << c.g << " " << c.b;
            }
        }
        SDL_FreeSurface(frame);
    }
}

// The last arena opens with its camera on its strip over the west ledge, the boss not yet met: the
// floor's pale lip, and the gate and stations on it, show above the banks in front, which stay under
// the lip (they once rose over it as a black band that hid the floor and whoever stood on it).
TEST(Level_Look_Frame_Test, The_Last_Arenas_Opening_Shows_Its_Floor_Above_Its_Banks)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("level_look_", error)) << error;
    run.Write_Stream();
    const std::string capture = run.Dir() + "/frame.bmp";
    Program_Run::Options options = Program_Run::Capture_Options(capture, "60");
    options.arguments.push_back("-startup_level:levels.chaos_arena");
    ASSERT_EQ(0, run.Run(options)) << run.Console();
    SDL_Surface* frame = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, frame) << SDL_GetError();
    ASSERT_EQ(Look_Width, frame->w);
    // The lip's pale mauve blades (brighter and greener than the storm's magenta foot of the sky),
    // in the picture's lower half, where the opening's camera sees the floor's edge.
    int lip = 0;
    for (int y = Look_Picture_Top + Look_Picture_Height / 2; y < Look_Picture_Top + Look_Picture_Height; ++y)
        for (int x = 0; x < Look_Width; ++x) {
            const Rgb c = Testing::Pixel_At(*frame, x, y);
            lip += c.r > 140 && c.g > 95 && c.b > 120 && c.g < c.r ? 1 : 0;
        }
    EXPECT_GT(lip, Look_Width / 10) << "the floor's lip shows along the picture";
    SDL_FreeSurface(frame);
}
