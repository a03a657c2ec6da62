// Screen_Main: each line opens its screen; the game itself replaces the menus above the title.
#include "Menu/Screens/Front/Screen_Main_Menu.h"

#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Online.h"

#include "Core/Log.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Front/Screen_Exit_Game_Confirm.h"
#include "Menu/Screens/Challenge/Screen_Leaderboards.h"
#include "Menu/Screens/Front/Screen_Options.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Network/Session/Online_Matching.h"
#include "Network/Session/Online_Presence.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Save.h"

#include <cstring>

using namespace JQZ_ORVO;

// Builds the main menu and the request that starts a story game. Screen_Main rebuilds its list on
// each logic update: an entry that is chosen sets a change request, either starting the last used
// save at once or pushing another screen. Session parameters carry the story choice, with the
// new-game flag and the slot packed into raw bytes. The slot search takes the lowest empty one, so
// with data in slots 0 and 1 it gives 2, and it gives 0 when no slot is free or no save object
// exists.
u32 Get_New_Game_Slot()
{
    if (const Save* save = Save::Instance())
        for (u32 slot = 0; slot < Save::Slot_Count; ++slot)
            if (!save->Slot_Has_Data(slot))
                return slot;
    return 0;
}

Screen_Change_Request Make_Start_Story_Request(bool new_game, u32 slot)
{
    Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
    // Byte 2 tells a new game from a continued one and the slot fills bytes 4 to 7. The slot is
    // copied with memcpy because the parameters are raw bytes, so whoever reads them must use the
    // same offsets.
    params.m_bytes[2] = new_game ? 1 : 0;
    std::memcpy(params.m_bytes + 4, &slot, 4);
    params.Set_Game_Mode(Game_Session_Parameters::Mode_Story);
    JQZ_LOG("Screen_Main: starting a story game (%s, slot %u)", new_game ? "new" : "continued", slot);
    Screen_Change_Request request;
    Start_Game(request, params, false);
    return request;
}

Ref_Ptr<Menu_Screen> Create_Screen_Main_Menu() { return Ref_Ptr<Menu_Screen>(new Screen_Main); }

void Screen_Main::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("MainMenu");
    Set_Online_Presence(Online_Presence_Menu);
    if (Online_Matching* matching = Get_Online_Matching())
        matching->Close_Game();
}

void Screen_Main::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    const Save* save = Save::Instance();
    // Without a save object this is -1, the same as no slot to continue, and the continue line is
    // then never added because the test below stops before Add_Entry.
    const s32 last_slot = save ? save->Get_Last_Used_Save_Slot() : -1;
    Begin_List("MenuSelection", true);
    if (last_slot >= 0 && Add_Entry(Menu_Text_Id("menu_xb_continue"), true))
        Set_Change_Request(Make_Start_Story_Request(false, u32(last_slot)), true);
    if (Add_Entry(Menu_Text_Id("menu_xb_solo_play"), true))
        Set_Change_Request(Make_Push_Request(Create_Screen_Game_Parameter_Select(Make_Session_Params(false)).Get(),
                                             Screen_Change_Request::Fade_Out_In),
                           true);
    if (Add_Entry(Menu_Text_Id("menu_xb_multiplayer"), true))
        Set_Change_Request(Make_Push_Request(Create_Screen_Multiplayer_Online(Game_Session_Parameters{}, false).Get(),
                                             Screen_Change_Request::Fade_Out_In),
                           true);
    if (Add_Entry(Menu_Text_Id("menu_xb_leaderboards"), true))
        Set_Change_Request(Make_Push_Request(new Screen_Leaderboards, Screen_Change_Request::Fade_Out_In), true);
    if (Add_Entry(Menu_Text_Id("menu_xb_options"), true))
        Set_Change_Request(Make_Push_Request(Create_Screen_Options(false).Get(), Screen_Change_Request::Fade_Out_In),
                           true);
    if (Add_Entry(Menu_Text_Id("menu_xb_exit_game"), true))
        Set_Change_Request(Make_Push_Request_Fade_In(Create_Screen_Exit_Game_Confirm().Get()), true);
    // Back counts only when no entry has made a request in this update, so a chosen line wins if
    // both arrive together.
    if (!Has_Change_Request() && navigator.Back_Pressed()) {
        Screen_Change_Request back = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
        back.style = 1;
        Set_Change_Request(back, true);
    }
}

void Screen_Main::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_gui.Draw_Button_Help(Help_Select | Help_Back, 8, -1, 1.0f, "ButtonHelp");
}
