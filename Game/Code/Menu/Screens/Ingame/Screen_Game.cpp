// Screen_Game: the game's frame, its results as screens, the loading overlay and the save's host.
#include "Menu/Screens/Ingame/Screen_Game.h"

#include "Core/Log.h"
#include "Engine/Level.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Feature_Unlocker.h"
#include "Game/Game_Manager.h"
#include "Game/Level_Manager.h"
#include "Game/World/World_Topology.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Begin.h"
#include "Menu/Screens/Challenge/Screen_Challenge_End.h"
#include "Menu/Screens/Front/Screen_Credits.h"
#include "Menu/Screens/Front/Screen_Flash_Cinematics.h"
#include "Menu/Screens/Front/Screen_Save_Modal.h"
#include "Menu/Screens/Ingame/Screen_Game_Error.h"
#include "Menu/Screens/Coop/Screen_Network_Error.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "Menu/Screens/Coop/Screen_Partner_Silent.h"
#include "Menu/Screens/Ingame/Screen_Book.h"
#include "Menu/Screens/Ingame/Screen_Pause.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Network/Lockstep/Controller_Buffer.h"
#include "Network/Session/Coop_Menu_State.h"
#include "Network/Network.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "Network/Session/Online_Matching.h"
#include "Flash/Transition_Overlay.h"
#include "Scripting/Support/Menu_Layout.h"
#include "Network/Rankings/Achievements_Tessery.h"
#include "System/Command_Line_Options.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Master_Stream_Container.h"
#include "System/Save.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Master_Stream.h"
#include "Views/View_Manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Level;
using JQZ_Ombrelite_Jul_2007::Screen_Quad;
using JQZ_Ombrelite_Jul_2007::Stream;

namespace {

constexpr s32 Overlay_View = 7;
constexpr s32 Button_Help_View = 6;
constexpr u32 Loading_Image_Render_Slot = Menu_Quad_Render_Slot;
// The one level whose loading title names no chapter.
constexpr u32 Untitled_Chapter_Level = 0x55456944;
constexpr u32 Transition_Challenge_Teleport = 6;
constexpr s32 Achievement_Arcade_Master = 7;
constexpr s32 Achievement_Grand_Master = 11;
constexpr s32 Result_Challenge_Room = 1;
constexpr s32 Result_Arcade_Chapter = 2;
constexpr s32 Result_Story_End = 3;
constexpr s32 Result_Arcade_End = 4;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Text_Color Faded(float alpha)
{
    Text_Color c = Text_Color::Default;
    c.a *= alpha;
    return c;
}

// The save object's consumers in the running game: the audio system for the volumes, the string
// tables for its texts. It stands in only where no save object was made at boot, whose host sets the
// window's gamma ramp; here the setting is kept in the options only.
class Game_Save_Host final : public Save_Host {
public:
    void Apply_Gamma(float) override {}
    String Get_Text(u32 tag_id) override { return String(L10n::Tag_DB::Get_Text(tag_id, true)); }
};

} // namespace

Screen_Game::Screen_Game(const Game_Session_Parameters& params, bool use_session_spawn)
    : m_params(params), m_use_session_spawn(use_session_spawn)
{
    if (Master_Stream_Container* streams = Master_Stream_Container::Instance())
        streams->Garbage_Collect();
    m_status_modifier = Create_Grow_Pulse_Modifier();
    const u32* begin = nullptr;
    const u32* end = nullptr;
    World_Topology::Get_Level_Group_Asset_Ids(begin, end);
    for (const u32* id = begin; id != end; ++id)
        Add_Loading_Image(*id);
    if (Event_Manager* events = Get_System_Event_Manager()) {
        events->Add_Listener(&m_challenge_end_listener);
        events->Add_Listener(&m_network_error_listener);
        m_challenge_end_listening = true;
        Create_Coop_Menu_State(m_coop_menu_state);
    }
    Host_Save();
}

