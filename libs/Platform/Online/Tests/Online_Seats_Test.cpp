// Seats: each context and process is a distinct user; a seat left by a dead process is taken again.
#include "Online_Test_Support.h"

#include <sys/stat.h>

namespace {

class Online_Seats : public Online_Test {};

TEST_F(Online_Seats, Two_Contexts_Are_Two_Users_And_A_Freed_Seat_Is_Reused)
{
    auto first = Make_Context();
    auto second = Make_Context();
    EXPECT_EQ(first->Get_Seat(), 0);
    EXPECT_EQ(second->Get_Seat(), 1);
    EXPECT_NE(first->Get_User_Id(), second->Get_User_Id());
    {
        Online_Context_Scope scope(*second);
        EXPECT_EQ(SteamUser()->GetSteamID(), second->Get_User_Id());
        EXPECT_STREQ(SteamFriends()->GetPersonaName(), "Player 2");
        EXPECT_STREQ(SteamFriends()->GetFriendPersonaName(first->Get_User_Id()), "Player 1");
        EXPECT_EQ(SteamFriends()->GetFriendCount(Friend_Flag_All), 1);
        EXPECT_EQ(SteamFriends()->GetFriendByIndex(0, Friend_Flag_All), first->Get_User_Id());
        EXPECT_EQ(SteamFriends()->GetFriendCount(Friend_Flag_Blocked), 0);
    }
    first.reset();
    auto third = Make_Context();
    EXPECT_EQ(third->Get_Seat(), 0);
}

TEST_F(Online_Seats, A_Seat_Of_A_Killed_Process_Is_Reclaimed)
{
    std::vector<std::string> env = {"TESSERY_ONLINE_DIR=" + m_rendezvous, "TESSERY_ONLINE_PREF_DIR=" + m_pref};
    Peer_Process peer({"seat"}, env);
    ASSERT_EQ(peer.Read_Line({}, 10000), "seat 0");
    auto mine = Make_Context();
    EXPECT_EQ(mine->Get_Seat(), 1);
    {
        Online_Context_Scope scope(*mine);
        EXPECT_EQ(SteamFriends()->GetFriendPersonaState(CSteamID(0x0110000100000000ull)), Persona_State_Online);
    }
    peer.Kill();
    {
        Online_Context_Scope scope(*mine);
        EXPECT_EQ(SteamFriends()->GetFriendPersonaState(CSteamID(0x0110000100000000ull)), Persona_State_Offline);
    }
    auto next = Make_Context();
    EXPECT_EQ(next->Get_Seat(), 0);
}

TEST_F(Online_Seats, A_Rendezvous_Folder_Others_May_Write_Is_Refused)
{
    ASSERT_EQ(mkdir(m_rendezvous.c_str(), 0700), 0);
    ASSERT_EQ(chmod(m_rendezvous.c_str(), 0777), 0);
    Online_Context shared(Make_Config());
    EXPECT_FALSE(shared.Is_Ready());
    EXPECT_EQ(shared.Get_Seat(), -1);
    ASSERT_EQ(chmod(m_rendezvous.c_str(), 0700), 0);
    Online_Context own(Make_Config());
    EXPECT_TRUE(own.Is_Ready());
}

TEST_F(Online_Seats, Environment_Sets_Name_Logon_Language_And_Application)
{
    setenv("TESSERY_ONLINE_DIR", m_rendezvous.c_str(), 1);
    setenv("TESSERY_ONLINE_PREF_DIR", m_pref.c_str(), 1);
    setenv("TESSERY_ONLINE_NAME", "Ada", 1);
    setenv("TESSERY_ONLINE_LOGGED_ON", "0", 1);
    setenv("TESSERY_ONLINE_LANGUAGE", "french", 1);
    setenv("TESSERY_ONLINE_APP_ID", "4242", 1);
    EXPECT_EQ(SteamUser(), nullptr);
    EXPECT_TRUE(SteamAPI_Init());
    for (const char* name : {"TESSERY_ONLINE_DIR", "TESSERY_ONLINE_PREF_DIR", "TESSERY_ONLINE_NAME",
                             "TESSERY_ONLINE_LOGGED_ON", "TESSERY_ONLINE_LANGUAGE", "TESSERY_ONLINE_APP_ID"})
        unsetenv(name);
    ASSERT_NE(SteamUser(), nullptr);
    EXPECT_FALSE(SteamUser()->BLoggedOn());
    EXPECT_STREQ(SteamFriends()->GetPersonaName(), "Ada");
    EXPECT_STREQ(SteamApps()->GetCurrentGameLanguage(), "french");
    EXPECT_EQ(SteamUtils()->GetAppID(), 4242u);
    EXPECT_NE(SteamUtils()->GetServerRealTime(), 0u);
    SteamAPI_Shutdown();
    EXPECT_EQ(SteamUser(), nullptr);
}

} // namespace
