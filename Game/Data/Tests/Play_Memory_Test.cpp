// The memory behind the hub's west gate played by a recorded player: from the hub's arrival point a
// step west into the memory's gate; in the remembered arena the hero wears its look of long ago (a
// frame shows its green band), the memory's first page shows, the boss fights as it did then (no beam
// carries the player, no checkpoint, the HUD hidden) and, when the memory fades with its last page,
// the player is back in the hub wearing its own look again.
// A run of the real program, headless and small.
#include "Frame_Pixels.h"
#include "Play_Fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using Testing::Error_Colour;
using Testing::Lines_With;
using Testing::Program_Run;
using Testing::Rgb;

namespace {

// The band round the head of the hero's second look (its figure's colour, lit or not).
bool Band_Green(const Rgb& c)
{
    return std::abs(c.r - 0x46) <= 24 && std::abs(c.g - 0xD0) <= 30 && std::abs(c.b - 0x70) <= 24;
}

// The memory's sepia: warm, red over green over blue (the last arena's storm has less green than blue).
bool Sepia(const Rgb& c)
{
    return c.r > c.g && c.g > c.b + 8;
}

// The hero's dark head, the same in both looks (the body may wear its flow's aura).
bool Head_Dark(const Rgb& c)
{
    return std::abs(c.r - 0x30) <= 12 && std::abs(c.g - 0x38) <= 12 && std::abs(c.b - 0x48) <= 12;
}

} // namespace

class Play_Memory_Test : public Testing::Play_Fixture {};

