// A program that ends, host or member, the way a game's program ends: its partner, which reads
// meanwhile, learns at once that the program ended, whichever of the two links between them closes
// last and whatever the game did with its session and lobby before.
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"

#include <algorithm>

namespace {

using JQZ_ORVO::u64;

std::vector<std::string> g_partner_log;

void Keep_Partner_Line(int, const char* text) { g_partner_log.push_back(text); }

// How the game has left its session and lobby by the time its program ends.
enum class Before_The_End {
    Nothing,            // ends in play or during a load: session and lobby still open
    Closes_And_Leaves,  // quits: closes the session, then leaves the lobby, in the same frame
    Left_A_While_Ago,   // closed and left, and its released link has closed, before it ends
};

struct Goodbye_Case {
    const char* m_name;
    bool m_host_ends;
    bool m_in_lobby;
    Before_The_End m_before;
    // The partner's game, reading the ender's goodbye, closes its session and leaves the lobby
    // at once (the host left), while the ender still waits for its links.
    bool m_partner_leaves_on_goodbye;
};

class Online_Goodbye : public Online_Pair_Test, public ::testing::WithParamInterface<Goodbye_Case> {
protected:
    // Only the goodbye tells the partner in time: a link's time-out and a seat check both lie past
    // the test's patience or after the program is gone.
    Online_Goodbye() { m_link_timeout_ms = 2 * static_cast<JQZ_ORVO::u32>(Testing::Poll_Time_Out.count()); }

    void SetUp() override
    {
        Online_Pair_Test::SetUp();
        g_partner_log.clear();
    }

    bool Said(const std::string& line) const
    {
        return std::find(g_partner_log.begin(), g_partner_log.end(), line) != g_partner_log.end();
    }

    static bool Has_Link_To(Online_Context& context, u64 user)
    {
        for (const Online_Link* link : context.Backend().m_links)
            if (link->m_user == user)
                return true;
        return false;
    }
};

TEST_P(Online_Goodbye, The_Partner_Learns_At_Once_That_The_Program_Ended)
{
    const Goodbye_Case& c = GetParam();
    CSteamID lobby;
    if (c.m_in_lobby) {
        Open_Lobby_Of_Two(lobby);
        ASSERT_FALSE(HasFatalFailure());
    }
    Link_Both_Ways();
    ASSERT_FALSE(HasFatalFailure());

    std::unique_ptr<Online_Context>& ender = c.m_host_ends ? m_a : m_b;
    std::unique_ptr<Online_Context>& partner = c.m_host_ends ? m_b : m_a;
    const u64 ender_id = ender->Get_User_Id().ConvertToUint64();
    {
        Online_Context_Scope scope(*partner);
        SteamClient()->SetWarningMessageHook(Keep_Partner_Line);
    }
    // The game says goodbye first, then closes what it holds.
    ASSERT_TRUE(Send(*ender, *partner, "goodbye"));
    if (c.m_before != Before_The_End::Nothing) {
        Online_Context_Scope scope(*ender);
        SteamNetworking()->CloseP2PSessionWithUser(partner->Get_User_Id());
        if (c.m_in_lobby)
            SteamMatchmaking()->LeaveLobby(lobby);
    }
    if (c.m_before == Before_The_End::Left_A_While_Ago) {
        // The link the ender sent on is released: it closes once its last packet is acknowledged.
        ASSERT_TRUE(Pump_Until(Both(), [&] {
            for (const Online_Link* link : ender->Backend().m_links)
                if (link->m_outgoing)
                    return false;
            return true;
        }));
    }

    // The partner runs while the ender ends, as a partner's program does; what it logs meanwhile it
    // logs while the ender still holds its seat.
    ender->Backend().m_close_linger_ms = static_cast<u64>(Testing::Poll_Time_Out.count());
    bool partner_left = false;
    ender->Backend().m_while_closing = [&] {
        Online_Context_Scope scope(*partner);
        SteamAPI_RunCallbacks();
        for (const std::string& packet : Drain(*partner)) {
            if (packet != "goodbye" || !c.m_partner_leaves_on_goodbye || partner_left)
                continue;
            partner_left = true;
            SteamNetworking()->CloseP2PSessionWithUser(CSteamID(ender_id));
            if (c.m_in_lobby)
                SteamMatchmaking()->LeaveLobby(lobby);
        }
    };
    ender.reset();
    const std::vector<std::string> told = g_partner_log;

    const std::string ended = "Online: user " + std::to_string(ender_id) + " ended its program.";
    EXPECT_TRUE(Said(ended)) << ::testing::PrintToString(told);
    for (const std::string& line : told)
        EXPECT_EQ(std::string::npos, line.find("dropped; its seat is held")) << line;
    EXPECT_FALSE(Has_Link_To(*partner, ender_id));
    Online_Context_Scope scope(*partner);
    EXPECT_FALSE(SteamNetworking()->GetP2PSessionState(CSteamID(ender_id), nullptr));
    EXPECT_EQ(c.m_partner_leaves_on_goodbye, partner_left);
    if (c.m_in_lobby && c.m_before != Before_The_End::Left_A_While_Ago && !partner_left) {
        EXPECT_EQ(1, SteamMatchmaking()->GetNumLobbyMembers(lobby));
        EXPECT_EQ(partner->Get_User_Id(), SteamMatchmaking()->GetLobbyOwner(lobby));
    }
}

const Goodbye_Case k_goodbye_cases[] = {
    {"Host_Ends_In_Play", true, true, Before_The_End::Nothing, false},
    {"Host_Quits", true, true, Before_The_End::Closes_And_Leaves, false},
    {"Host_Ends_After_It_Left", true, true, Before_The_End::Left_A_While_Ago, false},
    {"Host_Quits_Outside_A_Lobby", true, false, Before_The_End::Closes_And_Leaves, false},
    {"Host_Ends_In_Play_Its_Partner_Leaving", true, true, Before_The_End::Nothing, true},
    {"Host_Quits_Its_Partner_Leaving", true, true, Before_The_End::Closes_And_Leaves, true},
    {"Host_Quits_Outside_A_Lobby_Its_Partner_Leaving", true, false, Before_The_End::Closes_And_Leaves, true},
    {"Member_Ends_In_Play", false, true, Before_The_End::Nothing, false},
    {"Member_Quits", false, true, Before_The_End::Closes_And_Leaves, false},
    {"Member_Ends_After_It_Left", false, true, Before_The_End::Left_A_While_Ago, false},
    {"Member_Quits_Outside_A_Lobby", false, false, Before_The_End::Closes_And_Leaves, false},
    {"Member_Ends_In_Play_Its_Partner_Leaving", false, true, Before_The_End::Nothing, true},
    {"Member_Quits_Its_Partner_Leaving", false, true, Before_The_End::Closes_And_Leaves, true},
    {"Member_Quits_Outside_A_Lobby_Its_Partner_Leaving", false, false, Before_The_End::Closes_And_Leaves, true},
};

INSTANTIATE_TEST_SUITE_P(Ends, Online_Goodbye, ::testing::ValuesIn(k_goodbye_cases),
                         [](const ::testing::TestParamInfo<Goodbye_Case>& info) { return info.param.m_name; });

} // namespace
