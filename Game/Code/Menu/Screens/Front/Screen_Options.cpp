// Screen_Options: each line pushes its screen; back returns to where it was opened.
#include "Menu/Screens/Front/Screen_Options.h"

#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Front/Screen_Controls.h"
#include "Menu/Screens/Front/Screen_Credits.h"
#include "Menu/Screens/Front/Screen_Concept_Art.h"
#include "Menu/Screens/Front/Screen_Help.h"
#include "Menu/Screens/Front/Screen_Settings.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Network/Session/Coop_Menu_State.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"

using namespace JQZ_ORVO;

// Shows the options list and pushes the screen behind the chosen line. The m_in_game flag given at
// creation decides whether the gallery is listed and which argument the credits get. Each update
// rebuilds the list, collects the chosen screen and its style, and turns them into a single
// request; back pops the screen when nothing was chosen.
Ref_Ptr<Menu_Screen> Create_Screen_Options(bool in_game) { return Ref_Ptr<Menu_Screen>(new Screen_Options(in_game)); }

void Screen_Options::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("MainMenu");
    // During a game the partner learns that this player is in the menus.
    if (Coop_Menu_State* coop = Get_Coop_Menu_State())
        coop->Send_State(1);
}

void Screen_Options::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    Begin_List("MenuSelection", true);
    // Holds the chosen screen until the request is made below; it stays null when no line was
    // picked, which is what lets back be read.
    Ref_Ptr<Menu_Screen> next;
    s32 style = 0;
    if (Add_Entry(Menu_Text_Id("menu_play_instructions"), true))
        next = Create_Screen_Help();
    if (Add_Entry(Menu_Text_Id("menu_controls"), true))
        next = Create_Screen_Controls(!Is_Keyboard_In_Use()); // the layout of the device in use
    if (Add_Entry(Menu_Text_Id("menu_settings"), true))
        next = Create_Screen_Settings();
    // The flag is tested first, so during a game Add_Entry is not called and the line is missing
    // from the list, not merely disabled.
    if (!m_in_game && Add_Entry(Menu_Text_Id("menu_gallery"), true)) {
        next = Create_Screen_Concept_Art();
        style = 1;
    }
    if (Add_Entry(Menu_Text_Id("menu_credits"), true)) {
        next = Create_Screen_Credits(m_in_game ? 0 : 1);
        style = 1;
    }
    if (next) {
        Screen_Change_Request request = Make_Push_Request(next.Get(), Screen_Change_Request::Fade_Out_In);
        // Style is 1 for the gallery and the credits and 0 for the other screens.
        request.style = style;
        Set_Change_Request(request, true);
    } else if (navigator.Back_Pressed()) {
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
    }
}

void Screen_Options::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_gui.Draw_Button_Help(Help_Select | Help_Back, 8, -1, 1.0f, "ButtonHelp");
}
