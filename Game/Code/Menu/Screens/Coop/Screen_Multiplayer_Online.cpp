// Screen_Multiplayer_Online: stays under the search and lobby screens, which return to it by name.
#include "Menu/Screens/Coop/Screen_Multiplayer_Online.h"

#include "Core/Log.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Links.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Lobby.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Online_Search.h"
#include "Menu/Screens/Coop/Screen_Network_Error.h"
#include "Network/Network.h"
#include "Network/Session/Online_Matching.h"
#include "Network/Online_Platform.h"
#include "Network/Session/Online_Presence.h"
#include "Network/User.h"
#include "System/Localization/Localization_Ids.h"

using namespace JQZ_ORVO;

namespace {

constexpr s32 Online_View = 8;

// Returns null without an online platform, which the sign-in and privilege checks treat the same
// as a failed check. Without a menu manager it falls back to player 0.
User* Controlling_User()
{
    Online_Platform* platform = Online_Platform::Instance();
    const Menu_Manager* manager = Get_Menu_Manager();
    return platform != nullptr ? platform->Get_User(manager != nullptr ? manager->Get_Controlling_Player() : 0)
                               : nullptr;
}

} // namespace

Screen_Multiplayer_Online::Screen_Multiplayer_Online(const Game_Session_Parameters& params, bool invited)
    : m_params(params), m_invited(invited)
{
}

// Each entry starts again at the sign-in check, so a player who signed out while another screen
// was on top is caught. m_invited is left alone here, since it may be used up only once.
void Screen_Multiplayer_Online::Enter()
{
    Menu_Screen::Enter();
    JQZ_LOG("Screen_Multiplayer_Online::Enter");
    m_state = State_Sign_In;
    m_gui.Set_Page("MainMenu");
    // The search screen reads the error held by matching on every update, so one left from an
    // earlier attempt would send the player straight to the error screen.
    if (Online_Matching* matching = Get_Coop_Menu_Matching())
        matching->Clear_Error();
    Set_Online_Presence(Online_Presence_Menu);
}

void Screen_Multiplayer_Online::Exit()
{
    Menu_Screen::Exit();
    JQZ_LOG("Screen_Multiplayer_Online::Exit");
}

// Runs one step per update: sign-in, privileges, network, then the menu. A passed check moves on
// and returns; a failed one leaves its reason in error, and the shared code below the steps swaps
// this screen for the error screen. In the menu state a pending invitation is served before errors
// and menu entries are looked at.
void Screen_Multiplayer_Online::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    User* user = Controlling_User();
    Network_Error error;
    if (m_state == State_Sign_In) {
        if (user != nullptr && user->Is_Signed_In()) {
            m_state = State_Privileges;
            return;
        }
        error = Network_Error(Network_Error::user_not_signed_in);
    } else if (m_state == State_Privileges) {
        if (user != nullptr && user->Has_No_Restrictions()) {
            m_state = State_Network;
            return;
        }
        error = Network_Error(39);
    } else if (m_state == State_Network) {
        // There is no return in this step, so the menu entries are already built in the update
        // that initializes the network. The invitation and the platform error are first looked at
        // in the next update.
        m_state = State_Menu;
        if (Network* network = Get_Coop_Menu_Network())
            network->Initialize();
    } else {
        Online_Matching* matching = Get_Coop_Menu_Matching();
        if (m_invited && matching != nullptr && matching->Get_Invite_Status() == Online_Matching::invite_status_pending) {
            // Cleared before the lobby opens, so coming back from it shows the menu instead of
            // joining the same invitation again.
            m_invited = false;
            Shared_Session_List_Ptr list = Shared_Session_List_Ptr::Create();
            // The lobby takes a list, so the invitation is wrapped as a list of one and marked
            // ready, as a finished search would be. It has to be read before Clear_Invite below.
            list->m_sessions.Append(matching->Get_Invite());
            list->m_status = Available_Network_Session_List::status_ready;
            matching->Clear_Invite();
            Set_Change_Request(Make_Push_Request(Create_Multiplayer_Lobby_Screen(m_params, list).Get(),
                                                 Screen_Change_Request::Fade_Out_In),
                               true);
            return;
        }
        // Checked on every update in the menu state, so a connection lost while the player is
        // still choosing also leads to the error screen.
        if (const Network* network = Get_Coop_Menu_Network())
            error.Merge(network->Get_Platform_Error());
    }
    if (error.Is_Error()) {
        // Replaces this screen instead of covering it, so closing the error does not come back to
        // a check that would fail again.
        Set_Change_Request(Make_Replace_Request(Create_Network_Error_Screen(error).Get(), "",
                                               Screen_Change_Request::Fade_Out_In),
                           true);
        return;
    }
    if (m_state != State_Menu)
        return;
    Begin_List("MenuSelection", true);
    // Add_Entry both lays out the entry and reports whether it was chosen. Each chosen entry
    // returns at once, so one update makes at most one screen change.
    if (Add_Entry(Localization_Ids::Find_String_Id("menu_xb_quick_match"), true)) {
        Set_Change_Request(Make_Push_Request(Create_Screen_Multiplayer_Online_Search(true).Get(),
                                             Screen_Change_Request::Fade_Out_In),
                           true);
        return;
    }
    if (Add_Entry(Localization_Ids::Find_String_Id("menu_xb_search_game"), true)) {
        Set_Change_Request(Make_Push_Request(Create_Screen_Multiplayer_Online_Search(false).Get(),
                                             Screen_Change_Request::Fade_Out_In),
                           true);
        return;
    }
    // Creating a game goes to the parameter screen first, because there is no found session to
    // take the settings from.
    if (Add_Entry(Localization_Ids::Find_String_Id("menu_xb_create_game"), true)) {
        Set_Change_Request(Make_Push_Request(Create_Screen_Game_Parameter_Select(Make_Session_Params(true)).Get(),
                                             Screen_Change_Request::Fade_Out_In),
                           true);
        return;
    }
    // Reached only when no entry was chosen in this update, so a choice wins over Back.
    if (navigator.Back_Pressed())
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
}

void Screen_Multiplayer_Online::Display(float dt)
{
    Menu_Screen::Display(dt);
    // During the checks Update_Logic does not read Back or any entry, so no prompts are shown
    // until the menu is up.
    if (m_state == State_Menu)
        m_gui.Draw_Button_Help(Help_Select | Help_Back, Online_View, -1, 1.0f, "ButtonHelp");
}

Ref_Ptr<Menu_Screen> Create_Screen_Multiplayer_Online(const Game_Session_Parameters& params, bool invited)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Multiplayer_Online(params, invited));
}
