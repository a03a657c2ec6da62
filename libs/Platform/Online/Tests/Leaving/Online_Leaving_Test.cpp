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

} // namespace
