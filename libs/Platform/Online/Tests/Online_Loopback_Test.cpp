// Two processes on loopback find each other through a lobby and exchange packets both ways.
#include "Online_Test_Support.h"

namespace {

using JQZ_ORVO::u32;

// Plays the owner's side against a real second process. The fixture creates a public lobby for two
// and starts the peer with the same folders, so that both meet there; the peer's "joined" line
// marks when the test may go on. One test exchanges packets in both directions and follows the
// peer to a clean exit, the other kills it and waits for the owner to drop it. The owner's context
// has to be pumped during each wait, since it answers the join.
struct Host {
    u32 m_create = 0;
    JQZ_ORVO::u64 m_lobby = 0;
    std::vector<CSteamID> m_requests;
    CCallResult<Host, LobbyCreated_t> m_created;
    CCallback<Host, P2PSessionRequest_t> m_request;
    void On_Created(LobbyCreated_t* r, bool)
    {
        m_create = r->m_result;
        m_lobby = r->m_lobby;
    }
    void On_Request(P2PSessionRequest_t* r)
    {
        m_requests.push_back(r->m_remote);
        // Accepting here lets the peer's first packet through while the test is still waiting for
        // it.
        SteamNetworking()->AcceptP2PSessionWithUser(r->m_remote);
    }
};

class Online_Loopback : public Online_Test {
protected:
    // The peer must use the same rendezvous folder or it would never find the lobby. The link
    // timeout of 1500 ms applies to the peer only.
    std::vector<std::string> Peer_Env() const
    {
        return {"TESSERY_ONLINE_DIR=" + m_rendezvous, "TESSERY_ONLINE_PREF_DIR=" + m_pref,
                "TESSERY_ONLINE_LINK_TIMEOUT_MS=1500"};
    }
    CSteamID Host_Lobby(Online_Context& context, Host& host)
    {
        Online_Context_Scope scope(context);
        // Registered before the lobby exists, so no session request can come in unheard.
        host.m_request.Register(&host, &Host::On_Request);
        host.m_created.Set(SteamMatchmaking()->CreateLobby(Lobby_Type_Public, 2), &host, &Host::On_Created);
        EXPECT_TRUE(Pump_Until({&context}, [&] { return host.m_create != 0; }));
        CSteamID lobby(host.m_lobby);
        // The name is set last, and the peer joins only a lobby with exactly this name, so it
        // cannot enter before the owner is ready.
        EXPECT_TRUE(SteamMatchmaking()->SetLobbyData(lobby, "name", "Loopback Lobby"));
        return lobby;
    }
};

TEST_F(Online_Loopback, Two_Processes_Meet_In_A_Lobby_And_Talk_Both_Ways)
{
    auto context = Make_Context();
    Host host;
    CSteamID lobby = Host_Lobby(*context, host);
    Peer_Process peer({"join"}, Peer_Env());
    // Reading the line also pumps the owner, without which the peer could not get in.
    ASSERT_EQ(peer.Read_Line({context.get()}, 15000), "joined");
    Online_Context_Scope scope(*context);
    CSteamID joiner;
    std::string packet;
    ASSERT_TRUE(Pump_Until({context.get()}, [&] {
        u32 size = 0;
        if (!SteamNetworking()->IsP2PPacketAvailable(&size, 0))
            return false;
        packet.assign(size, '\0');
        return SteamNetworking()->ReadP2PPacket(packet.data(), size, &size, &joiner, 0);
    }));
    EXPECT_EQ(packet, "join");
    ASSERT_EQ(host.m_requests.size(), 1u);
    EXPECT_EQ(host.m_requests[0], joiner);
    EXPECT_EQ(SteamMatchmaking()->GetNumLobbyMembers(lobby), 2);
    EXPECT_EQ(SteamMatchmaking()->GetLobbyMemberByIndex(lobby, 1), joiner);
    // The peer counts a packet only if it carries the next number, so 0 to 499 in order yield "got
    // 500"; a lost or swapped one would leave the count short.
    for (int i = 0; i < 500; ++i) {
        std::string data = "data " + std::to_string(i);
        ASSERT_TRUE(SteamNetworking()->SendP2PPacket(joiner, data.data(), (u32)data.size(), P2P_Send_Reliable, 0));
    }
    ASSERT_TRUE(SteamNetworking()->SendP2PPacket(joiner, "bye", 3, P2P_Send_Reliable, 0));
    ASSERT_TRUE(Pump_Until({context.get()}, [&] {
        u32 size = 0;
        CSteamID from;
        if (!SteamNetworking()->IsP2PPacketAvailable(&size, 0))
            return false;
        packet.assign(size, '\0');
        return SteamNetworking()->ReadP2PPacket(packet.data(), size, &size, &from, 0) && from == joiner;
    }));
    EXPECT_EQ(packet, "got 500");
    // The joiner's leave reaches the owner.
    EXPECT_TRUE(Pump_Until({context.get()}, [&] { return SteamMatchmaking()->GetNumLobbyMembers(lobby) == 1; }));
    // Exit code 0 confirms that the peer passed its own checks too.
    EXPECT_EQ(peer.Wait({context.get()}, 10000), 0);
}

TEST_F(Online_Loopback, A_Killed_Peer_Is_Noticed)
{
    auto context = Make_Context();
    context.reset();
    Online_Config config = Make_Config();
    context = std::make_unique<Online_Context>(config);
    Host host;
    CSteamID lobby = Host_Lobby(*context, host);
    Peer_Process peer({"join-and-hang"}, Peer_Env());
    ASSERT_EQ(peer.Read_Line({context.get()}, 15000), "joined");
    Online_Context_Scope scope(*context);
    // Waits for the session request because it supplies the peer's id, needed after the kill.
    ASSERT_TRUE(Pump_Until({context.get()}, [&] { return !host.m_requests.empty(); }));
    CSteamID joiner = host.m_requests[0];
    EXPECT_EQ(SteamMatchmaking()->GetNumLobbyMembers(lobby), 2);
    peer.Kill();
    // A killed process sends no leave, so the owner has to notice the silence by itself within 8
    // seconds.
    EXPECT_TRUE(Pump_Until({context.get()}, [&] { return SteamMatchmaking()->GetNumLobbyMembers(lobby) == 1; }, 8000));
    P2PSessionState_t state{};
    // Either outcome will do: no session state at all, or one that is no longer active.
    EXPECT_FALSE(SteamNetworking()->GetP2PSessionState(joiner, &state) && state.m_connection_active);
}

} // namespace
