// Screen_Multiplayer_Links: the game's network and matching unless a test replaced them.
#include "Menu/Screens/Coop/Screen_Multiplayer_Links.h"

#include "Network/Network.h"
#include "Network/Session/Online_Matching.h"
#include "System/Game_Context.h"

namespace {
}

// Keeps a pointer to optional replacement links in the current game context; both getters read it
// on each call and fall back separately, so links with only a network set still use the game's own
// matching.
void Set_Coop_Menu_Links(const Coop_Menu_Links* links) { Current_Game_Context().m_coop_menu_links = links; }

Network* Get_Coop_Menu_Network()
{
    const Coop_Menu_Links* links = Current_Game_Context().m_coop_menu_links;
    return links != nullptr && links->m_network != nullptr ? links->m_network : Get_Network();
}

Online_Matching* Get_Coop_Menu_Matching()
{
    const Coop_Menu_Links* links = Current_Game_Context().m_coop_menu_links;
    return links != nullptr && links->m_matching != nullptr ? links->m_matching : Get_Online_Matching();
}