Screen_Game::~Screen_Game()
{
    if (View_Manager* views = Get_View_Manager())
        views->Set_View_Mode(2);
    if (Transition_Overlay* overlay = Get_Transition_Overlay())
        overlay->Reset_All();
    m_game.Reset();
    if (Online_Matching* matching = Get_Online_Matching())
        matching->Close_Game();
    for (u32 i = 0; i < m_loading_image_count; ++i)
        m_loading_images[i].quad.Reset();
    m_status_modifier.Reset();
    m_coop_menu_state.Reset();
    m_save.Reset();
    m_save_host.reset();
    if (m_challenge_end_listening)
        if (Event_Manager* events = Get_System_Event_Manager()) {
            events->Remove_Listener(&m_challenge_end_listener);
            events->Remove_Listener(&m_network_error_listener);
        }
}

void Screen_Game::Host_Save()
{
    // Checkpoints save through the save object; when nothing before the game made one, the game
    // screen does, loading the player's file first so that a save never writes over it unread.
    if (Save::Instance() == nullptr) {
        m_save_host = std::make_unique<Game_Save_Host>();
        Save_Setup setup;
        setup.m_host = m_save_host.get();
        Create_Save(m_save, setup);
        m_save->Start_Load();
    }
}

void Screen_Game::Add_Loading_Image(u32 id)
{
    if (m_loading_image_count >= Max_Loading_Images) {
        JQZ_LOG_ERROR("Screen_Game: no more than %u loading images; 0x%08X refused", Max_Loading_Images, id);
        return;
    }
    Loading_Image& image = m_loading_images[m_loading_image_count++];
    image.id = id;
    image.alpha = 0.0f;
    if (const Menu_Layout_Box* box = Find_Menu_Layout_Box("InGame", "LoadingImage")) {
        const float corner0[2] = {box->left, box->top};
        const float corner1[2] = {box->right, box->bottom};
        Create_Menu_Layer_Quad(image.quad, Overlay_View, id, corner0, corner1, 0.0f, Loading_Image_Render_Slot);
    }
}

float Screen_Game::Get_Loading_Image_Alpha(u32 index) const
{
    return index < m_loading_image_count ? m_loading_images[index].alpha : 0.0f;
}

u32 Screen_Game::Get_Loading_Image_Id(u32 index) const
{
    return index < m_loading_image_count ? m_loading_images[index].id : 0;
}

void Screen_Game::Create_Game(Owner_Ptr<Game_Manager>& out)
{
    Create_Game_Manager(out, m_params, m_use_session_spawn);
}

s32 Screen_Game::Handle_Menu_Exception(u32 code)
{
    if (code == 0 || code == 1) {
        const bool invitation = code == 1;
        Ref_Ptr<Menu_Screen> error =
            Create_Screen_Game_Error(Menu_Text_Id(invitation ? "xb_dest_action_accept_invite" : "xb_dest_action_sign_out"),
                                     invitation);
        Set_Change_Request(Make_Push_Request(error.Get(), Screen_Change_Request::Fade_In), true);
        m_state = State_Error_Open;
    }
    return 2;
}

void Screen_Game::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("InGame");
    if (!m_game)
        Create_Game(m_game);
    if (!m_game)
        return;
    if (m_game->Is_Quit_Requested()) {
        Leave_To_Title();
    } else if (m_reported_error.Is_Error()) {
        // A network error came while a page covered play: its screen follows, the game stays over.
        m_state = State_Game_Over;
    } else if (Is_Coop()) {
        m_state = State_Waiting_Coop;
    } else {
        m_state = State_Waiting_Network_Closed;
        if (Network* network = Get_Network())
            network->Shutdown();
    }
    m_game->Activate();
}

void Screen_Game::Exit()
{
    Menu_Screen::Exit();
    if (!m_game)
        return;
    m_game->Cover_With_Page();
    // While it waits for a silent partner this machine keeps taking part: a partner that comes
    // back (perhaps to its own waiting page) finds this side's frames and sends its own, and both
    // play on. Taking no part there, two machines that both waited would wait for each other.
    if (m_state != State_Partner_Silent)
        m_game->Deactivate();
}

