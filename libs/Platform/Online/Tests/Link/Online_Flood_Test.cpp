// A partner that keeps the socket busy cannot hold off another link's time-out: the link to a
// program that stopped answering ends while the flood goes on.
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"

#include <atomic>
#include <thread>

namespace {

bool Send_Text(Online_Context& from, Online_Context& to)
{
    Online_Context_Scope scope(from);
    return SteamNetworking()->SendP2PPacket(to.Get_User_Id(), "hi", 2, P2P_Send_Reliable, 0);
}

class Online_Flood : public Online_Test {
protected:
    // Past ENet's shortest wait for an answer, well within the test's patience.
    Online_Flood() { m_link_timeout_ms = 2000; }

    void TearDown() override
    {
        m_a.reset();
        m_b.reset();
        m_c.reset();
        Online_Test::TearDown();
    }

    std::unique_ptr<Online_Context> m_a, m_b, m_c;
};

TEST_F(Online_Flood, A_Busy_Socket_Does_Not_Hold_Off_Another_Links_Time_Out)
{
    m_a = Make_Context();
    m_b = Make_Context();
    m_c = Make_Context();
    // c talks with a and with b, both ways.
    for (Online_Context* other : {m_a.get(), m_b.get()}) {
        ASSERT_TRUE(Send_Text(*other, *m_c));
        ASSERT_TRUE(Send_Text(*m_c, *other));
    }
    const auto linked = [](Online_Context& from, Online_Context& to) {
        for (const Online_Link* link : from.Backend().m_links)
            if (link->m_user == to.Get_User_Id().ConvertToUint64() && link->m_connected)
                return true;
        return false;
    };
    ASSERT_TRUE(Pump_Until({m_a.get(), m_b.get(), m_c.get()}, [&] {
        return linked(*m_c, *m_a) && linked(*m_c, *m_b) && linked(*m_a, *m_c) && linked(*m_b, *m_c);
    }));
    ENetPeer* a_to_c = nullptr;
    for (Online_Link* link : m_a->Backend().m_links)
        if (link->m_outgoing && link->m_user == m_c->Get_User_Id().ConvertToUint64())
            a_to_c = link->m_peer;
    ASSERT_NE(nullptr, a_to_c);

    // b stops for good; a floods c with packets c reads and drops, many to a datagram, from a
    // thread of its own until c's link to b ended or the test's patience ran out.
    std::atomic<bool> flooding{true};
    Online_Backend& a = m_a->Backend();
    std::thread flood([&] {
        const unsigned char junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        while (flooding.load()) {
            for (int i = 0; i < 64; ++i)
                enet_peer_send(a_to_c, 0, enet_packet_create(junk, sizeof junk, 0));
            enet_host_flush(a.m_host);
            a.Pump_Transport();
        }
    });
    bool ended_while_flooded = false;
    const bool ended = Pump_Until({m_c.get()}, [&] {
        ended_while_flooded = !linked(*m_c, *m_b);
        return ended_while_flooded;
    });
    flooding.store(false);
    flood.join();
    EXPECT_TRUE(ended) << "c kept its link to b";
    EXPECT_TRUE(ended_while_flooded);
    EXPECT_GT(m_c->Backend().m_dropped[Drop_Unproven_Message], 0u) << "the flood never reached c";
}

} // namespace
