// The app-wide services a running game and its screens reach, made as the program makes them: the
// network with the system and gameplay event managers over it, the synchronizers, and a save whose
// preference folder is the current one (a test's scratch folder). A part for fixtures of any base.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Events/Event_Manager.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "Network/Network.h"
#include "System/Save.h"

#include <string>

class Game_Services {
protected:
    /// Makes the services; the event managers become the program's.
    void Open_Game_Services();
    /// Takes them down, the save first and the network last; the event managers are the program's
    /// no more. What still uses them (a game, the screens) goes before.
    void Close_Game_Services();

    std::string m_pref;
    JQZ_ORVO::Owner_Ptr<Network> m_network;
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_system_events;
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_game_events;
    JQZ_ORVO::Owner_Ptr<Network_Synchronizer_Manager> m_synchronizers;
    JQZ_ORVO::Owner_Ptr<Save> m_save;
};
