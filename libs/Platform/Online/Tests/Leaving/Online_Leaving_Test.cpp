// A lobby's owner that says goodbye and ends while its member reads nothing (a busy machine, or a
// member that has just come back from a stop): the member still reads the goodbye once it reads,
// whether its lobby check or its transport notices first that the owner's program has ended.
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"

#include <chrono>

namespace {

using JQZ_ORVO::u64;

// a owns a lobby of two that b joined, and each has sent the other a packet, as a co-op game's two
// programs have when they play.
class Online_Leaving : public Online_Pair_Test {
protected:
    // The partner that comes back is away past the link's time-out: some seconds, yet a link must
    // not drop while both run.
    Online_Leaving() { m_link_timeout_ms = 5000; }

    void SetUp() override
    {
        Online_Pair_Test::SetUp();
        Open_Lobby_Of_Two(m_lobby);
        ASSERT_FALSE(HasFatalFailure());
        Link_Both_Ways();
    }

    int Members_Seen_By_B()
    {
        Online_Context_Scope scope(*m_b);
        return SteamMatchmaking()->GetNumLobbyMembers(m_lobby);
    }

    // b stops past the link's time-out (a drops its links meanwhile), then both run and hear each
    // other again.
    void Stop_B_And_Bring_It_Back()
    {
        Stop_B_Until_A_Dropped_Its_Links();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Each_Hears_The_Other());
        Pump_For(Both(), 200);
        Drain(*m_a);
        Drain(*m_b);
    }

    // a leaves as a game's program does when it quits: its goodbye, then its lobby and its session,
    // then its end, with no reading in between; b reads nothing meanwhile.
    void A_Says_Goodbye_And_Ends()
    {
        ASSERT_TRUE(Send(*m_a, *m_b, "goodbye"));
        {
            Online_Context_Scope scope(*m_a);
            SteamMatchmaking()->LeaveLobby(m_lobby);
            SteamNetworking()->CloseP2PSessionWithUser(m_b->Get_User_Id());
        }
        m_a.reset();
    }

    // What b reads from now until a is gone from its lobby, and for a moment more.
    std::vector<std::string> B_Reads_Until_A_Is_Gone()
    {
        std::vector<std::string> read;
        const auto take = [&] {
            for (std::string& packet : Drain(*m_b))
                read.push_back(packet);
        };
        EXPECT_TRUE(Pump_Until({m_b.get()}, [&] {
            take();
            return Members_Seen_By_B() == 1;
        }));
        Pump_For({m_b.get()}, 200);
        take();
        return read;
    }

    CSteamID m_lobby;
};

// b reads the goodbye and a's end in one go: a transport that reads a link's closing together with
// packets not yet handed over drops those packets.
TEST_F(Online_Leaving, A_Goodbye_Read_Together_With_The_End_Of_Its_Program_Arrives)
{
    ASSERT_FALSE(HasFatalFailure());
    A_Says_Goodbye_And_Ends();
    EXPECT_EQ(std::vector<std::string>{"goodbye"}, B_Reads_Until_A_Is_Gone());
}

TEST_F(Online_Leaving, A_Partner_Back_From_A_Stop_Reads_The_Goodbye_Of_An_Owner_That_Ends)
{
    ASSERT_FALSE(HasFatalFailure());
    Stop_B_And_Bring_It_Back();
    ASSERT_FALSE(HasFatalFailure());
    A_Says_Goodbye_And_Ends();
    EXPECT_EQ(std::vector<std::string>{"goodbye"}, B_Reads_Until_A_Is_Gone());
}

// b's lobby check is due when a's program has ended, and b's transport has not read since a said
// goodbye: the check finds a's seat free. Dropping a's links before reading would drop the goodbye.
TEST_F(Online_Leaving, The_Lobby_Check_Reads_What_An_Ended_Program_Sent_Before_It_Drops_Its_Links)
{
    ASSERT_FALSE(HasFatalFailure());
    Online_Backend& b = m_b->Backend();
    {
        Online_Context_Scope scope(*m_b);
        SteamAPI_RunCallbacks();
    }
    A_Says_Goodbye_And_Ends();
    b.m_next_member_check_ms = 0;
    b.Pump_Lobbies();
    EXPECT_EQ(std::vector<std::string>{"goodbye"}, B_Reads_Until_A_Is_Gone());
}

