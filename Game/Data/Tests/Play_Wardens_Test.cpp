// The quarry's trial played by a recorded player: started in the trial, the challenge's opening
// page is accepted and the player fights its six wardens one after the other with the sword and the
// light flow, each in the way its kind asks (the stalker's flight, the turncoat's swaps, the
// burster's blast that takes the shielded bulwark, the warder's beam), and beats every one; then it
// walks on to the goal at the east end. The trial is a co-op one and its goal waits for both players:
// alone there, the player ends nothing.
#include "Play_Fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using Testing::Program_Run;
using Testing::Error_Colour;

class Play_Wardens_Test : public Testing::Play_Fixture {};

TEST_F(Play_Wardens_Test, The_Player_Beats_Every_Warden_Of_The_Trial)
{

    // The trial holds the game on its opening page until it is accepted; the frames start after.
    // The run ends three seconds after the player stood in the goal.
    const Program_Run::Options options = Program_Run::Level_Play_Options(
        "levels.quarry_trial", Play_File("quarry_trial.frames"),
        "Screen=Screen_Challenge_Begin,Return,Log=challenge_goal 0x,F13:180", m_run.Dir() + "/end.bmp");
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    EXPECT_EQ(std::string::npos, log.find(Error_Colour)) << log;
    Testing::Expect_Play_In_Picture(log);
    const size_t begun = log.find("Screen_Game: a challenge begins");
    ASSERT_NE(std::string::npos, begun) << log;

    // The wardens in the order the player meets them, each with what its kind does before it falls;
    // the sword never gets through the bulwark's guard: the burster's blast takes it as it bursts.
    size_t at = begun;
    for (const char* line :
         {"entities.pacer: beaten", "entities.stalker: flees", "entities.stalker: beaten", "entities.turncoat: beaten",
          "entities.burster: bursts", "entities.bulwark: beaten", "entities.burster: beaten",
          "entities.warder: holds its beam", "entities.warder: beaten"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(std::string::npos, found) << line << "\n" << log;
        at = found;
    }
    // Each fell once, and the player lived through the whole trial.
    for (const char* kind : {"pacer", "stalker", "turncoat", "bulwark", "burster", "warder"}) {
        const std::string line = std::string("entities.") + kind + ": beaten";
        EXPECT_EQ(std::string::npos, log.find(line, log.find(line) + 1)) << line << " twice";
    }
    EXPECT_EQ(std::string::npos, log.find("Death conditions met")) << log;
    // Past the last warden the goal, where the player stands alone: a game of one player never
    // counts both players in, so the goal neither stops the clock nor ends the trial.
    const size_t goal = log.find("challenge_goal 0x", at);
    ASSERT_NE(std::string::npos, goal) << "the player never stood in the goal\n" << log;
    EXPECT_EQ(goal, log.find("challenge_goal 0x")) << "the goal was reached before the last warden fell";
    EXPECT_NE(std::string::npos, log.find(": met by player 0 (stands in it)", goal));
    EXPECT_EQ(std::string::npos, log.find("Game_Manager: goal reached, timer disabled.")) << log;
    EXPECT_EQ(std::string::npos, log.find("Screen_Game: the challenge ended")) << log;
}
