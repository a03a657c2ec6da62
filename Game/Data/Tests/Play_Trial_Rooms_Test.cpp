// The trial rooms played by recorded players. A player who steps into a trial's entrance in the
// world unlocks the trial (its line of the co-op trials menu). Each room, started in it: its opening
// page is accepted, the player does what the room asks (opens its gates with the right flows, crosses its
// stones, rides its light lift up, clears it of enemies), stands in the goal, the trial ends with
// its goal reached inside its time, and the result is on the leaderboard named after that room
// (the online layer's local boards, files in the run's online folder) and on no other.
#include "Play_Fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using Testing::Error_Colour;
using Testing::Program_Run;

namespace {

struct Trial_Room {
    const char* level;
    const char* frames;
    int slot;                   // its leaderboard's index
    const char* board;          // the English title of that board
    std::vector<const char*> on_the_way; // log lines met in this order before the goal
};

const Trial_Room g_rooms[] = {
    {"levels.flow_gates", "flow_gates.frames", 0, "Trials: Gates of Flow",
     {"levels.flow_gates: the light button opened its gate", "levels.flow_gates: the dark button opened its gate"}},
    {"levels.stepping_stones", "stepping_stones.frames", 1, "Trials: Stepping Stones", {}},
    {"levels.tower", "tower.frames", 3, "Trials: The Tower", {}},
    {"levels.crowded_hall", "crowded_hall.frames", 4, "Trials: The Crowded Hall",
     {"entities.pacer: beaten", "entities.stalker: beaten", "levels.crowded_hall: every enemy beaten, the gate opens"}},
};

std::string Unhex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
}

/// The scores on each local board that holds any: {board name, "entry" lines}.
std::vector<std::pair<std::string, std::vector<std::string>>> Boards_With_Scores(const std::string& folder)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> boards;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = file.path().filename().string();
        if (name.find('.') != std::string::npos)
            continue;
        const std::string text = Testing::Read_Whole_File(file.path().string());
        std::vector<std::string> entries;
        for (size_t at = text.find("entry "); at != std::string::npos; at = text.find("entry ", at + 1))
            entries.push_back(text.substr(at, text.find('\n', at) - at));
        if (!entries.empty())
            boards.emplace_back(Unhex(name), entries);
    }
    return boards;
}

} // namespace

class Play_Trial_Rooms_Test : public Testing::Play_Fixture {
protected:
    void Play_To_Its_Board(const Trial_Room& room);
};

void Play_Trial_Rooms_Test::Play_To_Its_Board(const Trial_Room& room)
{
    // The room holds the game on its opening page until it is accepted; the frames start after.
    // The goal pauses the game under the result page, which ends the run.
    const Program_Run::Options options = Program_Run::Level_Play_Options(
        room.level, Play_File(room.frames), "Screen=Screen_Challenge_Begin,Return,Screen=Screen_Challenge_End",
        m_run.Dir() + "/end.bmp");
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    EXPECT_EQ(std::string::npos, log.find(Error_Colour)) << log;
    Testing::Expect_Play_In_Picture(log);
    const size_t begun = log.find("Screen_Game: a challenge begins");
    ASSERT_NE(std::string::npos, begun) << log;

    size_t at = begun;
    for (const char* line : room.on_the_way) {
        const size_t found = log.find(line, at);
        ASSERT_NE(std::string::npos, found) << line << "\n" << log;
        at = found;
    }
    // Then the goal: standing in it stops the clock, and a moment later the trial ends with its goal
    // reached, inside the room's time.
    const size_t goal = log.find("challenge_goal 0x", at);
    ASSERT_NE(std::string::npos, goal) << "the player never stood in the goal\n" << log;
    EXPECT_EQ(goal, log.find("challenge_goal 0x")) << "the goal was reached before the room's task was done";
    const size_t stopped = log.find("Game_Manager: goal reached, timer disabled.", goal);
    ASSERT_NE(std::string::npos, stopped) << log;
    const size_t ended = log.find("Screen_Game: the challenge ended, its goal reached (", stopped);
    ASSERT_NE(std::string::npos, ended) << log;
    double played = 0.0, limit = 0.0;
    ASSERT_EQ(2, std::sscanf(log.c_str() + log.find('(', ended), "(%lf s of %lf s)", &played, &limit))
        << log.substr(ended, 80);
    EXPECT_LT(played, limit) << "the goal was reached in time";
    EXPECT_EQ(std::string::npos, log.find("its time up")) << log;
    EXPECT_EQ(std::string::npos, log.find("Death conditions met")) << log;

    // The result page sent the score to the room's own board, and it is there, alone.
    const std::string upload = "Challenge: uploading ";
    const size_t sent = log.find(upload, ended);
    ASSERT_NE(std::string::npos, sent) << log;
    int score = 0, board = -1;
    ASSERT_EQ(2, std::sscanf(log.c_str() + sent + upload.size(), "%d to leaderboard %d", &score, &board));
    EXPECT_EQ(room.slot, board);
    EXPECT_GT(score, 0);
    const auto boards = Boards_With_Scores(m_run.Pref_Dir() + "online/boards");
    ASSERT_EQ(1u, boards.size()) << "boards with scores: " << boards.size();
    EXPECT_EQ(room.board, boards[0].first);
    ASSERT_EQ(1u, boards[0].second.size());
    EXPECT_NE(std::string::npos, boards[0].second[0].find(" " + std::to_string(score) + " ")) << boards[0].second[0];
}

TEST_F(Play_Trial_Rooms_Test, Gates_Of_Flow_Opened_And_Its_Board_Holds_The_Score) { Play_To_Its_Board(g_rooms[0]); }

TEST_F(Play_Trial_Rooms_Test, Stepping_Stones_Crossed_And_Its_Board_Holds_The_Score) { Play_To_Its_Board(g_rooms[1]); }

TEST_F(Play_Trial_Rooms_Test, Tower_Climbed_And_Its_Board_Holds_The_Score) { Play_To_Its_Board(g_rooms[2]); }

TEST_F(Play_Trial_Rooms_Test, Crowded_Hall_Cleared_And_Its_Board_Holds_The_Score) { Play_To_Its_Board(g_rooms[3]); }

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
    const size_t met = log.find("challenge_teleporter 0x");
    ASSERT_NE(std::string::npos, met) << "the player never stepped into an entrance\n" << log;
    // The stepping stones stand in slot 1: bit 33, the bit of the menu's second line; once only.
    const size_t unlocked = log.find("Unlocking coop challenge: 33", met);
    ASSERT_NE(std::string::npos, unlocked) << log;
    EXPECT_EQ(unlocked, log.find("Unlocking coop challenge")) << "another trial unlocked first";
    EXPECT_EQ(std::string::npos, log.find("Unlocking coop challenge", unlocked + 1));
    EXPECT_NE(std::string::npos, log.find("Saving finished: Success.", unlocked)) << "the unlock is saved";
}
