// Game_Manager: states, save loading, level creation and destruction, and the game's handlers.
#include "Game/Game_Manager.h"

#include "Audio/Audio_System.h"
#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Camera/Camera_Offsets.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Deterministic_Variables.h"
#include "Game/Step_Hash.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Decor/Particle_Decoration.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entity_Kinds.h"
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Proto/Proto_Pool.h"
#include "System/Entity_Variables.h"
#include "Game/Game_Save_Data.h"
#include "Game/Level_Resource_Set.h"
#include "Game/Level_Script.h"
#include "Game/Overlay_Focus_Watcher.h"
#include "Game/World/Particle_Manager.h"
#include "Game/World/Physical_Particle_Manager.h"
#include "Game/Tutorial_Popups.h"
#include "Game/Level_Startup_Jobs.h"
#include "Game/Memory_Report.h"
#include "Game/Level_Manager.h"
#include "Engine/Level.h"
#include "Visibility/Game_Space_Partition.h"
#include "Game/Level_Particle_Source.h"
#include "Game/World/World_Topology.h"
#include "Localization/Tag_DB.h"
#include "Game/Arcade_Score.h"
#include "Game/Overlay/Menu_Layers.h"
#include "Scenery/Screen_Quad.h"
#include "Network/Network.h"
#include "Network/Lockstep/Controller_Buffer.h"
#include "Network/Lockstep/Input_Frame_Controller.h"
#include "Network/Session/Online_Matching.h"
#include "Game/Game_Presence.h"
#include "Network/Lockstep/Step_Hash_Exchange.h"
#include "Engine/Window_Settings.h"
#include "Online/Online_Interfaces.h"
#include "System/Audio/Audio_Category_Fader.h"
#include "System/Audio/Audio_Event.h"
#include "System/Audio/Audio_Tracker.h"
#include "System/Audio/Sub_Category_Mixer.h"
#include "System/Input/Controller.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Command_Line_Options.h"
#include "System/Master_Stream_Container.h"
#include "System/Save.h"
#include "Util/Task_Sequence.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Music modes of the mixer that the game sets.
constexpr s32 Music_Mode_Game = 4;
// The destructor sets this mode, so the mixer is back in it once a game has ended.
constexpr s32 Music_Mode_Menu = 2;
// Least time left on the clock for Is_Gameplay_Active outside story mode: 1.0 still counts as
// active, 0.9 does not.
constexpr float Min_Time_Left = 1.0f;

// The two in-game cameras of a level.
constexpr u32 Camera_Id_1 = 2156569827u;
constexpr u32 Camera_Id_2 = 1200837584u;
// The black quad is held for 31 steps, then fades over 10.
constexpr u32 Black_Quad_Hold_Steps = 30;
constexpr float Black_Quad_Fade_Step = 0.1f;
// The black quad draws in the menu layer of the tutorial popups.
constexpr s32 Black_Quad_View = 6;
// The bullet and particle view box's margin and the viewport windows' scale.
constexpr float View_Margin = 2.0f;
constexpr float Viewport_Scale = 1.1f;
// Actions of the players' frames: the teleporter, and the two menus.
constexpr u32 Action_Teleport = 8;
// Update_Menu_Requests turns a press of these two actions into menu requests 3 and 4.
constexpr u32 Action_Menu_1 = 20;
constexpr u32 Action_Menu_2 = 24;
// Show_Tip's player argument for the local player.
constexpr u32 Local_Player = 0xFF;

// Scales the half-sizes and keeps the centre. A box from 0 to 20 in x has centre 10 and half-width
// 10; at scale 1.1 the half-width is 11, so the result runs from -1 to 21.
View_Box Scale_About_Centre(const View_Box& box, float scale)
{
    const float cx = (box.min_x + box.max_x) * 0.5f;
    const float cy = (box.min_y + box.max_y) * 0.5f;
    const float hx = (box.max_x - box.min_x) * 0.5f * scale;
    const float hy = (box.max_y - box.min_y) * 0.5f * scale;
    return {cx - hx, cy - hy, cx + hx, cy + hy};
}

// Session parameter fields the game reads beyond the record's own accessors.
u32 Read_U32(const Game_Session_Parameters& p, u32 at)
{
    // Copied with memcpy because the offset into the byte array need not be aligned for a u32. The
    // value is taken in the machine's own byte order, and four bytes must follow the offset.
    u32 value;
    std::memcpy(&value, p.m_bytes + at, 4);
    return value;
}

// The copy goes through the serialized image, the same form a save slot is read from, so no list
// of fields has to be kept in step here. What the target held before is replaced.
void Copy_Save(Save_Game_Data& from, Save_Game_Data& to)
{
    Byte_Array bytes;
    from.Write_Image(bytes);
    to.Read_Image(bytes.Begin(), bytes.End());
}

// Registered by the constructor as the source of the current save and unregistered by the
// destructor. With no game running it hands out an empty reference, so users of the source must
// expect one.
void Current_Save_Source(Ref_Ptr<Save_Game_Data>& out)
{
    if (Game_Manager* game = Game_Manager::Get())
        game->Get_Save_Game(out);
    else
        out = Ref_Ptr<Save_Game_Data>();
}

} // namespace

Game_Manager* Game_Manager::Get() { return Current_Game_Context().m_game_manager; }

// Gives null for a null level, for a level without a game, and for a game object of another type,
// so callers need one null check for the three cases.
Game_Manager* Game_Of(const Level_Services* level)
{
    return level != nullptr ? dynamic_cast<Game_Manager*>(level->game) : nullptr;
}

