// Screen_Challenge_End: panels, upload and the agreed choice.
#include "Menu/Screens/Challenge/Screen_Challenge_End.h"

#include "Core/Log.h"
#include "Game/Game_Manager.h"
#include "Game/World/World_Topology.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Begin.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Menu/Text_Placeholder.h"
#include "Menu/Screens/Challenge/Screen_Challenge_End_Util.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "Network/Session/Coop_Menu_State.h"
#include "Network/Network.h"
#include "Network/Session/Online_Matching.h"
#include "Network/Online_Platform.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Master_Stream_Container.h"

#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Shows the result of a challenge, uploads the score and carries out what the host chooses next.
// Update_Logic drives m_state from the panels through the leaderboard step to the host's choice,
// and then to State_Carry_Out; a failed result skips the panels and the upload. The two machines
// talk through score_page_event: On_Event records the partner's message, and Carry_Out acts on
// m_choice and m_partner_ready. m_left makes sure the page is left once, and Display picks prompts
// and messages from the same state.
constexpr s32 Page_View = 8;
constexpr s32 Coop_State_Challenge_Result = 12;
constexpr u32 End_Transition_Back_To_World = 7;

bool Is_Coop()
{
    const Game_Manager* game = Game_Manager::Get();
    return game != nullptr && game->Is_Coop_Game();
}

bool Has_Network_Error()
{
    Network_Error error;
    return Game_Manager::Get() != nullptr && Get_Coop_Network_Error(error).Is_Error();
}

// The name of the room or chapter a result is for; the missing-text marker when unknown.
const char* Result_Name(const Challenge_Result& result)
{
    const Game_Manager* game = Game_Manager::Get();
    const World_Topology* topology = game != nullptr ? game->Get_World_Topology() : nullptr;
    if (topology == nullptr)
        return Menu_Text(-1);
    // Start as null so that the check below also covers lists that were not filled in.
    const Room_Entry* begin = nullptr;
    const Room_Entry* end = nullptr;
    const bool room = game->Is_Challenge();
    if (room)
        topology->Get_Coop_Rooms(begin, end);
    else
        topology->Get_Arcade_Chapters(begin, end);
    // The index must lie inside the chosen list: with five entries 0 to 4 are accepted, and 5
    // gives the marker.
    if (begin == nullptr || result.m_room_index < 0 || result.m_room_index >= end - begin)
        return Menu_Text(-1);
    const u32 level = begin[result.m_room_index].m_level_id;
    return Menu_Text(room ? topology->Get_Level_Text_Id(level) : topology->Get_Group_Text_Id_Of_Level(level));
}

} // namespace

const char* Fill_Name_Placeholder(char* buffer, std::size_t size, const char* format, const char* name)
{
    // The format is a text of the data: only its "%s" is filled, never handed to printf.
    return Fill_Placeholder(buffer, size, format, "%s", name);
}

Screen_Challenge_End::Screen_Challenge_End(const Challenge_Result& result)
    : m_result(result), m_summary(std::make_unique<Challenge_Score_Summary>())
{
    // Worked out once, because the panels and the upload both read it. Leaderboard_Upload holds a
    // plain pointer to it, so the summary must live as long as the upload does.
    Make_Challenge_Score_Summary(result, *m_summary);
}

Screen_Challenge_End::~Screen_Challenge_End() = default;

bool Screen_Challenge_End::Is_Host() const { return Is_Network_Host(); }

// True only in a challenge room whose save holds a teleporter with both words non-zero. The input
// code and the prompts both ask this, so Continue is offered exactly when accept would work.
bool Screen_Challenge_End::Can_Continue() const
{
    Game_Manager* game = Game_Manager::Get();
    if (game == nullptr || !game->Is_Challenge())
        return false;
    Ref_Ptr<Save_Game_Data> save;
    game->Get_Save_Game(save);
    if (!save)
        return false;
    const Saved_Location last = save->Get_Last_Challenge_Teleporter().Get();
    return last.m_words[0] != 0 && last.m_words[1] != 0;
}

