// Peer-to-peer packets between two users in one process: sessions, order, checks on senders.
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"

#include <cstring>
#include <ctime>
#include <enet/enet.h>

namespace {

using JQZ_ORVO::u32;
using JQZ_ORVO::u64;

struct Session_Listener {
    std::vector<CSteamID> m_requests;
    bool m_accept = true;
    bool m_saw_packet_first = false;
    CCallback<Session_Listener, P2PSessionRequest_t> m_request;
    void On_Request(P2PSessionRequest_t* r)
    {
        u32 size = 0;
        // The request comes before any packet of that user is readable.
        m_saw_packet_first = m_saw_packet_first || SteamNetworking()->IsP2PPacketAvailable(&size, 0);
        m_requests.push_back(r->m_remote);
        if (m_accept)
            SteamNetworking()->AcceptP2PSessionWithUser(r->m_remote);
    }
};

class Online_P2P : public Online_Pair_Test {
protected:
    void SetUp() override
    {
        Online_Pair_Test::SetUp();
        Online_Context_Scope scope(*m_a);
        m_listener.m_request.Register(&m_listener, &Session_Listener::On_Request);
    }
    void TearDown() override
    {
        m_listener.m_request.Unregister();
        Online_Pair_Test::TearDown();
    }

    Session_Listener m_listener;
};

TEST_F(Online_P2P, The_Session_Request_Comes_Before_The_First_Packet)
{
    ASSERT_TRUE(Send(*m_b, *m_a, "hello"));
    std::vector<std::pair<CSteamID, std::string>> received;
    EXPECT_TRUE(Pump_Until(Both(), [&] {
        auto more = Drain_With_Senders(*m_a);
        received.insert(received.end(), more.begin(), more.end());
        return !received.empty();
    }));
    ASSERT_EQ(m_listener.m_requests.size(), 1u);
    EXPECT_EQ(m_listener.m_requests[0], m_b->Get_User_Id());
    EXPECT_FALSE(m_listener.m_saw_packet_first);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, m_b->Get_User_Id());
    EXPECT_EQ(received[0].second, "hello");
    // The answer needs no request on the other side: sending accepted the session.
    ASSERT_TRUE(Send(*m_a, *m_b, "welcome"));
    EXPECT_TRUE(Pump_Until(Both(), [&] { return Drain(*m_b).size() == 1; }));
    Online_Context_Scope scope(*m_a);
    P2PSessionState_t state;
    ASSERT_TRUE(SteamNetworking()->GetP2PSessionState(m_b->Get_User_Id(), &state));
    EXPECT_EQ(state.m_connection_active, 1);
}