// Makes what lasts for the whole session: the save, the definitions, the world's topology and the
// score. The parts of a single level come later, from Level_Create. The save has to exist before
// the definitions are set up, because Is_Coop_Game reads it, and the host chooses its start level
// from the save and the topology.
Game_Manager::Game_Manager(const Game_Session_Parameters& params, bool use_session_spawn)
    : Network_Synchronizer_Owner(0), m_use_session_spawn(use_session_spawn)
{
    m_fader.Reset(new Audio_Category_Fader);
    Create_Audio_Tracker(m_audio_tracker);
    m_save_observer = Ref_Ptr<Save_Finished_Listener>(new Save_Finished_Listener);
    if (Save* save = Save::Instance())
        save->Set_Save_Listener(m_save_observer);
    JQZ_LOG("Game_Manager: Constructor");
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Set_Music_Mode(Music_Mode_Game, false);
    if (Screen_Transition* overlay = Get_Screen_Transition())
        overlay->Start_Effect(1, true, true);
    // Over the game, under the menus' own layers: it holds the picture black while a room's or a
    // chapter's start page shows, and fades the level in after.
    Create_Menu_Layer_Full_Screen_Quad(m_black_quad, Black_Quad_View, JQZ_Core_Dec_2005::Generate_MiniMD5("BLACK"),
                                       0.0f, Menu_Quad_Render_Slot);
    // The user interface makes the HUD and effects; without one the game shows nothing.
    if (Session_Presentation* presentation = Get_Session_Presentation()) {
        presentation->Create_Hud(m_hud, params.Is_Coop());
        presentation->Create_Screen_Effects(m_screen_effects);
    }
    // The null objects let the rest of the class call m_hud and m_screen_effects unchecked, both
    // when there is no presentation and when a presentation made neither.
    if (!m_hud)
        m_hud.Reset(new Null_Session_Hud);
    if (!m_screen_effects)
        m_screen_effects.Reset(new Null_Session_Screen_Effects);
    // This is the address of a member that stays in place for the session, while
    // Fill_Level_Services changes its contents. Holders of the pointer therefore reach the present
    // level's parts through it.
    m_hud->Set_Level(&m_level_services);

    Create_Save_Game_Data(m_save_game);
    Create_Save_Game_Data(m_level_start_snapshot);
    Set_Current_Save_Game_Source(Current_Save_Source);
    // Byte 2 of the parameters marks a new game. For a loaded one, the four bytes from offset 4
    // give the save slot.
    const bool new_game = params.m_bytes[2] != 0;
    const bool host = Is_Network_Host();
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
                // A fresh object replaces the one that Read_Image may have filled in part. It then
                // takes the session's own parameters, so the co-op comparison below finds no
                // difference.
                Create_Save_Game_Data(m_save_game);
                m_save_game->Get_Game_Session_Params().Set(params);
            }
            // The slot's own parameters are kept when its mode matches the session's. A solo save
            // opened in co-op takes the new parameters and copies player 1's progress to player 2,
            // so both begin level. A co-op save opened alone takes the new parameters, and player
            // 2's progress is left as it is in the save.
            const bool saved_coop = m_save_game->Is_Coop();
            if (params.Is_Coop() && !saved_coop) {
                m_save_game->Get_Game_Session_Params().Set(params);
                m_save_game->Get_Player_Progress_2().Set(m_save_game->Get_Player_Progress_1().Get());
            } else if (!params.Is_Coop() && saved_coop) {
                m_save_game->Get_Game_Session_Params().Set(params);
            }
        }
        // The snapshot is an object of its own, so play that changes m_save_game leaves it at the
        // state the session began with until it is replaced.
        Copy_Save(*m_save_game, *m_level_start_snapshot);
    } else {
        m_save_game->Get_Game_Session_Params().Set(params);
    }

    m_entity_defs = Entity_Def_Manager::Create(Game_Entity_Kinds());
    m_entity_defs->Set_Coop_Game(Is_Coop_Game());
    // The definition script and the actors' state functions act for this game's level.
    m_entity_defs->Set_Level(&m_level_services);
    m_entity_defs->Initialize();
    m_barrage_defs = Barrage_Def_Manager::Create();
    m_barrage_defs->Set_Level(&m_level_services);
    m_barrage_defs->Load();
    // The game's definitions serve each of its levels.
    m_level_services.entity_defs = m_entity_defs.Get();
    m_level_services.factory = m_entity_defs.Get();
    m_level_services.barrage_defs = m_barrage_defs.Get();
    m_level_manager.Reset(new Level_Manager);
    m_level_manager->Set_Level_Services(&m_level_services);
    Create_World_Topology(m_world_topology);

    if (host) {
        m_world_topology->Load(m_save_game.Get());
        // The start level comes from the first source that applies: the parameters, when byte 16
        // is set (the id is at offset 12); the start-up option; the saved checkpoint of a loaded
        // game; the world's own start level. A loaded game with checkpoint level 0 thus begins at
        // the world's start level, and a new game ignores the checkpoint altogether.
        if (params.m_bytes[16] != 0) {
            m_start_level = Read_U32(params, 12);
        } else if (const char* name = Get_Startup_Level_Option()) {
            m_start_level = JQZ_Core_Dec_2005::Generate_MiniMD5(name);
            // The level's own load reports it only by its hash; a mistyped name is told here.
            if (*name != '\0' && m_world_topology->Get_Level_Name(m_start_level) == nullptr)
                JQZ_LOG_ERROR("Game_Manager: -startup_level:%s names no level of the world; the game starts in an "
                              "empty one.",
                              name);
        } else {
            m_start_level = m_world_topology->Get_Startup_Level();
            // Word 0 of a saved location is its level id, and 0 there means that no checkpoint has
            // been stored.
            const u32 saved_level = m_save_game->Get_Last_Checkpoint().Get().m_words[0];
            if (!new_game && saved_level != 0)
                m_start_level = saved_level;
        }
        // A new game has no checkpoint yet, so its start level is recorded as the first one. The
        // opening transition is of type last_checkpoint, and this keeps the save in agreement with
        // it.
        if (new_game)
            m_save_game->Get_Last_Checkpoint().Set(Saved_Location{{m_start_level, 0}});
    }
    // Comes after the choice of m_start_level because On_Synchronized, on the host, requests the
    // transition to that level.
    Synchronize(0, true, 1024);
    m_arcade_score.Reset(new Arcade_Score(params.Is_Coop() ? 2 : 1, this));
}

// Takes the session down from the outside in: listeners and sounds first, then the start-up jobs,
// the level, and last the manager that held it. Members that Level_Destroy uses, such as the HUD,
// the audio tracker and the level manager, must still be there when it runs.
Game_Manager::~Game_Manager()
{
    JQZ_Ombrelite_Jul_2007::Set_Space_Partition_Camera_Culling(true);
    // The listener is removed only while it is still this game's own, so one that somebody else
    // has set since stays in place.
    if (Save* save = Save::Instance(); save != nullptr && save->Get_Save_Listener() == m_save_observer.Get())
        save->Set_Save_Listener(Ref_Ptr<Save_Listener>());
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Stop_All_Tracks();
    // One-shots nobody tracks (a hit, a pickup, a voice) would otherwise play on over the menus.
    if (JQZ_PLAT_Audio_Oct_2004::Audio_System* audio = JQZ_PLAT_Audio_Oct_2004::Audio_System::Instance())
        audio->Stop_All_Events();
    m_audio_tracker->Stop_All();
    // The start-up sequence is given up before the level, so that a game closed in the middle of
    // loading has no job left working on parts that are about to go.
    m_startup = Ref_Ptr<Task_Sequence>();
    // Passing true skips the gathering of save data: closing the game does not carry the level's
    // present state into the save.
    Level_Destroy(true);
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Set_Music_Mode(Music_Mode_Menu, true);
    m_level_manager.Reset();
    if (Master_Stream_Container* streams = Master_Stream_Container::Instance())
        streams->Garbage_Collect();
    Set_Current_Save_Game_Source(nullptr);
}

u32 Game_Manager::Get_Loading_Level_Id() const
{
    return m_level_manager ? m_level_manager->Get_Next_Level_Id() : 0;
}

bool Game_Manager::Is_Coop_Game() const { return m_save_game->Is_Coop(); }
bool Game_Manager::Is_Challenge() const { return m_save_game->Is_Challenge(); }
bool Game_Manager::Is_Arcade() const { return m_save_game->Is_Arcade(); }
bool Game_Manager::Is_Story() const { return m_save_game->Is_Story(); }

// Seconds the lockstep has been waiting for input. It is 0 outside gameplay and during a pause,
// when this machine takes no steps of its own and a wait would say nothing about the partner.
float Game_Manager::Get_Partner_Silence() const
{
    if (m_state != state_gameplay || m_paused || !m_controller_buffer)
        return 0.0f;
    return m_controller_buffer->Get_Stalled_Seconds();
}

bool Game_Manager::Has_Partner_Input() const { return m_controller_buffer && m_controller_buffer->Has_Partner_Frames(); }

// The chapter index is stored at offset 44 of the session parameters. It counts from 0 and is not
// checked against the chapter list here; Current_Time_Limit does that before it uses it.
u32 Game_Manager::Get_Arcade_Chapter() const
{
    return Read_U32(m_save_game->Get_Game_Session_Params().Get(), 44);
}

float Game_Manager::Current_Time_Limit() const
{
    // The clock runs against the arcade chapter's limit, else against the co-op room's; without
    // either it never runs out (a limit of 0 ended every run on its first step).
    const Room_Entry* begin = nullptr;
    const Room_Entry* end = nullptr;
    if (Is_Arcade()) {
        m_world_topology->Get_Arcade_Chapters(begin, end);
        const u32 chapter = Get_Arcade_Chapter();
        if (begin != nullptr && chapter < u32(end - begin) && begin[chapter].m_time_limit > 0.0f)
            return begin[chapter].m_time_limit;
    } else {
        // The index is negative for a level that is not a co-op room, and both bounds are checked
        // before the list is read. With three rooms, indexes 0 to 2 can give a limit; index 3 or
        // -1 falls through to FLT_MAX.
        const s32 room = m_world_topology->Get_Coop_Room_Index(m_level_manager->Get_Level_Id());
        m_world_topology->Get_Coop_Rooms(begin, end);
        if (begin != nullptr && room >= 0 && room < s32(end - begin) && begin[room].m_time_limit > 0.0f)
            return begin[room].m_time_limit;
    }
    return FLT_MAX;
}

// Hands the menu request over once and clears it, so a second call in the same step gets zeros. A
// player value of 1 means the local player asked and 2 the partner; request 0 means there is none.
void Game_Manager::Take_Goal_Result(u32& player, u32& request)
{
    player = m_menu_request[0];
    request = m_menu_request[1];
    m_menu_request[0] = m_menu_request[1] = 0;
}

// Returns the screen to open and clears it; 0 means none. Requests 1 and 2 come from
// On_Level_Started, 3 to 5 from the notify events. A later request overwrites one that was not yet
// taken.
s32 Game_Manager::Take_Screen_Request()
{
    const s32 request = m_screen_request;
    m_screen_request = 0;
    return request;
}

void Game_Manager::Request_Transition(u32 level, u32 type) { Request_Transition(level, 0, type); }

// The first request wins: the flag drops later ones until On_Level_Entered clears it for the new
// level. The transition does not start here. The request is posted as an event, and the transition
// begins when that is handled.
void Game_Manager::Request_Transition(u32 level, u32 value, u32 type)
{
    if (m_transition_requested)
        return;
    m_transition_requested = true;
    if (type == Transition_Type::enter_challenge || type == Transition_Type::arcade_start)
        m_death_state_machine.Revert();
    const Transition_Forced_Event event = {type, level, value};
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Post(Event_Ids::transition_forced, &event, sizeof(event), Event_Post_Host_Only);
}

