// Screen_Title: the first player to press start owns the menus.
#include "Menu/Screens/Front/Screen_Title.h"

#include "Core/Log.h"
#include "Events/Event_Manager.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Online.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "Menu/Screens/Front/Screen_Load.h"
#include "Menu/Screens/Front/Screen_Main_Menu.h"
#include "Network/Session/Online_Matching.h"
#include "Network/Session/Online_Presence.h"
#include "System/Audio/Sub_Category_Mixer.h"
#include "System/Input/Controller.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Master_Stream_Container.h"

#include <cstdio>

using namespace JQZ_ORVO;

namespace {

// Waits for one of four players to press start or accept, records that player as the controlling
// one and requests the main menu. Enter first puts shared state back to neutral: the manager's
// player and invitation flag, the online game, the system events and the presence. An invitation,
// noted by Handle_Menu_Exception or reported by the matching service, takes the same route through
// Open_Menu but leads to the online menu. Display only draws.
constexpr u32 Title_Control_Start = 21;
constexpr u32 Title_Control_Accept = 22;
constexpr const char* Title_Build_Number = "113";

// Shared by every caller of Get_Start_Screen_Controls, the splash screen included. While it is
// null the real controllers are read.
Game_Controller* (*g_controls_source)(s32 player) = nullptr;

} // namespace

Game_Controller* Get_Start_Screen_Controls(s32 player)
{
    return g_controls_source ? g_controls_source(player) : Get_Player_Controls(0, player);
}

void Set_Start_Screen_Controls_Source(Game_Controller* (*source)(s32 player)) { g_controls_source = source; }

Ref_Ptr<Menu_Screen> Create_Screen_Title() { return Ref_Ptr<Menu_Screen>(new Screen_Title); }

Screen_Title::Screen_Title() : m_press_start_wave(Create_Wave_Modifier()) {}

Screen_Title::~Screen_Title() { m_press_start_wave = Ref_Ptr<Wave_Modifier>(); }

void Screen_Title::Enter()
{
    JQZ_LOG("Enter Screen_Title");
    Menu_Screen::Enter();
    // The game's event table was built by the boot sequence together with the sound events.
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Set_Music_Mode(Music_Mode_Title, false);
    if (Menu_Manager* manager = Get_Menu_Manager()) {
        // Coming back to the title gives up the previous owner, so any of the four players can
        // take the menus next.
        manager->Set_Controlling_Player(false, -1);
        manager->Set_Invited_Flag(false);
    }
    m_gui.Set_Page("MenuTitle");
    if (Online_Matching* matching = Get_Online_Matching())
        matching->Close_Game();
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Clear();
    if (Master_Stream_Container* streams = Master_Stream_Container::Instance())
        streams->Garbage_Collect();
    Set_Online_Presence(Online_Presence_Title);
}

s32 Screen_Title::Handle_Menu_Exception(u32 code)
{
    JQZ_LOG("Screen_Title: Handle_Menu_Exception(%u)", code);
    if (code == 1) {
        m_invited = true;
        // The invitation now lives in m_invited, which Update_Logic reads, so the matching
        // service's accepted mark is cleared.
        if (Online_Matching* matching = Get_Online_Matching())
            matching->Set_Invite_Accepted(false);
    }
    return 2;
}

void Screen_Title::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    // A request already waiting ends the update here, so further presses cannot open a second
    // menu.
    if (Has_Change_Request())
        return;
    // The lowest index wins when two players press in the same update. A press also goes before an
    // invitation, which stays noted in m_invited.
    for (s32 player = 0; player < 4; ++player) {
        Game_Controller* controller = Get_Start_Screen_Controls(player);
        if (controller &&
            (controller->Was_Pressed(Title_Control_Start) || controller->Was_Pressed(Title_Control_Accept))) {
            Play_Menu_Sound("fx_button_select");
            // The temporary Ref_Ptr keeps the new screen alive until this call returns, so
            // Open_Menu must place it in the request by then.
            Open_Menu(player, Create_Screen_Main_Menu().Get(), false);
            return;
        }
    }
    const Online_Matching* matching = Get_Online_Matching();
    // Either source is enough. Without a matching service only the screen's own flag can start the
    // online menu.
    if (!m_invited && (!matching || matching->Get_Invite_Status() == Online_Matching::invite_status_none))
        return;
    // The online menu takes the invitation over: it joins the inviting game for player 0.
    JQZ_LOG("Screen_Title: Handling invitation...");
    Game_Session_Parameters params{};
    Set_Session_Param(params, Session_Param::Online_Coop, 1);
    Open_Menu(0, Create_Screen_Multiplayer_Online(params, true).Get(), true);
    m_invited = false;
}

void Screen_Title::Open_Menu(s32 player, Menu_Screen* screen, bool invited)
{
    if (Menu_Manager* manager = Get_Menu_Manager()) {
        // The owner is set before the request is made, so the load screen and the menu behind it
        // find the player in place.
        manager->Set_Controlling_Player(true, player);
        if (invited)
            manager->Set_Invited_Flag(true);
    }
    // Two requests are nested: the one that opens the menu is handed to the load screen, and only
    // the push of the load screen is set here. Setting the first directly would skip the reading
    // of the save data.
    Screen_Change_Request open = Make_Replace_Request(screen, "Screen_Title", Screen_Change_Request::Fade_Out_In);
    open.style = 1;
    Screen_Change_Request load = Make_Push_Request(Create_Screen_Load(open).Get(), Screen_Change_Request::Fade_Out_In);
    load.style = 1;
    Set_Change_Request(load, true);
}

void Screen_Title::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_gui.Draw_Text_Id("TextPressStart", Localization_Ids::Find_String_Id("title_press_start"), Text_Color::Default,
                       false, m_press_start_wave.Get(), 8);
    // The wave moves on after the text is drawn, so each frame shows the state left by the
    // previous one. The constructor creates it, and it is used here without a null test.
    m_press_start_wave->Update(dt);
    m_gui.Draw_Text_Id("LegalNotice", Localization_Ids::Find_String_Id("title_copyright"), Text_Color::Default, true,
                       nullptr, 8);
    char version[32];
    // Gives "v113" for the build number above; a longer one would be cut to fit the buffer.
    std::snprintf(version, sizeof(version), "v%s", Title_Build_Number);
    m_gui.Draw_Text("Version", version, Text_Color::Default, false, nullptr, 0, 8, -1, 1);
}
