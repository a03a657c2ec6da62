// Tests of the current game context: two games' services side by side in one process, and the
// scope that switches between them.
#include "Events/Event_Ids.h"
#include "Events/Event_Manager.h"
#include "Events/Notify_Event.h"
#include "Events/Tests/Event_Test_Support.h"
#include "Network/Session/Coop_Menu_State.h"
#include "Network/Network_Event_Link.h"
#include "Network/Tests/Loopback_Network.h"
#include "System/Game_Context.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// One machine of a co-op pair: its own context, network, matching, link and event managers, all
// made under its scope the way the game logic makes them.
struct Machine {
    Machine(bool client, u32 players) : m_network(client)
    {
        Game_Context_Scope scope(m_context);
        m_context.m_network = &m_network;
        m_matching = std::make_unique<Fixed_Online_Matching>(players);
        // Made with no arguments: the link takes this context's network and matching.
        m_system_link = std::make_unique<Network_Event_Link>();
        m_game_link = std::make_unique<Network_Event_Link>();
        m_system_events = std::make_unique<Event_Manager>(true, m_system_link.get());
        m_game_events = std::make_unique<Event_Manager>(false, m_game_link.get());
        Set_Event_Managers(m_game_events.get(), m_system_events.get());
    }

    // Network receive, then the managers' delivery, under this machine's scope.
    void Step()
    {
        Game_Context_Scope scope(m_context);
        m_network.Update(0.0f);
        Get_System_Event_Manager()->Dispatch(0.0f);
        Get_Event_Manager()->Dispatch(0.0f);
    }

    // Posts a notify through whatever manager the accessor gives under this machine's scope.
    void Post_Notify(u32 kind, u32 flags)
    {
        Game_Context_Scope scope(m_context);
        const Notify_Event event{kind};
        Get_System_Event_Manager()->Post(Notify_Event::Event_Id, &event, sizeof event, flags);
    }

    Game_Context m_context;
    Loopback_Network m_network;
    std::unique_ptr<Fixed_Online_Matching> m_matching;
    std::unique_ptr<Network_Event_Link> m_system_link;
    std::unique_ptr<Network_Event_Link> m_game_link;
    std::unique_ptr<Event_Manager> m_system_events;
    std::unique_ptr<Event_Manager> m_game_events;
};

TEST(Game_Context_Test, EachScopeShowsItsOwnMachinesServices)
{
    Machine host(false, 2);
    Machine client(true, 2);
    Game_Context& process = Current_Game_Context();
    for (Machine* m : {&host, &client, &host}) {
        Game_Context_Scope scope(m->m_context);
        EXPECT_EQ(&Current_Game_Context(), &m->m_context);
        EXPECT_EQ(Get_Network(), &m->m_network);
        EXPECT_EQ(Get_Online_Matching(), m->m_matching.get());
        EXPECT_EQ(Get_System_Event_Manager(), m->m_system_events.get());
        EXPECT_EQ(Get_Event_Manager(), m->m_game_events.get());
        EXPECT_EQ(m->m_system_link->Get_Link_Network(), &m->m_network);
    }
    // Nothing of either machine leaked into the process's own context.
    EXPECT_EQ(&Current_Game_Context(), &process);
    EXPECT_EQ(Get_Network(), nullptr);
    EXPECT_EQ(Get_Online_Matching(), nullptr);
    EXPECT_EQ(Get_System_Event_Manager(), nullptr);
}

