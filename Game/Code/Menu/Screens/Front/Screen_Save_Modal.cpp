// Screen_Save_Modal: a popped popup brings it back on top, and its Enter saves again.
#include "Menu/Screens/Front/Screen_Save_Modal.h"

#include "Core/Log.h"
#include "Game/Game_Manager.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "Network/Session/Coop_Menu_State.h"
#include "System/Save.h"

using namespace JQZ_ORVO;

Ref_Ptr<Menu_Screen> Create_Screen_Save_Modal(bool in_game, const char* next_screen_name)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Save_Modal(in_game, next_screen_name));
}

Screen_Save_Modal::Screen_Save_Modal(bool in_game, const char* next_screen_name)
    : m_in_game(in_game), m_next_screen_name(next_screen_name ? next_screen_name : "")
{
}

void Screen_Save_Modal::Enter()
{
    Screen_Save_Base::Enter();
    if (m_first_entry) {
        // In a co-op game both machines go back to play together: the waiting screen settles that.
        const Game_Manager* game = Game_Manager::Get();
        if (m_in_game && game != nullptr && game->Is_Coop_Game()) {
            Ref_Ptr<Menu_Screen> waiting = Create_Screen_Multiplayer_Waiting(true);
            m_next = Make_Replace_Request(waiting.Get(), "", Screen_Change_Request::Fade_Out_In);
        } else {
            m_next = Make_Pop_Request(m_next_screen_name.C_Str(), Screen_Change_Request::Fade_Out_In);
        }
    }
    if (m_in_game && m_first_entry) {
        // The save made during play has failed: that is reported first.
        Show_Error(m_next, false);
        m_state = Error_Shown;
    } else {
        if (!m_in_game)
            JQZ_LOG("Starting saving now, please wait.");
        Start();
    }
    // During a game the partner learns that this player is saving.
    if (Coop_Menu_State* coop = Get_Coop_Menu_State())
        coop->Send_State(Coop_State_Saving);
    m_first_entry = false;
}

void Screen_Save_Modal::Start()
{
    if (Save* save = Save::Instance())
        save->Start_Save();
    m_state = Saving;
}

void Screen_Save_Modal::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Screen_Save_Base::Update_Logic(dt, navigator);
    if (m_state != Saving || Has_Change_Request())
        return;
    const Save* save = Save::Instance();
    const s32 state = save ? save->Get_State() : Save_State_Done;
    if (state == Save_State_Done) {
        Set_Change_Request(m_next, true);
    } else if (state >= Save_State_Failed) {
        Show_Error(m_next, false);
        m_state = Error_Shown;
    }
}
