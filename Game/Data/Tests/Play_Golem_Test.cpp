// The golem's arena played by a recorded player: the input frames walk up to the golem and strike it
// until it is beaten; the level then ends the story, the ending cinematic and the credits follow, and
// the title after them. One run of the real program, headless, small and without the post chain.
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

TEST_F(Play_Golem_Test, The_Player_Beats_The_Golem_And_The_Ending_Leads_To_The_Title)
{
    // The cinematics' clips, which the build puts beside the program.
    const std::filesystem::path clips = std::filesystem::path(std::getenv("TESSERY_PROGRAM")).parent_path() /
                                        "ConvertedFlashAssets";
    std::error_code linked;
    std::filesystem::create_directory_symlink(clips, m_run.Dir() + "/ConvertedFlashAssets", linked);
    ASSERT_FALSE(linked) << linked.message();

    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:160", "-h:90", "-startup_level:levels.golem_arena"};
    // The ending's movie waits on the story's end and the credits on the movie's; leaving the
    // credits leaves the game, and the title follows (the run started in the level has none below).
    // The run ends two frames after the title came.
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("golem.frames")},
                           {"TESSERY_DRAW_EVERY", "8"},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_CAPTURE_KEYS",
                            "Log=the story ends,Log=Loading flash movie 'ending',Screen=Screen_Credits,Escape,"
                            "Screen=Screen_Title"},
                           {"TESSERY_CAPTURE_FRAMES", "2"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/title.bmp"}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();

    const std::string beaten = Lines_With(log, "entities.golem: beaten");
    EXPECT_FALSE(beaten.empty()) << log;
    // Its death runs its course before the story ends.
    const size_t dead = log.find("entities.golem: dead");
    const size_t end = log.find("levels.golem_arena: the golem is beaten, the story ends");
    ASSERT_NE(std::string::npos, dead) << log;
    ASSERT_NE(std::string::npos, end) << log;
    EXPECT_LT(log.find("entities.golem: beaten"), dead);
    EXPECT_LT(dead, end);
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
    EXPECT_NE(std::string::npos, log.find("Loading flash movie 'ending'", end)) << "the ending begins";
    const size_t title = log.find("Menu_Manager: the game has ended, to the title", end);
    EXPECT_NE(std::string::npos, title) << "the credits end at the title";
    EXPECT_NE(std::string::npos, log.find("Frame capture:", title));
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";
}
