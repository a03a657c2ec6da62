// The shaman's arena played by a recorded player: the input frames walk up to the shaman and strike
// it while it shows; hurt, it breaks the bridge and the player falls down the pit, is lifted up
// beside it on a rescue platform and fights it there round after round: it strikes the shaman while
// it shows, jumps over its bolts, and leaps off the platform to be lifted up again on the other one
// while the shaman blinks. A leap that lands on a platform passing down the pit's side draws the
// crushing hand, which smashes it, and the player falls and is rescued again. Hurt further, the
// shaman raises its hands in its revenge; then the rounds go on until it is beaten. Frames of the
// fight on the floor and down the pit show the shaman and its bar, and the one down the pit its two
// hands. Beaten, it dies, gathers the player on the plinth and sends it down to the hub, where the
// player walks on. One run of the real program, headless and small. And a player who walks past the
// shaman to the east wall stays in the fight's picture.
#include "Frame_Pixels.h"
#include "Play_Fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

using Testing::Error_Colour;
using Testing::Lines_With;
using Testing::Program_Run;
using Testing::Rgb;

class Play_Shaman_Test : public Testing::Play_Fixture {};

TEST_F(Play_Shaman_Test, The_Player_Beats_The_Shaman_And_Is_Sent_Down_To_The_Hub)
{
    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:160", "-h:90", "-startup_level:levels.shaman_arena"};
    // The fight's frame a moment after the shaman first shows, before the first blow, and one down
    // the pit two seconds into its revenge, once the burst of it has thinned off its robe; the run
    // ends two and a half seconds into the hub (capture counts are drawn frames, one in eight
    // steps).
    const std::string fight = m_run.Dir() + "/shaman_fight.bmp";
    const std::string pit = m_run.Dir() + "/shaman_pit.bmp";
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("shaman_arena.frames")},
                           {"TESSERY_DRAW_EVERY", "8"},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_CAPTURE_KEYS", "Log=entities.shaman: the battle begins,Capture=" + fight +
                                                        ":18,Log=entities.shaman: takes its revenge,Capture=" + pit +
                                                        ":16,Log=levels.ch0_hub2: first update"},
                           {"TESSERY_CAPTURE_FRAMES", "19"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/hub.bmp"}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();

    // A rescued player is set a little above its platform and lands on it: it has not jumped off
    // in the step it was put there. Each leaving is logged at least a position line (a second)
    // after the rescue before it.
    for (size_t off = log.find("Player jumped off the rescue platform."); off != std::string::npos;
         off = log.find("Player jumped off the rescue platform.", off + 1)) {
        const size_t rescue = log.rfind("Player needs rescue.", off);
        ASSERT_NE(std::string::npos, rescue) << log;
        EXPECT_LT(log.find("Input frames: step ", rescue), off) << "left its rescue platform as it was put there\n"
                                                                << log.substr(rescue, off - rescue + 40);
    }
    // In order: the fight starts with the boss's own camera and the shaman takes blows; it breaks
    // the bridge, the fallen player is rescued, and down the pit the crushing hand takes the passing
    // platform the player jumped onto while the shaman takes blows, and the player is rescued again;
    // struck further, the shaman raises its hands, and after its revenge it is struck until it is
    // beaten, dies, and the level hears of it; then the hub.
    const char* const steps[] = {"entities.shaman: the battle begins",
                                 "Boss started. Using custom camera...",
                                 "entities.shaman: struck",
                                 "entities.shaman: breaks the floor",
                                 "Player needs rescue.",
                                 "Player jumped off the rescue platform.",
                                 "Changed crushing platform.",
                                 "entities.shaman: struck",
                                 "Shaman crush hand done",
                                 "Player needs rescue.",
                                 "entities.shaman: struck",
                                 "entities.shaman: takes its revenge",
                                 "Shaman_Right_Hand(0): Start",
                                 "entities.shaman: its revenge is over",
                                 "entities.shaman: struck",
                                 "entities.shaman: beaten",
                                 "entities.shaman: dead",
                                 "levels.shaman_arena: the shaman is beaten",
                                 "levels.shaman_arena: left",
                                 "levels.ch0_hub2: entered"};
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = log.find(step, at);
        ASSERT_NE(std::string::npos, found) << step << "\n" << log;
        at = found + 1;
    }
    Testing::Expect_Play_In_Picture(log);
    // Beaten down the pit, after its revenge: never on the floor.
    EXPECT_LT(log.find("entities.shaman: takes its revenge"), log.find("entities.shaman: beaten"));
    const size_t beaten = log.find("entities.shaman: beaten");
    EXPECT_LT(log.find("entities.shaman: struck"), beaten) << "its body took the blows";
    // Gathered: between its death and the hub the player stands on the plinth down the pit.
    const auto x_at = [&log](size_t line) {
        const size_t open = line == std::string::npos ? line : log.find('(', line);
        return open == std::string::npos ? -1000.0 : std::strtod(log.c_str() + open + 1, nullptr);
    };
    const size_t dead = log.find("entities.shaman: dead");
    const size_t left = log.find("levels.shaman_arena: left");
    const size_t gathered = log.rfind("Input frames: step ", left);
    ASSERT_GT(gathered, dead) << log;
    EXPECT_NEAR(8.0, x_at(gathered), 1.0) << "on the plinth down the pit";
    // In the hub the player's input is its own again: it walks east from where it arrived.
    const size_t hub = log.find("levels.ch0_hub2: first update");
    const size_t arrived = log.find("Input frames: step ", hub);
    const size_t last = log.rfind("Input frames: step ");
    ASSERT_NE(std::string::npos, arrived) << log;
    EXPECT_GT(x_at(last), x_at(arrived) + 5.0) << log;
    EXPECT_NE(std::string::npos, log.find("Frame capture:", hub));
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";

    // The shaman shows, and the boss bar's red runs along the bottom of the screen (the player's own
    // bar is at the top): on the floor, and down the pit, where the view has followed the fall. The
    // shaman is found by its plum robe, in any of its shades (red above blue above green: no green of
    // the marsh or its pit, no violet hand or spark, no red of the player or the bars): a window the
    // size of the shaman is filled well with it, whatever sparks of its bursts happen to cover. Its
    // mask (D8C890) shows too.
    for (const std::string& path : {fight, pit}) {
        SCOPED_TRACE(path);
        SDL_Surface* pixels = Testing::Load_Capture(path);
        ASSERT_NE(nullptr, pixels) << SDL_GetError();
        const auto plum = [](const Rgb& c) { return c.r >= c.b + 8 && c.b >= c.g + 8 && c.r >= c.g + 40; };
        const int window_w = pixels->w / 8, window_h = pixels->h / 3;
        int robe = 0;
        for (int y0 = 0; y0 + window_h <= pixels->h; y0 += 2)
            for (int x0 = 0; x0 + window_w <= pixels->w; x0 += 2) {
                int n = 0;
                for (int y = y0; y < y0 + window_h; ++y)
                    for (int x = x0; x < x0 + window_w; ++x)
                        n += plum(Testing::Pixel_At(*pixels, x, y)) ? 1 : 0;
                robe = std::max(robe, n);
            }
        const auto near = [](int a, int b) { return a - b <= 6 && b - a <= 6; };
        const int mask = Testing::Count_Pixels(*pixels, [&](const Rgb& c) {
            return near(c.r, 0xD8) && near(c.g, 0xC8) && near(c.b, 0x90);
        });
        const int bar = Testing::Count_Boss_Bar_Red(*pixels);
        const int area = pixels->w * pixels->h;
        SDL_FreeSurface(pixels);
        EXPECT_GT(robe, area / 400) << "the shaman is drawn";
        EXPECT_GT(mask, 0) << "with its mask";
        EXPECT_GT(bar, area / 400) << "the boss bar shows";
    }
    // Down the pit both barrage hands have risen, one either side of the pit above the passing
    // platforms: the hand's palm shows in the west quarter of the view, and between its middle and
    // the shaman's east side (the shaman stands in the pit's middle, west of centre). The palm is
    // pale green (C8E8D8) on a neutral hand, moved toward violet on a dark one (9883CB) and toward
    // sky blue on a light one (84D8EC).
    SDL_Surface* pixels = Testing::Load_Capture(pit);
    ASSERT_NE(nullptr, pixels) << SDL_GetError();
    const auto palm = [&pixels](int from, int to) {
        int n = 0;
        for (int y = 0; y < pixels->h * 7 / 10; ++y)
            for (int x = from; x < to; ++x) {
                const Rgb c = Testing::Pixel_At(*pixels, x, y);
                for (const int palm_rgb : {0xC8E8D8, 0x9883CB, 0x84D8EC})
                    n += std::abs(c.r - (palm_rgb >> 16)) <= 8 && std::abs(c.g - ((palm_rgb >> 8) & 0xFF)) <= 8 &&
                                 std::abs(c.b - (palm_rgb & 0xFF)) <= 8
                             ? 1
                             : 0;
            }
        return n;
    };
    const int area = pixels->w * pixels->h;
    const int west = palm(0, pixels->w / 4);
    const int east = palm(pixels->w * 3 / 8, pixels->w * 5 / 8);
    SDL_FreeSurface(pixels);
    EXPECT_GT(west, area / 800) << "the west hand shows";
    EXPECT_GT(east, area / 800) << "the east hand shows";
}