TEST_F(Play_Memory_Test, The_Hero_Of_Long_Ago_Fights_The_Remembered_Boss_And_Comes_Back_To_The_Hub)
{
    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:480", "-h:270", "-startup_level:levels.ch0_hub2"};
    // A frame of the memory once the hero has walked in, before its first page; the run ends with a
    // frame of the hub a few seconds of play after the way back (frames of the levels only count).
    const std::string memory = m_run.Dir() + "/memory.bmp";
    const std::string hub = m_run.Dir() + "/hub.bmp";
    // Two frames of the remembered fight with the input on: while the boss's view still holds on it
    // after its introduction, and once the view follows the hero again.
    const std::string fight_early = m_run.Dir() + "/fight_early.bmp";
    const std::string fight_late = m_run.Dir() + "/fight_late.bmp";
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("memory_arena.frames")},
                           {"TESSERY_DRAW_EVERY", "4"},
                           {"TESSERY_CAPTURE_IN_LEVEL", "1"},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_CAPTURE_KEYS", "Log=player 0 wears its flashback mesh,Log=This player done running,"
                                                    "Capture=" + memory + ":10,Log=Input frames: step 1500 at,Capture=" + fight_early +
                                                    ":1,Log=Input frames: step 2100 at,Capture=" + fight_late +
                                                    ":1,Log=levels.memory_arena: back to the hub"},
                           {"TESSERY_CAPTURE_FRAMES", "90"},
                           {"TESSERY_CAPTURE_PATH", hub}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();

    // In order: out of the hub through its west gate; the hero's look of long ago, the first page,
    // the boss told it is remembered before it is met, its flashback fight; the last page and the
    // way back into the hub.
    const char* const steps[] = {"levels.ch0_hub2: entered",
                                 "levels.ch0_hub2: left",
                                 "levels.memory_arena: entered",
                                 "Player_Manager: player 0 wears its flashback mesh (mesh set 1)",
                                 "Tutorial popup 33 shown (tutorial_hint_popup_flashback_start)",
                                 "Tutorial popup 33 closed",
                                 "levels.memory_arena: the boss is met, as it was then",
                                 "entities.chaos: the fight runs as a flashback",
                                 "entities.chaos: the HUD hides for the flashback",
                                 "levels.memory_arena: the remembered fight begins",
                                 "levels.memory_arena: the memory fades",
                                 "Tutorial popup 32 shown (tutorial_hint_popup_flashback_end)",
                                 "Tutorial popup 32 closed",
                                 "levels.memory_arena: back to the hub",
                                 "levels.memory_arena: left",
                                 "levels.ch0_hub2: entered"};
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = log.find(step, at);
        ASSERT_NE(std::string::npos, found) << "missing or out of order: " << step << "\n" << log;
        at = found + 1;
    }
    // The remembered fight leaves out what the boss does in the present one.
    const size_t met = log.find("levels.memory_arena: the boss is met");
    EXPECT_EQ(std::string::npos, log.find("Started tractor beam", met)) << "no beam carries the player";
    EXPECT_EQ(std::string::npos, log.find("Boss::Checkpoint(", met)) << "no checkpoint report";
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";
    Testing::Expect_View_Above_Floor(log);
    Testing::Expect_Play_In_Picture(log);
    // The boss is met with the hero on the floor under it: through the long while its view holds on
    // the boss after its introduction, and while it eases back to the hero, the hero is never out of
    // the picture.
    Testing::Expect_Kept_In_Picture(log, "levels.memory_arena: the boss is met", "levels.memory_arena: the memory fades", 0.0);

    // The memory's frame shows the green band of the hero's second look; back in the hub the hero
    // wears its own look, without the band.
    SDL_Surface* remembered = Testing::Load_Capture(memory);
    ASSERT_NE(nullptr, remembered) << SDL_GetError();
    const int band = Testing::Count_Pixels(*remembered, Band_Green);
    // Its painted sky, above the floor, in the memory's sepia.
    const int sepia = Testing::Count_Pixels(*remembered, Sepia, 0.1, 0.6);
    const int sky = remembered->w * static_cast<int>(remembered->h * 0.5);
    SDL_FreeSurface(remembered);
    SDL_Surface* present = Testing::Load_Capture(hub);
    ASSERT_NE(nullptr, present) << SDL_GetError();
    const int band_after = Testing::Count_Pixels(*present, Band_Green);
    const int head_after = Testing::Count_Pixels(*present, Head_Dark);
    SDL_FreeSurface(present);
    EXPECT_GT(band, 3) << "the hero of long ago wears its band";
    EXPECT_GT(sepia, sky * 3 / 4) << "the remembered arena is painted in sepia";
    EXPECT_EQ(band_after, 0) << "back in the hub the hero wears its own look";
    EXPECT_GT(head_after, 3) << "the hero is in the picture";

    // In the fight the hero stands inside the picture with a band of ground under it, not on the
    // picture's foot: below its feet (its band, then a figure's height) down to the foot, the
    // memory's darker soil rather than its pale sky, over a tenth of the picture at least.
    const auto soil = [](const Rgb& c) { return c.r < 150 && c.r >= c.g && c.g >= c.b; };
    for (const std::string& path : {fight_early, fight_late}) {
        SCOPED_TRACE(path);
        SDL_Surface* frame = Testing::Load_Capture(path);
        ASSERT_NE(nullptr, frame) << SDL_GetError();
        int x0 = frame->w, x1 = -1, y1 = -1;
        for (int y = 0; y < frame->h; ++y)
            for (int x = 0; x < frame->w; ++x)
                if (Band_Green(Testing::Pixel_At(*frame, x, y)))
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y1 = std::max(y1, y);
        ASSERT_GE(x1, 0) << "the hero is in the picture";
        const int feet = y1 + frame->h * 3 / 40;
        EXPECT_LT(feet, frame->h * 9 / 10) << "the hero stands clear of the picture's foot";
        int ground = 0, all = 0;
        for (int y = feet + 2; y < frame->h; ++y)
            for (int x = x0; x <= x1; ++x, ++all)
                ground += soil(Testing::Pixel_At(*frame, x, y)) ? 1 : 0;
        EXPECT_GT(ground, all * 4 / 5) << "ground under the hero";
        SDL_FreeSurface(frame);
    }
}
