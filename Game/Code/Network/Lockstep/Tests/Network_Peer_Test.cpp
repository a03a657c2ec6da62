// The network object between two users of the online layer in one process, joined in a lobby:
// messages reach every listener, a ping measures the round trip on the shared clock, and packets
// from a stranger or too short for a type never reach a listener.
#include "Core/Log_Capture.h"
#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"
#include "Network/Lockstep/Network_Clock.h"
#include "Network/Network_Impl.h"
#include "Network/Lockstep/Tests/Lobby_Pair.h"
#include "Network/Network_Listener.h"
#include "Online/Online_Context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using Testing::Lobby_Matching;

namespace {

class Recording_Listener : public Network_Listener {
public:
    Recording_Listener(u32 nlid, Network* network) : Network_Listener(nlid, network) {}
    void Receive(u32 type, const void* data, u32 size) override
    {
        const u8* bytes = static_cast<const u8*>(data);
        m_received.push_back({type, std::string(bytes, bytes + size)});
    }
    std::vector<std::pair<u32, std::string>> m_received;
};

// One user: its online context, its network and the matching the network asks.
struct Machine {
    std::unique_ptr<Online_Context> m_context;
    Lobby_Matching m_matching;
    std::unique_ptr<Network_Impl> m_network;

    void Update()
    {
        Online_Context_Scope scope(*m_context);
        m_network->Update(1.0f / 60.0f);
    }
    bool Send(u32 type, const std::string& bytes, bool reliable = true)
    {
        Online_Context_Scope scope(*m_context);
        return m_network->Send(type, bytes.data(), u32(bytes.size()), reliable);
    }
};

class Network_Peer_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = Testing::Make_Scratch_Folder("tessery-network-");
        ASSERT_FALSE(m_root.empty());
        Testing::Join_Lobby_Pair(m_root, {&m_host, &m_client, &m_stranger}, m_host, m_client,
                                 [this](const auto& done) { return Pump_Until(done); });
    }
    void TearDown() override
    {
        for (Machine* m : {&m_host, &m_client, &m_stranger}) {
            if (m->m_context) {
                Online_Context_Scope scope(*m->m_context);
                m->m_network.reset();
            }
            m->m_context.reset();
        }
        Online_Context::Clear_Current();
        Testing::Remove_Tree(m_root);
    }
    bool Pump_Until(const std::function<bool()>& done)
    {
        return Testing::Pump_Machines_Until({&m_host, &m_client, &m_stranger}, done);
    }

    std::string m_root;
    Machine m_host, m_client, m_stranger;
};

} // namespace

TEST_F(Network_Peer_Test, Messages_Reach_Every_Listener_Of_The_Partner_And_Only_From_It)
{
    EXPECT_TRUE(m_host.m_network->Is_Host());
    EXPECT_TRUE(m_client.m_network->Is_Client());
    Recording_Listener five(5, m_client.m_network.get());
    Recording_Listener seven(7, m_client.m_network.get());
    ASSERT_TRUE(m_host.Send(5, "world"));
    ASSERT_TRUE(Pump_Until([&] { return five.m_received.size() == 1; }));
    EXPECT_EQ(five.m_received[0], std::make_pair(5u, std::string("world")));
    EXPECT_EQ(seven.m_received, five.m_received) << "every listener sees every message";

    // A stranger outside the lobby and a packet too short for its type are dropped.
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    {
        Online_Context_Scope scope(*m_stranger.m_context);
        const char forged[8] = {5, 0, 0, 0, 'e', 'v', 'i', 'l'};
        ASSERT_TRUE(SteamNetworking()->SendP2PPacket(m_client.m_context->Get_User_Id(), forged, 8, P2P_Send_Reliable, 0));
    }
    {
        Online_Context_Scope scope(*m_host.m_context);
        const char cut[3] = {5, 0, 0};
        ASSERT_TRUE(SteamNetworking()->SendP2PPacket(m_client.m_context->Get_User_Id(), cut, 3, P2P_Send_Reliable, 0));
    }
    ASSERT_TRUE(m_host.Send(5, "after"));
    ASSERT_TRUE(Pump_Until([&] {
        return five.m_received.size() == 2 && !log->Find("Refused a session request from").empty();
    }));
    EXPECT_EQ(five.m_received[1].second, "after");
    EXPECT_EQ(m_client.m_network->Get_Dropped_Packet_Count(), 1u) << "the short packet";
    EXPECT_EQ(m_client.m_network->Get_Peer_Id(), m_host.m_context->Get_User_Id());
    // The stranger's session was refused: its packet never became readable.
}

TEST_F(Network_Peer_Test, A_Ping_Averages_Eight_Round_Trips_Each_Timed_From_Its_Send_To_Its_Answer)
{
    // The clock moves only when it is read, further each time: 10 ms before the second read, 20 ms
    // before the third and so on. The host reads it when it sends a ping and when an answer comes
    // (which sends the next), so round trip n lasts 10 ms x n, however long the packets took:
    // eight of them average 45 ms. A ninth or a seventh in the average, or a trip timed from the
    // wrong send, gives another figure.
    static float s_time = 100.0f;
    static u32 s_reads = 0;
    auto clock = [] { return s_time += 0.01f * float(s_reads++); };
    m_host.m_network->Set_Clock(clock);
    m_client.m_network->Set_Clock(clock);
    {
        Online_Context_Scope scope(*m_host.m_context);
        m_host.m_network->Update_Ping();
    }
    ASSERT_TRUE(Pump_Until([&] { return m_host.m_network->Get_Average_Ping() > 0.0f; }));
    EXPECT_NEAR(m_host.m_network->Get_Average_Ping(), 0.045f, 1e-4f);
    EXPECT_EQ(s_reads, 9u) << "one send and eight answers; the eighth asks no more";
    EXPECT_EQ(m_client.m_network->Get_Dropped_Packet_Count(), 0u);
    EXPECT_EQ(m_host.m_network->Get_Dropped_Packet_Count(), 0u);
}

TEST(Network_Clock_Test, Times_Compare_Through_Their_Wrapped_Difference)
{
    EXPECT_FLOAT_EQ(Network_Clock::Diff(1.0f, Network_Clock::Period - 1.0f), 2.0f);
    EXPECT_FLOAT_EQ(Network_Clock::Diff(Network_Clock::Period - 1.0f, 1.0f), -2.0f);
    EXPECT_FLOAT_EQ(Network_Clock::Add(Network_Clock::Period - 0.5f, 1.0f), 0.5f);
    const float now = Network_Clock::Now();
    EXPECT_GE(now, 0.0f);
    EXPECT_LT(now, Network_Clock::Period);
    EXPECT_GT(Network_Clock::Add(now, 0.001f), now - 1.0f) << "a millisecond is held";
    EXPECT_NE(Network_Clock::Diff(Network_Clock::Add(now, 0.003f), now), 0.0f);
}
