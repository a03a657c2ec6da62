// Leaderboards shared by the users of this machine: find, keep-best uploads, ranks, downloads.
#include "Online_Test_Support.h"

#include <fstream>

namespace {

// Drives the leaderboard calls the way a game does: a request returns a call handle, the handle is
// tied to a handler, and running the callbacks delivers the result into the client's log and
// fields. Find has to come first, because it stores the board handle that Upload and Download pass
// on. The tests put several users in one process, make one current through a scope before its
// calls, and check ranks, request order, a second context's view and board files written by hand.
struct Board_Client {
    std::vector<std::string> m_log;
    SteamLeaderboard_t m_board = 0;
    std::vector<LeaderboardEntry_t> m_entries;
    CCallResult<Board_Client, LeaderboardFindResult_t> m_find;
    CCallResult<Board_Client, LeaderboardScoreUploaded_t> m_upload;
    CCallResult<Board_Client, LeaderboardScoresDownloaded_t> m_download;

    void On_Find(LeaderboardFindResult_t* r, bool io)
    {
        // An empty name logs "find 0" and a damaged board file "find 0 io", so the log tells a
        // refused request from a failed read.
        m_log.push_back("find " + std::to_string(r->m_found) + (io ? " io" : ""));
        m_board = r->m_leaderboard;
    }
    void On_Upload(LeaderboardScoreUploaded_t* r, bool)
    {
        // Success and change are logged apart, because a score that does not beat the stored one
        // is still a successful upload.
        m_log.push_back("upload " + std::to_string(r->m_success) + " changed " + std::to_string(r->m_score_changed) +
                        " rank " + std::to_string(r->m_global_rank_new));
    }
    void On_Download(LeaderboardScoresDownloaded_t* r, bool)
    {
        m_log.push_back("download " + std::to_string(r->m_entry_count));
        m_entries.clear();
        for (int i = 0; i < r->m_entry_count; ++i) {
            LeaderboardEntry_t entry;
            EXPECT_TRUE(SteamUserStats()->GetDownloadedLeaderboardEntry(r->m_entries, i, &entry, nullptr, 0));
            m_entries.push_back(entry);
        }
        LeaderboardEntry_t entry;
        // The index equal to the count must be refused; for an empty download that is index 0.
        EXPECT_FALSE(SteamUserStats()->GetDownloadedLeaderboardEntry(r->m_entries, r->m_entry_count, &entry, nullptr, 0));
    }
    void Find(const char* name)
    {
        m_find.Set(SteamUserStats()->FindOrCreateLeaderboard(name, Leaderboard_Sort_Descending, Leaderboard_Display_Numeric),
                   this, &Board_Client::On_Find);
        // The tests read the result right after this single run, so it has to be delivered without
        // a wait loop.
        SteamAPI_RunCallbacks();
    }
    void Upload(int score)
    {
        m_upload.Set(SteamUserStats()->UploadLeaderboardScore(m_board, Leaderboard_Upload_Keep_Best, score, nullptr, 0),
                     this, &Board_Client::On_Upload);
        SteamAPI_RunCallbacks();
    }
    void Download(Leaderboard_Data_Request request, int first, int last)
    {
        m_download.Set(SteamUserStats()->DownloadLeaderboardEntries(m_board, request, first, last), this,
                       &Board_Client::On_Download);
        SteamAPI_RunCallbacks();
    }
};

class Online_Leaderboard : public Online_Test {};

TEST_F(Online_Leaderboard, Keep_Best_Uploads_Rank_Users_By_Descending_Score)
{
    std::vector<std::unique_ptr<Online_Context>> users;
    // Sized up front and never grown: the call results keep the address of their client, which
    // must not move.
    std::vector<Board_Client> clients(4);
    int scores[4] = {300, 100, 400, 200};
    for (int i = 0; i < 4; ++i) {
        users.push_back(Make_Context());
        // Makes this user current for the calls below; the scope ends with each pass, before the
        // next user is made.
        Online_Context_Scope scope(*users.back());
        clients[i].Find("Arcade: Chapter 1");
        ASSERT_NE(clients[i].m_board, 0u);
        EXPECT_STREQ(SteamUserStats()->GetLeaderboardName(clients[i].m_board), "Arcade: Chapter 1");
        clients[i].Upload(scores[i]);
    }
    Online_Context_Scope scope(*users[1]);
    Board_Client& client = clients[1];
    // Ranked when it was sent, before the two later users.
    EXPECT_EQ(client.m_log[1], "upload 1 changed 1 rank 2");
    // 50 does not beat the stored 100, so nothing changes, but the rank is worked out afresh: 400,
    // 300, 200, 100 puts this user fourth.
    client.Upload(50);
    EXPECT_EQ(client.m_log.back(), "upload 1 changed 0 rank 4");
    // 350 replaces 100, and only 400 stays above it, hence rank 2.
    client.Upload(350);
    EXPECT_EQ(client.m_log.back(), "upload 1 changed 1 rank 2");
    EXPECT_EQ(SteamUserStats()->GetLeaderboardEntryCount(client.m_board), 4);
    EXPECT_EQ(SteamUserStats()->GetLeaderboardEntryCount(0), 0);

    client.Download(Leaderboard_Request_Global, 1, 10);
    EXPECT_EQ(client.m_log.back(), "download 4");
    ASSERT_EQ(client.m_entries.size(), 4u);
    int expected[4] = {400, 350, 300, 200};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(client.m_entries[i].m_score, expected[i]);
        EXPECT_EQ(client.m_entries[i].m_global_rank, i + 1);
    }
    EXPECT_EQ(client.m_entries[1].m_user, users[1]->Get_User_Id());
    // Ranks count from 1 and both ends are included, so 2 to 3 gives two entries.
    client.Download(Leaderboard_Request_Global, 2, 3);
    ASSERT_EQ(client.m_entries.size(), 2u);
    EXPECT_EQ(client.m_entries[0].m_global_rank, 2);
    // A range that starts past the last rank still answers, with no entries.
    client.Download(Leaderboard_Request_Global, 5, 10);
    EXPECT_EQ(client.m_log.back(), "download 0");
    // Friends are the users of this machine: all four, with their global ranks.
    client.Download(Leaderboard_Request_Friends, 0, 0);
    EXPECT_EQ(client.m_log.back(), "download 4");
}