TEST(Game_Context_Test, AnEventSentOnOneMachineReachesTheOtherOverTheLink)
{
    Machine host(false, 2);
    Machine client(true, 2);
    Loopback_Network::Connect(host.m_network, client.m_network);
    std::vector<Delivery> journal;
    Recording_Listener host_listener(Event_Ids::notify, journal);
    Recording_Listener client_listener(Event_Ids::notify, journal);
    host.m_system_events->Add_Listener(&host_listener);
    client.m_system_events->Add_Listener(&client_listener);

    host.Post_Notify(20, Event_Post_Send); // to the peer only
    host.Step();
    client.Step();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].m_listener, &client_listener);
    EXPECT_EQ(journal[0].m_payload, Bytes_Of(20));

    journal.clear();
    client.Post_Notify(22, Event_Post_Send | Event_Post_Local);
    client.Step();
    host.Step();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].m_listener, &client_listener);
    EXPECT_EQ(journal[1].m_listener, &host_listener);
    EXPECT_EQ(host.m_network.m_sent.size(), 1u);
    EXPECT_EQ(client.m_network.m_sent.size(), 1u);
}

TEST(Game_Context_Test, EachLinkAsksItsOwnMachinesMatchingNotTheOneMadeLast)
{
    // The host's session has two players; the client's matching, made later, one. The host's
    // manager must still send, and the client's must still refuse what arrives.
    Machine host(false, 2);
    Machine client(true, 1);
    Loopback_Network::Connect(host.m_network, client.m_network);
    std::vector<Delivery> journal;
    Recording_Listener client_listener(Event_Ids::notify, journal);
    client.m_system_events->Add_Listener(&client_listener);

    host.Post_Notify(18, Event_Post_Send);
    EXPECT_EQ(host.m_network.m_sent.size(), 1u);
    client.Step();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(client.m_system_events->Get_Dropped_Message_Count(), 1u);
    EXPECT_EQ(host.m_system_events->Get_Dropped_Message_Count(), 0u);
}

TEST(Game_Context_Test, AServiceLeavesTheContextItJoinedEvenWhenAnotherIsCurrent)
{
    Machine host(false, 2);
    Machine client(true, 2);
    std::unique_ptr<Coop_Menu_State> first;
    std::unique_ptr<Coop_Menu_State> second;
    {
        Game_Context_Scope scope(host.m_context);
        first = std::make_unique<Coop_Menu_State>();
        EXPECT_EQ(Get_Coop_Menu_State(), first.get());
        second = std::make_unique<Coop_Menu_State>();
        EXPECT_EQ(Get_Coop_Menu_State(), second.get());
    }
    EXPECT_EQ(client.m_context.m_coop_menu_state, nullptr);
    {
        Game_Context_Scope scope(client.m_context);
        EXPECT_EQ(Get_Coop_Menu_State(), nullptr);
        // The older state goes first: the newer one keeps its place in the host's context.
        first.reset();
        EXPECT_EQ(host.m_context.m_coop_menu_state, second.get());
        second.reset();
    }
    EXPECT_EQ(host.m_context.m_coop_menu_state, nullptr);
    EXPECT_EQ(client.m_context.m_coop_menu_state, nullptr);
}

// Enters a scope of inner and leaves it the way the case says.
void Leave_Scope(Game_Context& inner, int how)
{
    Game_Context_Scope scope(inner);
    if (&Current_Game_Context() != &inner)
        return;
    if (how == 1)
        return; // early return
    if (how == 2)
        throw std::runtime_error("leaving by an exception");
    Game_Context_Scope nested(inner); // the same context twice, then both scopes end
}

TEST(Game_Context_Scope_Test, LeavingAScopeAnyWayRestoresThePreviousContext)
{
    struct Case {
        const char* what;
        int how;
    };
    const Case cases[] = {{"the end of the block", 0}, {"an early return", 1}, {"an exception", 2}};
    Game_Context& process = Current_Game_Context();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game_Context outer;
        Game_Context inner;
        {
            Game_Context_Scope scope(outer);
            try {
                Leave_Scope(inner, c.how);
            } catch (const std::runtime_error&) {
                EXPECT_EQ(c.how, 2);
            }
            EXPECT_EQ(&Current_Game_Context(), &outer);
        }
        EXPECT_EQ(&Current_Game_Context(), &process);
    }
}

} // namespace
