// What the tests of two users of the online layer in one process share: the matching a joined session
// reports, the lobby's call results, and the set-up that gives each user a context and a network
// and joins the client to the host's new lobby.
#pragma once

#include "Core/Poll_Until.h"
#include "Network/Network_Impl.h"
#include "Network/Session/Online_Matching.h"
#include "Online/Online_Context.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace Testing {

// A session in its lobby, as matching reports it once a join has succeeded.
class Lobby_Matching : public Online_Matching {
public:
    JQZ_ORVO::u32 Get_Current_Player_Cnt() const override { return 2; }
    JQZ_ORVO::u32 Get_State() const override { return state_lobby; }
    CSteamID Get_Lobby_Id() const override { return m_lobby; }
    bool Is_Session_Host() const override { return m_host; }
    CSteamID m_lobby;
    bool m_host = true;
};

struct Lobby_Calls {
    CCallResult<Lobby_Calls, LobbyCreated_t> m_created;
    CCallResult<Lobby_Calls, LobbyEnter_t> m_entered;
    JQZ_ORVO::u64 m_lobby = 0;
    JQZ_ORVO::u32 m_enter = 0;
    void On_Created(LobbyCreated_t* r, bool) { m_lobby = r->m_result == Online_Result_OK ? r->m_lobby : 1; }
    void On_Entered(LobbyEnter_t* r, bool) { m_enter = r->m_response; }
};

/// Gives every machine (each with m_context, m_matching, m_network) a context in root's rendezvous
/// folder and a network, makes a lobby on host, joins client to it and waits until the host counts
/// both; pump runs every machine's update once and says whether its condition holds. A failure is
/// fatal to the caller's test (check HasFatalFailure()).
template <class Machine, class Pump>
void Join_Lobby_Pair(const std::string& root, std::initializer_list<Machine*> machines, Machine& host,
                     Machine& client, Pump&& pump_until)
{
    for (Machine* m : machines) {
        Online_Config config;
        config.m_rendezvous_dir = root + "/rendezvous";
        config.m_pref_dir = root + "/pref/";
        m->m_context = std::make_unique<Online_Context>(config);
        ASSERT_TRUE(m->m_context->Is_Ready());
        m->m_network = std::make_unique<Network_Impl>(&m->m_matching);
        m->m_network->Initialize();
    }
    client.m_matching.m_host = false;
    ASSERT_TRUE(pump_until([&] { return host.m_network->Get_State() == Network::state_ready; }));
    Lobby_Calls calls;
    {
        Online_Context_Scope scope(*host.m_context);
        calls.m_created.Set(SteamMatchmaking()->CreateLobby(Lobby_Type_Public, 2), &calls, &Lobby_Calls::On_Created);
    }
    ASSERT_TRUE(pump_until([&] { return calls.m_lobby != 0; }));
    ASSERT_NE(calls.m_lobby, 1u);
    {
        Online_Context_Scope scope(*client.m_context);
        calls.m_entered.Set(SteamMatchmaking()->JoinLobby(CSteamID(calls.m_lobby)), &calls, &Lobby_Calls::On_Entered);
    }
    ASSERT_TRUE(pump_until([&] { return calls.m_enter != 0; }));
    ASSERT_EQ(calls.m_enter, JQZ_ORVO::u32(Lobby_Enter_Success));
    host.m_matching.m_lobby = client.m_matching.m_lobby = CSteamID(calls.m_lobby);
    ASSERT_TRUE(pump_until([&] {
        Online_Context_Scope scope(*host.m_context);
        return host.m_network->Get_Member_Count() == 2;
    }));
}

/// Runs every machine's update until done holds (false when the poll's guard gave up first).
template <class Machine, class Done>
bool Pump_Machines_Until(std::initializer_list<Machine*> machines, Done&& done)
{
    return Poll_Until([&] {
        for (Machine* m : machines)
            m->Update();
        return done();
    });
}

} // namespace Testing
