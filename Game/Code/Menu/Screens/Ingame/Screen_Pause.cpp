// Screen_Pause and Screen_Pause_Quit: the lines of the pause menu and the answers to the question.
#include "Menu/Screens/Ingame/Screen_Pause.h"

#include "Game/Game_Manager.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Confirm.h"
#include "Menu/Screens/Challenge/Screen_Leaderboards.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "Menu/Screens/Front/Screen_Options.h"
#include "Game/Arcade_Score.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Network/Network.h"
#include "Network/Session/Coop_Menu_State.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"

using namespace JQZ_ORVO;

namespace {

constexpr s32 Pause_View = 8;
constexpr u32 Control_Pause = 20;
constexpr s32 Coop_State_Pause = 1;
constexpr s32 Coop_State_Quit = 9;
// The challenge lines wait until the challenge's clock has run this long.
constexpr float Challenge_Lines_After = 0.1f;

// Does nothing when no co-op menu state exists, so the pages call it without checking for a co-op
// game first.
void Send_Coop_State(s32 state)
{
    if (Coop_Menu_State* coop = Get_Coop_Menu_State())
        coop->Send_State(state);
}

} // namespace

// The default result hides both lines. Past the clock check, a challenge room gives {true, true},
// an arcade game outside a room {true, false}, and any other game {false, false}; quit therefore
// never shows without retry.
Pause_Challenge_Lines Get_Pause_Challenge_Lines()
{
    const Game_Manager* game = Game_Manager::Get();
    if (game == nullptr || !Is_Network_Host())
        return {};
    const Arcade_Score* score = game->Get_Arcade_Score();
    // The comparison is strict: a clock at exactly the limit still hides the lines, and a game
    // without an arcade score hides them for good.
    if (score == nullptr || !(score->Get_Clock() > Challenge_Lines_After))
        return {};
    const bool room = game->Is_Challenge();
    return {room || game->Is_Arcade(), room};
}

Screen_Change_Request Make_Back_To_Game_Request()
{
    // In a co-op game both machines resume together: the waiting screen settles that (and takes a
    // network error over); alone the page just goes.
    const Game_Manager* game = Game_Manager::Get();
    if (game != nullptr && game->Is_Coop_Game()) {
        Ref_Ptr<Menu_Screen> waiting = Create_Screen_Multiplayer_Waiting(true);
        return Make_Replace_Request(waiting.Get(), "", Screen_Change_Request::Fade_Out_In);
    }
    return Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
}

// Both pause pages poll this in every logic step. Outside a co-op game it answers false before the
// network is asked for an error.
bool Has_Coop_Network_Error()
{
    const Game_Manager* game = Game_Manager::Get();
    if (game == nullptr || !game->Is_Coop_Game())
        return false;
    Network_Error error;
    return Get_Coop_Network_Error(error).Is_Error();
}

Screen_Pause::Screen_Pause() = default;

Screen_Pause::~Screen_Pause() = default;

void Screen_Pause::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("Pause");
    Send_Coop_State(Coop_State_Pause);
}

void Screen_Pause::Close()
{
    Set_Change_Request(Make_Back_To_Game_Request(), true);
}

