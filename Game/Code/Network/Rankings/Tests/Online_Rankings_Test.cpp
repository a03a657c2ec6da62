// Online rankings on the file-backed online layer: board titles, boards found by their English
// titles, uploads and downloads through handles, and requests that fail or are never answered.
#include "Network/Rankings/Online_Rankings.h"
#include "Network/Rankings/Online_Rankings_Tessery.h"
#include "Network/Tests/Installed_Texts.h"
#include "Network/Tests/Online_Layer_Test.h"
#include "Online/Online_API.h"

#include <cstring>

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::s32;

namespace {

const Installed_Texts::Texts g_texts = {
    {"leaderboard_name_challenge", "Challenge"},
    {"leaderboard_name_arcade_single", "Arcade"},
    {"leaderboard_name_arcade_coop", "Arcade Co-op"},
    {"level_name_challenge_room_1", "Room One"},
    {"level_name_challenge_room_2", "Room Two"},
    {"level_name_challenge_room_3", "Room Three"},
    {"level_name_challenge_room_4", "Room Four"},
    {"level_name_challenge_room_5", "Room Five"},
    {"chapter_name_1", "Dawn"},
    {"chapter_name_2", "Ascent"},
    {"chapter_name_3", "Depths"},
    {"chapter_name_4", "Storm"},
    {"chapter_name_5", "Dusk"},
};

TEST(Leaderboard_Titles, Each_Board_Is_Its_Category_And_Its_Room_Or_Chapter)
{
    Installed_Texts texts(g_texts);
    struct Case {
        s32 board;
        const char* title;
    } cases[] = {
        {0, "Challenge: Room Four"}, {1, "Challenge: Room Two"},   {2, "Challenge: Room One"},
        {3, "Challenge: Room Five"}, {4, "Challenge: Room Three"}, {5, "Arcade: Dawn"},
        {7, "Arcade: Depths"},       {9, "Arcade: Dusk"},          {10, "Arcade Co-op: Dawn"},
        {14, "Arcade Co-op: Dusk"},  {15, ""},                      {-1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.title, Get_Leaderboard_Title(c.board)) << c.board;
        EXPECT_STREQ(c.title, Get_Leaderboard_Title_In_Language(c.board, Leaderboard_Name_Language)) << c.board;
    }
    // Two buffers: a title in the platform's language does not overwrite the shown one.
    const char* shown = Get_Leaderboard_Title(7);
    Get_Leaderboard_Title_In_Language(3, Leaderboard_Name_Language);
    EXPECT_STREQ("Arcade: Depths", shown);
}

class Online_Rankings_Test : public Online_Layer_Test {
protected:
    void SetUp() override
    {
        Online_Layer_Test::SetUp();
        m_context = Make_Context();
        m_context->Make_Current();
        Create_Online_Rankings(m_rankings);
    }
    void TearDown() override
    {
        m_rankings.Reset();
        m_context.reset();
        Online_Layer_Test::TearDown();
    }
    // Pumps until the handle is no longer pending.
    s32 Finish(Online_Rankings::Handle& handle)
    {
        EXPECT_TRUE(Pump_Until({m_context.get()}, [&] { return handle.Get_State() != Online_Rankings::Pending; }));
        return handle.Get_State();
    }
    void Register_And_Find()
    {
        Installed_Texts texts(g_texts);
        Register_Leaderboards();
        // The boards are found once their lookups are answered.
        SteamAPI_RunCallbacks();
    }

