// A partner that stops for longer than the link's time-out (its program stopped, its machine
// suspended) and then runs again: the two are linked again at once, and what was sent to it while
// it was away, a goodbye after the session closed among it, reaches it once.
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"

#include <chrono>

namespace {

using JQZ_ORVO::u32;
using JQZ_ORVO::u64;

class Online_Comeback : public Online_Pair_Test {
protected:
    // These tests wait for links to drop, so the time-out is shorter than the other tests' (which
    // keeps them short), yet still some seconds: a link must not drop while both sides run.
    Online_Comeback() { m_link_timeout_ms = 5000; }
};

TEST_F(Online_Comeback, A_Partner_That_Runs_Again_Is_Linked_Again_Both_Ways_At_Once)
{
    Link_Both_Ways();
    ASSERT_FALSE(HasFatalFailure());
    Stop_B_Until_A_Dropped_Its_Links();
    ASSERT_FALSE(HasFatalFailure());

    // Each sends every round from the first one b runs again. Before, b went on sending into the
    // link it held before the stop until ENet dropped that link at its own time-out; now b opens it
    // again at once, so both hear the other with no link of b's dropped on the way.
    const u32 b_dropped_before = m_b->Backend().m_links_dropped;
    ASSERT_TRUE(Each_Hears_The_Other());
    EXPECT_EQ(b_dropped_before, m_b->Backend().m_links_dropped)
        << "b waited for its old link's time-out before it was heard";
}

TEST_F(Online_Comeback, A_Goodbye_Sent_After_The_Link_Dropped_Reaches_The_Partner_When_It_Runs_Again)
{
    Link_Both_Ways();
    ASSERT_FALSE(HasFatalFailure());
    Stop_B_Until_A_Dropped_Its_Links();
    ASSERT_FALSE(HasFatalFailure());

    // a gives up on b: it says goodbye and closes the session, and the goodbye's first link fails
    // too while b is still away.
    ASSERT_TRUE(Send(*m_a, *m_b, "goodbye"));
    {
        Online_Context_Scope scope(*m_a);
        SteamNetworking()->CloseP2PSessionWithUser(m_b->Get_User_Id());
    }
    const u64 b_id = m_b->Get_User_Id().ConvertToUint64();
    const auto tried = std::chrono::steady_clock::now();
    Pump_Until({m_a.get()}, [&] {
        return std::chrono::steady_clock::now() - tried > std::chrono::milliseconds(2 * Make_Config().m_link_timeout_ms);
    });
    EXPECT_NE(nullptr, m_a->Backend().Outgoing_Link(b_id, false)) << "the goodbye is still being taken to b";

    // b runs again: the goodbye arrives, once, and then a's link closes.
    std::vector<std::string> received;
    ASSERT_TRUE(Pump_Until(Both(), [&] {
        for (std::string& packet : Drain(*m_b))
            received.push_back(packet);
        return !received.empty() && m_a->Backend().Outgoing_Link(b_id, false) == nullptr;
    }));
    Pump_For(Both(), 200);
    for (std::string& packet : Drain(*m_b))
        received.push_back(packet);
    EXPECT_EQ(std::vector<std::string>{"goodbye"}, received);
}

TEST_F(Online_Comeback, Reliable_Packets_Of_A_Dropped_Link_Arrive_Once_And_In_Order_On_The_Next)
{
    Link_Both_Ways();
    ASSERT_FALSE(HasFatalFailure());
    // Sent on the link as b stops: none acknowledged when it drops. Then more, for a new link,
    // whose connect fails too while b is away.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Send(*m_a, *m_b, "reliable " + std::to_string(i)));
    Stop_B_Until_A_Dropped_Its_Links();
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 20; i < 40; ++i)
        ASSERT_TRUE(Send(*m_a, *m_b, "reliable " + std::to_string(i)));
    const auto tried = std::chrono::steady_clock::now();
    Pump_Until({m_a.get()}, [&] {
        return std::chrono::steady_clock::now() - tried > std::chrono::milliseconds(2 * Make_Config().m_link_timeout_ms);
    });
    std::vector<std::string> received;
    ASSERT_TRUE(Pump_Until(Both(), [&] {
        for (std::string& packet : Drain(*m_b))
            received.push_back(packet);
        return received.size() >= 40;
    }));
    Pump_For(Both(), 200);
    for (std::string& packet : Drain(*m_b))
        received.push_back(packet);
    ASSERT_EQ(40u, received.size());
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ("reliable " + std::to_string(i), received[size_t(i)]);
}

} // namespace