// The list is rebuilt in every step: Add_Entry both adds a line and tells whether it was chosen,
// so the order of the calls is the order of the lines. A chosen line pushes its page over this
// one, which stays on the stack; resume is only remembered here and acted on after the last line
// has been added.
void Screen_Pause::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    Begin_List("MenuSelection", true);
    const bool resume = Add_Entry(Menu_Text_Id("menu_resume_game"), true);
    const Pause_Challenge_Lines lines = Get_Pause_Challenge_Lines();
    // The flag is tested first, so a hidden line is not added at all and cannot be chosen.
    if (lines.retry && Add_Entry(Menu_Text_Id("menu_retry_challenge"), true)) {
        Ref_Ptr<Menu_Screen> retry = Create_Screen_Retry_Challenge_Confirm();
        Set_Change_Request(Make_Push_Request(retry.Get(), Screen_Change_Request::Fade_In), true);
    }
    if (lines.quit && Add_Entry(Menu_Text_Id("menu_quit_challenge"), true)) {
        Ref_Ptr<Menu_Screen> quit = Create_Screen_Quit_Challenge_Confirm();
        Set_Change_Request(Make_Push_Request(quit.Get(), Screen_Change_Request::Fade_In), true);
    }
    if (Add_Entry(Menu_Text_Id("menu_xb_leaderboards"), true)) {
        Ref_Ptr<Menu_Screen> boards(new Screen_Leaderboards);
        Set_Change_Request(Make_Push_Request(boards.Get(), Screen_Change_Request::Fade_Out_In), true);
    }
    if (Add_Entry(Menu_Text_Id("menu_xb_options"), true)) {
        Ref_Ptr<Menu_Screen> options = Create_Screen_Options(true);
        Set_Change_Request(Make_Push_Request(options.Get(), Screen_Change_Request::Fade_Out_In), true);
    }
    if (Add_Entry(Menu_Text_Id("menu_quit_game"), true)) {
        Ref_Ptr<Menu_Screen> quit = Create_Screen_Pause_Quit();
        Set_Change_Request(Make_Push_Request(quit.Get(), Screen_Change_Request::Fade_Out_In), true);
    }
    // A page requested by one of the lines wins: without this return, a back press or a network
    // error in the same step would go on to Close and set a second request over it.
    if (Has_Change_Request())
        return;
    if (resume || navigator.Back_Pressed() || navigator.Get_Controller().Was_Pressed(Control_Pause)) {
        Close();
        return;
    }
    // An error exists here only in a co-op game, so Close goes through the waiting screen, which
    // takes the error over, rather than straight back to play.
    if (Has_Coop_Network_Error())
        Close();
}

void Screen_Pause::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_gui.Draw_Button_Help(Help_Select | Help_Back, Pause_View, -1, 1.0f, "ButtonHelp");
}

void Screen_Pause_Quit::Enter()
{
    Popup_Screen::Enter();
    Set_Texts({Menu_Text_Id("menu_quit_game_really"), Menu_Text_Id("yes"), Menu_Text_Id("no"), 1});
    Send_Coop_State(Coop_State_Quit);
}

// The answer arrives as the text id of the chosen option, not as its position, so it is compared
// with the id of "yes". A negative value never counts as yes, even if the lookup were to give a
// negative id; it and "no" pop just the question, back to the pause menu.
void Screen_Pause_Quit::Make_Option_Request(Screen_Change_Request& out, s32 chosen)
{
    if (chosen >= 0 && chosen == Menu_Text_Id("yes")) {
        // The game screen, on top again, sees the request in its Enter and leaves to the title.
        if (Game_Manager* game = Game_Manager::Get())
            game->Request_Quit();
        // Naming the game screen takes the pause menu off together with the question; an empty
        // name would remove only the question.
        out = Make_Pop_Request("Screen_Game", Screen_Change_Request::Fade_Out_In);
        out.style = 1;
        return;
    }
    out = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
}

// On a co-op network error the question only pops itself. The pause menu below then finds the same
// error in its own Update_Logic and closes towards the waiting screen, so the two pages unwind one
// after the other. A request already made, such as the one for a yes, is checked first and left in
// place; otherwise this pop would lead back to the pause menu instead of the game screen.
void Screen_Pause_Quit::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Popup_Screen::Update_Logic(dt, navigator);
    if (!Has_Change_Request() && Has_Coop_Network_Error())
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
}

Ref_Ptr<Menu_Screen> Create_Screen_Pause() { return Ref_Ptr<Menu_Screen>(new Screen_Pause); }

Ref_Ptr<Menu_Screen> Create_Screen_Pause_Quit() { return Ref_Ptr<Menu_Screen>(new Screen_Pause_Quit); }