    std::unique_ptr<Online_Context> m_context;
    Owner_Ptr<Online_Rankings> m_rankings;
};

TEST_F(Online_Rankings_Test, Scores_Go_To_The_Board_Named_By_Its_English_Title_And_Come_Back)
{
    Register_And_Find();
    auto upload = m_rankings->Upload_Score(7, 1234, 99);
    ASSERT_EQ(Online_Rankings::Done, Finish(*upload));
    EXPECT_EQ(1u, upload->Get_Result_Count());
    Ranking_Entry cleared;
    cleared.Clear();
    Ranking_Entry entry;
    std::memset(&entry, 0x5A, sizeof(entry));
    upload->Get_Entry(entry, 0);
    EXPECT_EQ(0, std::memcmp(&cleared, &entry, sizeof(entry))) << "an upload has no entry to give";

    // The board is the one the platform knows by the English title.
    EXPECT_EQ(1, m_rankings->Get_Entry_Count(7));
    EXPECT_EQ(0, m_rankings->Get_Entry_Count(8));
    bool found = false;
    struct Finder {
        SteamLeaderboard_t board = 0;
        void On_Found(LeaderboardFindResult_t* result, bool) { board = result->m_leaderboard; }
    } finder;
    CCallResult<Finder, LeaderboardFindResult_t> find;
    find.Set(SteamUserStats()->FindOrCreateLeaderboard("Arcade: Depths", Leaderboard_Sort_Descending,
                                                       Leaderboard_Display_Numeric),
             &finder, &Finder::On_Found);
    SteamAPI_RunCallbacks();
    found = finder.board != 0 && SteamUserStats()->GetLeaderboardEntryCount(finder.board) == 1;
    EXPECT_TRUE(found);

    // Ranks 1 to 10 of a board of one entry: that entry, named and with the user's id.
    auto download = m_rankings->Download_Range(7, 1, 10);
    ASSERT_EQ(Online_Rankings::Done, Finish(*download));
    ASSERT_EQ(1u, download->Get_Result_Count());
    download->Get_Entry(entry, 0);
    EXPECT_EQ(1, entry.rank);
    EXPECT_EQ(1, entry.display_rank);
    EXPECT_EQ(1234, entry.score);
    EXPECT_EQ(m_context->Get_User_Id().ConvertToUint64(), entry.user_id);
    EXPECT_STREQ(SteamFriends()->GetPersonaName(), entry.name);

    auto friends = m_rankings->Download_Friends(7, nullptr);
    ASSERT_EQ(Online_Rankings::Done, Finish(*friends));
    EXPECT_EQ(1u, friends->Get_Result_Count());
}

TEST_F(Online_Rankings_Test, Registering_Again_Keeps_The_First_Names)
{
    Register_And_Find();
    JQZ_ORVO::Vector<JQZ_ORVO::String> other;
    for (int i = 0; i < Leaderboard_Count; ++i)
        other.Append(JQZ_ORVO::String("Other board"));
    m_rankings->Register_Boards(other);
    SteamAPI_RunCallbacks();
    auto upload = m_rankings->Upload_Score(2, 10, 0);
    ASSERT_EQ(Online_Rankings::Done, Finish(*upload));
    EXPECT_EQ(1, m_rankings->Get_Entry_Count(2)) << "board 2 is still \"Challenge: Room One\"";
}

TEST_F(Online_Rankings_Test, Requests_That_Fail_Or_Are_Never_Answered_End_As_Failed)
{
    Register_And_Find();
    struct Case {
        const char* what;
        bool platform;  // a context is current while the request is made
        bool pump;      // its results are delivered
        float waited;   // seconds of Update before the state is read
        s32 state;
    } cases[] = {
        {"nothing could be sent", false, true, 0.0f, Online_Rankings::Failed},
        {"the platform answers with an I/O failure", true, true, 0.0f, Online_Rankings::Failed},
        {"no answer yet", true, false, Online_Rankings::Request_Timeout - 1.0f, Online_Rankings::Pending},
        {"no answer in time", true, false, Online_Rankings::Request_Timeout + 1.0f, Online_Rankings::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.platform)
            Online_Context::Clear_Current();
        // Board 15 was never registered: the platform has no such board and says so.
        auto download = m_rankings->Download_Range(c.platform && c.pump ? 15 : 7, 1, 5);
        auto upload = m_rankings->Upload_Score(c.platform && c.pump ? 15 : 7, 5, 0);
        m_context->Make_Current();
        if (c.pump)
            SteamAPI_RunCallbacks();
        m_rankings->Update(c.waited);
        EXPECT_EQ(c.state, download->Get_State());
        EXPECT_EQ(c.state, upload->Get_State());
        // An answer after the time-out changes nothing.
        SteamAPI_RunCallbacks();
        EXPECT_EQ(c.state == Online_Rankings::Pending ? Online_Rankings::Done : c.state, download->Get_State());
    }
}

} // namespace