// b stops just after it sent something of its own on the link a talks to it on (a ping of the
// transport's), so that on b's side an answer is due; a answers it, says goodbye and ends while b
// is away for longer than the link's time-out. When b runs again, the answer and the goodbye wait
// in its socket: its transport must read them before it judges the link lost by that ping.
TEST_F(Online_Leaving, A_Partner_Stopped_With_A_Ping_Unanswered_Reads_The_Goodbye_When_It_Runs_Again)
{
    ASSERT_FALSE(HasFatalFailure());
    const u64 a_id = m_a->Get_User_Id().ConvertToUint64();
    Online_Backend& b = m_b->Backend();
    ENetPeer* from_a = nullptr;
    for (Online_Link* link : b.m_links)
        if (link->m_user == a_id && !link->m_outgoing && link->m_connected)
            from_a = link->m_peer;
    ASSERT_NE(nullptr, from_a);
    enet_peer_ping(from_a);
    enet_host_flush(b.m_host);
    const auto stopped = std::chrono::steady_clock::now();

    // a reads the ping (its transport acknowledges what it reads in the same turn).
    ENetHost* a_host = m_a->Backend().m_host;
    const enet_uint32 a_read = a_host->totalReceivedPackets;
    ASSERT_TRUE(Pump_Until({m_a.get()}, [&] { return a_host->totalReceivedPackets != a_read; }));
    A_Says_Goodbye_And_Ends();

    // b stays stopped past its link's time-out, counted from its ping.
    const auto away = std::chrono::milliseconds(Make_Config().m_link_timeout_ms + 1000);
    Pump_Until({}, [&] { return std::chrono::steady_clock::now() - stopped > away; });
    EXPECT_EQ(std::vector<std::string>{"goodbye"}, B_Reads_Until_A_Is_Gone());
}

// Two programs that talk outside a lobby or in one, with a link time-out past the test's patience:
// only a closing of a's links that b is told of ends them in time. b runs while a ends, as a
// partner's program does, and reads the goodbye before it learns that a ended.
class Online_Closing : public Online_Pair_Test {
protected:
    Online_Closing() { m_link_timeout_ms = 2 * static_cast<JQZ_ORVO::u32>(Testing::Poll_Time_Out.count()); }

    bool B_Has_Session_With_A()
    {
        Online_Context_Scope scope(*m_b);
        return SteamNetworking()->GetP2PSessionState(m_a_id, nullptr);
    }

    CSteamID m_a_id;
};

TEST_F(Online_Closing, A_Program_That_Ends_Is_Gone_For_Its_Partner_Once_Its_Goodbye_Is_Read)
{
    for (const bool in_lobby : {false, true}) {
        SCOPED_TRACE(in_lobby ? "in a lobby" : "outside a lobby");
        if (in_lobby) {
            m_a = Make_Context();
            m_b = Make_Context();
            CSteamID lobby;
            Open_Lobby_Of_Two(lobby);
            ASSERT_FALSE(HasFatalFailure());
        }
        m_a_id = m_a->Get_User_Id();
        Link_Both_Ways();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Send(*m_a, *m_b, "goodbye"));
        std::vector<std::string> read;
        const auto take = [&] {
            for (std::string& packet : Drain(*m_b))
                read.push_back(packet);
        };
        m_a->Backend().m_while_closing = [&] {
            Online_Context_Scope scope(*m_b);
            SteamAPI_RunCallbacks();
            take();
        };
        m_a.reset();
        EXPECT_TRUE(Pump_Until({m_b.get()}, [&] {
            take();
            return !B_Has_Session_With_A();
        })) << "b waited for its link's time-out";
        take();
        EXPECT_EQ(std::vector<std::string>{"goodbye"}, read);
        for (const Online_Link* link : m_b->Backend().m_links)
            EXPECT_NE(m_a_id.ConvertToUint64(), link->m_user) << "b kept a link to a";
        m_b.reset();
    }
}

} // namespace
