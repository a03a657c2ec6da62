// The save screens: they only read the save object's states and texts.
#include "Menu/Screens/Front/Screen_Load.h"

#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Screen_Texts.h"
#include "System/Input/Controller.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Save.h"
#include "System/Input/Tessery_Controls.h"
#include "Localization/Tag_DB.h"
#include "Core/Log.h"

#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Takes the player through a load, its failures and the confirmations that follow, by polling the
// save object's state on every update. The load screen starts the load and reacts to its result;
// on a failure it hands over to the base screen, which draws the error and reads the answers to
// it. The request for the next screen is carried along from the load screen through the error to
// the confirm popup, so that going on without a save still leads to the same place.
bool Is_Error(s32 state) { return state >= Save_State_Failed && state <= Save_State_Load_Failed_6; }

// Without a save object the state reads as done, so a load screen passes straight through Loading
// to its next request instead of waiting forever.
s32 Save_State_Now()
{
    const Save* save = Save::Instance();
    return save ? save->Get_State() : Save_State_Done;
}

Screen_Change_Request Pop_One_Behind_Curtain()
{
    Screen_Change_Request request = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
    request.style = 1;
    return request;
}

} // namespace

// ---------------------------------------------------------------------------------------------

Screen_Save_Base::Screen_Save_Base() : m_message_pulse(Create_Grow_Pulse_Modifier()) {}

Screen_Save_Base::~Screen_Save_Base() { m_message_pulse = Ref_Ptr<Grow_Pulse_Modifier>(); }

void Screen_Save_Base::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("LoadSave");
    m_error_shown = false;
}

// The request is only stored here. It is used if the player chooses to continue without a save and
// confirms that.
void Screen_Save_Base::Show_Error(const Screen_Change_Request& continue_request, bool back_allowed)
{
    m_error_shown = true;
    m_back_allowed = back_allowed;
    m_continue_request = continue_request;
}

void Screen_Save_Base::Retry()
{
    // The player has read the error and chosen: a file the save object kept back may now go.
    if (Save* save = Save::Instance())
        save->Retry_After_Report();
    m_error_shown = false;
    m_continue_request = Screen_Change_Request();
    // Start comes last: in the load screen it moves m_state from Error_Shown back to Loading, so
    // the new attempt is followed like the first.
    Start();
}

void Screen_Save_Base::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    const s32 state = Save_State_Now();
    // Answers count only while the error is shown and the state is still an error, and a request
    // that is already set is not replaced.
    if (!m_error_shown || !Is_Error(state) || Has_Change_Request())
        return;
    Game_Controller& controller = navigator.Get_Controller();
    // One answer is taken per update. When several buttons are pressed together the order of these
    // tests decides: retry, continue, back, overwrite.
    if (controller.Was_Pressed(Control_Retry)) {
        Retry();
        return;
    }
    if (controller.Was_Pressed(Control_Continue_Without_Save)) {
        // The stored request travels inside the popup, so saving is turned off only after a yes.
        Set_Change_Request(Make_Push_Request_Fade_In(new Screen_Continue_No_Save_Confirm(m_continue_request)), true);
        return;
    }
    if (m_back_allowed && navigator.Back_Pressed()) {
        Set_Change_Request(Pop_One_Behind_Curtain(), true);
        return;
    }
    if (state == Save_State_Save_Failed_8 && controller.Was_Pressed(Control_Overwrite))
        Set_Change_Request(Make_Push_Request_Fade_In(new Screen_Save_Overwrite), true);
}

void Screen_Save_Base::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_message_pulse->Update(dt);
    const Save* save = Save::Instance();
    const s32 state = Save_State_Now();
    if (m_error_shown) {
        // Relies on the order of the state values: up to Save_State_Loaded_Other there is no error
        // to report, so neither message nor prompts are drawn.
        if (state <= Save_State_Loaded_Other || !save)
            return;
        m_gui.Draw_Text("Message", save->Get_Status_Text().C_Str(), Text_Color::Gold, true, nullptr, 0, 8, -1, 1);
        // These conditions mirror the ones in Update_Logic; change both together, or a prompt will
        // show for a button that does nothing.
        const u64 prompts = Help_Continue_Without_Save | Help_Retry | (m_back_allowed ? u64(Help_Back) : 0) |
                            (state == Save_State_Save_Failed_8 ? u64(Help_Overwrite) : 0);
        m_gui.Draw_Button_Help(prompts, 8, -1, 1.0f, "ButtonHelp");
        return;
    }
    if (state == Save_State_Saving)
        m_gui.Draw_Text_Id("Message", Menu_Text_Id("save_game_saving"), Text_Color::Gold, true, m_message_pulse.Get(),
                           8);
    else if (state == Save_State_Loading)
        m_gui.Draw_Text_Id("Message", Menu_Text_Id("menu_load_loading"), Text_Color::Gold, true, m_message_pulse.Get(),
                           8);
}