void Screen_Challenge_End::Enter()
{
    Menu_Screen::Enter();
    m_status_modifier = Create_Pulse_Modifier();
    m_gui.Set_Page("ChallengeFinished");
    if (Coop_Menu_State* coop = Get_Coop_Menu_State())
        coop->Send_State(Coop_State_Challenge_Result);

    m_panels = std::make_unique<Challenge_Result_Panels>(m_result, *m_summary);
    char title[256];
    m_panels->Set_Title(Fill_Name_Placeholder(title, sizeof(title), Menu_Text(Menu_Text_Id("menu_challenge_end")),
                                              Result_Name(m_result)));
    JQZ_LOG("Screen_Challenge_End: \"%s\"", title);
    // Alone there is no partner to wait for. In co-op this stays 0 until the host hears from the
    // client, or the client reaches Carry_Out.
    m_partner_ready = Is_Coop() ? 0 : 1;
    // Non-zero is a failed challenge: no panels and no upload. The host chooses right away, and
    // the client goes on to wait for that choice.
    if (m_result.m_result != 0) {
        m_state = Is_Host() ? State_Host_Choice : State_Carry_Out;
        return;
    }
    Menu_Manager* manager = Get_Menu_Manager();
    Online_Platform* platform = Online_Platform::Instance();
    User* user = platform != nullptr ? platform->Get_User(manager != nullptr ? manager->Get_Controlling_Player() : 0)
                                     : nullptr;
    // Without a signed-in user no upload is started here, and the leaderboard step then passes
    // without input.
    if (user != nullptr && user->Is_Signed_In())
        Start_Upload();
    else
        JQZ_LOG("Player is not online, leaderboards ignored.");
    m_state = State_Panels;
}

void Screen_Challenge_End::Start_Upload()
{
    // Dropped first, so that if no board is found below the state reads 0 and the page moves on
    // instead of showing an old failure.
    m_upload.reset();
    const Game_Manager* game = Game_Manager::Get();
    const bool arcade = game != nullptr && !game->Is_Challenge() && game->Is_Arcade();
    // The co-op flag is passed only for arcade games. A negative board means there is nothing to
    // upload to.
    const s32 board = Get_Challenge_Board(arcade, arcade && game->Is_Coop_Game(), game != nullptr ? m_result.m_room_index : 0);
    Online_Rankings* rankings = Online_Rankings::Instance();
    if (board < 0 || rankings == nullptr)
        return;
    const s32 score = Get_Challenge_Board_Score(m_summary->total_score);
    JQZ_LOG("Challenge: uploading %d to leaderboard %d", int(score), int(board));
    m_upload = std::make_unique<Leaderboard_Upload>();
    m_upload->summary = m_summary.get();
    m_upload->handle = rankings->Upload_Score(Master_Stream_Container::Leaderboard_Number_Table(u32(board)), score, 0);
}

// Returns 0 when there is no upload or no handle, which State_Leaderboard treats as nothing to
// wait for.
s32 Screen_Challenge_End::Get_Upload_State() const
{
    if (!m_upload || !m_upload->handle)
        return 0;
    return m_upload->handle->Get_State();
}

// The same event means different things on each side. The host takes its arrival as "partner
// ready" and ignores the value; the client takes the value as the host's choice.
void Screen_Challenge_End::On_Event(const Score_Page_Event* payload)
{
    if (Is_Host()) {
        m_partner_ready = 1;
        return;
    }
    // The host's choice comes from the peer: only the choices there are count.
    if (payload->m_choice < Choice_None || payload->m_choice > Choice_Quit) {
        JQZ_LOG_ERROR("Screen_Challenge_End: the partner sent no choice (%d); ignored", int(payload->m_choice));
        return;
    }
    m_choice = payload->m_choice;
}

void Screen_Challenge_End::Post_Choice(s32 choice)
{
    const Score_Page_Event event = {choice};
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Post(Event_Ids::score_page_event, &event, sizeof(event), Event_Post_Send);
}

// Only records the choice; Carry_Out sends it and acts on it from the next step.
void Screen_Challenge_End::Choose(s32 choice)
{
    Play_Menu_Sound("fx_button_select");
    m_choice = choice;
    m_state = State_Carry_Out;
}

