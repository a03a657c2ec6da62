// The golem's arena played by a recorded player: the input frames walk up to the golem and strike it
// until it is beaten; its fall leaves the spider's key on the floor, and the player walks east over
// it and through the boss door, which opens for the key, into the spider's arena. One run of the
// real program, headless, small and without the post chain.
#include "Play_Fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

using Testing::Program_Run;
using Testing::Lines_With;
using Testing::Error_Colour;

class Play_Golem_Test : public Testing::Play_Fixture {};

TEST_F(Play_Golem_Test, The_Player_Beats_The_Golem_And_Its_Key_Opens_The_Spider_Door)
{
    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:160", "-h:90", "-startup_level:levels.golem_arena"};
    // The run ends two frames after the spider's arena has started.
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("golem.frames")},
                           {"TESSERY_DRAW_EVERY", "8"},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_CAPTURE_KEYS", "Log=levels.spider_arena: first update"},
                           {"TESSERY_CAPTURE_FRAMES", "2"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/spider_arena.bmp"}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();

    const std::string beaten = Lines_With(log, "entities.golem: beaten");
    EXPECT_FALSE(beaten.empty()) << log;
    // Its death runs its course before the key falls; the story goes on.
    const size_t dead = log.find("entities.golem: dead");
    const size_t key = log.find("levels.golem_arena: the golem is beaten, the spider's key lies on the floor");
    ASSERT_NE(std::string::npos, dead) << log;
    ASSERT_NE(std::string::npos, key) << log;
    EXPECT_LT(log.find("entities.golem: beaten"), dead);
    EXPECT_LT(dead, key);
    EXPECT_EQ(std::string::npos, log.find("Loading flash movie 'ending'")) << "the golem's fall ends nothing";
    // The golem fought: it charged and struck before it fell.
    EXPECT_LT(log.find("entities.golem: strikes"), dead) << log;
    // Its first blow connected: the player, stepping in all the while, was thrown back west by it.
    const size_t blow = log.find("entities.golem: strikes");
    const auto x_near = [&log](size_t from, bool before) {
        const size_t line = before ? log.rfind("Input frames: step ", from) : log.find("Input frames: step ", from);
        const size_t open = line == std::string::npos ? line : log.find('(', line);
        return open == std::string::npos ? 0.0 : std::strtod(log.c_str() + open + 1, nullptr);
    };
    EXPECT_LT(x_near(blow, false), x_near(blow, true) - 1.0) << log;
    // With the key the east door opens and leads into the spider's arena; nothing else opened it
    // before the key fell.
    const size_t door = log.find("Transition triggered.");
    ASSERT_NE(std::string::npos, door) << log;
    EXPECT_LT(key, door);
    const size_t left = log.find("levels.golem_arena: left", door);
    const size_t entered = log.find("levels.spider_arena: entered", door);
    ASSERT_NE(std::string::npos, left) << log;
    ASSERT_NE(std::string::npos, entered) << log;
    EXPECT_LT(left, entered);
    EXPECT_NE(std::string::npos, log.find("Frame capture:", entered));
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";
}
