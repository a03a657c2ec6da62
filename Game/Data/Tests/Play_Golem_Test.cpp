// The golem's arena played by a recorded player: the input frames walk up to the golem, stand back
// and strike it round after round, jumping its blows and spike waves, until it is beaten (its body
// keeps the player out all the while); its fall leaves the spider's key
// on the floor, and the player walks east over it and through the boss door, which opens for the
// key, into the spider's arena, where the arrival is saved. A second run continues from that save
// and walks back west into the golem's arena up to the golem: it stays dead and leaves no second
// key. Runs of the real program, headless, small and without the post chain.
#include "Play_Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Testing::Program_Run;
using Testing::Lines_With;
using Testing::Error_Colour;

namespace {

// The splash skipped, the title, and the main menu's first line: Continue, with a save.
const char* const To_Continue = "Screen=Screen_Splash,Return,Return,Screen=Screen_Title,Return,Screen=Screen_Main,Return";

// Where each "Input frames: step N at ... (x y)" line of the log from `from` up to `before` puts the
// player.
std::vector<std::pair<double, double>> Places_Between(const std::string& log, size_t from, size_t before)
{
    std::vector<std::pair<double, double>> places;
    for (size_t at = log.find("Input frames: step ", from); at < before; at = log.find("Input frames: step ", at + 1)) {
        const size_t open = log.find('(', at);
        double x = 0.0, y = 0.0;
        if (open != std::string::npos && std::sscanf(log.c_str() + open, "(%lf %lf)", &x, &y) == 2)
            places.emplace_back(x, y);
    }
    return places;
}

} // namespace

class Play_Golem_Test : public Testing::Play_Fixture {};

TEST_F(Play_Golem_Test, The_Player_Beats_The_Golem_And_Its_Key_Opens_The_Spider_Door)
{
    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:160", "-h:90", "-startup_level:levels.golem_arena"};
    // The run ends two frames after the spider's arena has started and its arrival is saved.
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("golem.frames")},
                           {"TESSERY_DRAW_EVERY", "8"},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_CAPTURE_KEYS", "Log=levels.spider_arena: first update,Log=Saving finished: Success."},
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
    // A fight of many rounds, which the player comes through unhurt: it jumps every blow and every
    // pass of the spike wave where it stands and strikes, so nothing throws it back from there (a
    // blow or a spike would, by two units or more), and it never dies.
    const size_t blow = log.find("entities.golem: strikes");
    size_t blows = 0;
    for (size_t at = blow; at < dead; at = log.find("entities.golem: strikes", at + 1))
        ++blows;
    EXPECT_GE(blows, 10u) << log;
    const std::vector<std::pair<double, double>> standing = Places_Between(log, blow, log.find("entities.golem: beaten"));
    ASSERT_GT(standing.size(), 100u) << log;
    for (const auto& [x, y] : standing)
        EXPECT_NEAR(x, -28.8, 0.6) << "thrown from where it fights, at " << x << " " << y;
    EXPECT_EQ(std::string::npos, log.find("Death conditions met")) << log;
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
    Testing::Expect_View_Above_Floor(log);
    Testing::Expect_Play_In_Picture(log);

    // The golem's body pushes out a player who walks into it: stepping in round after round, the
    // player never stands inside it (the golem stands at x -25, 3 wide, on the floor at -6).
    const std::vector<std::pair<double, double>> places = Places_Between(log, 0, dead);
    ASSERT_GT(places.size(), 10u) << log;
    for (const auto& [x, y] : places)
        EXPECT_FALSE(x > -26.2 && x < -23.8 && y < -3.0) << "inside the golem's body at " << x << " " << y;

    // Continued from the save made in the spider's arena, the player walks back west: the spider's
    // fight has begun, and the arena's west gate stays shut until the spider is dead.
    const std::string frames = m_run.Dir() + "/back_west.frames";
    {
        // West, hopping now and then: over the floor's two steps on the way.
        std::ofstream out(frames);
        out << "tessery-input-frames 1\n60 idle\n";
        for (int i = 0; i < 8; ++i)
            out << "40 x=-1\nx=-1 jump jump_held\n30 x=-1 jump_held\n";
        out << "120 idle\nend\n";
    }
    Program_Run::Options again;
    again.menus = true;
    again.paced = true;
    again.console = Program_Run::Console_To::Terminal;
    again.arguments = {"-w:160", "-h:90"};
    again.environment = {{"TESSERY_INPUT_FRAMES", frames},
                         {"TESSERY_DRAW_EVERY", "8"},
                         {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                         {"TESSERY_CAPTURE_KEYS", std::string(To_Continue) + ",Log=ended at step"},
                         {"TESSERY_CAPTURE_FRAMES", "2"},
                         {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/back_west.bmp"}};
    m_run.Clear_Console();
    ASSERT_EQ(0, m_run.Run(again)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string back = m_run.Console();
    EXPECT_NE(std::string::npos, back.find("starting a story game (continued, slot 0)")) << back;
    const size_t arena = back.find("levels.spider_arena: entered", back.find("starting a story game"));
    ASSERT_NE(std::string::npos, arena) << back;
    const size_t shut = back.find("levels.spider_arena: the battle begins, the gates shut", arena);
    ASSERT_NE(std::string::npos, shut) << back;
    EXPECT_EQ(std::string::npos, back.find("Transition triggered.", arena)) << "nobody leaves the fight\n" << back;
    EXPECT_EQ(std::string::npos, back.find("levels.golem_arena: entered", arena)) << back;
    double westmost = 1000.0;
    for (const auto& [x, y] : Places_Between(back, shut, std::string::npos)) {
        (void)y;
        westmost = std::min(westmost, x);
    }
    EXPECT_LT(westmost, -31.0) << "the player walked up to the gate\n" << back;
    EXPECT_GT(westmost, -36.0) << "and stayed before it\n" << back;
    EXPECT_EQ("", Lines_With(back, Error_Colour)) << "no error line";
    Testing::Expect_Play_In_Picture(back);
    // Held in by the gate, the camera stays on the floor's strip.
    Testing::Expect_View_Above_Floor(back);
}