void Screen_Game::Leave_To_Title()
{
    if (Is_Coop())
        if (Online_Matching* matching = Get_Online_Matching())
            matching->Close_Game();
    // Until a title screen stands below the game, leaving goes back to the screen under it.
    Menu_Manager* manager = Get_Menu_Manager();
    const char* target = manager == nullptr || manager->Is_Screen_In_Stack("Screen_Title") ? "Screen_Title" : "";
    Screen_Change_Request request = Make_Pop_Request(target, Screen_Change_Request::Fade_Out_In);
    request.style = 1;
    Set_Change_Request(request, true);
}

void Screen_Game::Update_Post(float dt)
{
    Menu_Screen::Update_Post(dt);
    Network* network = Get_Network();
    if (Is_Coop() && network != nullptr)
        network->Update(0.0f);
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Dispatch(dt);
    if (Network_Synchronizer_Manager* synchronizers = Network_Synchronizer_Manager::Get())
        synchronizers->Update(dt);
    // Rumble runs out while a page covers the game as well, so a pad never keeps shaking.
    if (Tessery_Controls* controls = Tessery_Controls::Instance())
        controls->Update(dt);
    if (m_save && Save::Instance() == m_save.Get())
        m_save->Update();
    if (!m_game)
        return;
    switch (m_state) {
    case State_Running: {
        m_game->Update(dt);
        const bool stopped = m_game->Get_Error_Text_Id() != -1;
        if (stopped) {
            JQZ_LOG("Screen_Game: the game stopped (text %d)", m_game->Get_Error_Text_Id());
            Ref_Ptr<Menu_Screen> error = Create_Screen_Game_Error(m_game->Get_Error_Text_Id(), false);
            Set_Change_Request(Make_Replace_Request(error.Get(), "", Screen_Change_Request::Fade_Out_In), true);
            // Over: the fade to the error screen runs without the game, which would ask again each frame.
            m_state = State_Game_Over;
        }
        if (Is_Coop()) {
            // A lost partner or a broken lock-step ends an online game on the network error screen,
            // also when the game stopped in the same update: the network error is what the player
            // must read, and it stands over the game's own.
            Network_Error error;
            if (Get_Coop_Network_Error(error).Is_Error()) {
                JQZ_LOG("Screen_Game: the online game stopped (error %u)", error.Get_Code());
                Ref_Ptr<Menu_Screen> screen = Create_Network_Error_Screen(error);
                Set_Change_Request(Make_Replace_Request(screen.Get(), "", Screen_Change_Request::Fade_Out_In), true);
                m_state = State_Game_Over;
            } else if (!stopped && m_game->Get_Partner_Silence() >= Get_Partner_Wait_Seconds()) {
                // A partner alive but not stepping (hung, or stopped) is shown, never a frozen game.
                JQZ_LOG("Screen_Game: no input from the partner for %.1f s -> waiting screen",
                        double(m_game->Get_Partner_Silence()));
                const float give_up = std::max(Get_Partner_Give_Up_Seconds() - m_game->Get_Partner_Silence(), 0.0f);
                Ref_Ptr<Menu_Screen> waiting = Create_Screen_Partner_Silent(give_up);
                Open_Page(waiting.Get(), State_Partner_Silent);
            }
        }
        break;
    }
    case State_Ready:
        m_state = State_Running;
        if (View_Manager* views = Get_View_Manager())
            views->Set_View_Mode(1);
        m_game->Resume();
        if (m_coop_menu_state) {
            m_coop_menu_state->Clear_Busy();
            m_coop_menu_state->Send_State(0);
        }
        break;
    case State_Waiting_Coop: {
        const Online_Matching* matching = Get_Online_Matching();
        const u32 state = matching ? matching->Get_State() : 0;
        if (state == Online_Matching::state_starting || state == Online_Matching::state_playing) {
            JQZ_LOG("Screen_Game: Network game started. Ready to begin.");
            m_state = State_Ready;
        }
        break;
    }
    case State_Waiting_Network_Closed:
        if (network == nullptr || !network->Is_Active()) {
            JQZ_LOG("Screen_Game: Network closed. Ready to begin.");
            m_state = State_Ready;
        }
        break;
    case State_Game_Over:
        break;
    default:
        // The partner keeps receiving this machine's input while a page covers the game; before
        // the first level there is no buffer and nothing to send.
        if (Controller_Buffer* buffer = m_game->Get_Controller_Buffer())
            buffer->Send_Input_Packet();
        // The HUD stands in the menus' layers, above the pages' panels: a tip, a counter or a
        // marker left showing would sit on the page. They wait, hidden, until play goes on.
        if (Session_Hud* hud = m_game->Get_Hud_Overlay())
            hud->Update(0.0f, true);
        break;
    }
}

