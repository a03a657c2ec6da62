// Screen_Multiplayer_Links: the game's network and matching unless a test replaced them.
#include "Menu/Screens/Screen_Multiplayer_Links.h"

#include "Network/Network.h"
#include "Network/Online_Matching.h"

namespace {
// Chooses the network and matching for the co-op menus. Each getter falls back separately, so
// links may replace just one. Only the pointer is stored: the links must outlive their use.
const Coop_Menu_Links* g_links = nullptr;
}

void Set_Coop_Menu_Links(const Coop_Menu_Links* links) { g_links = links; }

Network* Get_Coop_Menu_Network()
{
    return g_links != nullptr && g_links->m_network != nullptr ? g_links->m_network : Get_Network();
}

Online_Matching* Get_Coop_Menu_Matching()
{
    return g_links != nullptr && g_links->m_matching != nullptr ? g_links->m_matching : Get_Online_Matching();
}
