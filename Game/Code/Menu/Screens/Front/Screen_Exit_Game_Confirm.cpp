// Screen_Exit_Game_Confirm: the game logic ends the program once asked.
#include "Menu/Screens/Front/Screen_Exit_Game_Confirm.h"

#include "Engine/Game_Logic.h"

// Makes the popup that asks about leaving the program and turns its answer into a request: yes
// first asks the game logic to quit, and either answer pops the popup.
JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Exit_Game_Confirm()
{
    return JQZ_ORVO::Ref_Ptr<Menu_Screen>(new Screen_Exit_Game_Confirm);
}

void Screen_Exit_Game_Confirm::Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen)
{
    if (Is_Yes(chosen))
        if (JQZ_Ombrelite_Jul_2007::Game_Logic* logic = JQZ_Ombrelite_Jul_2007::Game_Logic::Instance())
            logic->Request_Quit();
    out = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
}
