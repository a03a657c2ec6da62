// Screen_Quit_Challenge_Confirm and Screen_Retry_Challenge_Confirm: their answers.
#include "Menu/Screens/Challenge/Screen_Challenge_Confirm.h"

#include "Game/Game_Manager.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Network/Session/Coop_Menu_State.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Save_Game_Data.h"

using namespace JQZ_ORVO;

namespace {

// Asks whether to leave or restart the current challenge and carries out a yes through
// Game_Manager. Both screens rely on Popup_Screen for input and drawing: Enter sets the texts and
// sends the co-op state, and Make_Option_Request later gets the chosen text id and fills in the
// screen change. Any answer but yes, or having no game, just closes the popup.
constexpr s32 Coop_State_Retry = 10;
constexpr s32 Coop_State_Quit = 11;
constexpr u32 Confirm_Transition_Back_To_World = 7;

// The range test stops an id of -1 from counting as yes if the lookup of "yes" gives -1 too.
bool Is_Yes(s32 chosen) { return chosen >= 0 && chosen == Menu_Text_Id("yes"); }

void Send_Coop_State(s32 state)
{
    if (Coop_Menu_State* coop = Get_Coop_Menu_State())
        coop->Send_State(state);
}

// Both machines settle on the waiting screen before play goes on; this one may act there.
Screen_Change_Request To_Waiting_Screen()
{
    Ref_Ptr<Menu_Screen> waiting = Create_Screen_Multiplayer_Waiting(true);
    return Make_Replace_Request(waiting.Get(), "", Screen_Change_Request::Fade_Out_In);
}

} // namespace

void Screen_Quit_Challenge_Confirm::Enter()
{
    Popup_Screen::Enter();
    // Comes after the base Enter, which restores the previous initial option; Set_Texts then
    // selects option 1, "no", so a hasty accept changes nothing.
    Set_Texts({Menu_Text_Id("menu_quit_challenge_really"), Menu_Text_Id("yes"), Menu_Text_Id("no"), 1});
    Send_Coop_State(Coop_State_Quit);
}

void Screen_Quit_Challenge_Confirm::Make_Option_Request(Screen_Change_Request& out, s32 chosen)
{
    Game_Manager* game = Game_Manager::Get();
    if (!Is_Yes(chosen) || game == nullptr) {
        out = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
        return;
    }
    if (!game->Is_Challenge()) {
        out = To_Waiting_Screen();
        return;
    }
    Ref_Ptr<Save_Game_Data> save;
    game->Get_Save_Game(save);
    const Saved_Location last = save ? save->Get_Last_Challenge_Teleporter().Get() : Saved_Location{};
    // Both words must be non-zero to name a destination. If either is 0, control falls through to
    // the quit below.
    if (last.m_words[0] != 0 && last.m_words[1] != 0) {
        game->Request_Transition(last.m_words[0], last.m_words[1], Confirm_Transition_Back_To_World);
        out = To_Waiting_Screen();
        return;
    }
    // A room entered without a teleporter (the co-op room mode) has no world to return to.
    game->Request_Quit();
    // An empty name would pop just this popup; naming a screen lifts that limit of one.
    out = Make_Pop_Request("Screen_Game", Screen_Change_Request::Fade_Out_In);
}

void Screen_Retry_Challenge_Confirm::Enter()
{
    Popup_Screen::Enter();
    Set_Texts({Menu_Text_Id("menu_retry_challenge_really"), Menu_Text_Id("yes"), Menu_Text_Id("no"), 1});
    Send_Coop_State(Coop_State_Retry);
}

void Screen_Retry_Challenge_Confirm::Make_Option_Request(Screen_Change_Request& out, s32 chosen)
{
    Game_Manager* game = Game_Manager::Get();
    if (!Is_Yes(chosen) || game == nullptr) {
        out = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
        return;
    }
    // The level is left before the screen change is chosen. In co-op the waiting screen comes
    // next, so that both machines settle there; alone, the menus are popped back to "Screen_Game".
    game->Leave_Level();
    out = game->Is_Coop_Game() ? To_Waiting_Screen() : Make_Pop_Request("Screen_Game", Screen_Change_Request::Fade_Out_In);
}

Ref_Ptr<Menu_Screen> Create_Screen_Quit_Challenge_Confirm()
{
    return Ref_Ptr<Menu_Screen>(new Screen_Quit_Challenge_Confirm);
}

Ref_Ptr<Menu_Screen> Create_Screen_Retry_Challenge_Confirm()
{
    return Ref_Ptr<Menu_Screen>(new Screen_Retry_Challenge_Confirm);
}
