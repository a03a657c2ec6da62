// Two machines joined in process through their system event managers: the co-op menu states
// and the input packets travel as system events, and what the peer may not send is refused.
#include "Events/Event_Manager.h"
#include "Network/Network_Event_Link.h"
#include "Network/Lockstep/Controller_Buffer.h"
#include "Network/Session/Coop_Menu_State.h"
#include "Network/Tests/Loopback_Network.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace JQZ_ORVO;

namespace {

// The members are declared in the order they depend on each other: each link points to a network
// and the matching, and each event manager to its link. Reordering them would hand out addresses
// of members not yet built, and would also upset destruction, which runs in reverse.
class Coop_Exchange_Test : public ::testing::Test {
protected:
    Coop_Exchange_Test() { Loopback_Network::Connect(m_host_net, m_client_net); }

    void Pump()
    {
        // Two rounds, so that an answer fits in one Pump: the client dispatches the host's event
        // in the first round and posts its reply, and the second round carries that reply to the
        // host and dispatches it there.
        for (int i = 0; i < 2; ++i) {
            m_host_net.Update(0.0f);
            m_client_net.Update(0.0f);
            m_host_system.Dispatch(0.0f);
            m_client_system.Dispatch(0.0f);
        }
    }

    Loopback_Network m_host_net{false};
    Loopback_Network m_client_net{true};
    Fixed_Online_Matching m_matching{2};
    Network_Event_Link m_host_link{&m_host_net, &m_matching};
    Network_Event_Link m_client_link{&m_client_net, &m_matching};
    Event_Manager m_host_system{true, &m_host_link};
    Event_Manager m_client_system{true, &m_client_link};
};

// Counts the notify events a system manager delivers.
class Notify_Counter : public System_Event_Handler<Notify_Event> {
public:
    explicit Notify_Counter(Event_Manager* events) : System_Event_Handler<Notify_Event>(events) {}
    void On_Event(const Notify_Event* payload) override { m_kinds.push_back(payload->m_kind); }
    std::vector<u32> m_kinds;
};

} // namespace

TEST_F(Coop_Exchange_Test, Menu_States_Cross_Once_And_Notifications_Are_Answered_Unless_Busy)
{
    Coop_Menu_State host(&m_host_system);
    Coop_Menu_State client(&m_client_system);
    // Both states live in one process here, and the global lookup gives the one made second.
    EXPECT_EQ(Get_Coop_Menu_State(), &client);
    Notify_Counter host_notify(&m_host_system);

    const size_t sent_before = m_host_net.m_sent.size();
    host.Send_State(1);
    host.Send_State(1);
    Pump();
    EXPECT_EQ(m_host_net.m_sent.size(), sent_before + 1) << "the same state twice is sent once";
    EXPECT_EQ(client.Get_Peer_State(), 1);
    EXPECT_EQ(host.Get_Sent_State(), 1);

    struct Row {
        const char* what;
        bool busy;
        u32 kind;
        s32 peer_state_after;
        // The notify kinds the host must get back, in order; empty when no answer is expected.
        std::vector<u32> answers;
    };
    const Row rows[] = {
        {"kind 5 is answered with 6", false, 5, 0, {6}},
        {"kind 7 while busy is not answered", true, 7, 1, {}},
        {"kind 9 is answered with 10", false, 9, 0, {10}},
        {"kind 20 belongs to others", false, 20, 1, {}},
    };
    for (const Row& row : rows) {
        // Send_State skips a state equal to the last one sent, and the host's last is still 1 from
        // the row before. An answered notification has meanwhile put the client's view back to 0,
        // so without the 0 in between the new 1 would never be sent and the client would stay at
        // 0.
        host.Send_State(0); // each row starts from page 1 again
        host.Send_State(1);
        Pump();
        ASSERT_EQ(client.Get_Peer_State(), 1) << row.what;
        if (row.busy)
            client.Set_Busy();
        else
            client.Clear_Busy();
        host_notify.m_kinds.clear();
        const Notify_Event notify = {row.kind};
        m_host_system.Post(Event_Ids::notify, &notify, sizeof notify, Event_Post_Send);
        Pump();
        EXPECT_EQ(client.Get_Peer_State(), row.peer_state_after) << row.what;
        EXPECT_EQ(host_notify.m_kinds, row.answers) << row.what;
    }
}

TEST_F(Coop_Exchange_Test, A_Peer_Menu_State_Outside_The_Pages_Is_Refused)
{
    Coop_Menu_State client(&m_client_system);
    for (const s32 state : {13, -1, 0x7FFFFFFF, 12}) {
        // Built by hand and posted straight to the host's manager, with no Coop_Menu_State on that
        // side, so the client has to judge the value by itself.
        const Player_Menu_State_Event event = {state, 1};
        m_host_system.Post(Event_Ids::player_menu_state, &event, sizeof event, Event_Post_Send);
        Pump();
    }
    EXPECT_EQ(client.Get_Peer_State(), 12) << "only the last, a real page, was taken";
}

TEST_F(Coop_Exchange_Test, Input_Packets_Ride_Unreliably_As_Event_5_And_Lock_Both_Machines)
{
    Controller_Buffer host(2, 0, &m_host_system, &m_host_net);
    Controller_Buffer client(2, 1, &m_client_system, &m_client_net);
    u32 steps[2] = {};
    // Both machines push before the pump, so each has the other's packet in hand by its next step
    // and they advance together.
    for (int i = 0; i < 20; ++i) {
        steps[0] += host.Push_Local_Frame(nullptr, 0, 0, 1.0f / 60.0f);
        steps[1] += client.Push_Local_Frame(nullptr, 0, 0, 1.0f / 60.0f);
        Pump();
    }
    EXPECT_GT(steps[0], 10u);
    // The larger minus the smaller, as the counts are unsigned and a negative difference would
    // wrap. Lock-step allows them to be one frame apart.
    EXPECT_LE(steps[0] > steps[1] ? steps[0] - steps[1] : steps[1] - steps[0], 1u);
    ASSERT_FALSE(m_host_net.m_sent.empty());
    const Loopback_Network::Message& last = m_host_net.m_sent.back();
    EXPECT_EQ(last.m_type, 2u) << "a system event packet";
    EXPECT_FALSE(last.m_reliable);
    ASSERT_EQ(last.m_bytes.size(), 84u) << "the event id and the 80-byte packet";
    EXPECT_EQ(last.m_bytes[0], 5);

    // The same packet as message type 3 is handled alike; a cut one is refused.
    const u32 refused = client.Get_Refused_Packet_Count();
    // Skipping 4 bytes drops the event id and leaves the bare 80-byte packet. The client has
    // already received it once, so this also shows that a repeated packet is not refused. One byte
    // less, 79, is.
    m_client_net.Deliver(3, last.m_bytes.data() + 4, 80);
    EXPECT_EQ(client.Get_Refused_Packet_Count(), refused);
    m_client_net.Deliver(3, last.m_bytes.data() + 4, 79);
    EXPECT_EQ(client.Get_Refused_Packet_Count(), refused + 1);
}