void Screen_Game::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    if (!m_game)
        return;
    if (m_reported_error.Is_Error()) {
        Show_Reported_Error();
        return;
    }
    if (m_game->Is_Quit_Requested()) {
        Leave_To_Title();
        return;
    }
    Take_Result();
    if (m_state == State_Running)
        Take_Pause_Request();
}

void Screen_Game::Take_Result()
{
    const s32 request = m_game->Take_Screen_Request();
    switch (request) {
    case Result_Challenge_Room:
    case Result_Arcade_Chapter: {
        JQZ_LOG("Screen_Game: a challenge begins");
        Ref_Ptr<Menu_Screen> begin = Create_Screen_Challenge_Begin(request == Result_Challenge_Room);
        Open_Page(begin.Get(), State_Challenge_Begin);
        break;
    }
    case Result_Story_End: {
        if (Save* save = Save::Instance()) {
            const JQZ_Ombrelite_Jul_2007::Serialized_Block_16 unlocks = save->Get_Global_Unlocks().Get();
            // Every arcade chapter mastered (bits 96 to 100, set at each chapter's end).
            if (Every_Arcade_Chapter_Mastered(unlocks))
                Unlock_Achievement(Achievement_Grand_Master);
            // The title shows the finished story from now on: the options remember it, saved at once
            // (the game may be left before any later save) unless a load or save is under way, which
            // a save may not cut into (a later save takes the option along).
            if (!save->Get_Story_Completed_Once().Get()) {
                JQZ_LOG("Screen_Game: the story is completed, kept in the options");
                save->Get_Story_Completed_Once().Set(true);
                const s32 state = save->Get_State();
                if (state != Save_State_Loading && state != Save_State_Saving)
                    save->Start_Save();
            }
        }
        // The credits follow the ending; once they are over the game leaves to the title.
        Ref_Ptr<Menu_Screen> credits = Create_Screen_Credits(2);
        Ref_Ptr<Menu_Screen> ending = Create_Screen_Flash_Cinematics("ending", credits.Get());
        Screen_Change_Request request = Make_Push_Request(ending.Get(), Screen_Change_Request::Fade_Out_In);
        request.style = 2;
        Set_Change_Request(request, true);
        m_state = State_Game_Over;
        break;
    }
    case Result_Arcade_End: {
        // The run's result: this chapter's target against the time played, with the players'
        // scores; the end screen shows it and uploads it.
        Challenge_Result result;
        std::memset(&result, 0, sizeof(result));
        const World_Topology* topology = m_game->Get_World_Topology();
        const Room_Entry* begin = nullptr;
        const Room_Entry* end = nullptr;
        if (topology != nullptr)
            topology->Get_Arcade_Chapters(begin, end);
        const u32 chapter = m_game->Get_Arcade_Chapter();
        result.m_room_index = s32(chapter);
        if (begin != nullptr && chapter < u32(end - begin))
            result.m_room_time_limit = begin[chapter].m_time_limit;
        Ref_Ptr<Save_Game_Data> save_game;
        m_game->Get_Save_Game(save_game);
        result.m_level_time = save_game ? save_game->Get_Time_Played().Get() : 0.0f;
        m_game->Fill_Challenge_Players(result);
        JQZ_LOG("Screen_Game: the arcade run ended (%.2f s of %.2f s)", double(result.m_level_time),
                double(result.m_room_time_limit));
        Ref_Ptr<Menu_Screen> results = Create_Screen_Challenge_End(result);
        Screen_Change_Request change = Make_Push_Request(results.Get(), Screen_Change_Request::Fade_Out_In);
        change.style = 2;
        Set_Change_Request(change, true);
        m_state = State_Game_Over;
        if (result.m_room_time_limit > result.m_level_time) {
            Unlock_Achievement(Achievement_Arcade_Master);
            // Kept for the story's end: every chapter mastered earns grand_master there.
            JQZ_Ombrelite_Jul_2007::Serialized_Block_16 unlocks;
            m_game->Read_Progression(unlocks);
            if (Mark_Arcade_Chapter_Mastered(unlocks, chapter)) {
                JQZ_LOG("Screen_Game: arcade chapter %u mastered", chapter);
                m_game->Write_Progression(unlocks);
                m_game->Start_Disk_Save();
            }
        }
        break;
    }
    default:
        break;
    }
}

