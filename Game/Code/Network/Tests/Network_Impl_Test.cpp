// Tests of the game's network object without a session, and of managers that use it.
#include "Core/Log_Capture.h"
#include "Events/Event_Ids.h"
#include "Events/Event_Manager.h"
#include "Network/Network_Event_Link.h"
#include "Network/Network_Impl.h"
#include "Network/Tests/Loopback_Network.h"

#include <gtest/gtest.h>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

// Exercises the network that Create_Network makes while no session is active: it becomes the one
// Get_Network returns, acts as host, refuses a send with a logged warning and is unregistered when
// its owner goes. Listeners and event links given no network use this global one, so the tests
// that need it make it first. What the event managers try to send is seen through the captured
// log.
class Counting_Listener : public Network_Listener {
public:
    using Network_Listener::Network_Listener;
    void Receive(u32, const void*, u32) override { ++m_received; }
    int m_received = 0;
};

TEST(Network_Impl_Test, ALoneMachineHostsAndNothingArrives)
{
    EXPECT_EQ(Get_Network(), nullptr);
    {
        Owner_Ptr<Network> network;
        Create_Network(network);
        ASSERT_TRUE(network);
        EXPECT_EQ(Get_Network(), network.Get());
        EXPECT_TRUE(network->Is_Host());
        EXPECT_FALSE(network->Is_Client());

        // Declared after the network, so it is destroyed first, while the network it is registered
        // with still exists.
        Counting_Listener listener(5);
        EXPECT_EQ(listener.Get_Listener_Network(), network.Get());
        network->Update(1.0f / 60.0f);
        network->Update_Serializers(1.0f / 60.0f);
        EXPECT_EQ(listener.m_received, 0);

        // Capturing starts only here, so the single line expected below can come from nothing but
        // the Send.
        Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
        const u8 bytes[8] = {};
        EXPECT_FALSE(network->Send(5, bytes, sizeof bytes, true));
        ASSERT_EQ(log->Lines().size(), 1u);
        EXPECT_EQ(log->Lines()[0].m_text, "Network: Ignored message(5, 8) as we're not active.");
        EXPECT_EQ(log->Lines()[0].m_channel, JQZ_Core_Dec_2005::Log_Channel_Warning);
    }
    EXPECT_EQ(Get_Network(), nullptr);
}

TEST(Network_Impl_Test, ListenersWithoutANetworkStayUnregistered)
{
    Counting_Listener listener(3);
    EXPECT_EQ(listener.Get_Listener_Network(), nullptr);
}

TEST(Network_Impl_Test, ManagersUseTheGamesNetworkAndOnlineMatching)
{
    Owner_Ptr<Network> network;
    Create_Network(network);
    Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    // Links made without a network take the game's.
    Network_Event_Link system_link;
    Network_Event_Link game_link;
    Owner_Ptr<Event_Manager> system;
    Owner_Ptr<Event_Manager> game;
    Create_Event_Manager(system, true, &system_link);
    Create_Event_Manager(game, false, &game_link);
    ASSERT_EQ(log->Lines().size(), 2u);
    EXPECT_EQ(log->Lines()[0].m_text, "Event_Manager NLID: 2");
    EXPECT_EQ(log->Lines()[1].m_text, "Event_Manager NLID: 1");
    EXPECT_EQ(system_link.Get_Link_Network(), network.Get());
    EXPECT_EQ(system->Get_Link(), &system_link);

    // Online matching comes after the managers and is looked up at each post.
    const u32 kind = 18;
    // The count staying at 2 shows that the post never reached Send, which would have logged its
    // warning.
    system->Post(Event_Ids::notify, &kind, 4, 0x2);
    EXPECT_EQ(log->Lines().size(), 2u); // no session: nothing to send
    {
        // The matching is the global one only while this object lives.
        Fixed_Online_Matching matching(2);
        EXPECT_EQ(Get_Online_Matching(), &matching);
        system->Post(Event_Ids::notify, &kind, 4, 0x2);
        // Type 2 is the system manager's logged NLID; 8 bytes are the four of the event id plus
        // the four of kind.
        EXPECT_EQ(log->Find("Network: Ignored message(2, 8) as we're not active.").size(), 1u);
    }
    EXPECT_EQ(Get_Online_Matching(), nullptr);
}

} // namespace
