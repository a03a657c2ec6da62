// A partner that keeps the socket busy cannot hold off another link's time-out: the link to a
// program that stopped answering ends while the flood goes on.
//
// The flood never ends by itself, whatever the machine's speed: for every datagram the receiving
// host reads, the flooding partner puts one more into its socket, up to a cap. The transport's clock
// moves on with every datagram too, so the stopped partner's time-out comes within a number of
// datagrams far below the cap; a transport that reads on before it looks at its time-outs sees the
// link end only once the flood reached the cap.
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"

#include <enet/time.h>

namespace {

using JQZ_ORVO::u64;

// Datagrams the flood sends at most: a guard, many times what the time-out takes.
constexpr u64 k_flood_cap = 200000;
// Datagrams in the socket before the flood starts, so that it never runs dry between one read and
// the datagram that read puts in.
constexpr u64 k_backlog = 32;
// Transport time that passes with each datagram read.
constexpr enet_uint32 k_ms_per_datagram = 1;

// The hooks are called with the host alone: the flood's state is here.
struct Flood {
    ENetInterceptCallback m_admit = nullptr; // the flooded host's own hook
    ENetHost* m_from = nullptr;
    ENetPeer* m_to = nullptr;
    bool m_on = false;
    u64 m_sent = 0;
};
Flood g_flood;

// One more datagram from the flooding partner, with one packet the receiver reads and drops.
void Send_Flood_Datagram()
{
    const unsigned char junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const enet_uint32 before = g_flood.m_from->totalSentPackets;
    // The transport may hold back an unreliable packet (its throttle): then another goes.
    for (int attempt = 0; attempt < 64 && g_flood.m_from->totalSentPackets == before; ++attempt) {
        enet_peer_send(g_flood.m_to, 0, enet_packet_create(junk, sizeof junk, 0));
        enet_host_flush(g_flood.m_from);
    }
    ++g_flood.m_sent;
}

int ENET_CALLBACK Flooded_Intercept(ENetHost* host, ENetEvent* event)
{
    if (g_flood.m_on && g_flood.m_sent < k_flood_cap) {
        Send_Flood_Datagram();
        enet_time_set(enet_time_get() + k_ms_per_datagram);
    }
    return g_flood.m_admit(host, event);
}

bool Send_Text(Online_Context& from, Online_Context& to)
{
    Online_Context_Scope scope(from);
    return SteamNetworking()->SendP2PPacket(to.Get_User_Id(), "hi", 2, P2P_Send_Reliable, 0);
}

bool Linked(Online_Context& from, Online_Context& to)
{
    for (const Online_Link* link : from.Backend().m_links)
        if (link->m_user == to.Get_User_Id().ConvertToUint64() && link->m_connected)
            return true;
    return false;
}

// The link `from` opened to `to`, once it connected and `to` acknowledged all it was sent.
ENetPeer* Delivered_Link(Online_Context& from, Online_Context& to)
{
    for (const Online_Link* link : from.Backend().m_links)
        if (link->m_outgoing && link->m_user == to.Get_User_Id().ConvertToUint64() && link->m_connected &&
            link->m_waiting.empty() && link->m_unacknowledged.empty())
            return link->m_peer;
    return nullptr;
}

class Online_Flood : public Online_Test {
protected:
    void TearDown() override
    {
        if (m_flooded != nullptr && g_flood.m_admit != nullptr)
            m_flooded->intercept = g_flood.m_admit;
        g_flood = Flood();
        m_a.reset();
        m_b.reset();
        m_c.reset();
        Online_Test::TearDown();
    }

    std::unique_ptr<Online_Context> m_a, m_b, m_c;
    ENetHost* m_flooded = nullptr;
};

TEST_F(Online_Flood, A_Busy_Socket_Does_Not_Hold_Off_Another_Links_Time_Out)
{
    m_a = Make_Context();
    m_b = Make_Context();
    m_c = Make_Context();
    // a and b each open a link to c, and c has what they sent (c's transport holds back what
    // follows a reliable packet it has not read).
    ASSERT_TRUE(Send_Text(*m_a, *m_c));
    ASSERT_TRUE(Send_Text(*m_b, *m_c));
    ASSERT_TRUE(Pump_Until({m_a.get(), m_b.get(), m_c.get()}, [&] {
        return Delivered_Link(*m_a, *m_c) != nullptr && Delivered_Link(*m_b, *m_c) != nullptr && Linked(*m_c, *m_a) &&
               Linked(*m_c, *m_b);
    }));
    g_flood.m_to = Delivered_Link(*m_a, *m_c);

    // b stops for good; from now on only c runs, and every datagram it reads brings the next.
    m_flooded = m_c->Backend().m_host;
    g_flood.m_from = m_a->Backend().m_host;
    g_flood.m_admit = m_flooded->intercept;
    m_flooded->intercept = Flooded_Intercept;
    while (g_flood.m_sent < k_backlog)
        Send_Flood_Datagram();
    g_flood.m_on = true;
    u64 sent_at_end = 0;
    const bool ended = Pump_Until({m_c.get()}, [&] {
        sent_at_end = g_flood.m_sent;
        return !Linked(*m_c, *m_b);
    });
    g_flood.m_on = false;
    ASSERT_TRUE(ended) << "c kept its link to b";
    EXPECT_LT(sent_at_end, k_flood_cap) << "the link to b ended only once the flood stopped, after " << sent_at_end
                                        << " datagrams";
    EXPECT_GE(m_c->Backend().m_dropped[Drop_Unproven_Message], k_backlog) << "the flood never reached c";
}

} // namespace
