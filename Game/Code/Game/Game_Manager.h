// Game_Manager: the running game, from the start of a play-through to the return to the menus.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Collection_Tracker.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Game_Events.h"
#include "Game/Level_Startup_Jobs.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Cutscene_State_Machine.h"
#include "Game/Death_State_Machine.h"
#include "Game/Feature_Unlocker.h"
#include "Game/Level_Flow_Host.h"
#include "Game/Level_Obj_Hooks.h"
#include "Game/Save_Finished_Listener.h"
#include "Game/Session_Presentation.h"
#include "Game/Transition_State_Machine.h"
#include "Game/World/Viewport_Checker.h"
#include "Network/Network_Error.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "System/Game_Context.h"
#include "System/Save_Game_Data.h"
#include "Util/Watchdog_Clock.h"

class Arcade_Score;
class Barrage_Def_Manager;
class Audio_Category_Fader;
class Audio_Tracker;
class Bullet_Manager;
class Collision_Manager;
class Controller_Buffer;
class Decoration_Manager;
class Decoration_Particles;
class Deterministic_Variables;
class Entity_Def_Manager;
class Entity_Manager;
class Entity_Variables;
class Game_Controller;
class Save;
class Step_Hash;
class Step_Hash_Exchange;
class Level_Manager;
class Level_Script;
class Particle_Manager;
class Physical_Particle_Manager;
class Proto_Pool;
class Tutorial_Popups;
class World_Topology;
struct Player_Input_Frame;
namespace JQZ_Ombrelite_Jul_2007 {
class Screen_Quad;
}