TEST_F(Online_P2P, Packets_Of_An_Unaccepted_Session_Wait_For_Acceptance)
{
    m_listener.m_accept = false;
    ASSERT_TRUE(Send(*m_b, *m_a, "one"));
    ASSERT_TRUE(Send(*m_b, *m_a, "two"));
    EXPECT_TRUE(Pump_Until(Both(), [&] { return m_listener.m_requests.size() == 1; }));
    // The request came with the first packet, which is held until the session is accepted.
    EXPECT_TRUE(Drain(*m_a).empty());
    {
        Online_Context_Scope scope(*m_a);
        ASSERT_TRUE(SteamNetworking()->AcceptP2PSessionWithUser(m_b->Get_User_Id()));
    }
    std::vector<std::string> packets;
    EXPECT_TRUE(Pump_Until(Both(), [&] {
        for (std::string& packet : Drain(*m_a))
            packets.push_back(packet);
        return packets.size() >= 2;
    }));
    EXPECT_EQ(packets, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(m_listener.m_requests.size(), 1u);
}

TEST_F(Online_P2P, Ten_Thousand_Reliable_Packets_Arrive_Whole_And_In_Order)
{
    constexpr int count = 10000;
    std::vector<std::string> received;
    int sent = 0;
    // Sent in bursts between pumps, as a game would over several frames. However slow the
    // machine, the wait goes on while packets keep arriving: each pump waits only for the next
    // one, and the guard stops a link on which nothing arrives at all.
    while (received.size() < (size_t)count) {
        const size_t before = received.size();
        const bool moved = Pump_Until(Both(), [&] {
            for (int burst = 0; burst < 500 && sent < count; ++burst, ++sent) {
                std::string packet = "packet " + std::to_string(sent) + std::string((size_t)(sent % 97), 'x');
                EXPECT_TRUE(Send(*m_b, *m_a, packet));
            }
            for (std::string& packet : Drain(*m_a))
                received.push_back(packet);
            return received.size() > before;
        });
        ASSERT_TRUE(moved) << "nothing more arrived after " << before << " packets";
    }
    ASSERT_EQ(received.size(), (size_t)count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(received[i], "packet " + std::to_string(i) + std::string((size_t)(i % 97), 'x'));
}

TEST_F(Online_P2P, Unreliable_Packets_Are_Whole_And_Never_Out_Of_Order)
{
    std::vector<int> received;
    for (int i = 0; i < 200; ++i) {
        std::string packet(88, 'u');
        memcpy(packet.data(), &i, sizeof(i));
        ASSERT_TRUE(Send(*m_b, *m_a, packet, P2P_Send_Unreliable_No_Delay));
        for (std::string& p : Drain(*m_a)) {
            ASSERT_EQ(p.size(), 88u);
            int value;
            memcpy(&value, p.data(), sizeof(value));
            received.push_back(value);
        }
        Pump_For(Both(), 0);
    }
    // Until the last packet is in; one may be lost, in which case the guard ends the wait.
    Pump_Until(Both(), [&] {
        for (std::string& p : Drain(*m_a)) {
            int value;
            memcpy(&value, p.data(), sizeof(value));
            received.push_back(value);
        }
        return !received.empty() && received.back() == 199;
    }, 5000);
    ASSERT_FALSE(received.empty());
    for (size_t i = 1; i < received.size(); ++i)
        EXPECT_LT(received[i - 1], received[i]);
}

TEST_F(Online_P2P, Bad_Sends_Are_Refused)
{
    Online_Context_Scope scope(*m_a);
    ISteamNetworking* net = SteamNetworking();
    char data[2000] = {};
    EXPECT_FALSE(net->SendP2PPacket(CSteamID(), data, 4, P2P_Send_Reliable, 0));
    EXPECT_FALSE(net->SendP2PPacket(m_a->Get_User_Id(), data, 4, P2P_Send_Reliable, 0));
    EXPECT_FALSE(net->SendP2PPacket(m_b->Get_User_Id(), data, 0, P2P_Send_Reliable, 0));
    EXPECT_FALSE(net->SendP2PPacket(m_b->Get_User_Id(), nullptr, 4, P2P_Send_Reliable, 0));
    EXPECT_FALSE(net->SendP2PPacket(m_b->Get_User_Id(), data, 4, P2P_Send_Reliable, 1));
    EXPECT_FALSE(net->SendP2PPacket(m_b->Get_User_Id(), data, 2000, P2P_Send_Unreliable_No_Delay, 0));
    // A user with no seat on this machine cannot be reached.
    EXPECT_FALSE(net->SendP2PPacket(CSteamID(0x0110000100000000ull + 40), data, 4, P2P_Send_Reliable, 0));
    u32 size = 0;
    EXPECT_FALSE(net->IsP2PPacketAvailable(&size, 0));
    EXPECT_FALSE(net->GetP2PSessionState(CSteamID(0x0110000100000000ull + 40), nullptr));
}

TEST_F(Online_P2P, A_Link_Claiming_Another_Seat_Is_Refused)
{
    // A raw transport user claims to be seat 1 (m_b) from a port that seat 1 did not publish.
    ENetAddress any;
    enet_address_set_host_ip(&any, "127.0.0.1");
    any.port = 0;
    ENetHost* impostor = enet_host_create(&any, 1, 2, 0, 0);
    ASSERT_NE(impostor, nullptr);
    // Sends as the transport does without a proof.
    impostor->send = [](ENetHost* host, const ENetAddress* address, const ENetBuffer* buffers, size_t count) {
        return enet_socket_send(host->socket, address, buffers, count);
    };
    ENetAddress target;
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = m_a->Get_Port();
    ENetPeer* peer = enet_host_connect(impostor, &target, 2, 1);
    ASSERT_NE(peer, nullptr);
    // Its datagrams carry no proof of a program that holds a seat: the transport never reads them,
    // so the impostor never connects, through its first try and the ones after it.
    const u64 unproven = m_a->Backend().m_dropped[Drop_Unproven_Datagram];
    bool connected = false;
    EXPECT_TRUE(Pump_Until({m_a.get()}, [&] {
        ENetEvent event;
        while (enet_host_service(impostor, &event, 0) > 0)
            connected = connected || event.type == ENET_EVENT_TYPE_CONNECT;
        return m_a->Backend().m_dropped[Drop_Unproven_Datagram] >= unproven + 2;
    }));
    enet_host_destroy(impostor);
    EXPECT_FALSE(connected);
    EXPECT_TRUE(m_listener.m_requests.empty());
    EXPECT_TRUE(Drain(*m_a).empty());
}

TEST_F(Online_P2P, Link_Ids_Are_Not_Seeded_From_The_Address_And_The_Second)
{
    // Two copies of the program started in the same second have their transport at the same address
    // (the allocator's layout is the same in both), so ENet's own seed is the same in both: each side
    // then drops the other's link as a copy of its own and joins never get an answer.
    const time_t before = time(nullptr);
    auto context = Make_Context();
    const time_t after = time(nullptr);
    ENetHost* host = context->Backend().m_host;
    ASSERT_NE(host, nullptr);
    for (time_t second = before; second <= after; ++second) {
        u32 predictable = (u32)(size_t)host + (u32)second;
        predictable = (predictable << 16) | (predictable >> 16);
        EXPECT_NE(host->randomSeed, predictable);
    }
}

TEST_F(Online_P2P, A_Goodbye_Sent_Before_Closing_Still_Arrives)
{
    ASSERT_TRUE(Send(*m_b, *m_a, "join"));
    EXPECT_TRUE(Pump_Until(Both(), [&] { return Drain(*m_a).size() == 1; }));
    ASSERT_TRUE(Send(*m_b, *m_a, "goodbye"));
    {
        Online_Context_Scope scope(*m_b);
        EXPECT_TRUE(SteamNetworking()->CloseP2PSessionWithUser(m_a->Get_User_Id()));
    }
    std::vector<std::string> received;
    EXPECT_TRUE(Pump_Until(Both(), [&] {
        for (std::string& p : Drain(*m_a))
            received.push_back(p);
        return !received.empty();
    }));
    EXPECT_EQ(received, std::vector<std::string>{"goodbye"});
}

} // namespace
