// The app-wide services of a test's game: see Game_Services.h.
#include "Game_Services.h"

#include "Network/Network_Event_Link.h"
#include "Network/Network_Impl.h"

#include <filesystem>

// Makes the services in order of need: the network comes first because both event managers are
// given its pointer, and closing runs the other way.
void Game_Services::Open_Game_Services()
{
    Create_Network(m_network);
    Create_Event_Manager(m_system_events, true, m_network.Get());
    Create_Event_Manager(m_game_events, false, m_network.Get());
    Set_Event_Managers(m_game_events.Get(), m_system_events.Get());
    Create_Network_Synchronizer_Manager(m_synchronizers);
    Save_Setup setup;
    // Kept in a member so that the pointer in setup outlasts this call; the slash turns "/tmp/a"
    // into "/tmp/a/".
    m_pref = std::filesystem::current_path().string() + "/";
    setup.m_preference_path = m_pref.c_str();
    Create_Save(m_save, setup);
}

void Game_Services::Close_Game_Services()
{
    m_save.Reset();
    m_synchronizers.Reset();
    Set_Event_Managers(nullptr, nullptr);
    m_game_events.Reset();
    m_system_events.Reset();
    m_network.Reset();
}