// ---------------------------------------------------------------------------------------------

Ref_Ptr<Menu_Screen> Create_Screen_Load(const Screen_Change_Request& next)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Load(next));
}

void Screen_Load::Enter()
{
    Screen_Save_Base::Enter();
    m_state = Waiting;
}

// The options are applied on leaving, not on success, so this also happens after a failed load or
// a back press.
void Screen_Load::Exit()
{
    Screen_Save_Base::Exit();
    if (Save* save = Save::Instance())
        save->Apply_Options();
}

void Screen_Load::Start()
{
    if (Save* save = Save::Instance()) {
        // With no menu manager the load is started for player 0.
        const Menu_Manager* manager = Get_Menu_Manager();
        save->Start_Load(u32(manager ? manager->Get_Controlling_Player() : 0));
    }
    m_state = Loading;
}

void Screen_Load::Update_Logic(float dt, Menu_Navigator& navigator)
{
    // The base goes first because it handles the error answers. A retry there has already set
    // m_state to Loading when the switch below runs, and a request set there ends this update.
    Screen_Save_Base::Update_Logic(dt, navigator);
    if (Has_Change_Request())
        return;
    const s32 state = Save_State_Now();
    switch (m_state) {
    case Waiting:
        // A save still in progress must finish first, so the check repeats on each update until
        // the load can start. The result is looked at from the next update on.
        if (state != Save_State_Saving)
            Start();
        break;
    case Loading:
        if (state == Save_State_Done) {
            Set_Change_Request(m_next, true);
        } else if (state == Save_State_Loaded_Other) {
            // Not treated as an error: m_error_shown stays false, so the base offers no retry or
            // back, and accept is the one answer read.
            m_state = Wrong_Owner;
        } else if (state >= Save_State_Failed) {
            JQZ_LOG("Screen_Load: the save could not be loaded (state %d); the player is asked what to do.",
                    static_cast<int>(state));
            Show_Error(m_next, true);
            // Leaving Loading makes the log line and Show_Error happen once per failure instead of
            // on every update.
            m_state = Error_Shown;
        }
        break;
    case Wrong_Owner:
        if (navigator.Accept_Pressed()) {
            // Saving is turned off before going on, as it is after a yes in the continue popup.
            if (Save* save = Save::Instance())
                save->Disable_Saving();
            Set_Change_Request(m_next, true);
        }
        break;
    case Error_Shown: break;
    }
}

void Screen_Load::Display(float dt)
{
    Screen_Save_Base::Display(dt);
    // In this state the base has normally drawn no message, as nothing is loading or saving and no
    // error is shown, so the "Message" field is free for this text.
    if (m_state != Wrong_Owner)
        return;
    m_gui.Draw_Text_Id("Message", Menu_Text_Id("save_game_wrong_owner_ps3"), Text_Color::Gold, true, nullptr, 8);
    m_gui.Draw_Button_Help(Help_Ok, 8, -1, 1.0f, "ButtonHelp");
}

// ---------------------------------------------------------------------------------------------

Confirm_Popup::Confirm_Popup(const char* message_name)
    : m_texts{Menu_Text_Id(message_name), Menu_Text_Id("yes"), Menu_Text_Id("no"), 1}
{
    Set_Texts(m_texts);
}

void Confirm_Popup::Enter()
{
    Popup_Screen::Enter();
    // Each showing starts on no again.
    Set_Texts(m_texts);
}

// The chosen value is a text id and not a position in the list, so it is compared with the id the
// constructor used for yes.
bool Confirm_Popup::Is_Yes(s32 chosen) { return chosen == Menu_Text_Id("yes"); }

Screen_Continue_No_Save_Confirm::Screen_Continue_No_Save_Confirm(const Screen_Change_Request& carried)
    : Confirm_Popup("save_game_continue_no_save_confirm"), m_carried(carried)
{
}

// A yes hands out the carried request in place of a pop, while a no only closes the popup and
// leaves saving as it was.
void Screen_Continue_No_Save_Confirm::Make_Option_Request(Screen_Change_Request& out, s32 chosen)
{
    if (Is_Yes(chosen)) {
        if (Save* save = Save::Instance())
            save->Disable_Saving();
        out = m_carried;
        return;
    }
    out = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
}

Screen_Save_Overwrite::Screen_Save_Overwrite() : Confirm_Popup("error_xb_overwrite_existing") {}

// Both answers return to the screen below; a yes differs only in the write flag set beforehand.
void Screen_Save_Overwrite::Make_Option_Request(Screen_Change_Request& out, s32 chosen)
{
    if (Is_Yes(chosen))
        if (Save* save = Save::Instance())
            save->Set_Write_Flag(true);
    out = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
}
