// Game_Manager: states, save loading, level creation and destruction, and the game's handlers.
#include "Game/Game_Manager.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Entities/Entity_Variables.h"
#include "Game/Game_Save_Data.h"
#include "Game/Level_Startup_Jobs.h"
#include "Game/Memory_Report.h"
#include "Level/Level_Manager.h"
#include "Level/World_Topology.h"
#include "Menus/Arcade_Score.h"
#include "Network/Network.h"
#include "Network/Online_Matching.h"
#include "Network/Transition_Overlay.h"
#include "System/Audio/Audio_Category_Fader.h"
#include "System/Audio/Audio_Tracker.h"
#include "System/Audio/Sub_Category_Mixer.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Command_Line_Options.h"
#include "System/Master_Stream_Container.h"
#include "System/Save.h"
#include "Util/Task_Sequence.h"
#include "Views/Shader_Effect_Control.h"
#include "Views/View_Manager.h"

#include <cstring>

using namespace JQZ_ORVO;

namespace {

Game_Manager* g_game_manager = nullptr;

// Music modes of the mixer that the game sets.
constexpr s32 Music_Mode_Game = 4;
constexpr s32 Music_Mode_Menu = 2;
constexpr float Min_Time_Left = 1.0f;

// Session parameter fields the game reads beyond the record's own accessors.
u32 Read_U32(const Game_Session_Parameters& p, u32 at)
{
    u32 value;
    std::memcpy(&value, p.m_bytes + at, 4);
    return value;
}

bool Is_Host()
{
    const Network* network = Get_Network();
    return network == nullptr || network->Is_Host();
}

void Copy_Save(Save_Game_Data& from, Save_Game_Data& to)
{
    Byte_Array bytes;
    from.Write_Image(bytes);
    to.Read_Image(bytes.Begin(), bytes.End());
}

void Current_Save_Source(Ref_Ptr<Save_Game_Data>& out)
{
    if (g_game_manager != nullptr)
        g_game_manager->Get_Save_Game(out);
    else
        out = Ref_Ptr<Save_Game_Data>();
}

} // namespace

Game_Manager* Game_Manager::Get() { return g_game_manager; }

Game_Manager::Game_Manager(const Game_Session_Parameters& params, bool use_session_spawn)
    : Network_Synchronizer_Owner(0), m_use_session_spawn(use_session_spawn)
{
    g_game_manager = this;
    m_fader.Reset(new Audio_Category_Fader);
    Create_Audio_Tracker(m_audio_tracker);
    JQZ_LOG("Game_Manager: Constructor");
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Set_Music_Mode(Music_Mode_Game, false);
    if (Transition_Overlay* overlay = Get_Transition_Overlay())
        overlay->Start_Effect(1, true, true);

    Create_Save_Game_Data(m_save_game);
    Create_Save_Game_Data(m_level_start_snapshot);
    Set_Current_Save_Game_Source(Current_Save_Source);
    const bool new_game = params.m_bytes[2] != 0;
    const bool host = Is_Host();
    if (host) {
        if (new_game) {
            m_save_game->Get_Game_Session_Params().Set(params);
        } else {
            const u32 slot = Read_U32(params, 4);
            const Save* save = Save::Instance();
            const u8* begin = nullptr;
            const u8* end = nullptr;
            if (save != nullptr && slot < Save::Slot_Count)
                save->Get_Slot_Data(slot, begin, end);
            // A damaged slot gives a game from the defaults rather than a half-read one.
            if (begin == nullptr || !m_save_game->Read_Image(begin, end) || !Is_Save_Game_Data_Usable(*m_save_game)) {
                JQZ_LOG_ERROR("Game_Manager: save slot %u could not be read, starting from defaults", slot);
                Create_Save_Game_Data(m_save_game);
                m_save_game->Get_Game_Session_Params().Set(params);
            }
            const bool saved_coop = m_save_game->Is_Coop();
            if (params.Is_Coop() && !saved_coop) {
                m_save_game->Get_Game_Session_Params().Set(params);
                m_save_game->Get_Player_Progress_2().Set(m_save_game->Get_Player_Progress_1().Get());
            } else if (!params.Is_Coop() && saved_coop) {
                m_save_game->Get_Game_Session_Params().Set(params);
            }
        }
        Copy_Save(*m_save_game, *m_level_start_snapshot);
    } else {
        m_save_game->Get_Game_Session_Params().Set(params);
    }

    m_level_manager.Reset(new Level_Manager);
    Create_World_Topology(m_world_topology);

    if (host) {
        m_world_topology->Init(m_save_game.Get());
        if (params.m_bytes[16] != 0) {
            m_start_level = Read_U32(params, 12);
        } else if (const char* name = Get_Startup_Level_Option()) {
            m_start_level = JQZ_Core_Dec_2005::Generate_MiniMD5(name);
        } else {
            m_start_level = m_world_topology->Get_Startup_Level();
            const u32 saved_level = m_save_game->Get_Last_Checkpoint().Get().m_words[0];
            if (!new_game && saved_level != 0)
                m_start_level = saved_level;
        }
        if (new_game)
            m_save_game->Get_Last_Checkpoint().Set(Saved_Location{{m_start_level, 0}});
    }
    Synchronize(0, 1, 1024);
    m_arcade_score.Reset(new Arcade_Score(params.Is_Coop() ? 2 : 1));
}

