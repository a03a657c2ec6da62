// A program that ends, host or member, the way a game's program ends: its partner, which reads
// meanwhile, learns at once that the program ended, whichever of the two links between them closes
// last and whatever the game did with its session and lobby before. And a game that quits from a
// menu while its program goes on: both let go, the links close with no word of a drop, and the
// partner learns that the program ended once it does.
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"

#include <algorithm>

namespace {

using JQZ_ORVO::u64;

std::vector<std::string> g_partner_log;
std::vector<std::string> g_quitter_log;

void Keep_Partner_Line(int, const char* text) { g_partner_log.push_back(text); }
void Keep_Quitter_Line(int, const char* text) { g_quitter_log.push_back(text); }

bool Says_A_Link_Dropped(const std::vector<std::string>& log)
{
    for (const std::string& line : log)
        if (line.find("dropped; its seat is held") != std::string::npos)
            return true;
    return false;
}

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

// Two that link and part, each keeping what it logs.
class Online_Parting : public Online_Pair_Test {
protected:
    // Nothing here may wait for a link's time-out: the links close because both sides let go, and
    // only the goodbye tells a partner in time (a seat check lies past the test's patience).
    Online_Parting() { m_link_timeout_ms = 2 * static_cast<JQZ_ORVO::u32>(Testing::Poll_Time_Out.count()); }

    void SetUp() override
    {
        Online_Pair_Test::SetUp();
        g_partner_log.clear();
        g_quitter_log.clear();
    }

    static Online_Link* Link_Of(Online_Context& context, u64 user, bool outgoing)
    {
        for (Online_Link* link : context.Backend().m_links)
            if (link->m_user == user && link->m_outgoing == outgoing)
                return link;
        return nullptr;
    }
    static bool Has_Link(Online_Context& context, u64 user, bool outgoing) { return Link_Of(context, user, outgoing) != nullptr; }

    // The two in a lobby of their own, if asked, and linked both ways; the caller checks
    // HasFatalFailure.
    void Meet(bool in_lobby, CSteamID& lobby)
    {
        if (in_lobby) {
            Open_Lobby_Of_Two(lobby);
            if (HasFatalFailure())
                return;
        }
        Link_Both_Ways();
    }

    static void Keep_Lines(Online_Context& context, void (*keep)(int, const char*))
    {
        Online_Context_Scope scope(context);
        SteamClient()->SetWarningMessageHook(keep);
    }
};

class Online_Goodbye : public Online_Parting, public ::testing::WithParamInterface<Goodbye_Case> {
protected:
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
    Meet(c.m_in_lobby, lobby);
    ASSERT_FALSE(HasFatalFailure());