TEST_F(Online_Leaderboard, Results_Arrive_In_Call_Order_And_Boards_Survive_A_Restart)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    std::vector<Board_Client> clients(15);
    std::vector<std::string> order;
    // All fifteen requests are pending before the callbacks run once. "Board 10" sorts before
    // "Board 2" as text, so handles rising with i show that call order decides, not name order.
    for (int i = 0; i < 15; ++i)
        clients[i].m_find.Set(SteamUserStats()->FindOrCreateLeaderboard(("Board " + std::to_string(i)).c_str(),
                                                                        Leaderboard_Sort_Descending,
                                                                        Leaderboard_Display_Numeric),
                              &clients[i], &Board_Client::On_Find);
    SteamAPI_RunCallbacks();
    for (int i = 0; i < 15; ++i) {
        ASSERT_EQ(clients[i].m_board, (SteamLeaderboard_t)(i + 1));
        EXPECT_STREQ(SteamUserStats()->GetLeaderboardName(clients[i].m_board), ("Board " + std::to_string(i)).c_str());
    }
    clients[3].Upload(77);
    Board_Client bad;
    bad.Find("");
    EXPECT_EQ(bad.m_log.back(), "find 0");
    EXPECT_STREQ(SteamUserStats()->GetLeaderboardName(999), "");

    // The first context is still alive, so its score of 77 has to reach the second one without a
    // shutdown in between.
    auto restarted = Make_Context();
    Online_Context_Scope inner(*restarted);
    Board_Client again;
    again.Find("Board 3");
    again.Download(Leaderboard_Request_Global, 1, 1);
    ASSERT_EQ(again.m_entries.size(), 1u);
    EXPECT_EQ(again.m_entries[0].m_score, 77);
}

TEST_F(Online_Leaderboard, A_Large_Board_File_Loads_Promptly_And_A_Damaged_One_Is_Refused)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    Board_Client client;
    // Finding the board first gives the client a handle; the file is then replaced behind it, and
    // the count below must come from the new content.
    client.Find("Big");
    ASSERT_EQ(client.m_log.back(), "find 1");
    // Many users plus a repeated one, as another process could leave it: the better score is kept.
    {
        std::ofstream board(m_pref + "online/boards/426967");
        board << "tessery-board 1\nsort 2\ndisplay 1\nseq 1\n";
        // User 1000 + i gets score i, so user 1000 starts with 0. The extra line after the loop
        // gives that user 500000, which must win without raising the count to 100001.
        for (int i = 0; i < 100000; ++i)
            board << "entry " << 1000 + i << " " << i << " " << i + 1 << "\n";
        board << "entry 1000 500000 200000\n";
    }
    EXPECT_EQ(SteamUserStats()->GetLeaderboardEntryCount(client.m_board), 100000);
    client.Download(Leaderboard_Request_Global, 1, 1);
    ASSERT_EQ(client.m_entries.size(), 1u);
    EXPECT_EQ(client.m_entries[0].m_user, CSteamID(1000));
    EXPECT_EQ(client.m_entries[0].m_score, 500000);

    // The temporary stream closes at the end of the statement, so the file is complete before Find
    // reads it. The "x" stands where a number belongs.
    std::ofstream(m_pref + "online/boards/426164") << "tessery-board 1\nentry 1 x 1\n";
    Board_Client damaged;
    damaged.Find("Bad");
    EXPECT_EQ(damaged.m_log.back(), "find 0 io");
}

} // namespace