// In co-op a call that returns false is also the request to leave, so the caller repeats it until
// it gets true. The wish travels in this machine's frames as Frame_Request_Level_End, and
// Finish_Step sets m_level_end_stepped once a step has taken it. Both machines thereby stop the
// level after the same step. Alone, the answer is true at once.
bool Game_Manager::May_Leave_Level()
{
    if (!Is_Coop_Game() || !m_controller_buffer)
        return true;
    m_level_end_asked = true;
    return m_level_end_stepped;
}

// Restarts the run: a challenge enters its present level again, and arcade goes back to the first
// level of the chapter. In story mode the call does nothing.
void Game_Manager::Leave_Level()
{
    const u32 level = m_level_manager->Get_Level_Id();
    if (Is_Challenge()) {
        Request_Transition(level, Transition_Type::enter_challenge);
    } else if (Is_Arcade()) {
        s32 group = World_Topology::Get_Group_Index(m_world_topology->Get_Level_Group_Id(level));
        // A boss room leads back to the chapter of its boss.
        if (group == 6)
            group = World_Topology::Get_Boss_Room_Number(level);
        // Groups count from 1 and chapter entries from 0, so group 3 gives entry 2. Group 8 is the
        // exception and gives entry 5, and a group of 0 or less gives entry 0. A boss room has had
        // its group replaced by its boss number just before.
        const u32 entry = group == 8 ? 5u : static_cast<u32>(group > 0 ? group - 1 : 0);
        const Room_Entry* chapters;
        const Room_Entry* chapters_end;
        m_world_topology->Get_Arcade_Chapters(chapters, chapters_end);
        Request_Transition(chapters[entry].m_level_id, Transition_Type::arcade_start);
    }
}

// Tells whether the start of a transition has to go through Ask_Transition_Start, which sends it
// with the frames so that both machines begin the fade in the same step.
bool Game_Manager::Starts_Transitions_In_Steps() const
{
    // Only steps can take the request: outside gameplay (a level starting up, the session's first
    // transition) the transition starts at once as it does alone.
    return Is_Coop_Game() && m_controller_buffer && m_state == state_gameplay;
}

// Local_Frame_Request puts the wish into each frame it makes from now on. Step_Level_Flow clears
// the flag when it takes a start from either player's frame, and Create_Level_Parts clears it for
// a new level.
void Game_Manager::Ask_Transition_Start() { m_transition_start_asked = true; }

// Story mode ignores the clock. Elsewhere gameplay stops counting as active shortly before the
// time runs out, which also closes the menu actions in Update_Menu_Requests.
bool Game_Manager::Is_Gameplay_Active() const
{
    if (m_state != state_gameplay || Is_Transition_Active())
        return false;
    return Is_Story() || m_arcade_score->Get_Time_Left() >= Min_Time_Left;
}

// Pauses do not nest: a second call returns early, and a single Resume ends the pause however many
// callers asked for it. While m_paused is set, Update runs no gameplay steps but still sends this
// side's input to the partner.
void Game_Manager::Pause()
{
    if (m_paused)
        return;
    m_paused = true;
    Pause_All_Entities();
    if (m_particle_manager)
        m_particle_manager->Set_Paused(true);
    if (Tessery_Controls* controls = Tessery_Controls::Instance())
        controls->Pause_Rumble();
    m_audio_tracker->Set_Paused(true);
    m_hud->Set_Visible(false);
    Pause_Camera_Shake();
    m_fader->Set_Preset(1);
}

// Outside a cutscene a page simply pauses the game. Alone in a cutscene, the scene is skipped and
// ended instead. In co-op a cutscene plays on under the page, because one machine cannot cut it
// short by itself.
void Game_Manager::Cover_With_Page()
{
    if (!Is_Cutscene_Active()) {
        Pause();
    } else if (!Is_Coop_Game()) {
        Skip_Cutscene();
        // Skip and End only tell the cutscene's state machine what is wanted; the update after
        // each one lets it act. The 0.16 seconds are close to ten steps of 1/60 second taken as
        // one.
        Update(0.16f);
        End_Cutscene();
        Update(0.16f);
    }
}

// Undoes Pause item by item, so anything added there needs its counterpart here. Fader preset 0 is
// the one for normal play and 1 the one for the pause.
void Game_Manager::Resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    Resume_All_Entities();
    if (m_particle_manager)
        m_particle_manager->Set_Paused(false);
    if (Tessery_Controls* controls = Tessery_Controls::Instance())
        controls->Resume_Rumble();
    m_audio_tracker->Set_Paused(false);
    m_hud->Set_Visible(true);
    Resume_Camera_Shake();
    m_fader->Set_Preset(0);
}

// The presence is not published here but in the next gameplay update, by
// Update_Presence_And_Saves.
void Game_Manager::Activate()
{
    JQZ_LOG("Game_Manager::Activate");
    if (m_controller_buffer)
        m_controller_buffer->Enable();
    m_presence_pending = true;
}

void Game_Manager::Deactivate()
{
    JQZ_LOG("Game_Manager::Deactivate");
    if (m_controller_buffer)
        m_controller_buffer->Disable();
}

void Game_Manager::Pause_All_Entities()
{
    if (m_entity_manager)
        m_entity_manager->Pause_All(true);
    if (m_player_manager)
        m_player_manager->Pause_All(true);
}

void Game_Manager::Resume_All_Entities()
{
    if (m_entity_manager)
        m_entity_manager->Unpause_All(true);
    if (m_player_manager)
        m_player_manager->Unpause_All(true);
}

// A level of 0 with an object id other than 0 means that a teleporter is in reach but nobody has
// pressed its action in this step. Step_Teleporters sets the pair anew in each step.
void Game_Manager::Get_Teleporter_Activation(u32& level, u32& object_id) const
{
    level = m_teleporter_activation[0];
    object_id = m_teleporter_activation[1];
}

void Game_Manager::Start_Cutscene(u32 id, bool use_overlay, bool keep_control)
{
    m_cutscene_state_machine.Start(id, use_overlay, keep_control);
}

void Game_Manager::Skip_Cutscene() { m_cutscene_state_machine.Skip(); }
void Game_Manager::End_Cutscene() { m_cutscene_state_machine.End(); }
bool Game_Manager::Is_Cutscene_Active() const { return m_cutscene_state_machine.Is_Active(); }

bool Game_Manager::Is_Host_Machine() const { return Is_Network_Host(); }

bool Game_Manager::Is_Client_Machine() const
{
    const Network* network = Get_Network();
    return network != nullptr && network->Is_Client();
}
bool Game_Manager::Is_Transition_Active() const { return m_transition_state_machine.Is_Transition_Active(); }