Game_Manager::~Game_Manager()
{
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Stop_All_Tracks();
    m_audio_tracker->Stop_All();
    m_startup = Ref_Ptr<Task_Sequence>();
    Level_Destroy(true);
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Set_Music_Mode(Music_Mode_Menu, true);
    m_level_manager.Reset();
    if (Master_Stream_Container* streams = Master_Stream_Container::Instance())
        streams->Garbage_Collect();
    Set_Current_Save_Game_Source(nullptr);
    if (g_game_manager == this)
        g_game_manager = nullptr;
}

bool Game_Manager::Is_Coop_Game() const { return m_save_game->Is_Coop(); }
bool Game_Manager::Is_Challenge() const { return m_save_game->Is_Challenge(); }
bool Game_Manager::Is_Arcade() const { return m_save_game->Is_Arcade(); }
bool Game_Manager::Is_Story() const { return m_save_game->Is_Story(); }

u32 Game_Manager::Get_Arcade_Chapter() const
{
    return Read_U32(m_save_game->Get_Game_Session_Params().Get(), 44);
}

void Game_Manager::Take_Goal_Result(u32& player, u32& request)
{
    player = m_menu_request[0];
    request = m_menu_request[1];
    m_menu_request[0] = m_menu_request[1] = 0;
}

s32 Game_Manager::Take_Screen_Request()
{
    const s32 request = m_screen_request;
    m_screen_request = 0;
    return request;
}

void Game_Manager::Request_Transition(u32 level, u32 type) { Request_Transition(level, 0, type); }

void Game_Manager::Request_Transition(u32 level, u32 value, u32 type)
{
    if (m_transition_requested)
        return;
    m_transition_requested = true;
    const Transition_Forced_Event event = {type, level, value};
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Post(Event_Ids::transition_forced, &event, sizeof(event), Event_Post_Host_Only);
}

void Game_Manager::Leave_Level()
{
    const u32 level = m_level_manager->Get_Level_Id();
    if (Is_Challenge()) {
        Request_Transition(level, Transition_Type::enter_challenge);
    } else if (Is_Arcade()) {
        s32 group = m_world_topology->Get_Level_Group(level);
        const u32 entry = group == 8 ? 5u : static_cast<u32>(group > 0 ? group - 1 : 0);
        Request_Transition(m_world_topology->Get_Arcade_Chapter_Level(entry), Transition_Type::arcade_start);
    }
}

bool Game_Manager::Is_Gameplay_Active() const
{
    if (m_state != state_gameplay)
        return false;
    return Is_Story() || m_arcade_score->Get_Time_Left() >= Min_Time_Left;
}

void Game_Manager::Pause()
{
    if (m_paused)
        return;
    m_paused = true;
    if (Tessery_Controls* controls = Tessery_Controls::Instance())
        controls->Pause_Rumble();
    m_audio_tracker->Set_Paused(true);
    m_fader->Set_Preset(1);
}

void Game_Manager::Resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    if (Tessery_Controls* controls = Tessery_Controls::Instance())
        controls->Resume_Rumble();
    m_audio_tracker->Set_Paused(false);
    m_fader->Set_Preset(0);
}

void Game_Manager::Activate()
{
    JQZ_LOG("Game_Manager::Activate");
    m_presence_pending = true;
}

void Game_Manager::Deactivate() { JQZ_LOG("Game_Manager::Deactivate"); }

