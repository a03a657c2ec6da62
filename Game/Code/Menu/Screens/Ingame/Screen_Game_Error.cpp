// Screen_Game_Error: the message and the way back to the title.
#include "Menu/Screens/Ingame/Screen_Game_Error.h"

#include "Game/Game_Manager.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "Network/Session/Online_Matching.h"
#include "System/Input/Controller.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Localization/Localization_Ids.h"

using namespace JQZ_ORVO;

namespace {

constexpr s32 Error_View = 8;
constexpr u32 Error_Control_Start = 21;

} // namespace

Screen_Game_Error::Screen_Game_Error(s32 text_id, bool invitation) : m_invitation(invitation ? 1 : 0), m_text_id(text_id)
{
}

// Code 0 during a pending invitation converts the page in place: the text becomes the sign-out
// message and m_invitation drops to 0, so Update_Logic no longer lets back decline and Display
// drops its help. The first such call returns 2; a repeat finds the flag at 0 and returns 1, as
// does every other code.
s32 Screen_Game_Error::Handle_Menu_Exception(u32 code)
{
    if (m_invitation != 0 && code == 0) {
        m_text_id = Localization_Ids::Find_String_Id("xb_dest_action_sign_out");
        m_invitation = 0;
        return 2;
    }
    return 1;
}

void Screen_Game_Error::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("GenericError");
}

void Screen_Game_Error::Pop_To_Title()
{
    // Until a title screen stands below, the way back leads to the screen under this one.
    Menu_Manager* manager = Get_Menu_Manager();
    // Without a manager there is no stack to ask, so the title is named then too.
    const char* target = manager == nullptr || manager->Is_Screen_In_Stack("Screen_Title") ? "Screen_Title" : "";
    Set_Change_Request(Make_Pop_Request(target, Screen_Change_Request::Fade_Out_In), true);
}

void Screen_Game_Error::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    // A negative player means the navigator follows nobody yet, so the controls of all four
    // players are polled, and start or accept from any of them leaves. Start counts only here;
    // once a player is set, only the navigator's accept does.
    if (navigator.Get_Player() < 0) {
        s32 mapping = 0;
        for (s32 player = 0; player < 4; ++player) {
            Game_Controller* controller = Get_Player_Controls(mapping, player);
            if (controller != nullptr &&
                (controller->Was_Pressed(Error_Control_Start) || controller->Was_Pressed(Menu_Navigator::Control_Accept))) {
                Pop_To_Title();
                return;
            }
        }
    }
    // The return keeps a back press in the same step from also declining the invitation after the
    // way to the title was requested.
    if (navigator.Accept_Pressed()) {
        Pop_To_Title();
        return;
    }
    // Back is handled only while an invitation is pending. Both the matching's invite and the
    // manager's invitation state are cleared before play is returned to; outside a co-op game the
    // page simply pops to the screen below.
    if (m_invitation != 0 && navigator.Back_Pressed()) {
        if (Online_Matching* matching = Get_Online_Matching())
            matching->Clear_Invite();
        if (Menu_Manager* manager = Get_Menu_Manager())
            manager->Reset_Invitation_State();
        // The partner of a co-op game is still there: both settle on the waiting screen before
        // play goes on.
        const Game_Manager* game = Game_Manager::Get();
        if (game != nullptr && game->Is_Coop_Game()) {
            Ref_Ptr<Menu_Screen> waiting = Create_Screen_Multiplayer_Waiting(false);
            Set_Change_Request(Make_Replace_Request(waiting.Get(), "", Screen_Change_Request::Fade_Out_In), true);
        } else {
            Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
        }
    }
}

void Screen_Game_Error::Display(float dt)
{
    Menu_Screen::Display(dt);
    // The id is read on every draw, so a text swapped in by Handle_Menu_Exception shows without
    // entering the page again.
    m_gui.Draw_Text_Id("Message", m_text_id, Text_Color::Default, true, nullptr, Error_View);
    m_gui.Draw_Button_Help(m_invitation != 0 ? Help_Ok | Help_Back : u64(Help_Ok), Error_View, -1, 1.0f, "ButtonHelp");
}

Ref_Ptr<Menu_Screen> Create_Screen_Game_Error(s32 text_id, bool invitation)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Game_Error(text_id, invitation));
}