// Returns true when the question has used this step's input. That holds for as long as the
// question is open, even with nothing pressed, so accept and retry cannot act behind it.
bool Screen_Challenge_End::Update_Quit_Question(Menu_Navigator& navigator)
{
    Game_Controller& controller = navigator.Get_Controller();
    if (m_quit_question) {
        if (controller.Was_Pressed(Control_Yes)) {
            // While the host is still choosing, quitting goes through Choose so that the client is
            // told. Later, or on the client, it takes effect on this machine at once.
            if (m_state == State_Host_Choice) {
                Choose(Choice_Quit);
            } else {
                Play_Menu_Sound("fx_button_select");
                Quit();
            }
        } else if (controller.Was_Pressed(Control_No)) {
            Play_Menu_Sound("fx_button_back");
            m_quit_question = 0;
        }
        return true;
    }
    if (controller.Was_Pressed(Control_Quit)) {
        Play_Menu_Sound("fx_button_select");
        m_quit_question = 1;
        return true;
    }
    return false;
}

void Screen_Challenge_End::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    if (m_panels)
        m_panels->Step(dt);
    switch (m_state) {
    case State_Panels:
        if (navigator.Accept_Pressed() && m_panels) {
            Play_Menu_Sound("fx_button_select");
            m_panels->Finish();
        }
        // The client has to press accept once more before its leaderboard step; the host goes
        // there directly.
        if (!m_panels || m_panels->Is_Finished())
            m_state = Is_Host() ? State_Leaderboard : State_Waiting_Player;
        break;
    case State_Waiting_Player:
        if (navigator.Accept_Pressed()) {
            Play_Menu_Sound("fx_button_select");
            m_state = State_Leaderboard;
        }
        break;
    case State_Leaderboard: {
        const s32 upload = Get_Upload_State();
        // No upload or a finished one moves on by itself. A failed one waits for the player, who
        // may upload again or accept and go on. Other states keep the page here. After a new
        // upload starts, leave is still false, so its state is first read on the next step.
        bool leave = upload == 0 || upload == Online_Rankings::Done;
        if (upload == Online_Rankings::Failed) {
            if (navigator.Get_Controller().Was_Pressed(Control_Upload_Again))
                Start_Upload();
            else
                leave = navigator.Accept_Pressed();
        }
        // The client has nothing to choose and goes straight to waiting for the host.
        if (leave)
            m_state = Is_Host() ? State_Host_Choice : State_Carry_Out;
        break;
    }
    case State_Host_Choice:
        if (Update_Quit_Question(navigator))
            break;
        if (navigator.Accept_Pressed() && Can_Continue())
            Choose(Choice_Continue);
        else if (navigator.Get_Controller().Was_Pressed(Control_Retry))
            Choose(Choice_Retry);
        break;
    case State_Carry_Out:
        Carry_Out(navigator);
        break;
    default:
        break;
    }
}

// Runs each step in State_Carry_Out. The message is posted every time, even after m_left is set,
// so a partner whose page comes up later still receives one.
void Screen_Challenge_End::Carry_Out(Menu_Navigator& navigator)
{
    if (Is_Host()) {
        Post_Choice(m_choice);
    } else {
        Post_Choice(Choice_Client_Ready);
        // The client needs only the host's choice, so it marks its side ready itself.
        m_partner_ready = 1;
    }
    if (m_left)
        return;
    Update_Quit_Question(navigator);
    // Answering yes to the question may just have left the page; going on would start a second
    // action.
    if (m_left)
        return;
    Game_Manager* game = Game_Manager::Get();
    // Quit does not wait for the partner, while continue and retry need m_partner_ready. A host
    // that picks Retry therefore stays here, sending its choice, until the client's event arrives.
    if (m_choice == Choice_Quit) {
        Quit();
    } else if (m_choice != Choice_None && m_partner_ready && game != nullptr) {
        if (m_choice == Choice_Continue) {
            Ref_Ptr<Save_Game_Data> save;
            game->Get_Save_Game(save);
            const Saved_Location last = save ? save->Get_Last_Challenge_Teleporter().Get() : Saved_Location{};
            JQZ_LOG("Challenge end (in story mode): transporting back to world");
            game->Request_Transition(last.m_words[0], last.m_words[1], End_Transition_Back_To_World);
            Leave(true);
        } else if (m_choice == Choice_Retry) {
            game->Leave_Level();
            Leave(true);
        }
    }
    // A lost connection ends the wait when nothing above has left the page; in co-op Leave then
    // opens the waiting screen.
    if (!m_left && Has_Network_Error())
        Leave(true);
}