    std::unique_ptr<Online_Context>& ender = c.m_host_ends ? m_a : m_b;
    std::unique_ptr<Online_Context>& partner = c.m_host_ends ? m_b : m_a;
    const u64 ender_id = ender->Get_User_Id().ConvertToUint64();
    Keep_Lines(*partner, Keep_Partner_Line);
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

// A game that quits from a menu (the pause menu in play, or the lobby's) says goodbye, closes its
// session and leaves the lobby, and its program goes on (to the title). The partner's game, reading
// the goodbye, leaves the lobby at once and closes its session: at once, or, as a game that shows
// its error screen first does, only after the quitter's link has closed, so that its own link
// closes last.
struct Quit_Case {
    const char* m_name;
    bool m_host_quits;
    bool m_in_play; // each side's frames go to the other until it leaves (else they only wait in the lobby)
    bool m_partner_closes_last;
};

class Online_Quit : public Online_Parting, public ::testing::WithParamInterface<Quit_Case> {};

TEST_P(Online_Quit, The_Partner_Learns_That_The_Program_Ended_After_The_Links_Closed)
{
    const Quit_Case& c = GetParam();
    CSteamID lobby;
    Meet(true, lobby);
    ASSERT_FALSE(HasFatalFailure());

    std::unique_ptr<Online_Context>& quitter = c.m_host_quits ? m_a : m_b;
    std::unique_ptr<Online_Context>& partner = c.m_host_quits ? m_b : m_a;
    const u64 quitter_id = quitter->Get_User_Id().ConvertToUint64();
    const u64 partner_id = partner->Get_User_Id().ConvertToUint64();
    Keep_Lines(*partner, Keep_Partner_Line);
    Keep_Lines(*quitter, Keep_Quitter_Line);
    if (c.m_in_play) {
        ASSERT_TRUE(Send(*quitter, *partner, "frame", P2P_Send_Unreliable));
        ASSERT_TRUE(Send(*partner, *quitter, "frame", P2P_Send_Unreliable));
    }

    // The quit: goodbye, then the session and the lobby.
    ASSERT_TRUE(Send(*quitter, *partner, "goodbye"));
    {
        Online_Context_Scope scope(*quitter);
        SteamNetworking()->CloseP2PSessionWithUser(CSteamID(partner_id));
        SteamMatchmaking()->LeaveLobby(lobby);
    }

    // Both programs run on; the partner's game sends its frames until it reads the goodbye.
    bool read_goodbye = false, partner_closed = false;
    const bool both_let_go = Pump_Until(Both(), [&] {
        Drain(*quitter);
        for (const std::string& packet : Drain(*partner))
            read_goodbye = read_goodbye || packet == "goodbye";
        Online_Context_Scope scope(*partner);
        if (!read_goodbye) {
            if (c.m_in_play)
                SteamNetworking()->SendP2PPacket(CSteamID(quitter_id), "frame", 5, P2P_Send_Reliable, 0);
            return false;
        }
        if (SteamMatchmaking()->GetNumLobbyMembers(lobby) != 0)
            SteamMatchmaking()->LeaveLobby(lobby);
        if (!partner_closed && (!c.m_partner_closes_last || !Has_Link(*partner, quitter_id, false))) {
            partner_closed = true;
            SteamNetworking()->CloseP2PSessionWithUser(CSteamID(quitter_id));
        }
        return partner_closed && !Has_Link(*partner, quitter_id, true) && !Has_Link(*partner, quitter_id, false) &&
               quitter->Backend().m_links.empty();
    });
    ASSERT_TRUE(both_let_go) << "read the goodbye: " << read_goodbye << ", closed the session: " << partner_closed;
    // Neither waits for the other to come back: each let go.
    EXPECT_FALSE(Says_A_Link_Dropped(g_partner_log)) << ::testing::PrintToString(g_partner_log);
    EXPECT_FALSE(Says_A_Link_Dropped(g_quitter_log)) << ::testing::PrintToString(g_quitter_log);

    // Later the quitter's program ends, with nothing left to say: the partner learns it all the same.
    quitter.reset();
    const std::string ended = "Online: user " + std::to_string(quitter_id) + " ended its program.";
    const std::string seat_free = "Online: user " + std::to_string(quitter_id) + " left: its seat is free.";
    const auto told = [&] {
        return std::find(g_partner_log.begin(), g_partner_log.end(), ended) != g_partner_log.end() ||
               std::find(g_partner_log.begin(), g_partner_log.end(), seat_free) != g_partner_log.end();
    };
    EXPECT_TRUE(Pump_Until({partner.get()}, told)) << ::testing::PrintToString(g_partner_log);
    EXPECT_FALSE(Says_A_Link_Dropped(g_partner_log)) << ::testing::PrintToString(g_partner_log);
    // Nothing of it is kept: no link, no session, not the key of the program that was there.
    EXPECT_FALSE(Has_Link(*partner, quitter_id, true));
    EXPECT_FALSE(Has_Link(*partner, quitter_id, false));
    EXPECT_EQ(0u, partner->Backend().m_trust.count(quitter_id));
    Online_Context_Scope scope(*partner);
    EXPECT_FALSE(SteamNetworking()->GetP2PSessionState(CSteamID(quitter_id), nullptr));
}

const Quit_Case k_quit_cases[] = {
    {"Host_Quits_From_Play", true, true, false},
    {"Host_Quits_From_Play_Its_Partner_Closing_Last", true, true, true},
    {"Host_Quits_From_The_Lobby", true, false, false},
    {"Host_Quits_From_The_Lobby_Its_Partner_Closing_Last", true, false, true},
    {"Member_Quits_From_Play", false, true, false},
    {"Member_Quits_From_Play_Its_Partner_Closing_Last", false, true, true},
    {"Member_Quits_From_The_Lobby", false, false, false},
    {"Member_Quits_From_The_Lobby_Its_Partner_Closing_Last", false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Quits, Online_Quit, ::testing::ValuesIn(k_quit_cases),
                         [](const ::testing::TestParamInfo<Quit_Case>& info) { return info.param.m_name; });

// A game that quits from a menu, and whose program then ends while the link it released is still
// closing: that closing carries the goodbye and can no longer carry the program's end, which goes on
// the partner's link. The partner reads both closings in one pump and is told of its own link's
// first, so the goodbye's link goes last.
struct Quit_Then_End_Case {
    const char* m_name;
    bool m_host_quits;
    bool m_in_lobby;
};

class Online_Quit_Then_End : public Online_Parting, public ::testing::WithParamInterface<Quit_Then_End_Case> {};

TEST_P(Online_Quit_Then_End, The_Partner_Learns_At_Once_That_The_Program_Ended)
{
    const Quit_Then_End_Case& c = GetParam();
    CSteamID lobby;
    Meet(c.m_in_lobby, lobby);
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<Online_Context>& quitter = c.m_host_quits ? m_a : m_b;
    std::unique_ptr<Online_Context>& partner = c.m_host_quits ? m_b : m_a;
    const u64 quitter_id = quitter->Get_User_Id().ConvertToUint64();
    const u64 partner_id = partner->Get_User_Id().ConvertToUint64();
    Keep_Lines(*partner, Keep_Partner_Line);
    // Events of links read in one go come in the order of the transport's peers.
    const Online_Link* own = Link_Of(*partner, quitter_id, true);
    const Online_Link* from = Link_Of(*partner, quitter_id, false);
    ASSERT_TRUE(own != nullptr && from != nullptr);
    ASSERT_LT(own->m_peer, from->m_peer) << "the partner would hear of the quitter's link first";

    ASSERT_TRUE(Send(*quitter, *partner, "goodbye"));
    {
        Online_Context_Scope scope(*quitter);
        SteamNetworking()->CloseP2PSessionWithUser(CSteamID(partner_id));
        if (c.m_in_lobby)
            SteamMatchmaking()->LeaveLobby(lobby);
    }
    // The partner reads the goodbye; the released link, all it carried acknowledged, sends its
    // closing, which the partner has not read when the quitter's program ends.
    const auto pump = [](Online_Context& context) {
        Online_Context_Scope scope(context);
        SteamAPI_RunCallbacks();
    };
    bool read_goodbye = false;
    ASSERT_TRUE(Testing::Poll_Until(
        [&] {
            pump(*partner);
            for (const std::string& packet : Drain(*partner))
                read_goodbye = read_goodbye || packet == "goodbye";
            pump(*quitter);
            const Online_Link* released = Link_Of(*quitter, partner_id, true);
            return released == nullptr || released->m_peer->state == ENET_PEER_STATE_DISCONNECTING;
        },
        Testing::Poll_Time_Out));
    ASSERT_TRUE(read_goodbye);
    ASSERT_NE(nullptr, Link_Of(*quitter, partner_id, true)) << "the released link closed before the program ended";

    // Its first turn the partner does not run: the program's end goes out on the partner's link
    // before the partner reads the released link's closing.
    int turn = 0;
    quitter->Backend().m_close_linger_ms = static_cast<u64>(Testing::Poll_Time_Out.count());
    quitter->Backend().m_while_closing = [&] {
        if (turn++ > 0)
            pump(*partner);
    };
    quitter.reset();

    const std::string ended = "Online: user " + std::to_string(quitter_id) + " ended its program.";
    EXPECT_NE(g_partner_log.end(), std::find(g_partner_log.begin(), g_partner_log.end(), ended))
        << ::testing::PrintToString(g_partner_log);
    EXPECT_FALSE(Says_A_Link_Dropped(g_partner_log)) << ::testing::PrintToString(g_partner_log);
    EXPECT_FALSE(Has_Link(*partner, quitter_id, true));
    EXPECT_FALSE(Has_Link(*partner, quitter_id, false));
    Online_Context_Scope scope(*partner);
    EXPECT_FALSE(SteamNetworking()->GetP2PSessionState(CSteamID(quitter_id), nullptr));
}

const Quit_Then_End_Case k_quit_then_end_cases[] = {
    {"Host_Quits_From_The_Lobby_And_Ends", true, true},
    {"Member_Quits_Outside_A_Lobby_And_Ends", false, false},
};

INSTANTIATE_TEST_SUITE_P(Quits, Online_Quit_Then_End, ::testing::ValuesIn(k_quit_then_end_cases),
                         [](const ::testing::TestParamInfo<Quit_Then_End_Case>& info) { return info.param.m_name; });

} // namespace
