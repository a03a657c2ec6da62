// Screen_Boot: the boot sequence, the menu layers, then the game screen over it.
#include "Menu/Screens/Screen_Boot.h"

#include "Core/Log.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Screens/Screen_Flash_Cinematics.h"
#include "Menu/Screens/Screen_Game.h"
#include "Network/Achievements.h"
#include "System/Online_Rankings_Tessery.h"

using JQZ_ORVO::Ref_Ptr;

Screen_Boot::Screen_Boot()
{
    Create_Network_Synchronizer_Manager(m_synchronizers);
}

void Screen_Boot::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    if (m_done || !m_boot.Update())
        return;
    m_done = true;
    if (Menu_Manager* manager = Get_Menu_Manager()) {
        manager->Initialize();
        manager->Set_Controlling_Player(true, 0);
    }
    // The boards are named by their English titles, which the initial data has just brought.
    Register_Leaderboards();
    if (Achievements* achievements = Achievements::Instance())
        achievements->Request_Stats();
    Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
    params.m_bytes[2] = 1; // a new game
    params.Set_Game_Mode(Game_Session_Parameters::Mode_Story);
    JQZ_LOG("Menu_Manager: starting a story game");
    // A new story game opens with its cinematic, which the game screen then replaces. Pushed, not
    // replacing: the boot data this screen holds stay loaded under the game.
    Ref_Ptr<Menu_Screen> game(new Screen_Game(params, false));
    Ref_Ptr<Menu_Screen> opening = Create_Screen_Flash_Cinematics("opening", game.Get());
    Set_Change_Request(Make_Push_Request(opening.Get(), Screen_Change_Request::Cut), false);
}