// A player who walks east past the shaman while it fights on the floor is stopped by the fight's
// east wall at the edge of the camera's held view of the arena, and stays in the picture.
TEST_F(Play_Shaman_Test, A_Player_Who_Walks_East_Past_The_Shaman_Stays_In_The_Picture)
{
    const std::string frames = m_run.Dir() + "/east.frames";
    std::ofstream(frames) << "tessery-input-frames 1\n30 idle\n420 x=1\nend\n";
    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:160", "-h:90", "-startup_level:levels.shaman_arena"};
    options.environment = {{"TESSERY_INPUT_FRAMES", frames},
                           {"TESSERY_DRAW_EVERY", "8"},
                           {"TESSERY_CAPTURE_KEYS", "Log=ended at step"},
                           {"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/east.bmp"}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";
    // Held at the fight's east wall (its west face at 12.2), well short of the ground's end at 38.
    const size_t last = log.rfind("Input frames: step ");
    ASSERT_NE(std::string::npos, last) << log;
    const double x = std::strtod(log.c_str() + log.find('(', last) + 1, nullptr);
    EXPECT_GT(x, 10.5) << "the player walked up to the fight's east wall";
    EXPECT_LT(x, 12.2) << "the fight's east wall held the player";
    Testing::Expect_Kept_In_Picture(log, "entities.shaman: the battle begins", "ended at step", 0.0);
}
