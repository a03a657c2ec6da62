// The spider's arena played by a recorded player: while the spider lives its east gate stays shut
// and a frame of the fight shows the spider and its bar; struck with the turret's beam the spider
// falls, and its death opens the gate east. Runs of the real program, headless and small.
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

class Play_Spider_Test : public Testing::Play_Fixture {
protected:
    Program_Run::Options Options(const std::string& frames, const std::string& key, const char* capture_frames,
                                 const std::string& capture)
    {
        Program_Run::Options options;
        options.paced = true;
        options.console = Program_Run::Console_To::Terminal;
        options.arguments = {"-w:160", "-h:90", "-startup_level:levels.spider_arena"};
        options.environment = {{"TESSERY_INPUT_FRAMES", Play_File(frames)},
                               {"TESSERY_DRAW_EVERY", "8"},
                               {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                               {"TESSERY_CAPTURE_KEYS", key},
                               {"TESSERY_CAPTURE_FRAMES", capture_frames},
                               {"TESSERY_CAPTURE_PATH", capture}};
        return options;
    }

    // The greatest x the player's once-a-second position lines give.
    static double Furthest_East(const std::string& log)
    {
        double furthest = -1e9;
        for (size_t at = log.find("Input frames: step "); at != std::string::npos;
             at = log.find("Input frames: step ", at + 1)) {
            const size_t open = log.find('(', at);
            if (open != std::string::npos)
                furthest = std::max(furthest, std::strtod(log.c_str() + open + 1, nullptr));
        }
        return furthest;
    }
};

TEST_F(Play_Spider_Test, The_East_Gate_Stays_Shut_While_The_Spider_Lives_And_The_Fight_Is_Drawn)
{
    // The capture comes a little after the player is back under the spider; the run ends with it.
    const std::string capture = m_run.Dir() + "/spider_fight.bmp";
    ASSERT_EQ(0, m_run.Run(Options("spider_arena_gate.frames", "Log=Input frames: step 900 ", "20", capture)))
        << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();

    EXPECT_NE(std::string::npos, log.find("entities.spider: the battle begins")) << log;
    EXPECT_NE(std::string::npos, log.find("entities.spider: spits")) << log;
    // The player stood at the gate (it stands at 38) and it did not open.
    EXPECT_GT(Furthest_East(log), 34.0) << log;
    EXPECT_EQ(std::string::npos, log.find("Transition triggered.")) << log;
    EXPECT_EQ(std::string::npos, log.find("the east gate opens")) << log;
    EXPECT_EQ(std::string::npos, log.find("entities.spider: beaten")) << log;
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";
    Testing::Expect_Play_In_Picture(log);

    // The spider's dark violet body and legs (3A2A4A and 2A2034 under its pulse; the sky behind is
    // greener than red) hang in the upper half; the boss bar's red runs along the top.
    SDL_Surface* pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, pixels) << SDL_GetError();
    const int spider = Testing::Count_Pixels(
        *pixels, [](const Rgb& c) { return c.r >= c.g + 7 && c.b >= c.r + 7 && c.b < 0x60; }, 0.0, 0.5);
    const int bar = Testing::Count_Boss_Bar_Red(*pixels);
    const int area = pixels->w * pixels->h;
    SDL_FreeSurface(pixels);
    EXPECT_GT(spider, area / 100) << "the spider is drawn";
    EXPECT_GT(bar, area / 400) << "the boss bar shows";
}

TEST_F(Play_Spider_Test, The_Turret_Beam_Beats_The_Spider_And_Its_Death_Opens_The_Way_East)
{
    // The run ends a frame after the player has left through the east gate.
    ASSERT_EQ(0, m_run.Run(Options("spider_arena.frames", "Log=levels.spider_arena: left", "1",
                                   m_run.Dir() + "/spider_end.bmp")))
        << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();

    // In order: the battle, a near shot (five blows), the lamps it put out lit again by the arena so
    // that the turret fires on, a shot after them, the spider's fall and death, the gate opening,
    // and the player going through it.
    const char* const order[] = {"entities.spider: the battle begins",
                                 "Hit spider with the near shot.",
                                 "levels.spider_arena: the turret's lamps are lit again",
                                 "Hit spider with the",
                                 "entities.spider: beaten",
                                 "entities.spider: dead",
                                 "levels.spider_arena: the spider is beaten, the east gate opens",
                                 "Transition triggered.",
                                 "levels.spider_arena: left"};
    size_t previous = 0;
    for (const char* text : order) {
        SCOPED_TRACE(text);
        const size_t at = log.find(text, previous);
        ASSERT_NE(std::string::npos, at) << log;
        previous = at;
    }
    EXPECT_GT(Furthest_East(log), 36.0) << "the player walked out east";
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";
    Testing::Expect_Play_In_Picture(log);
    // In the dark flow the spider's dark spit charges the player, who lives through the fight.
    EXPECT_EQ(std::string::npos, log.find("Death conditions met")) << log;
}