/// The game's states, levels and save data. One instance (Get), made by the game screen.
class Game_Manager : private System_Event_Handler<Transition_Record>,
                     private Game_Event_Handler<Checkpoint_Activation_Event>,
                     private Game_Event_Handler<Challenge_Goal_Event>,
                     private Game_Event_Handler<Notify_Event>,
                     private Game_Event_Handler<Challenge_Teleporter_Event>,
                     private Network_Synchronizer_Owner,
                     public Level_Owner,
                     public Level_Flow_Host,
                     public Level_Session,
                     public Level_Game_Link {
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
    void Request_Transition(JQZ_ORVO::u32 level, JQZ_ORVO::u32 value, JQZ_ORVO::u32 type) override;
    bool May_Leave_Level() override;
    bool Starts_Transitions_In_Steps() const override;
    void Ask_Transition_Start() override;
    virtual bool Is_Gameplay_Active() const;
    virtual void Pause();
    virtual void Resume();
    /// A page opens over the game on this machine. Alone, a cut-scene is finished at once (a page
    /// would leave it half played) and the rest pauses. In co-op the page is this machine's only,
    /// while the cut-scene runs in the steps of both: it is left as it is (no step runs under the
    /// page) and goes on when the page closes.
    void Cover_With_Page();
    /// Entities and players.
    void Pause_All_Entities() override;
    void Resume_All_Entities() override;
    virtual bool Is_Quit_Requested() const { return m_quit_requested; }
    virtual void Request_Quit() { m_quit_requested = true; }
    virtual bool Is_Starting_Up() const { return m_state == state_level_startup; }
    /// The level being loaded: the level manager's, from its load until its build; 0 otherwise.
    virtual JQZ_ORVO::u32 Get_Loading_Level_Id() const;
    virtual bool Is_Idle() const { return m_state == state_idle; }
    virtual bool Is_In_Gameplay() const { return m_state == state_gameplay; }
    bool Is_Coop_Game() const override;
    virtual bool Is_Challenge() const;
    virtual bool Is_Arcade() const;
    /// Adds the players of this game to result: count, each one's counter, score, multiplier and
    /// name, and the sums; the other fields stay as they are.
    void Fill_Challenge_Players(Challenge_Result& result) const;
    virtual JQZ_ORVO::u32 Get_Arcade_Chapter() const;
    bool Is_Story() const override;
    /// Returns and clears the pending menu request {player, request}.
    virtual void Take_Goal_Result(JQZ_ORVO::u32& player, JQZ_ORVO::u32& request);
    virtual JQZ_ORVO::s32 Get_Error_Text_Id() const { return m_error_text_id; }
    virtual JQZ_ORVO::s32 Take_Screen_Request();
    /// The teleporter activation of the current step {level, object id}.
    virtual void Get_Teleporter_Activation(JQZ_ORVO::u32& level, JQZ_ORVO::u32& object_id) const;
    /// The local player may send the players away from the ready map-teleport station it stands in
    /// (its button help for the station shows: a host's or an offline game's player with the map
    /// teleport); a co-op client's choice would go nowhere, so it gets neither prompt nor map.
    virtual bool Can_Local_Player_Teleport() const;
    /// The local player stands in an upgrade shrine it may use and can pay (the play prompt).
    virtual bool Can_Local_Player_Upgrade() const;
    virtual void Activate();
    virtual void Deactivate();
    virtual void Start_Cutscene(JQZ_ORVO::u32 id, bool use_overlay, bool keep_control);
    virtual void Skip_Cutscene();
    /// Ends the cutscene at once.
    virtual void End_Cutscene();
    bool Is_Cutscene_Active() const override;
    virtual bool Is_Transition_Active() const;
    virtual void Leave_Level();
    /// One step (the game screen calls it).
    virtual void Update(float dt);
    /// Once per rendered frame.
    virtual void Update_Frame(float dt);
    /// One gameplay step (state 3, not paused).
    void Update_Gameplay(float dt);

    /// Builds the level that the level manager loaded (the level load job).
    void Level_Create();
    /// Tears the current level down; without skip_gather the host first gathers its state.
    void Level_Destroy(bool skip_gather);
    void Destroy_Level_For_Startup() override { Level_Destroy(false); }
    /// The entity manager's initialisation joins here with the entity system.
    void Initialize_Level_Entities() override;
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
    /// The full-screen effects the game's level starts.
    Session_Screen_Effects* Get_Screen_Effects() const { return m_screen_effects.Get(); }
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

    /// The context the level's gameplay runs in (its parts null outside a level).
    Level_Services& Get_Level_Services() { return m_level_services; }
    // The parts of the level (null outside a level).
    Player_Manager* Get_Player_Manager() override { return m_player_manager.Get(); }
    Viewport_Checker* Get_Viewport_Checker() const { return m_viewport_checker.Get(); }
    Decoration_Manager* Get_Decoration_Manager() const { return m_decoration_manager.Get(); }
    Entity_Manager* Get_Entity_Manager() const { return m_entity_manager.Get(); }
    Particle_Manager* Get_Particle_Manager() const { return m_particle_manager.Get(); }
    Bullet_Manager* Get_Bullet_Manager() const { return m_bullet_manager.Get(); }
    Physical_Particle_Manager* Get_Physical_Particle_Manager() const { return m_physical_particle_manager.Get(); }
    Controller_Buffer* Get_Controller_Buffer() const { return m_controller_buffer.Get(); }
    /// The level's pooled scenes (null outside a level).
    Proto_Pool* Get_Proto_Pool() const { return m_proto_pool.Get(); }
    /// The recorder of the values entities offer as deterministic: never filled, as nothing here
    /// records them (null).
    Deterministic_Variables* Get_Deterministic_Variables() const { return m_deterministic_variables.Get(); }
    /// Co-op watchdog: seconds the running level has waited for the partner's input (0 outside
    /// play, paused or offline).
    virtual float Get_Partner_Silence() const;
    /// Co-op watchdog: the partner's input for the next step has come.
    virtual bool Has_Partner_Input() const;
    /// The session's step hashes (made with the first level; null before).
    Step_Hash_Exchange* Get_Step_Hash_Exchange() const { return m_step_hash_exchange.Get(); }
    /// The hash of this step's deterministic state: the players, entities and bullets, the physical
    /// particles and the level script.
    JQZ_ORVO::u32 Compute_Step_Hash();
    Level_Script* Get_Level_Script() const { return m_level_script.Get(); }
    Ingame_Camera* Get_Ingame_Camera(JQZ_ORVO::u32 index) override { return index < 2 ? m_cameras[index].Get() : nullptr; }
    Session_Hud* Get_Hud_Overlay() override { return m_hud.Get(); }
    Tutorial_Popups* Get_Tutorial_Popups() const { return m_tutorial_popups.Get(); }
    /// The listener this game installed on the save object (null when there was none to install on).
    Save_Finished_Listener* Get_Save_Observer() const { return m_save_observer.Get(); }
    Cutscene_State_Machine& Get_Cutscene_State_Machine() { return m_cutscene_state_machine; }
    Transition_State_Machine& Get_Transition_State_Machine() { return m_transition_state_machine; }
    Death_State_Machine& Get_Death_State_Machine() { return m_death_state_machine; }
    /// The black quad's alpha and fade-step counter (a level start with an intro sets 1 and 0).
    float Get_Black_Quad_Alpha() const { return m_black_quad_alpha; }
    void Set_Black_Quad(float alpha, JQZ_ORVO::u32 steps);

    // Level_Flow_Host
    Transition_Obj* Find_Transition_Obj(JQZ_ORVO::u32 item_id) override;
    Game_Controls* Get_Controls() override;
    void Play_Game_Sound(JQZ_ORVO::s32 index) override;
    float Get_Time_Left() const override;
    JQZ_ORVO::u32 Get_Current_Level_Id() const override;
    JQZ_ORVO::s32 Get_Current_Level_Group() const override;
    Save_Game_Data* Get_Current_Save_Data() override { return m_save_game.Get(); }
    // Level_Session
    bool Is_Host_Machine() const override;
    bool Is_Client_Machine() const override;
    void Read_Progression(JQZ_Ombrelite_Jul_2007::Serialized_Block_16& out) override;
    void Write_Progression(const JQZ_Ombrelite_Jul_2007::Serialized_Block_16& record) override;
    void Start_Disk_Save() override;
    JQZ_ORVO::String Get_Localized_Text(JQZ_ORVO::u32 text_id) override;
    JQZ_ORVO::String Get_Region_Name(JQZ_ORVO::s32 group) override;
    // Level_Game_Link
    JQZ_ORVO::Vec2 Project_To_Screen(const JQZ_ORVO::Vec3& p) const override;
    JQZ_ORVO::Vec2 Project_To_Screen_UV(const JQZ_ORVO::Vec3& p) const override;
    Screen_Pixel_Grid Get_Screen_Pixel_Grid() const override;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Level_Resource_Set() const override;

protected:
    /// Makes the parts of a new level (Level_Create).
    virtual void Create_Level_Parts();
    /// The entities' step of the gameplay step.
    virtual void Update_Entities(float dt);
    /// Index of the active local user; negative when the signed-in user is gone.
    virtual JQZ_ORVO::s32 Get_Active_User_Index() const;
    /// True when the system UI (the online overlay, another window) has the user.
    virtual bool Is_System_UI_On() const;

    JQZ_ORVO::Owner_Ptr<Level_Script> m_level_script;
    JQZ_ORVO::Owner_Ptr<Player_Manager> m_player_manager;
    JQZ_ORVO::Owner_Ptr<Viewport_Checker> m_viewport_checker;
    JQZ_ORVO::Owner_Ptr<Decoration_Manager> m_decoration_manager;
    JQZ_ORVO::Owner_Ptr<Collision_Manager> m_collision_manager;
    JQZ_ORVO::Owner_Ptr<Bullet_Manager> m_bullet_manager;
    /// The view box of the last gameplay step, where the next drawn frame shows bullets.
    View_Box m_bullet_view_box = {};
    JQZ_ORVO::Owner_Ptr<Session_Hud> m_hud;
    JQZ_ORVO::Owner_Ptr<Particle_Manager> m_particle_manager;
    JQZ_ORVO::Owner_Ptr<Physical_Particle_Manager> m_physical_particle_manager;
    /// Before the entity manager: its enemies give their scenes back as they go.
    JQZ_ORVO::Owner_Ptr<Proto_Pool> m_proto_pool;
    JQZ_ORVO::Owner_Ptr<Entity_Manager> m_entity_manager;
    /// Never filled: nothing in the game enables recording.
    JQZ_ORVO::Owner_Ptr<Deterministic_Variables> m_deterministic_variables;
    JQZ_ORVO::Owner_Ptr<Controller_Buffer> m_controller_buffer;
    JQZ_ORVO::u32 m_levels_built = 0; // levels whose parts were built: the input packets' level marker
    /// Step hashes count the gameplay steps of the whole session, so a peer's late hash from the
    /// last level never meets a step of the next one.
    JQZ_ORVO::Owner_Ptr<Step_Hash> m_step_hash;
    JQZ_ORVO::Owner_Ptr<Step_Hash_Exchange> m_step_hash_exchange;
    JQZ_ORVO::Owner_Ptr<Tutorial_Popups> m_tutorial_popups;
    JQZ_ORVO::Ref_Ptr<Ingame_Camera> m_cameras[2];
    Level_Services m_level_services;
    /// What the level objects ask of this game (boss keys' marks, the coins' tips by mode).
    Level_Obj_Hooks m_level_obj_hooks{m_level_services};
    /// What the level's gameplay starts of the full-screen effects.
    JQZ_ORVO::Owner_Ptr<Session_Screen_Effects> m_screen_effects;
    /// The collected bits the players reported over this game.
    Collection_Tracker m_collection_tracker;
    /// The level's particle manager as the decorations use it.
    JQZ_ORVO::Owner_Ptr<Decoration_Particles> m_decoration_particles;

private:
    /// Hands the level's parts and facts made so far to the context.
    void Fill_Level_Services();
    /// The arcade chapter's or the co-op room's time limit for the level now played (FLT_MAX: none).
    float Current_Time_Limit() const;
    void On_Event(const Transition_Record* payload) override;
    void On_Event(const Checkpoint_Activation_Event* payload) override;
    void On_Event(const Challenge_Goal_Event* payload) override;
    void On_Event(const Notify_Event* payload) override;
    void On_Event(const Challenge_Teleporter_Event* payload) override;
    void On_Synchronized(JQZ_ORVO::u32 sync_id) override;
    void Fill_Challenge_Result(Challenge_Result& result, JQZ_ORVO::u32 kind) const;
    void Update_Menu_Requests(const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2);

    // The gameplay step's phases, in the order Update_Gameplay runs them.
    /// The black quad's hold, then its fade.
    void Update_Black_Quad();
    /// The presence to publish, the checkpoint to save and the end of a save under way.
    void Update_Presence_And_Saves(Save* save);
    /// What this machine's next frame asks of the step (a pause, the level's end, a transition's start).
    JQZ_ORVO::u32 Local_Frame_Request(Game_Controller* pad, Save* save) const;
    /// One step of the level with both players' frames: the tutorial hold, the level, the overlay,
    /// the teleporters, the step hash and the level's end.
    void Step_Level(float dt, const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2, bool coop,
                    JQZ_ORVO::u32 local);
    /// The level script and the transition, cut-scene and death state machines.
    void Step_Level_Flow(float dt, const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2, bool coop);
    /// Collision, entities, players, bullets, decorations, particles, cameras and the screen test.
    void Step_World(float dt, const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2, bool coop,
                    JQZ_ORVO::u32 local);
    /// The HUD, the arcade score and the run's clock.
    void Step_Overlay_And_Clock(float dt);
    /// The challenge teleporters the step's frames activate.
    void Step_Teleporters(const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2);
    /// The step's hash and the level's end that a frame asked for.
    void Finish_Step(const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2);
    /// Why this game's own state refuses the frame request the partner's frame carries (null: taken).
    const char* Refusal_Of_Partner_Request(JQZ_ORVO::u32 request) const;
    /// The partner asked for what no honest partner asks: the game takes no more steps and ends on
    /// the network error screen.
    void Refuse_Partner(JQZ_ORVO::u32 request, const char* why);

    JQZ_ORVO::Owner_Ptr<Audio_Category_Fader> m_fader;
    JQZ_ORVO::Owner_Ptr<Audio_Tracker> m_audio_tracker;
    JQZ_ORVO::Owner_Ptr<Entity_Def_Manager> m_entity_defs;
    JQZ_ORVO::Owner_Ptr<Barrage_Def_Manager> m_barrage_defs;
    JQZ_ORVO::Owner_Ptr<Level_Manager> m_level_manager;
    JQZ_ORVO::Owner_Ptr<Arcade_Score> m_arcade_score;
    JQZ_ORVO::Owner_Ptr<Entity_Variables> m_entity_variables;
    JQZ_ORVO::Ref_Ptr<Save_Game_Data> m_save_game;
    JQZ_ORVO::Ref_Ptr<Save_Game_Data> m_level_start_snapshot;
    JQZ_ORVO::Ref_Ptr<World_Topology> m_world_topology;
    JQZ_ORVO::Ref_Ptr<Task_Sequence> m_startup;
    // The start-up's time-outs wait on loads and on the partner: real seconds where frames are paced.
    Watchdog_Clock m_startup_watchdog;
    Cutscene_State_Machine m_cutscene_state_machine{*this};
    Transition_State_Machine m_transition_state_machine{*this};
    Death_State_Machine m_death_state_machine{*this};
    Feature_Unlocker m_feature_unlocker{*this};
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
    JQZ_ORVO::u32 m_teleporter_activation[2] = {};
    JQZ_ORVO::u32 m_menu_request[2] = {};
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_black_quad;
    float m_black_quad_alpha = 0.0f;
    JQZ_ORVO::u32 m_black_quad_steps = 0;
    JQZ_ORVO::s32 m_screen_request = 0;
    JQZ_ORVO::u32 m_pending_checkpoint = 0;
    bool m_checkpoint_pending = false;
    bool m_time_out_handled = false;
    bool m_timer_enabled = false;
    bool m_end_arcade_received = false;
    bool m_transition_requested = false;
    // Leaving a lock-step level: asked for in this machine's input, then taken by a step of both.
    bool m_level_end_asked = false;
    bool m_level_end_stepped = false;
    // A forced transition's start, asked for in this machine's input until a step takes it.
    bool m_transition_start_asked = false;
    // The partner sent a request this game refused: no step runs any more.
    bool m_partner_refused = false;
    // The left level's buffer keeps sending its last input until the next level's is made: the
    // partner may still lack the frames of the step that ended the level.
    JQZ_ORVO::Owner_Ptr<Controller_Buffer> m_left_level_buffer;
    bool m_presence_pending = false;
    bool m_arcade_chapter_started = false;
    bool m_save_in_progress = false;
    /// Told by the save object when a save finished; each gameplay step clears it.
    JQZ_ORVO::Ref_Ptr<Save_Finished_Listener> m_save_observer;
    /// Last, so the game is "the" game of its context from the first line of the constructor's
    /// body to the last line of the destructor's.
    Game_Context_Entry<Game_Manager> m_context_entry{&Game_Context::m_game_manager, this};
};

/// The network error for the in-game screens: online matching's own, else in an online co-op game
/// whose partner has gone, the code of that loss. Only while a game runs.
Network_Error& Get_Coop_Network_Error(Network_Error& out);

/// The game that runs level (null for a level no game runs: a tool's or a test's).
Game_Manager* Game_Of(const Level_Services* level);

/// Creates the running game into out.
void Create_Game_Manager(JQZ_ORVO::Owner_Ptr<Game_Manager>& out, const Game_Session_Parameters& params,
                         bool use_session_spawn);
