// Game_Manager: the running game, from the start of a play-through to the return to the menus.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Events/Event_Handler.h"
#include "Game/Game_Events.h"
#include "Game/Level_Startup_Jobs.h"
#include "Level/Transition_State_Machine.h"
#include "Network/Network_Error.h"
#include "Network/Network_Synchronizer.h"
#include "System/Save_Game_Data.h"

class Arcade_Score;
class Audio_Category_Fader;
class Audio_Tracker;
class Entity_Variables;
class Level_Manager;
class World_Topology;

/// The game's states, levels and save data. One instance (Get), made by the game screen.
class Game_Manager : private System_Event_Handler<Transition_Record>,
                     private Game_Event_Handler<Checkpoint_Activation_Event>,
                     private Game_Event_Handler<Challenge_Goal_Event>,
                     private Game_Event_Handler<Notify_Event>,
                     private Game_Event_Handler<Challenge_Teleporter_Event>,
                     private Network_Synchronizer_Owner,
                     public Level_Owner {
public:
    enum State : JQZ_ORVO::s32 { state_idle = 1, state_level_startup = 2, state_gameplay = 3 };
    /// Error texts (localised string ids).
    static constexpr JQZ_ORVO::s32 Error_Startup_Failed = 597;
    static constexpr JQZ_ORVO::s32 Error_Startup_Timed_Out = 659;

    /// Loads or starts the save data by the session parameters and chooses the start level.
    Game_Manager(const Game_Session_Parameters& params, bool use_session_spawn);
    virtual ~Game_Manager();

    static Game_Manager* Get();

    virtual void Request_Transition(JQZ_ORVO::u32 level, JQZ_ORVO::u32 type);
    virtual void Request_Transition(JQZ_ORVO::u32 level, JQZ_ORVO::u32 value, JQZ_ORVO::u32 type);
    virtual bool Is_Gameplay_Active() const;
    virtual void Pause();
    virtual void Resume();
    virtual bool Is_Quit_Requested() const { return m_quit_requested; }
    virtual void Request_Quit() { m_quit_requested = true; }
    virtual bool Is_Starting_Up() const { return m_state == state_level_startup; }
    virtual bool Is_Idle() const { return m_state == state_idle; }
    virtual bool Is_In_Gameplay() const { return m_state == state_gameplay; }
    virtual bool Is_Coop_Game() const;
    virtual bool Is_Challenge() const;
    virtual bool Is_Arcade() const;
    virtual JQZ_ORVO::u32 Get_Arcade_Chapter() const;
    virtual bool Is_Story() const;
    /// Returns and clears the pending menu request {player, request}.
    virtual void Take_Goal_Result(JQZ_ORVO::u32& player, JQZ_ORVO::u32& request);
    virtual JQZ_ORVO::s32 Get_Error_Text_Id() const { return m_error_text_id; }
    virtual JQZ_ORVO::s32 Take_Screen_Request();
    virtual void Activate();
    virtual void Deactivate();
    virtual void Leave_Level();
    /// One step (the game screen calls it).
    virtual void Update(float dt);
    /// Once per rendered frame.
    virtual void Update_Frame(float dt);

    /// Builds the level that the level manager loaded (the level load job).
    void Level_Create();
    /// Tears the current level down; without skip_gather the host first gathers its state.
    void Level_Destroy(bool skip_gather);
    void Destroy_Level_For_Startup() override { Level_Destroy(false); }
    /// The entity manager's initialisation joins here with the entity system.
    void Initialize_Level_Entities() override {}
    /// Stores the level's state and the checkpoint into the save data (Save_Checkpoint).
    void Save_Checkpoint(JQZ_ORVO::u32 checkpoint_id, bool save_to_disk);

    bool Is_Paused() const { return m_paused; }
    bool Is_Save_In_Progress() const { return m_save_in_progress; }
    void Set_Save_In_Progress(bool on) { m_save_in_progress = on; }
    bool Is_Level_Created() const { return m_level_created; }
    JQZ_ORVO::s32 Get_State() const { return m_state; }
    JQZ_ORVO::u32 Get_Start_Level() const { return m_start_level; }
    Transition_Record& Get_Transition() { return m_transition; }
    void Get_Save_Game(JQZ_ORVO::Ref_Ptr<Save_Game_Data>& out) const { out = m_save_game; }
    Save_Game_Data* Get_Level_Start_Snapshot() const { return m_level_start_snapshot.Get(); }
    void Replace_Level_Start_Snapshot(JQZ_ORVO::Ref_Ptr<Save_Game_Data> snapshot);
    World_Topology* Get_World_Topology() const { return m_world_topology.Get(); }
    Level_Manager* Get_Level_Manager() const { return m_level_manager.Get(); }
    Arcade_Score* Get_Arcade_Score() const { return m_arcade_score.Get(); }
    Audio_Category_Fader* Get_Audio_Category_Fader() const { return m_fader.Get(); }
    Audio_Tracker* Get_Audio_Tracker() const { return m_audio_tracker.Get(); }
    /// The level's entity variables store (null while no level is built).
    Entity_Variables* Get_Entity_Variables() const { return m_entity_variables.Get(); }
    float Get_Level_Time() const { return m_level_time; }
    bool Is_Checkpoint_Save_Pending() const { return m_checkpoint_pending; }
    JQZ_ORVO::u32 Get_Pending_Checkpoint() const { return m_pending_checkpoint; }
    void Set_Pending_Checkpoint(JQZ_ORVO::u32 checkpoint_id, bool pending);
    bool Was_Session_Spawn_Used();
    void On_Level_Entered();
    void On_Level_Started();
    void Set_Screen_Request(JQZ_ORVO::s32 request) { m_screen_request = request; }
    /// The job sequence while starting up (null otherwise).
    Task_Sequence* Get_Startup_Sequence() const { return m_startup.Get(); }

private:
    void On_Event(const Transition_Record* payload) override;
    void On_Event(const Checkpoint_Activation_Event* payload) override;
    void On_Event(const Challenge_Goal_Event* payload) override;
    void On_Event(const Notify_Event* payload) override;
    void On_Event(const Challenge_Teleporter_Event* payload) override;
    void On_Synchronized(JQZ_ORVO::u32 sync_id) override;
    void Fill_Challenge_Result(Challenge_Result& result, JQZ_ORVO::u32 kind) const;

    JQZ_ORVO::Owner_Ptr<Audio_Category_Fader> m_fader;
    JQZ_ORVO::Owner_Ptr<Audio_Tracker> m_audio_tracker;
    JQZ_ORVO::Owner_Ptr<Level_Manager> m_level_manager;
    JQZ_ORVO::Owner_Ptr<Arcade_Score> m_arcade_score;
    JQZ_ORVO::Owner_Ptr<Entity_Variables> m_entity_variables;
    JQZ_ORVO::Ref_Ptr<Save_Game_Data> m_save_game;
    JQZ_ORVO::Ref_Ptr<Save_Game_Data> m_level_start_snapshot;
    JQZ_ORVO::Ref_Ptr<World_Topology> m_world_topology;
    JQZ_ORVO::Ref_Ptr<Task_Sequence> m_startup;
    Transition_State_Machine m_transition_state_machine;
    bool m_paused = false;
    bool m_quit_requested = false;
    bool m_use_session_spawn;
    bool m_level_created = false;
    float m_level_time = 0.0f;
    JQZ_ORVO::s32 m_state = state_idle;
    JQZ_ORVO::u32 m_start_level = 0;
    JQZ_ORVO::s32 m_error_text_id = -1;
    Transition_Record m_transition = {Transition_Type::invalid, 0, 0, 0};
    JQZ_ORVO::u32 m_challenge_teleporter[2] = {};
    JQZ_ORVO::u32 m_menu_request[2] = {};
    JQZ_ORVO::s32 m_screen_request = 0;
    JQZ_ORVO::u32 m_pending_checkpoint = 0;
    bool m_checkpoint_pending = false;
    bool m_time_out_handled = false;
    bool m_timer_enabled = false;
    bool m_end_arcade_received = false;
    bool m_transition_requested = false;
    bool m_presence_pending = false;
    bool m_arcade_chapter_started = false;
    bool m_save_in_progress = false;
};

/// The network error for the in-game screens: online matching's own, else in an online co-op game
/// whose partner has gone, the code of that loss. Only while a game runs.
Network_Error& Get_Coop_Network_Error(Network_Error& out);

/// Creates the running game into out.
void Create_Game_Manager(JQZ_ORVO::Owner_Ptr<Game_Manager>& out, const Game_Session_Parameters& params,
                         bool use_session_spawn);