void Game_Manager::Update(float dt)
{
    m_audio_tracker->Update(dt);
    m_level_manager->Update_Resources(dt);
    if (m_state == state_idle) {
        Poll();
    } else if (m_state == state_level_startup && m_startup) {
        m_startup->Tick(dt);
        switch (m_startup->Get_State()) {
        case Basic_Task::state_succeeded:
            m_startup = Ref_Ptr<Task_Sequence>();
            m_state = state_gameplay;
            JQZ_LOG("Game_Manager: state_gameplay");
            break;
        case Basic_Task::state_failed:
            m_error_text_id = Error_Startup_Failed;
            break;
        case Basic_Task::state_timed_out:
            m_error_text_id = Error_Startup_Timed_Out;
            break;
        default:
            break;
        }
    } else if (m_state == state_gameplay && !m_paused) {
        // The gameplay frame: the event queue and the level's own clock.
        if (Event_Manager* events = Get_Event_Manager()) {
            events->Unlock();
            events->Dispatch(dt);
            events->Lock();
        }
        m_level_time += dt;
        if (m_timer_enabled)
            m_arcade_score->Update(dt, false);
    }
}

void Game_Manager::Update_Frame(float dt)
{
    if (m_state == state_gameplay && !m_paused)
        if (View_Manager* views = Get_View_Manager())
            views->Update_Game_Levels_Post(dt);
}

void Game_Manager::Replace_Level_Start_Snapshot(Ref_Ptr<Save_Game_Data> snapshot)
{
    m_level_start_snapshot = snapshot;
}

void Game_Manager::Set_Pending_Checkpoint(u32 checkpoint_id, bool pending)
{
    m_pending_checkpoint = checkpoint_id;
    m_checkpoint_pending = pending;
}

bool Game_Manager::Was_Session_Spawn_Used()
{
    const bool used = m_use_session_spawn;
    m_use_session_spawn = false;
    return used;
}

void Game_Manager::On_Level_Entered()
{
    m_level_time = 0.0f;
    m_transition_requested = false;
    m_presence_pending = true;
}

void Game_Manager::On_Level_Started()
{
    const u32 type = m_transition.m_type;
    if (type == Transition_Type::enter_challenge || type == Transition_Type::arcade_start ||
        type == Transition_Type::last_checkpoint || (type == Transition_Type::death_restart && Is_Challenge())) {
        m_arcade_score->Reset();
        m_arcade_score->Set_Clock(0.0f);
    }
    if (type == Transition_Type::arcade_start) {
        m_save_game->Get_Time_Played().Set(0.0f);
        m_arcade_chapter_started = true;
    }
    if (m_world_topology->Get_Coop_Room_Index(m_transition.m_level_id) >= 0) {
        Pause();
        m_screen_request = 1;
    } else if (Is_Arcade() && m_arcade_chapter_started) {
        Pause();
        m_screen_request = 2;
    }
    m_arcade_chapter_started = false;
    m_timer_enabled = true;
    m_end_arcade_received = false;
}

void Game_Manager::Level_Create()
{
    JQZ_LOG("Game_Manager::Level_Create");
    m_time_out_handled = false;
    m_challenge_teleporter[0] = m_challenge_teleporter[1] = 0;
    if (Event_Manager* events = Get_Event_Manager())
        events->Clear();
    const Network* network = Get_Network();
    m_level_manager->Build_Level(network != nullptr && network->Is_Client());
    if (JQZ_Core_Dec_2005::g_log_normal_enabled) {
        Memory_Report("Game_Manager::Level_Create");
    }
    m_entity_variables = Owner_Ptr<Entity_Variables>(new Entity_Variables());
    Shader_Effect_Control::Reset_All();
    Shader_Effect_Control::Set_Level_Bloom(m_world_topology->Get_Level_Extra_Id(m_level_manager->Get_Level_Id()));
    m_level_created = true;
}

void Game_Manager::Level_Destroy(bool skip_gather)
{
    JQZ_LOG("Game_Manager::Level_Destroy: (start)");
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Stop_All_Tracks();
    Shader_Effect_Control::Reset_All();
    if (Tessery_Controls* controls = Tessery_Controls::Instance())
        controls->Stop_All_Rumble();
    m_audio_tracker->Stop_All();
    JQZ_LOG("Game_Manager::Level_Destroy: 1");
    if (!skip_gather && m_level_created && Is_Host()) {
        JQZ_LOG("Game_Manager::Level_Destroy: gather");
        Gather_Serializer_Data(*this);
    }
    JQZ_LOG("Game_Manager::Level_Destroy: 2");
    JQZ_LOG("Game_Manager::Level_Destroy: 3");
    m_entity_variables.Reset();
    JQZ_LOG("Game_Manager::Level_Destroy: 4");
    JQZ_LOG("Game_Manager::Level_Destroy: 5");
    m_level_manager->Unload_Layers();
    m_level_created = false;
    JQZ_LOG("Game_Manager::Level_Destroy: (end)");
}

