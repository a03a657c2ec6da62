// Screen_Partner_Silent: the game stays paused beneath (its screen keeps sending this machine's
// input); the partner's next input or a network error hands back to the game screen.
#include "Menu/Screens/Coop/Screen_Partner_Silent.h"

#include "Core/Log.h"
#include "Game/Game_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screen_Registry.h"
#include "Menu/Screens/Coop/Screen_Network_Error.h"
#include "Game/Overlay/Text_Color.h"
#include "Network/Network_Error.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"

using namespace JQZ_ORVO;

namespace {

constexpr s32 Silent_View = 8;

} // namespace

Screen_Partner_Silent::Screen_Partner_Silent(float give_up_after)
    : m_give_up_after(give_up_after), m_wave(Create_Wave_Modifier())
{
}

void Screen_Partner_Silent::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("MenuMultiplayerWaiting");
}

void Screen_Partner_Silent::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    if (Has_Change_Request())
        return;
    // The game screen reports a lost link itself, as it does in play.
    Network_Error error;
    const Game_Manager* game = Game_Manager::Get();
    if (Get_Coop_Network_Error(error).Is_Error() || game == nullptr) {
        Set_Change_Request(Make_Pop_Request("Screen_Game", Screen_Change_Request::Fade_Out_In), true);
        return;
    }
    if (game->Has_Partner_Input()) {
        JQZ_LOG("Screen_Partner_Silent: the partner's input comes again after %.1f s", double(m_shown));
        Set_Change_Request(Make_Pop_Request("Screen_Game", Screen_Change_Request::Fade_Out_In), true);
        return;
    }
    m_shown += dt;
    if (m_shown >= m_give_up_after) {
        JQZ_LOG_ERROR("Screen_Partner_Silent: no input from the partner for %.1f s more: the game ends",
                      double(m_shown));
        Ref_Ptr<Menu_Screen> screen = Create_Network_Error_Screen(Network_Error(Network_Error::timeout));
        Set_Change_Request(Make_Replace_Request(screen.Get(), "", Screen_Change_Request::Fade_Out_In), true);
        return;
    }
    // A player need not sit out the wait: the quit question, whose yes leads to the title.
    if (navigator.Get_Controller().Was_Pressed(Action_Quit)) {
        Play_Menu_Sound("fx_button_back");
        if (Ref_Ptr<Menu_Screen> popup = Make_Menu_Screen("Screen_Pause_Quit"))
            Set_Change_Request(Make_Push_Request_Fade_In(popup.Get()), true);
    }
}

void Screen_Partner_Silent::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_wave->Update(dt);
    m_gui.Draw_Text_Id("Message", Localization_Ids::Find_String_Id("menu_network_waiting_player"), Text_Color::Default,
                       true, m_wave.Get(), Silent_View);
    m_gui.Draw_Button_Help(Help_Quit_Game, Silent_View, -1, 1.0f, "ButtonHelp");
}

Ref_Ptr<Menu_Screen> Create_Screen_Partner_Silent(float give_up_after)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Partner_Silent(give_up_after));
}