void Screen_Game::On_Event(const Challenge_End_Event* payload)
{
    Challenge_Result result;
    std::memcpy(&result, &payload->m_result, sizeof(result));
    JQZ_LOG("Screen_Game: the challenge ended, %s (%.2f s of %.2f s)",
            result.m_result == 0 ? "its goal reached" : "its time up", double(result.m_level_time),
            double(result.m_room_time_limit));
    Ref_Ptr<Menu_Screen> end = Create_Screen_Challenge_End(result);
    Screen_Change_Request change = Make_Push_Request(end.Get(), Screen_Change_Request::Fade_Out_In);
    change.style = 2;
    Set_Change_Request(change, true);
    m_state = State_Challenge_End;
}

void Screen_Game::On_Event(const Network_Error_Event* payload)
{
    const Network_Error error(payload->m_code);
    // Once over (an error already leads away, or the game ended), later reports change nothing.
    if (!error.Is_Error() || m_state == State_Game_Over)
        return;
    JQZ_LOG("Screen_Game: the online game stopped (error %u)", error.Get_Code());
    // The menus take a change only from the top screen: under a page (the waiting screen of a
    // synchronization that failed, say) the report waits until that page hands play back, and the
    // game does not resume meanwhile.
    m_reported_error = error;
    m_state = State_Game_Over;
    if (m_gui.Is_Top())
        Show_Reported_Error();
}

void Screen_Game::Show_Reported_Error()
{
    if (!m_reported_error.Is_Error())
        return;
    Ref_Ptr<Menu_Screen> screen = Create_Network_Error_Screen(m_reported_error);
    Set_Change_Request(Make_Replace_Request(screen.Get(), "", Screen_Change_Request::Fade_Out_In), true);
    m_reported_error = Network_Error();
}

void Screen_Game::Open_Page(Menu_Screen* page, s32 state)
{
    Set_Change_Request(Make_Push_Request(page, Screen_Change_Request::Fade_In), true);
    m_state = state;
}

void Screen_Game::Take_Pause_Request()
{
    u32 level = 0;
    u32 teleporter = 0;
    m_game->Get_Teleporter_Activation(level, teleporter);
    u32 origin = 0;
    u32 reason = 0;
    m_game->Take_Goal_Result(origin, reason);
    if (origin == 1) {
        JQZ_LOG("## Local system wants to pause the game (reason %d)", int(reason));
        Ref_Ptr<Menu_Screen> page;
        if (reason == 1 || reason == 3)
            page = Create_Screen_Pause();
        else if (reason == 2)
            page = Create_Screen_Save_Modal(true, "Screen_Game"); // a failed save: retry or go on without
        else if (reason == 4)
            page = m_game->Can_Local_Player_Teleport() ? Create_Screen_Ingame_World_Map(true)
                                                                 : Create_Screen_Ingame_Level_Map();
        if (page)
            Open_Page(page.Get(), State_Page_Open);
    } else if (origin == 2) {
        // Both machines stop together: this one waits until the partner leaves its pages.
        JQZ_LOG("## Remote system wants to pause the game -> waiting screen");
        Ref_Ptr<Menu_Screen> waiting = Create_Screen_Multiplayer_Waiting(true);
        Open_Page(waiting.Get(), State_Partner_Pause);
    } else if (level != 0 && teleporter != 0) {
        Ref_Ptr<Save_Game_Data> save_game;
        m_game->Get_Save_Game(save_game);
        if (save_game)
            save_game->Get_Last_Challenge_Teleporter().Set(Saved_Location{{m_game->Get_Current_Level_Id(), teleporter}});
        m_game->Request_Transition(level, Transition_Challenge_Teleport);
    }
}

