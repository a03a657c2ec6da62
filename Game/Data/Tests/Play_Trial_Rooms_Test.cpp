// The trial rooms played by recorded players. A player who steps into a trial's entrance in the
// world unlocks the trial (its line of the co-op trials menu). Each room is a co-op trial: two
// programs take it the players' way, from the co-op trials menu of a player who unlocked the trials
// in the meadow; both accept its opening page, each player does what the room asks (opens its gates
// with the right flows, crosses its stones, rides its light lift up, clears it of enemies) and
// stands in the goal, the trial ends with its goal reached inside its time, the result page is
// named after the room, and the score is on the leaderboard named after that room (the online
// layer's local boards) and on no other.
#include "Coop_Trial_Pair.h"
#include "Play_Fixture.h"

#include <gtest/gtest.h>

#include <string>

using Testing::Error_Colour;
using Testing::Program_Run;

namespace {

class Play_Trial_Room_Pair : public Testing::Coop_Trial_Pair {
protected:
    // Online co-op, the mode two steps right of the story's, the room's line.
    void Play_From_The_Menu(int room)
    {
        const Testing::Trial& trial = Testing::g_trials[room];
        ASSERT_NO_FATAL_FAILURE(Unlock_Every_Trial_For_The_Host());
        // Multiplayer is the fourth line up from the top of the main menu (which wraps), whether or
        // not the player's save puts "Continue" first.
        std::string host_keys = std::string(Testing::Skip_To_Title_Keys) +
                                ",Return,Screen=Screen_Main,Up,Up,Up,Up,Return,Screen=Screen_Multiplayer_Online,F13:10,"
                                "Down,Down,Return,Screen=Screen_Game_Parameter_Select,Down,Right,Right,";
        for (int i = 0; i < trial.slot; ++i)
            host_keys += "Down,";
        host_keys +=
            "Return,Screen=Screen_Multiplayer_Lobby,Log=Lobby: Changing client state to 1.,F13:10,Return,F13:10,Return";
        ASSERT_NO_FATAL_FAILURE(Play_Until_Both_Finish(host_keys + Room_Keys(m_host),
                                                       Testing::Coop_Client_Keys + Room_Keys(m_client),
                                                       Testing::Trial_Play_Path(trial.frames),
                                                       Testing::Trial_Play_Path(trial.partner_frames)));
        Expect_Played_The_Players_Way(trial);
    }
};

class Play_Trial_Rooms_Test : public Testing::Play_Fixture {};

} // namespace

TEST_F(Play_Trial_Room_Pair, Gates_Of_Flow_Opened_By_Two_And_Its_Board_Holds_The_Score) { Play_From_The_Menu(0); }

TEST_F(Play_Trial_Room_Pair, Stepping_Stones_Crossed_By_Two_And_Its_Board_Holds_The_Score)
{
    Play_From_The_Menu(1);
}

TEST_F(Play_Trial_Room_Pair, Tower_Climbed_By_Two_And_Its_Board_Holds_The_Score) { Play_From_The_Menu(2); }

TEST_F(Play_Trial_Room_Pair, Crowded_Hall_Cleared_By_Two_And_Its_Board_Holds_The_Score) { Play_From_The_Menu(3); }

TEST_F(Play_Trial_Rooms_Test, A_Trials_Entrance_In_The_Meadow_Unlocks_Its_Trial)
{
    // The unlock ends the run a moment later, once the save it asks for has been written.
    const Program_Run::Options options =
        Program_Run::Level_Play_Options("levels.meadow_gate", Play_File("meadow_trial_entrance.frames"),
                                        "Log=Unlocking coop challenge,F13:30", m_run.Dir() + "/unlocked.bmp");
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    EXPECT_EQ(std::string::npos, log.find(Error_Colour)) << log;
    Testing::Expect_Play_In_Picture(log);
    const size_t met = log.find("challenge_teleporter 0x");
    ASSERT_NE(std::string::npos, met) << "the player never stepped into an entrance\n" << log;
    // The stepping stones stand in slot 1: bit 33, the bit of the menu's second line; once only.
    const size_t unlocked = log.find("Unlocking coop challenge: 33", met);
    ASSERT_NE(std::string::npos, unlocked) << log;
    EXPECT_EQ(unlocked, log.find("Unlocking coop challenge")) << "another trial unlocked first";
    EXPECT_EQ(std::string::npos, log.find("Unlocking coop challenge", unlocked + 1));
    EXPECT_NE(std::string::npos, log.find("Saving finished: Success.", unlocked)) << "the unlock is saved";
}