// The audio tracker, the transition's Pre_Update and the level's resources run in both states.
// After them, a level starting up ticks its job sequence, and a level in play takes a gameplay
// update. The sequence's success is what changes m_state to state_gameplay; a failure or a timeout
// leaves the state alone and sets the error text.
void Game_Manager::Update(float dt)
{
    m_audio_tracker->Update(dt);
    m_transition_state_machine.Pre_Update(dt);
    m_level_manager->Update_Resources();
    if (m_state == state_level_startup && m_startup) {
        // This is the previous level's input buffer, kept by Level_Destroy. The partner may still
        // need the last frames in it to reach the end of that level, so it goes on sending until
        // Create_Level_Parts makes the new level's buffer.
        if (m_left_level_buffer)
            m_left_level_buffer->Send_Input_Packet();
        m_startup->Tick(dt, m_startup_watchdog.Count(dt));
        switch (m_startup->Get_State()) {
        case Basic_Task::state_succeeded:
            m_startup = Ref_Ptr<Task_Sequence>();
            m_state = state_gameplay;
            JQZ_LOG("Game_Manager: state_gameplay");
            if (m_player_manager)
                m_player_manager->Initialize_Players();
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
    } else if (m_state == state_gameplay) {
        // Once a partner's request has been refused, this game takes no further step and sends no
        // further input from here.
        if (m_partner_refused)
            return;
        // A pause stops the steps but not the packets, so the partner still receives the frames
        // that were already pushed.
        if (!m_paused)
            Update_Gameplay(dt);
        else if (m_controller_buffer)
            m_controller_buffer->Send_Input_Packet();
    }
}

void Game_Manager::Update_Frame(float dt)
{
    // Every drawn frame of a level shows its bullets where they are, paused or not.
    if (m_bullet_manager)
        m_bullet_manager->Render(dt, m_bullet_view_box);
    if (m_state == state_gameplay && !m_paused)
        if (Game_Views* views = Get_Game_Views())
            views->Update_Game_Levels_Post(dt);
}

// Takes a reference to the caller's object and makes no copy, so later changes the caller makes to
// that object would show in the snapshot too.
void Game_Manager::Replace_Level_Start_Snapshot(Ref_Ptr<Save_Game_Data> snapshot)
{
    m_level_start_snapshot = snapshot;
}

// Only notes the checkpoint; Update_Presence_And_Saves stores it at the start of the next gameplay
// update. A second call before then replaces the first.
void Game_Manager::Set_Pending_Checkpoint(u32 checkpoint_id, bool pending)
{
    m_pending_checkpoint = checkpoint_id;
    m_checkpoint_pending = pending;
}

// Answers true for the first call at most, since reading the flag clears it. Later levels of the
// session then use their ordinary spawn points.
bool Game_Manager::Was_Session_Spawn_Used()
{
    const bool used = m_use_session_spawn;
    m_use_session_spawn = false;
    return used;
}

// Opens the level for a new transition by clearing the flag that Request_Transition sets, and
// starts the level's clock at 0. The script is entered with the portal the players arrive at, and
// with script id 0 when the level has no resources.
void Game_Manager::On_Level_Entered()
{
    m_cutscene_state_machine.On_Level_Enter();
    m_level_time = 0.0f;
    m_transition_requested = false;
    if (m_level_script) {
        const Level_Resources* resources = m_level_manager->Get_Level_Resources();
        m_level_script->Enter(resources != nullptr ? resources->Get_Gameplay_Script_Id() : 0,
                              m_transition.m_target_portal_id);
    }
    m_presence_pending = true;
}

void Game_Manager::On_Level_Started()
{
    const u32 type = m_transition.m_type;
    // These are the starts of a new run, which begin with no score. A death restart counts as one
    // in a challenge only; in arcade or story mode the score survives the death.
    if (type == Transition_Type::enter_challenge || type == Transition_Type::arcade_start ||
        type == Transition_Type::last_checkpoint || (type == Transition_Type::death_restart && Is_Challenge())) {
        m_arcade_score->Reset();
        m_arcade_score->Set_Clock(0.0f);
    }
    // The arcade clock is read from the save's time played, so setting that to 0 restarts the
    // chapter's time. The flag lives just long enough to choose the start page below.
    if (type == Transition_Type::arcade_start) {
        m_save_game->Get_Time_Played().Set(0.0f);
        m_arcade_chapter_started = true;
    }
    // A co-op room or a new arcade chapter begins paused behind its start page, requests 1 and 2.
    // The black quad moves on only in gameplay updates, which a pause stops. The picture therefore
    // stays fully black until Resume, and the hold and the fade run after it.
    if (m_world_topology->Get_Coop_Room_Index(m_transition.m_level_id) >= 0) {
        Pause();
        m_screen_request = 1;
        Set_Black_Quad(1.0f, 0);
    } else if (Is_Arcade() && m_arcade_chapter_started) {
        Pause();
        m_screen_request = 2;
        Set_Black_Quad(1.0f, 0);
    }
    m_arcade_chapter_started = false;
    // The limit depends on the level or chapter just entered, so it is worked out again at each
    // start, and the clock that a reached goal switched off is switched on again.
    m_arcade_score->Set_Time_Limit(Current_Time_Limit());
    m_timer_enabled = true;
    m_end_arcade_received = false;
    m_transition_state_machine.Level_Start(m_transition.m_target_portal_id);
    m_cutscene_state_machine.On_Level_Start();
    // The cameras find their focus before the level's first frame.
    const Player_Input_Frame no_input = {};
    m_cameras[0]->Update(1.0f / 60.0f, no_input, 0);
    if (Is_Coop_Game())
        m_cameras[1]->Update(1.0f / 60.0f, no_input, 1);
}

// Builds a level in the order its parts depend on each other: the managers and cameras, the level
// itself, then the proto pool, the definitions' preload, the entity variables and the entity
// manager. Whenever a new part has to be visible to the next one, Fill_Level_Services publishes it
// in between.
void Game_Manager::Level_Create()
{
    JQZ_LOG("Game_Manager::Level_Create");
    m_time_out_handled = false;
    m_challenge_teleporter[0] = m_challenge_teleporter[1] = 0;
    if (Event_Manager* events = Get_Event_Manager())
        events->Clear();
    const Network* network = Get_Network();
    Create_Level_Parts();
    Stop_Camera_Shake();
    // Needs the cameras that Create_Level_Parts has just made.
    m_level_manager->Build_Level(network != nullptr && network->Is_Client(), m_cameras[0], m_cameras[1]);
    // The scene's partitions hand out nothing while the level is put together; culling resumes
    // once it stands (and every gameplay step turns it on again).
    JQZ_Ombrelite_Jul_2007::Set_Space_Partition_Camera_Culling(false);
    // The beams draw into the level just built, which outlives the bullet manager.
    if (JQZ_Ombrelite_Jul_2007::Level* level = m_level_manager->Get_Gameplay_Level())
        if (level->m_minidex)
            m_bullet_manager->Get_Gfx().Attach_To_Level(*level->m_minidex, m_particle_manager.Get(),
                                                        m_level_manager->Get_Scene_Source(),
                                                        Get_View_Mesh_Batch_Manager());
    m_particle_manager->Preload();
    if (JQZ_Core_Dec_2005::g_log_normal_enabled)
        JQZ_LOG("Mem: Level_Create() asdf: %d", Memory_Heap_Total());
    m_proto_pool = Create_Proto_Pool(&m_level_services);
    // The definitions prepare the level through its context: its particles and its new pool.
    Fill_Level_Services();
    m_entity_defs->Preload_Level();
    m_entity_variables = Owner_Ptr<Entity_Variables>(new Entity_Variables());
    // Filled a second time so that the new entity variables are in the services when the entity
    // manager receives them.
    Fill_Level_Services();
    m_entity_manager.Reset(new Entity_Manager(m_level_services));
    m_level_manager->Run_Spawner(m_cameras[0], m_cameras[1]);
    m_screen_effects->Reset_All();
    m_screen_effects->Set_Level_Bloom(m_world_topology->Get_Level_Extra_Id(m_level_manager->Get_Level_Id()));
    m_death_state_machine.Reset();
    m_hud->Level_Reset();
    // A level may hide the HUD for itself (a boss's flashback fight does): the next one shows it.
    m_hud->Set_Visible(!m_paused);
    // Level_Destroy gathers save data only from a level that got this far.
    m_level_created = true;
    JQZ_Ombrelite_Jul_2007::Set_Space_Partition_Camera_Culling(true);
}

// Takes down whatever parts exist; it also runs when no level was completed. Save data is gathered
// first, while the players and entities still stand. The input buffer is not destroyed but moved
// aside for the next start-up.
void Game_Manager::Level_Destroy(bool skip_gather)
{
    JQZ_LOG("Game_Manager::Level_Destroy: (start)");
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Stop_All_Tracks();
    m_screen_effects->Reset_All();
    m_hud->Set_Boss_Status(false, 0.0f, 0.0f, 0);
    m_hud->Clear_Tips();
    // A marker outliving its level would be drawn over whatever shows next (the turret's lamps).
    m_hud->Clear_Map_Markers();
    if (Tessery_Controls* controls = Tessery_Controls::Instance())
        controls->Stop_All_Rumble();
    m_audio_tracker->Stop_All();
    JQZ_LOG("Game_Manager::Level_Destroy: 1");
    // Gathering is the host's task and needs a complete level with its players. While the death
    // state machine is waiting it is left out, so the state around a death does not reach the
    // save.
    if (!skip_gather && m_level_created && m_player_manager && !m_death_state_machine.Is_Waiting() && Is_Network_Host()) {
        JQZ_LOG("Game_Manager::Level_Destroy: gather");
        Gather_Serializer_Data(*this);
    }
    JQZ_LOG("Game_Manager::Level_Destroy: 2");
    JQZ_LOG("Game_Manager::Level_Destroy: 3");
    if (m_level_script)
        m_level_script->Exit(m_transition.m_source_portal_id);
    // Each part leaves the level's context as it goes: the parts that go after it may still ask.
    m_bullet_manager.Reset();
    m_level_services.bullets = nullptr;
    // From here on, parts go before those they were created with: the bullet manager has gone
    // before the collision manager, the decorations go before their particle adapter, and the
    // physical particles before the collision and particle managers. Keep that order when adding a
    // part.
    m_entity_manager.Reset();
    m_entity_variables.Reset();
    m_level_services.variables = nullptr;
    m_level_script.Reset();
    m_player_manager.Reset();
    m_level_services.players = nullptr;
    m_proto_pool.Reset();
    m_level_services.proto_pool = nullptr;
    m_decoration_manager.Reset();
    m_level_services.decorations = nullptr;
    m_decoration_particles.Reset();
    JQZ_LOG("Game_Manager::Level_Destroy: 4");
    m_physical_particle_manager.Reset();
    m_level_services.physical_particles = nullptr;
    m_particle_manager.Reset();
    m_level_services.particles = nullptr;
    m_collision_manager.Reset();
    m_level_services.collision = nullptr;
    m_viewport_checker.Reset();
    m_level_services.views = nullptr;
    m_tutorial_popups.Reset();
    Fill_Level_Services();
    JQZ_LOG("Game_Manager::Level_Destroy: 5");
    m_level_manager->Unload_Layers();
    // The partner may not have reached the end of this level yet. The buffer stays alive in
    // m_left_level_buffer, and Update sends from it during the next start-up.
    m_left_level_buffer = std::move(m_controller_buffer);
    m_cameras[0] = Ref_Ptr<Ingame_Camera>();
    m_cameras[1] = Ref_Ptr<Ingame_Camera>();
    // Repeated because the cameras have been given up since the last call; without it the services
    // would still point to them.
    Fill_Level_Services();
    m_cutscene_state_machine.On_Level_Destroy();
    m_level_created = false;
    JQZ_LOG("Game_Manager::Level_Destroy: (end)");
}

// Makes the managers of one level, each after the ones it is handed: physical particles need
// collision and particles, bullets need collision, and the popups need the fader. It ends by
// publishing them in the services.
void Game_Manager::Create_Level_Parts()
{
    const Network* network = Get_Network();
    const bool client = network != nullptr && network->Is_Client();
    const bool coop = Is_Coop_Game();
    m_viewport_checker.Reset(new Viewport_Checker);
    Create_Collision_Manager(m_collision_manager);
    m_particle_manager = Create_Particle_Manager(m_level_manager->Get_Particle_Source());
    m_physical_particle_manager = Create_Physical_Particle_Manager(m_collision_manager.Get(), m_particle_manager.Get());
    m_tutorial_popups.Reset(Create_Tutorial_Popups(m_fader.Get(), Is_Story()));
    Create_Decoration_Manager(m_decoration_manager);
    m_decoration_particles.Reset(new Level_Decoration_Particles(*m_particle_manager));
    m_decoration_manager->Set_Particles(m_decoration_particles.Get());
    m_decoration_manager->Set_Level(&m_level_services);
    // The players are made once the level knows where they enter it (the player set-up job).
    m_player_manager.Reset(new Player_Manager(&m_level_services));
    m_level_script.Reset(new Level_Script);
    m_level_script->Set_Level(&m_level_services);
    m_cameras[0] = Create_Ingame_Camera(Camera_Id_1);
    m_cameras[1] = Create_Ingame_Camera(Camera_Id_2);
    m_cameras[0]->Set_Level(&m_level_services);
    m_cameras[1]->Set_Level(&m_level_services);
    m_bullet_manager.Reset(new Bullet_Manager(m_collision_manager.Get()));
    m_bullet_manager->Set_Level(&m_level_services);
    // The new buffer takes over the sending, so the last level's buffer is no longer needed.
    m_left_level_buffer.Reset();
    // Left set, m_level_end_stepped would keep Update_Gameplay from taking a single step in the
    // new level, and the other flags would ask for its end or a transition at once.
    m_level_end_asked = m_level_end_stepped = false;
    m_transition_start_asked = false;
    m_controller_buffer.Reset(new Controller_Buffer(coop ? 2 : 1, client));
    // Both machines build their levels in the same order, so the count marks the same level.
    m_controller_buffer->Set_Level_Marker(static_cast<u8>(++m_levels_built));
    // A co-op game always compares: whether the link already reports itself connected while the
    // first level is built is a matter of timing, not of the game.
    const bool online = coop && network != nullptr;
    // The hash exchange is made once and carried over from level to level; later levels only
    // refresh whether it is online.
    if (!m_step_hash_exchange) {
        m_step_hash.Reset(new Step_Hash);
        m_step_hash_exchange.Reset(new Step_Hash_Exchange(
            Step_Hash_Interval_Or_Default(JQZ_Ombrelite_Jul_2007::Get_Step_Hash_Interval()), online));
    } else {
        m_step_hash_exchange->Set_Online(online);
    }
    Fill_Level_Services();
}

// Copies the present members into the services, null for a part that does not exist. It has to be
// called after parts are made or dropped, because the services hold plain pointers that do not
// follow the owners. The definitions' pointers are not touched here: the constructor sets them for
// the session.
void Game_Manager::Fill_Level_Services()
{
    Level_Services& level = m_level_services;
    level.particles = m_particle_manager.Get();
    level.physical_particles = m_physical_particle_manager.Get();
    level.players = m_player_manager.Get();
    level.cameras[0] = m_cameras[0].Get();
    level.cameras[1] = m_cameras[1].Get();
    level.collision = m_collision_manager.Get();
    level.bullets = m_bullet_manager.Get();
    level.events = Get_Event_Manager();
    level.decorations = m_decoration_manager.Get();
    level.views = m_viewport_checker.Get();
    level.proto_pool = m_proto_pool.Get();
    level.session = this;
    level.level_id = m_level_manager ? m_level_manager->Get_Level_Id() : 0;
    level.level_group = m_world_topology ? World_Topology::Get_Group_Index(m_world_topology->Get_Level_Group_Id(level.level_id))
                                        : World_Topology::Unknown_Group_Index;
    level.topology = m_world_topology.Get();
    level.variables = m_entity_variables.Get();
    level.story = Is_Story();
    level.coop = Is_Coop_Game();
    level.game = this;
    level.arcade = Is_Arcade();
    const Online_Matching* matching = Get_Online_Matching();
    // The separate flag tells a session whose seed happens to be 0 from a game that has no
    // session.
    level.has_session_seed = matching != nullptr;
    level.session_seed = matching != nullptr ? matching->Get_Session_Seed() : 0;
    level.hud = m_hud.Get();
    level.score = m_arcade_score.Get();
    level.effects = m_screen_effects.Get();
    level.text = Get_Menu_Layers();
    level.level_objects = &m_level_obj_hooks;
    level.collection = &m_collection_tracker;
}

Vec2 Game_Manager::Project_To_Screen(const Vec3& p) const
{
    return m_level_manager ? m_level_manager->Project_To_Screen(p) : Vec2{p.x, p.y};
}

Screen_Pixel_Grid Game_Manager::Get_Screen_Pixel_Grid() const
{
    return m_level_manager ? m_level_manager->Get_Screen_Pixel_Grid() : Screen_Pixel_Grid{};
}

Vec2 Game_Manager::Project_To_Screen_UV(const Vec3& p) const
{
    return m_level_manager ? m_level_manager->Project_To_Screen_UV(p) : Vec2{0.0f, 0.0f};
}

Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Game_Manager::Get_Level_Resource_Set() const
{
    const Level_Resources* resources = m_level_manager ? m_level_manager->Get_Level_Resources() : nullptr;
    return resources != nullptr ? resources->Get_Resource_Set() : Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set>();
}

void Game_Manager::Update_Entities(float dt)
{
    if (m_entity_manager)
        m_entity_manager->Update(dt);
}

void Game_Manager::Initialize_Level_Entities()
{
    if (m_entity_manager)
        m_entity_manager->Initialize();
}

s32 Game_Manager::Get_Active_User_Index() const { return 0; }

bool Game_Manager::Is_System_UI_On() const
{
    const Overlay_Focus_Watcher* watcher = Get_Overlay_Focus_Watcher();
    return watcher != nullptr && watcher->Is_System_UI_On();
}

// Takes at most one lockstep step. The black quad, the presence and the saves move on in each
// call, but the level moves only when Push_Local_Frame returns 1; otherwise it stands still for
// this update. The event manager is unlocked for the time of the step and locked again after it.
void Game_Manager::Update_Gameplay(float dt)
{
    JQZ_Ombrelite_Jul_2007::Set_Space_Partition_Camera_Culling(true);
    Update_Black_Quad();
    Event_Manager* events = Get_Event_Manager();
    if (events != nullptr)
        events->Unlock();
    Save* save = Save::Instance();
    Update_Presence_And_Saves(save);

    const s32 user = Get_Active_User_Index();
    if (user < 0) {
        JQZ_LOG("User has signed out of the machine, failing and quitting.");
        return;
    }
    const s32 option = save != nullptr ? save->Get_Controller_Mapping().Get() : 0;
    // The frame carries game actions: the user's pad read through the chosen mapping.
    Game_Controller* pad = Get_Player_Controls(option, user);
    if (pad == nullptr)
        pad = Get_Pad_Controller(user);
    // The pad can still be null here, with neither a mapped controller nor a plain one;
    // Local_Frame_Request checks for that.
    const u32 request = Local_Frame_Request(pad, save);

    // After the step that took the level's end, no more steps follow, but packets still go out so
    // that the partner can reach the same step.
    if (m_level_end_stepped && m_controller_buffer) {
        m_controller_buffer->Send_Input_Packet();
    } else if (m_controller_buffer && m_controller_buffer->Push_Local_Frame(pad, option, request, dt) == 1) {
        // Events come before the step so that it already sees their effects.
        // Refusal_Of_Partner_Request relies on this order when it looks for a forced transition.
        if (events != nullptr)
            events->Dispatch(dt);
        // The local player's input is also read back from the buffer and not from the pad, so the
        // step works on the frames both machines share.
        const Player_Input_Frame frame_1 = m_controller_buffer->Get_Player_Frame(0);
        const Player_Input_Frame frame_2 = m_controller_buffer->Get_Player_Frame(1);
        const bool coop = m_player_manager && m_player_manager->Get_Player_Count() == 2;
        const u32 local = m_player_manager ? m_player_manager->Get_Local_Player_Index() : 0;
        // Only the partner's request is judged: this machine's own follow from its own state.
        if (coop) {
            // Player 0's input is frame_1. With local index 0 the partner's frame is therefore
            // frame_2, and with local index 1 it is frame_1.
            const u32 partner_request = (local == 0 ? frame_2 : frame_1).m_request;
            if (const char* why = Refusal_Of_Partner_Request(partner_request)) {
                Refuse_Partner(partner_request, why);
                if (events != nullptr)
                    events->Lock();
                return;
            }
        }
        Step_Level(dt, frame_1, frame_2, coop, local);
    }
    if (events != nullptr)
        events->Lock();
}

// The count climbs from 0 to 31 and stays there while each further call takes 0.1 off the alpha,
// as in 1.0, 0.9, 0.8. The clamp holds it at 0 once the fade is over. Set_Black_Quad with a count
// of 0 starts the hold again.
void Game_Manager::Update_Black_Quad()
{
    // The black quad is held for Black_Quad_Hold_Steps steps, then fades.
    if (m_black_quad_steps <= Black_Quad_Hold_Steps)
        ++m_black_quad_steps;
    else
        Set_Black_Quad(std::clamp(m_black_quad_alpha - Black_Quad_Fade_Step, 0.0f, 1.0f), m_black_quad_steps);
}

void Game_Manager::Set_Black_Quad(float alpha, u32 steps)
{
    m_black_quad_alpha = alpha;
    m_black_quad_steps = steps;
    if (m_black_quad)
        m_black_quad->Set_Alpha(alpha);
}

// Works off what other code has left for the next update: a presence to publish, a checkpoint to
// store, and a save whose end is awaited. Each flag is cleared as its work is taken up, so none of
// it runs twice.
void Game_Manager::Update_Presence_And_Saves(Save* save)
{
    if (m_presence_pending) {
        m_presence_pending = false;
        Publish_Playing_Presence(*this);
    }
    m_save_observer->Clear();
    if (m_checkpoint_pending) {
        m_checkpoint_pending = false;
        Save_Checkpoint(m_pending_checkpoint, Is_Story());
        m_pending_checkpoint = 0;
    }
    if (m_save_in_progress && save != nullptr) {
        const s32 state = save->Get_State();
        // A finished save is shown to the player in story mode only. The tip says savepoint when
        // this machine really wrote to disk, that is, on the host with saving enabled, and
        // checkpoint otherwise. A failed save shows no tip here; Local_Frame_Request reports it
        // through the frame.
        if (state == Save_State_Done) {
            m_save_in_progress = false;
            if (Is_Story())
                m_hud->Show_Tip(save->Is_Saving_Disabled() || !Is_Network_Host() ? Session_Hud::tip_checkpoint
                                                                        : Session_Hud::tip_savepoint_hit,
                                Local_Player);
        } else if (state >= Save_State_Failed) {
            m_save_in_progress = false;
        }
    }
}

// A frame carries one request, and the later assignment wins: a failed save (2) replaces a pause
// (1), a transition start replaces both, and the level's end comes before everything. During a
// cutscene the pause and save requests are held back, but the other two still go out. The system
// overlay does not pause a co-op game.
u32 Game_Manager::Local_Frame_Request(Game_Controller* pad, Save* save) const
{
    u32 pause_request = 0;
    if (!Is_Cutscene_Active()) {
        if (Is_System_UI_On() && !Is_Coop_Game())
            pause_request = 1;
        if (pad != nullptr && !pad->Is_Responding())
            pause_request = 1;
        if (save != nullptr && save->Get_State() >= Save_State_Failed)
            pause_request = 2;
    }
    // The level's end goes with this machine's frames from now on; once a step took it, the level
    // takes no more steps (the partner still gets this side's input until it has taken it too).
    if (m_level_end_asked)
        pause_request = Frame_Request_Level_End;
    else if (m_transition_start_asked)
        pause_request = Frame_Request_Transition_Start;
    return pause_request;
}

// One step of the level, driven by the two frames. While a tutorial popup holds it, the flow, the
// world and the menu requests are skipped. The HUD, the teleporters, the unlock checks and
// Finish_Step still run, so a held step counts as a step on both machines.
void Game_Manager::Step_Level(float dt, const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2, bool coop,
                              u32 local)
{
    // In co-op the steps' tips and clock do not wait for a transition: its fade runs on each
    // machine's own frames.
    const bool transition = !coop && Is_Transition_Active();
    bool held = false;
    if (!Is_Cutscene_Active() && !transition && m_tutorial_popups) {
        // The popups read the step's frames (both machines see the same presses), not the pads.
        Input_Frame_Controller pad_1(frame_1), pad_2(frame_2);
        held = m_tutorial_popups->Update(dt, s32(local), &pad_1, coop ? &pad_2 : nullptr);
    }
    // A pause taken by an event of this step keeps its own preset.
    if (!held && !m_paused)
        m_fader->Set_Preset(0);
    if (m_particle_manager)
        m_particle_manager->Set_Paused(held);

    if (!held) {
        if (!Is_Cutscene_Active() && !transition) {
            // Time played is kept in the save and serves as the arcade clock; the level time
            // starts anew in each level and serves the script and the challenge clock. Neither
            // runs during a cutscene, nor, when playing alone, during a transition.
            m_save_game->Get_Time_Played().Set(m_save_game->Get_Time_Played().Get() + dt);
            m_level_time += dt;
        }
        Step_Level_Flow(dt, frame_1, frame_2, coop);
        Step_World(dt, frame_1, frame_2, coop, local);
        Update_Menu_Requests(frame_1, frame_2);
    }

    Step_Overlay_And_Clock(dt);
    if (!held)
        if (Game_Views* views = Get_Game_Views())
            views->Update_Game_Levels(dt);
    Step_Teleporters(frame_1, frame_2);
    m_feature_unlocker.Update();
    Finish_Step(frame_1, frame_2);
}

// Runs the script and the transition, cutscene and death machines before the world moves, so a
// cutscene begun or ended here already holds for the clock and the HUD later in this step.
void Game_Manager::Step_Level_Flow(float dt, const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2,
                                   bool coop)
{
    m_level_script->Update(m_level_time, dt);
    // A start in either player's frame is enough, and both machines see both frames, so the fade
    // begins in the same step on each. The local wish is cleared even when it was the partner's
    // frame that carried the start.
    if (frame_1.m_request == Frame_Request_Transition_Start || frame_2.m_request == Frame_Request_Transition_Start) {
        m_transition_start_asked = false;
        m_transition_state_machine.Begin_Forced_In_Step();
    }
    m_transition_state_machine.Update(dt);
    m_cutscene_state_machine.Update(dt, frame_1, coop ? &frame_2 : nullptr);
    m_death_state_machine.Update(dt);
}

// The order matters: overlaps are found and reported first, then entities, players and bullets
// move, then the decorations take the players' new positions. The cameras follow the players, and
// the view boxes for bullets, particles and the viewport checker are taken from the cameras last.
void Game_Manager::Step_World(float dt, const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2, bool coop,
                              u32 local)
{
    m_collision_manager->Step(dt);
    m_collision_manager->Report_Overlaps();
    Update_Entities(dt);
    m_player_manager->Update(frame_1, frame_2, dt);
    m_bullet_manager->Update(dt);

    // Pairs of x and y, packed without gaps. If player 0 is missing and player 1 is there, player
    // 1's position fills the first pair and count is 1.
    float positions[4] = {};
    u32 count = 0;
    for (u32 i = 0; i < (coop ? 2u : 1u); ++i)
        if (const Player_Actor* player = m_player_manager->Get_Player(i)) {
            positions[count * 2] = player->Get_Position().x;
            positions[count * 2 + 1] = player->Get_Position().y;
            ++count;
        }
    // The view used for decorations, bullets and particles is the local player's, so in co-op the
    // machine with local index 1 uses the second camera.
    const Ingame_Camera* local_camera = m_cameras[coop && local == 1 ? 1 : 0].Get();
    const Vec3 local_position = local_camera->Get_Position();
    const float camera_position[3] = {local_position.x, local_position.y, local_position.z};
    m_decoration_manager->Update(dt, positions, count, camera_position);
    m_physical_particle_manager->Update(dt);

    m_cameras[0]->Update(dt, frame_1, 0);
    if (coop)
        m_cameras[1]->Update(dt, frame_2, 1);
    // Widened by 2 on each side so that things just outside the picture are included: a view from
    // 0 to 20 becomes -2 to 22.
    View_Box box = local_camera->Get_View_Bounds();
    box = {box.min_x - View_Margin, box.min_y - View_Margin, box.max_x + View_Margin, box.max_y + View_Margin};
    // The bullets' next steps list what lies in this box; every drawn frame (Update_Frame)
    // draws what the last step listed.
    m_bullet_view_box = box;
    m_bullet_manager->Set_View_Box(box);
    m_particle_manager->Update(dt, box);
    // Unlike the box above, these windows do not depend on which player is local: in co-op both
    // are handed over, in the same order on both machines. Alone, the second is computed but not
    // passed on.
    const View_Box window_1 = Scale_About_Centre(m_cameras[0]->Get_View_Bounds(), Viewport_Scale);
    const View_Box window_2 = Scale_About_Centre(m_cameras[1]->Get_View_Bounds(), Viewport_Scale);
    m_viewport_checker->Update(window_1, coop ? &window_2 : nullptr);
}

void Game_Manager::Step_Overlay_And_Clock(float dt)
{
    const bool cutscene = Is_Cutscene_Active();
    m_hud->Update(dt, cutscene);
    m_arcade_score->Update(dt, cutscene);
    m_hud->Draw_Score(*m_arcade_score);
    // Cleared when a goal of kind 1 arrives, which freezes the clock at the time the goal was
    // reached.
    if (!m_timer_enabled)
        return;
    if (Is_Arcade()) {
        // Arcade counts over the whole chapter, so its clock is the time played, which a change of
        // level does not reset. A challenge below is timed by its single level.
        m_arcade_score->Set_Clock(m_save_game->Get_Time_Played().Get());
        // Time-up is acted on once; the flag stays set until Level_Create, though Is_Time_Up can
        // hold for many steps.
        if (m_arcade_score->Is_Time_Up() && !m_time_out_handled) {
            m_time_out_handled = true;
            m_level_script->End_Arcade_Run();
        }
    } else if (Is_Challenge()) {
        m_arcade_score->Set_Clock(m_level_time);
        if (m_arcade_score->Is_Time_Up() && !m_time_out_handled) {
            m_time_out_handled = true;
            // Kind 3 is the end by time. The handler for this event turns it into a challenge
            // result and pauses the game.
            const Challenge_Goal_Event goal = {0, 3};
            if (Event_Manager* events = Get_Event_Manager())
                events->Post(Event_Ids::challenge_goal, &goal, sizeof(goal), Event_Post_Local);
        }
    }
}

// Publishes the teleporter for this step, and nothing if its level or object is 0 or a player is
// dead. With level 7 and object 12, a step without a press gives 0 and 12, and a step in which
// either player presses gives 7 and 12.
void Game_Manager::Step_Teleporters(const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2)
{
    m_teleporter_activation[0] = m_teleporter_activation[1] = 0;
    if (m_challenge_teleporter[0] == 0 || m_challenge_teleporter[1] == 0 || !m_player_manager->Are_All_Players_Alive())
        return;
    if (frame_1.Is_Pressed(Action_Teleport) || frame_2.Is_Pressed(Action_Teleport)) {
        m_teleporter_activation[0] = m_challenge_teleporter[0];
        m_teleporter_activation[1] = m_challenge_teleporter[1];
        m_player_manager->Set_Awesome(true);
    } else {
        m_teleporter_activation[1] = m_challenge_teleporter[1];
    }
}

void Game_Manager::Finish_Step(const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2)
{
    // Only the steps that are logged and compared are hashed: the hash is most of a step's cost.
    if (m_step_hash_exchange && m_step_hash_exchange->Wants_Next_Hash())
        m_step_hash_exchange->On_Local_Step(Compute_Step_Hash());
    else if (m_step_hash_exchange)
        m_step_hash_exchange->On_Local_Step_Unhashed();
    // Both machines work on the same two frames, so a request in either one ends the level after
    // the same step on each.
    if (frame_1.m_request == Frame_Request_Level_End || frame_2.m_request == Frame_Request_Level_End) {
        JQZ_LOG("Game_Manager: the level ends after step %u",
                m_step_hash_exchange ? m_step_hash_exchange->Get_Step() : 0u);
        m_level_end_stepped = true;
    }
}

// Returns null for a request the partner may make now, else the reason to log. It runs before the
// step and looks at this machine's own transition state, which in lockstep matches the partner's
// closely enough to tell whether a request can follow from it.
const char* Game_Manager::Refusal_Of_Partner_Request(u32 request) const
{
    switch (request) {
    case Frame_Request_None:
    case Frame_Request_Pause:
    case Frame_Request_Save_Failed:
        // The partner's machine asks for these whenever its pad, overlay or save says so.
        return nullptr;
    case Frame_Request_Transition_Start:
        // The host's event goes out (reliably) before any frame that asks for its start, and
        // events are dispatched before the step: a machine that takes a start has the event, or
        // a step already began the fade (the partner's later frames may still ask).
        if (m_transition_state_machine.Has_Forced_Event() || m_transition_state_machine.Is_Fading())
            return nullptr;
        return "no transition is pending";
    case Frame_Request_Level_End:
        // Both machines begin the fade that leads to a level's end in the same step, and the
        // partner asks only once its fade has ended.
        if (m_transition_state_machine.Is_Fading())
            return nullptr;
        return "no transition leads to a level end";
    default:
        return "no such request";
    }
}

// The flag makes Update return before further steps, and the recorded network error tells the rest
// of the game why the session ends.
void Game_Manager::Refuse_Partner(u32 request, const char* why)
{
    m_partner_refused = true;
    JQZ_LOG_ERROR("Game_Manager: refused the partner's frame request %u (%s): %s; the game ends.", request,
                  Frame_Request_Name(request), why);
    if (Network* network = Get_Network())
        network->Record_Error(Network_Error(Network_Error::synchronize));
}

// Turns this step's input into the menu request that Take_Goal_Result hands out. The first player
// is looked at before the second and action 20 before action 24, so a press of 20 by either player
// beats a press of 24.
void Game_Manager::Update_Menu_Requests(const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2)
{
    const u32 local = m_player_manager->Get_Local_Player_Index();
    // The value is relative to this machine: 1 for its own player and 2 for the partner. The same
    // press therefore reads 1 on one machine and 2 on the other.
    auto requester = [local](u32 player) { return player == local ? 1u : 2u; };
    if (Is_Gameplay_Active() && !Is_Cutscene_Active()) {
        const u32 actions[2][2] = {{Action_Menu_1, 3}, {Action_Menu_2, 4}};
        bool found = false;
        for (const auto& action : actions) {
            for (u32 player = 0; player < 2 && !found; ++player) {
                const Player_Input_Frame& frame = player == 0 ? frame_1 : frame_2;
                if (frame.Is_Pressed(action[0])) {
                    m_menu_request[0] = requester(player);
                    m_menu_request[1] = action[1];
                    found = true;
                }
            }
            if (found)
                break;
        }
    }
    // The level's end and the transition's start steer the step itself and open no menu. Other
    // requests replace an action press found above, and the second player's replaces the first's.
    auto is_menu = [](u32 request) {
        return request != 0 && request != Frame_Request_Level_End && request != Frame_Request_Transition_Start;
    };
    if (is_menu(frame_1.m_request)) {
        m_menu_request[0] = requester(0);
        m_menu_request[1] = frame_1.m_request;
    }
    if (is_menu(frame_2.m_request)) {
        m_menu_request[0] = requester(1);
        m_menu_request[1] = frame_2.m_request;
    }
}

Transition_Obj* Game_Manager::Find_Transition_Obj(u32 item_id)
{
    return m_entity_manager ? Find_Transition_Object(*m_entity_manager, item_id) : nullptr;
}

bool Game_Manager::Can_Local_Player_Teleport() const
{
    const Player_Actor* local = m_player_manager ? m_player_manager->Get_Local_Player() : nullptr;
    return local != nullptr && local->Can_Show_Button_Help(0);
}

bool Game_Manager::Can_Local_Player_Upgrade() const
{
    const Player_Actor* local = m_player_manager ? m_player_manager->Get_Local_Player() : nullptr;
    return local != nullptr && local->Is_At_Upgrade_Shrine(true);
}

Game_Controls* Game_Manager::Get_Controls() { return Tessery_Controls::Instance(); }

void Game_Manager::Play_Game_Sound(s32 index) { Audio_Event::Play(index); }

float Game_Manager::Get_Time_Left() const { return m_arcade_score->Get_Time_Left(); }

u32 Game_Manager::Get_Current_Level_Id() const { return m_level_manager->Get_Level_Id(); }

s32 Game_Manager::Get_Current_Level_Group() const
{
    return World_Topology::Get_Group_Index(m_world_topology->Get_Level_Group_Id(m_level_manager->Get_Level_Id()));
}

// Without a save system the record is all zero bits, which reads as nothing unlocked yet.
void Game_Manager::Read_Progression(JQZ_Ombrelite_Jul_2007::Serialized_Block_16& out)
{
    if (Save* save = Save::Instance())
        out = save->Get_Global_Unlocks().Get();
    else
        std::memset(&out, 0, sizeof(out));
}

void Game_Manager::Write_Progression(const JQZ_Ombrelite_Jul_2007::Serialized_Block_16& record)
{
    if (Save* save = Save::Instance())
        save->Get_Global_Unlocks().Set(record);
}

void Game_Manager::Start_Disk_Save()
{
    if (Save* save = Save::Instance())
        save->Start_Save();
}

String Game_Manager::Get_Localized_Text(u32 text_id) { return String(L10n::Tag_DB::Get_Text(text_id, true)); }

String Game_Manager::Get_Region_Name(s32 group) { return Get_Localized_Text(World_Topology::Get_Group_Text_Id(group)); }

void Game_Manager::Save_Checkpoint(u32 checkpoint_id, bool save_to_disk)
{
    Save_Checkpoint_Data(*this, checkpoint_id, save_to_disk);
}

// The record is copied because the level being left and the level being entered both read it long
// after the event: the source portal on the way out, the type and target portal on the way in. It
// is stored before the start-up sequence is built. An error id of -1 means no error.
void Game_Manager::On_Event(const Transition_Record* payload)
{
    JQZ_LOG("Game_Manager: changing to state state_level_startup");
    m_transition = *payload;
    m_startup = Build_Level_Startup(*this);
    m_startup->Start();
    m_startup_watchdog.Restart(Get_Paced_Frames_Option());
    m_state = state_level_startup;
    m_error_text_id = -1;
}

// Stores the checkpoint without a disk save; a checkpoint noted through Set_Pending_Checkpoint
// goes to disk in story mode.
void Game_Manager::On_Event(const Checkpoint_Activation_Event* payload)
{
    Save_Checkpoint(payload->m_checkpoint_id, false);
}

// Kind 1 stops the clock and lets play go on. Kinds 2 and 3 end the challenge: the result is
// posted to the system's event manager and the game pauses. Other kinds have no effect.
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
        // The end of an arcade run is ignored while a transition is under way, and after that it
        // counts once until On_Level_Started clears the flag.
        if (Is_Transition_Active()) {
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

// An invalid teleporter sets the level to 0 but keeps the object id. Step_Teleporters needs both
// to be non-zero, so it then treats the teleporter as absent.
void Game_Manager::On_Event(const Challenge_Teleporter_Event* payload)
{
    m_challenge_teleporter[0] = payload->m_valid ? payload->m_level : 0;
    m_challenge_teleporter[1] = payload->m_object_id;
}

// Only the host asks for the first transition, since it alone has chosen a start level.
void Game_Manager::On_Synchronized(u32)
{
    if (Is_Network_Host())
        Request_Transition(m_start_level, 0, Transition_Type::last_checkpoint);
}

void Game_Manager::Fill_Challenge_Result(Challenge_Result& result, u32 kind) const
{
    // The result is posted as raw bytes, so it is cleared as a whole first, including fields that
    // are not set below.
    std::memset(&result, 0, sizeof(result));
    // Kind 2 gives result 0 and any other kind gives 1, so a challenge ended by time reports 1.
    result.m_result = kind == 2 ? 0 : 1;
    result.m_room_index = m_world_topology->Get_Coop_Room_Index(m_level_manager->Get_Level_Id());
    const Room_Entry* rooms;
    const Room_Entry* rooms_end;
    m_world_topology->Get_Coop_Rooms(rooms, rooms_end);
    result.m_room_time_limit = result.m_room_index >= 0 ? rooms[result.m_room_index].m_time_limit : 0.0f;
    result.m_level_time = m_level_time;
    Fill_Challenge_Players(result);
}

void Game_Manager::Fill_Challenge_Players(Challenge_Result& result) const
{
    result.m_player_count = m_player_manager ? m_player_manager->Get_Player_Count() : 0;
    // Both places are filled even in a solo game; a missing player gets a tally of 0, so the sum
    // below needs no special case.
    for (u32 i = 0; i < 2; ++i) {
        const Player_Actor* player = m_player_manager ? m_player_manager->Get_Player(i) : nullptr;
        result.m_tally[i] = player != nullptr ? player->m_challenge_tally : 0;
        result.m_score[i] = m_arcade_score->Get_Score(i);
        result.m_multiplier[i] = m_arcade_score->Get_Multiplier(i);
    }
    // One player: the signed-in user; two: the online session's host and client.
    const char* names[2] = {"", ""};
    if (result.m_player_count >= 2) {
        if (const Online_Matching* matching = Get_Online_Matching()) {
            names[0] = matching->Get_Host_Gamer_Name();
            names[1] = matching->Get_Client_Gamer_Name();
        }
    } else if (ISteamFriends* friends = SteamFriends()) {
        names[0] = friends->GetPersonaName();
    }
    // snprintf cuts a long name to the field's size and still ends it with a zero byte. A null
    // name becomes an empty one.
    for (u32 i = 0; i < 2; ++i)
        std::snprintf(result.m_name[i], sizeof(result.m_name[i]), "%s", names[i] != nullptr ? names[i] : "");
    result.m_tally_sum = result.m_tally[0] + result.m_tally[1];
    // A 64-bit sum that wraps as the record's readers expect rather than overflowing.
    result.m_score_sum = s64(u64(result.m_score[0]) + u64(result.m_score[1]));
}

// Works out the error to show for the session. Outside co-op the matching's own error passes
// through as it is. In co-op, a missing partner with no other error is turned into a code that
// names who is gone and whether they left or lost the connection.
Network_Error& Get_Coop_Network_Error(Network_Error& out)
{
    const Online_Matching* matching = Get_Online_Matching();
    out = Network_Error();
    if (matching == nullptr)
        return out;
    matching->Get_Error(out);
    const Game_Manager* game = Game_Manager::Get();
    const bool coop = game != nullptr && game->Is_Coop_Game();
    // A partner that said goodbye has left: the link that drops behind it is its leaving, not a
    // lost connection.
    if (coop && out.Is(Network_Error::disconnected) && matching->Get_Current_Player_Cnt() == 1 &&
        !matching->Is_Remote_Disconnected())
        out = Network_Error();
    if (!out.Is_None() || !coop)
        return out;
    // As an example, the host says goodbye and its link then drops: the client sees a disconnected
    // error, the count is 1 and the remote is not marked disconnected, so the error was cleared
    // above and becomes host_left here. Marked as disconnected, with no other error reported, it
    // becomes host_disconnected.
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
