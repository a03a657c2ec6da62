// A lobby's owner that says goodbye and ends while its member reads nothing (a busy machine, or a
// member that has just come back from a stop): the member still reads the goodbye once it reads,
// whether its lobby check or its transport notices first that the owner's program has ended.
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"

#include <chrono>

namespace {

using JQZ_ORVO::u64;

struct Lobby_Calls {
    u64 m_created = 0;
    int m_entered = 0;
    CCallResult<Lobby_Calls, LobbyCreated_t> m_create;
    CCallResult<Lobby_Calls, LobbyEnter_t> m_join;
    void On_Created(LobbyCreated_t* result, bool) { m_created = result->m_result == Online_Result_OK ? result->m_lobby : 1; }
    void On_Entered(LobbyEnter_t* result, bool) { m_entered = (int)result->m_response; }
};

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
        {
            Online_Context_Scope scope(*m_a);
            m_calls.m_create.Set(SteamMatchmaking()->CreateLobby(Lobby_Type_Public, 2), &m_calls, &Lobby_Calls::On_Created);
        }
        ASSERT_TRUE(Pump_Until({m_a.get()}, [&] { return m_calls.m_created != 0; }));
        m_lobby = CSteamID(m_calls.m_created);
        {
            Online_Context_Scope scope(*m_b);
            m_calls.m_join.Set(SteamMatchmaking()->JoinLobby(m_lobby), &m_calls, &Lobby_Calls::On_Entered);
        }
        ASSERT_TRUE(Pump_Until(Both(), [&] { return m_calls.m_entered != 0; }));
        ASSERT_EQ(Lobby_Enter_Success, m_calls.m_entered);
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
        const auto stopped = std::chrono::steady_clock::now();
        const u64 b_id = m_b->Get_User_Id().ConvertToUint64();
        const auto a_linked = [&] {
            for (const Online_Link* link : m_a->Backend().m_links)
                if (link->m_user == b_id && link->m_connected)
                    return true;
            return false;
        };
        ASSERT_TRUE(Pump_Until({m_a.get()}, [&] { return !a_linked(); }));
        const auto away = std::chrono::milliseconds(Make_Config().m_link_timeout_ms);
        Pump_Until({m_a.get()}, [&] { return std::chrono::steady_clock::now() - stopped > away; });
        bool a_heard = false, b_heard = false;
        ASSERT_TRUE(Pump_Until(Both(), [&] {
            Send(*m_a, *m_b, "a", P2P_Send_Unreliable_No_Delay);
            Send(*m_b, *m_a, "b", P2P_Send_Unreliable_No_Delay);
            a_heard = a_heard || !Drain(*m_a).empty();
            b_heard = b_heard || !Drain(*m_b).empty();
            return a_heard && b_heard;
        }));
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

    Lobby_Calls m_calls;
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

} // namespace
