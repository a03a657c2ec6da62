// A second process for the matching tests: hosts a game through the online layer's shared folder
// and waits for a client to join and leave. Exit 0 when both happened, 2 when the guard ran out.
// Usage: Matching_Peer <rendezvous folder> <preference folder>
#include "Events/Event_Manager.h"
#include "Network/Network_Event_Link.h"
#include "Network/Network_Impl.h"
#include "Network/Session/Online_Matching_Steam.h"
#include "Network/Lockstep/Tests/Real_Time_Step.h"
#include "Online/Online_Context.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

using namespace JQZ_ORVO;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: Matching_Peer <rendezvous folder> <preference folder>\n");
        return 1;
    }
    Online_Config config;
    config.m_rendezvous_dir = argv[1];
    config.m_pref_dir = argv[2];
    Online_Context context(config);
    if (!context.Is_Ready())
        return 1;
    Online_Context_Scope scope(context);
    Network_Impl network;
    Network_Event_Link event_link(&network);
    Event_Manager events(true, &event_link);
    Matching_Links links;
    links.m_network = &network;
    links.m_system_events = &events;
    Online_Matching_Steam matching(links);
    network.Set_Matching(&matching);

    Network_Properties properties;
    properties.Set_Int(npk_user_index, 0);
    properties.Set_Unsigned(npk_public_slots, 1);
    properties.Set_Unsigned(npk_private_slots, 0);
    properties.Set_Unsigned(npk_game_mode, 2);
    properties.Set_Unsigned(npk_game_level, 4242);
    properties.Set_Unsigned(npk_arcade_chapter, 1);
    properties.Set_Bool(npk_is_new_game, false);
    matching.Create_Game(properties);

    // Generous: the guard only ends a peer whose partner never came.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    Real_Time_Step clock;
    auto run_until = [&](const std::function<bool()>& done) {
        while (std::chrono::steady_clock::now() < deadline) {
            const float dt = clock.Next();
            network.Update(dt);
            events.Dispatch(dt);
            matching.Update(dt);
            if (done())
                return true;
            // Only yields the processor: the steps cover the real time that passed.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    if (!run_until([&] { return matching.Get_State() == Online_Matching::state_lobby; }))
        return 2;
    std::printf("Matching_Peer: hosting\n");
    std::fflush(stdout);
    if (!run_until([&] { return matching.Get_Current_Player_Cnt() == 2; }))
        return 2;
    std::printf("Matching_Peer: '%s' joined\n", matching.Get_Client_Gamer_Name());
    std::fflush(stdout);
    if (!run_until([&] { return matching.Get_Current_Player_Cnt() == 1; }))
        return 2;
    std::printf("Matching_Peer: the client left\n");
    return matching.Is_Remote_Disconnected() ? 3 : 0;
}