void Screen_Game::Display(float dt)
{
    Menu_Screen::Display(dt);
    // Under a page the overlay holds still: its pictures keep their alpha until play runs again.
    if (m_state != State_Running || !m_game)
        return;
    Update_Loading_Overlay(dt);
    if (const u64 prompts = Get_Play_Prompt_Flags(*m_game))
        m_gui.Draw_Button_Help(prompts, Button_Help_View, 4, 1.0f, "ButtonHelp");
}

u64 Get_Play_Prompt_Flags(const Game_Manager& game)
{
    u64 flags = 0;
    if (game.Can_Local_Player_Teleport())
        flags |= Help_Teleport;
    if (game.Can_Local_Player_Upgrade())
        flags |= Help_Upgrade;
    // The players stand in a challenge teleporter: the prompt to start its challenge.
    u32 level = 0;
    u32 teleporter = 0;
    game.Get_Teleporter_Activation(level, teleporter);
    if (teleporter != 0)
        flags |= Help_Start_Challenge;
    return flags;
}

void Screen_Game::Update_Loading_Overlay(float dt)
{
    s32 status = -1;
    if (m_game->Is_Starting_Up())
        status = Menu_Text_Id("loading");
    if (Is_Coop() && m_params.Get_Game_Mode() == Game_Session_Parameters::Mode_Story && m_game->Is_Idle())
        status = Menu_Text_Id("waiting_for_other_player");

    const World_Topology* topology = m_game->Get_World_Topology();
    // The level being loaded, from its load until it is built; a level in play shows no title.
    const u32 loading = m_game->Get_Loading_Level_Id();
    const u32 picture = loading != 0 && topology != nullptr ? World_Topology::Get_Level_Group_Asset_Id(*topology, loading) : 0;

    // The wanted picture comes in slowly and the others leave twice as fast, so that one level's
    // picture gives way to the next without a black gap; entries sharing an id fade together.
    for (u32 i = 0; i < m_loading_image_count; ++i) {
        Loading_Image& image = m_loading_images[i];
        image.alpha = Clamp01(image.alpha + (picture != 0 && image.id == picture ? dt : -2.0f * dt));
        if (image.quad)
            image.quad->Set_Alpha(image.alpha);
    }

    m_status_fade = Clamp01(m_status_fade + (status >= 0 ? dt : -2.0f * dt));
    if (m_status_fade > 0.0f && status >= 0) {
        m_status_modifier->Update(dt);
        m_gui.Draw_Text("Loading", Menu_Text(status), Faded(m_status_fade), false, m_status_modifier.Get(), 0.0f,
                        Overlay_View, -1, 1.0f);
    }

    if (loading != 0) {
        m_shown_level = loading;
        m_title_fade = Clamp01(m_title_fade + dt);
    } else {
        m_title_fade = Clamp01(m_title_fade - 2.0f * dt);
    }
    if (m_title_fade > 0.0f && m_shown_level != 0 && topology != nullptr) {
        const Text_Color colour = Faded(m_title_fade);
        if (!Is_Boss_Room_Level(m_shown_level) && m_shown_level != Untitled_Chapter_Level)
            m_gui.Draw_Text("LoadingChapter", Menu_Text(topology->Get_Group_Text_Id_Of_Level(m_shown_level)), colour, false,
                            nullptr, 0.0f, Overlay_View, -1, 1.0f);
        m_gui.Draw_Text("LoadingLevel", Menu_Text(topology->Get_Level_Text_Id(m_shown_level)), colour, false, nullptr,
                        0.0f, Overlay_View, -1, 1.0f);
    }
    if (m_title_fade <= 0.0f)
        m_shown_level = 0;
    (void)Button_Help_View;
}

Ref_Ptr<Menu_Screen> Create_Screen_Game(const Game_Session_Parameters& params)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Game(params, false));
}