// Closes the online game first in co-op, then asks the game to quit. It pops without the waiting
// screen, as there is no partner to meet there.
void Screen_Challenge_End::Quit()
{
    if (Is_Coop())
        if (Online_Matching* matching = Get_Online_Matching())
            matching->Close_Game();
    if (Game_Manager* game = Game_Manager::Get())
        game->Request_Quit();
    Leave(false);
}

void Screen_Challenge_End::Leave(bool with_waiting_screen)
{
    // Later calls do nothing, so the first screen change asked for is the one that stands.
    if (m_left)
        return;
    m_left = 1;
    if (with_waiting_screen && Is_Coop()) {
        Ref_Ptr<Menu_Screen> waiting = Create_Screen_Multiplayer_Waiting(false);
        Set_Change_Request(Make_Replace_Request(waiting.Get(), "", Screen_Change_Request::Fade_Out_In), true);
    } else {
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
    }
}

void Screen_Challenge_End::Exit()
{
    Menu_Screen::Exit();
    if (Is_Host()) {
        if (m_choice == Choice_None) {
            // Leaving without a choice plays the challenge again.
            m_choice = Choice_Retry;
            if (Game_Manager* game = Game_Manager::Get())
                game->Leave_Level();
            Leave(true);
        }
        // Sent once more on the way out, whatever state the page was in, so that the client also
        // learns of a retry picked just above.
        Post_Choice(m_choice);
    } else {
        Post_Choice(Choice_Client_Ready);
    }
}

void Screen_Challenge_End::Display(float dt)
{
    Menu_Screen::Display(dt);
    if (m_status_modifier)
        m_status_modifier->Update(dt);
    u64 prompts = 0;
    s32 status = -1;
    // Read once so that the prompts and the status text agree within a frame.
    const s32 upload = Get_Upload_State();
    switch (m_state) {
    case State_Waiting_Player:
        prompts = Help_Continue;
        break;
    case State_Leaderboard:
        if (upload == Online_Rankings::Failed) {
            prompts = Help_Continue | Help_Retry_Upload;
            status = Menu_Text_Id("ne_not_online_steam");
        } else if (upload != 0) {
            status = Menu_Text_Id("leaderboard_updating");
        }
        break;
    case State_Host_Choice:
        // These prompts mirror the input read in Update_Logic: an open question offers just yes
        // and no, and Continue appears only if Can_Continue holds.
        if (m_quit_question)
            prompts = Help_Yes | Help_No;
        else
            prompts = Help_Quit_Game | (Can_Continue() ? u64(Help_Continue) : 0) | Help_Retry_Challenge;
        break;
    case State_Carry_Out:
        if (m_quit_question) {
            prompts = Help_Yes | Help_No;
        } else {
            prompts = Help_Quit_Game;
            // Only co-op has a partner to wait for, so a lone player sees no status here.
            if (Is_Coop())
                status = Menu_Text_Id("menu_network_waiting_player_score");
        }
        break;
    default:
        break;
    }
    if (prompts != 0)
        m_gui.Draw_Button_Help(prompts, Page_View, -1, 1.0f, "ButtonHelp");
    if (status >= 0)
        m_gui.Draw_Text("Status", Menu_Text(status), Text_Color::Default, false, m_status_modifier.Get(), 0.0f, Page_View,
                        -1, 1.0f);

    s32 message = -1;
    // The open question comes before the failure message, and the panels are drawn only when
    // neither applies. The wording of the question depends on whether there is a world to continue
    // in.
    if (m_quit_question)
        message = Menu_Text_Id(Can_Continue() ? "menu_quit_game_really" : "menu_quit_game_really_no_save");
    else if (m_result.m_result != 0)
        message = Menu_Text_Id("menu_challenge_failed");
    if (message >= 0)
        m_gui.Draw_Text_Id("Message", message, Text_Color::Default, true, nullptr, Page_View);
    else if (!m_quit_question && m_result.m_result == 0 && m_panels)
        m_panels->Draw(m_gui);
}

Ref_Ptr<Menu_Screen> Create_Screen_Challenge_End(const Challenge_Result& result)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Challenge_End(result));
}
