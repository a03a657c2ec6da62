// Found sessions: the list's order and the shared list's release.
#include "Network/Session/Available_Network_Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Every session is alike but for its sort key, so the key alone decides the order and tells the
// sessions apart in the results.
Ref_Ptr<Available_Network_Session> Session(float key)
{
    return Ref_Ptr<Available_Network_Session>(
        new Available_Network_Session(String("lobby"), String("lobby"), 1, 0, 1, key, Network_Properties(), {}));
}

// Fills a fresh list in the order given, sorts it and returns only the keys in list order, so a
// whole expected order can be written as one vector.
std::vector<float> Sorted_Keys(const std::vector<float>& keys)
{
    Available_Network_Session_List list;
    for (float key : keys)
        list.m_sessions.Append(Session(key));
    list.Sort();
    std::vector<float> out;
    for (const auto& session : list.m_sessions)
        out.push_back(session->m_sort_key);
    return out;
}

} // namespace

// A key of zero or more marks a found lobby and sorts upwards; a negative key goes behind them
// all. So 20, 0, -1, 10 becomes 0, 10, 20, -1, although -1 is the smallest.
TEST(Available_Network_Session_List, Found_Lobbies_Come_First_In_Key_Order_Then_Invitations)
{
    EXPECT_EQ(Sorted_Keys({20, 0, -1, 10}), (std::vector<float>{0, 10, 20, -1}));
    EXPECT_EQ(Sorted_Keys({-1, 30, -1, 0, 10, -5}).size(), 6u);
    const std::vector<float> mixed = Sorted_Keys({-1, 30, -1, 0, 10, -5});
    // Only the first three places have a fixed order. The three negative keys may stand in any
    // order behind them.
    EXPECT_EQ(std::vector<float>(mixed.begin(), mixed.begin() + 3), (std::vector<float>{0, 10, 30}));
    EXPECT_TRUE(std::all_of(mixed.begin() + 3, mixed.end(), [](float key) { return key < 0; }));
    // Only negative keys: any order is a valid result, and nothing is lost.
    std::vector<float> negative = Sorted_Keys({-1, -3, -2});
    std::sort(negative.begin(), negative.end());
    EXPECT_EQ(negative, (std::vector<float>{-3, -2, -1}));
    EXPECT_TRUE(Sorted_Keys({}).empty());
}

TEST(Available_Network_Session, A_New_Session_Names_No_Host_And_Keeps_Its_Own_Properties)
{
    Network_Properties properties;
    properties.Set_Unsigned(npk_game_level, 3000000000u);
    Available_Network_Session session(String("Ada's Lobby"), String("Ada's Lobby"), 1, 0, 1, 10.0f, properties, {});
    // Changed after the session was built: the session must still read 3000000000, which shows
    // that it holds a copy.
    properties.Set_Unsigned(npk_game_level, 5);
    EXPECT_EQ(session.m_properties.Get_Unsigned(npk_game_level), 3000000000u);
    // An id with all bits set, together with an empty name, stands for no host.
    EXPECT_EQ(session.m_host.m_steam_id, ~u64(0));
    EXPECT_STREQ(session.m_host.m_name.C_Str(), "");
}

TEST(Shared_Session_List, The_Last_Release_Frees_The_Sessions_Nobody_Else_Holds)
{
    Ref_Ptr<Available_Network_Session> kept = Session(0);
    Shared_Session_List_Ptr search = Shared_Session_List_Ptr::Create();
    search->m_sessions.Append(kept);
    search->m_sessions.Append(Session(10));
    search->m_status = Available_Network_Session_List::status_ready;
    // A second holder of the same list, so the release of the first below must not free it.
    Shared_Session_List_Ptr lobby_screen = search;
    search.Release();
    EXPECT_EQ(search.Get(), nullptr);
    ASSERT_NE(lobby_screen.Get(), nullptr);
    EXPECT_EQ(lobby_screen->m_sessions.Size(), 2u) << "another holder keeps the list";
    // One reference is the local one, the other the list's.
    EXPECT_EQ(kept->Ref_Count(), 2u);
    lobby_screen.Release();
    EXPECT_EQ(kept->Ref_Count(), 1u) << "the list's reference is gone; the session held elsewhere lives";
}