void Game_Manager::Save_Checkpoint(u32 checkpoint_id, bool save_to_disk)
{
    Save_Checkpoint_Data(*this, checkpoint_id, save_to_disk);
}

void Game_Manager::On_Event(const Transition_Record* payload)
{
    JQZ_LOG("Game_Manager: changing to state state_level_startup");
    m_transition = *payload;
    m_startup = Build_Level_Startup(*this);
    m_startup->Start();
    m_state = state_level_startup;
    m_error_text_id = -1;
}

void Game_Manager::On_Event(const Checkpoint_Activation_Event* payload)
{
    Save_Checkpoint(payload->m_checkpoint_id, false);
}

void Game_Manager::On_Event(const Challenge_Goal_Event* payload)
{
    JQZ_LOG("Game_Manager: challenge goal message received");
    if (payload->m_kind == 1) {
        JQZ_LOG("Game_Manager: goal reached, timer disabled.");
        m_timer_enabled = false;
    } else if (payload->m_kind == 2 || payload->m_kind == 3) {
        Challenge_Result result;
        Fill_Challenge_Result(result, payload->m_kind);
        if (Event_Manager* events = Get_System_Event_Manager())
            events->Post(Event_Ids::challenge_end, &result, sizeof(result), Event_Post_Local);
        Pause();
    }
}

void Game_Manager::On_Event(const Notify_Event* payload)
{
    switch (payload->m_kind) {
    case 26:
        m_screen_request = 5;
        break;
    case 27:
        m_screen_request = 3;
        break;
    case 28:
        if (m_transition_requested || m_state != state_gameplay) {
            JQZ_LOG("Game_Manager: transition active in end arcade, ignoring.");
        } else if (!m_end_arcade_received) {
            m_end_arcade_received = true;
            JQZ_LOG("Game_Manager: 'end arcade' received.");
            m_screen_request = 4;
        }
        break;
    default:
        break;
    }
}

void Game_Manager::On_Event(const Challenge_Teleporter_Event* payload)
{
    m_challenge_teleporter[0] = payload->m_valid ? payload->m_level : 0;
    m_challenge_teleporter[1] = payload->m_object_id;
}

void Game_Manager::On_Synchronized(u32)
{
    if (Is_Host())
        Request_Transition(m_start_level, 0, Transition_Type::last_checkpoint);
}

void Game_Manager::Fill_Challenge_Result(Challenge_Result& result, u32 kind) const
{
    std::memset(&result, 0, sizeof(result));
    result.m_result = kind == 2 ? 0 : 1;
    result.m_room_index = m_world_topology->Get_Coop_Room_Index(m_level_manager->Get_Level_Id());
    result.m_room_time_limit = m_world_topology->Get_Coop_Room_Time_Limit(result.m_room_index);
    result.m_level_time = m_level_time;
    result.m_player_count = m_arcade_score->Get_Player_Count();
    for (u32 i = 0; i < 2; ++i) {
        result.m_score[i] = m_arcade_score->Get_Score(i);
        result.m_multiplier[i] = m_arcade_score->Get_Multiplier(i);
    }
    result.m_tally_sum = result.m_tally[0] + result.m_tally[1];
    result.m_score_sum = result.m_score[0] + result.m_score[1];
}

Network_Error& Get_Coop_Network_Error(Network_Error& out)
{
    const Online_Matching* matching = Get_Online_Matching();
    out = Network_Error();
    if (matching == nullptr)
        return out;
    matching->Get_Error(out);
    if (!out.Is_None())
        return out;
    const Game_Manager* game = Game_Manager::Get();
    if (game == nullptr || !game->Is_Coop_Game())
        return out;
    if (matching->Get_Current_Player_Cnt() == 1) {
        const bool disconnected = matching->Is_Remote_Disconnected();
        if (matching->Is_Session_Host())
            out.Merge_Code(disconnected ? Network_Error::client_disconnected : Network_Error::client_left);
        else
            out.Merge_Code(disconnected ? Network_Error::host_disconnected : Network_Error::host_left);
    }
    return out;
}

void Create_Game_Manager(Owner_Ptr<Game_Manager>& out, const Game_Session_Parameters& params, bool use_session_spawn)
{
    out.Reset(new Game_Manager(params, use_session_spawn));
}
