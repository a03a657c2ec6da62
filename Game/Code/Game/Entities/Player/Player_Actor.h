// Player_Actor: a player character (entity type 1; its object id is its player index).
#pragma once

#include "Base/Types.h"
#include "Events/Event_Handler.h"
#include "Game/Collision/Character_Mover.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Player_Contact.h"
#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Combat_Effects.h"
#include "Game/Entities/Player/Player_Anim_Record.h"
#include "Game/Entities/Player/Player_Atk_Handler.h"
#include "Game/Entities/Player/Player_Blink.h"
#include "Game/Entities/Player/Player_Body.h"
#include "Game/Entities/Player/Player_Input_Reader.h"
#include "Game/Entities/Player/Player_Events.h"
#include "Game/Entities/Player/Player_Hit_Table.h"
#include "Game/Entities/Player/Player_Input_State.h"
#include "Game/Entities/Player/Player_Progression.h"
#include "Game/Entities/Player/Player_Revive.h"
#include "Game/Entities/Player/Player_Shrine_Purchase.h"
#include "Game/Entities/Player/Player_State_Machine.h"
#include "Game/Entities/Player/Player_Vitals.h"
#include "Game/Entities/Player/Position_Tracker.h"
#include "Game/Gfx_Effects/Flow_Group_Visualizer.h"
#include "Game/Gfx_Effects/Player_Gfx.h"
#include "Game/World/Viewport_Checker.h"

#include <memory>

class Actor_Enemy;
class Game_Controller;
class Hud_Sink;
class Teleporter_Obj;
class Upgrade_Shrine;
class Player_Beam_Attack;
class Player_Bullet_Absorber;
class Player_Charge_Meter;
class Player_Manager;
class Player_Swords;

/// One player character, owned and stepped by the Player_Manager (never by the entity manager).
/// Per step the manager calls Read_Input, then Step; everything else reaches the character
/// through its listeners, its event handlers and the operations below.
class Player_Actor : public Entity_Base,
                     public Player_Contact,
                     private Collision_Report_Listener,
                     private Game_Event_Handler<Collectable_Event>,
                     private Game_Event_Handler<Player_Action_Event>,
                     private Game_Event_Handler<Player_Death_Event>,
                     private Game_Event_Handler<Player_Debug_Ability_Event>,
                     private Flow_Group_Listener {
public:
    /// Blink kinds: 0 none, 7 the invulnerability after a hit or a revive (and the scripts').
    static constexpr JQZ_ORVO::u32 blink_none = Player_Blink::kind_none;
    static constexpr JQZ_ORVO::u32 blink_invincible = 7;
    /// Attack type of "no special attack".
    static constexpr JQZ_ORVO::u32 attack_none = 8192;
    /// Boss keys a player can carry (the counters of kinds 6 to 10).
    static constexpr JQZ_ORVO::u32 boss_key_cnt = 5;
    /// Damage type bits.
    static constexpr JQZ_ORVO::u32 damage_bit_damage = Player_Vitals::damage_bit_damage;
    static constexpr JQZ_ORVO::u32 damage_bit_always = Player_Vitals::damage_bit_always;
    /// Object types the contact rules know.
    static constexpr JQZ_ORVO::s32 type_ladder = 4;
    static constexpr JQZ_ORVO::s32 type_damage_obj = 29;
    static constexpr JQZ_ORVO::s32 type_physics_rock = 34;
    static constexpr JQZ_ORVO::s32 type_push_out_box = 50;

    /// index: the player index (also the object id); initial_state: the state entered first.
    Player_Actor(Player_Manager* manager, JQZ_ORVO::u32 index, const JQZ_ORVO::Vec2& spawn, JQZ_ORVO::u32 initial_state);
    ~Player_Actor() override;

    // Entity operations.
    void Initialize() override;
    void Pause_Game(bool hard) override;
    void Unpause_Game(bool hard) override;
    /// The entity manager's step: nothing (the player manager steps players with Step).
    void Update(float dt) override;
    void Post_Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Update_Transform() override;
    /// The entry point of every hit on the player.
    void Post_Damage(const Damage_Info& info) override;
    bool Can_Be_Hit(JQZ_ORVO::u32 a, JQZ_ORVO::u32 b) override;
    JQZ_ORVO::s32 Get_Hit_Score() override { return 0; }
    JQZ_ORVO::s32 Get_Kill_Score(JQZ_ORVO::u32) override { return 0; }
    bool Hit_Cooldown_Expired() override { return true; }
    void Pause(float seconds) override;
    void Unpause() override;
    void Set_Visible(bool visible) override;
    /// The rate at which the figure's animation runs (the manager's time scale).
    void Set_Anim_Rate(float rate);
    void Set_Facing_Dir(JQZ_ORVO::s32 dir) override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    void Apply_Damage(const Damage_Info& info) override;
    /// An animation event of this step: the animation script's, or one raised by Raise_Anim_Event.
    bool Has_Anim_Event(JQZ_ORVO::u32 event_id) override;
    /// Raises a one-step animation event from code (a state playing without its animation script).
    void Raise_Anim_Event(JQZ_ORVO::u32 event_id);
    /// The states' animation inputs, remembered by input id (what the animation graph is fed).
    void Set_Anim_Input(JQZ_ORVO::u32 input_id, JQZ_ORVO::u32 symbol_id) override;
    void Set_Anim_Input_Number(JQZ_ORVO::u32 input_id, float value) override;
    /// The last text value of an input (0 when never set).
    JQZ_ORVO::u32 Get_Anim_Input(JQZ_ORVO::u32 input_id) const { return m_anim_record.Get_Input(input_id); }
    /// The last number value of an input (0 when never set).
    float Get_Anim_Input_Number(JQZ_ORVO::u32 input_id) const { return m_anim_record.Get_Input_Number(input_id); }

    // The per-step operations of the player manager.
    /// Condenses the controller (or the auto-walk, or a playing recorder) into the input state.
    void Read_Input(Game_Controller* controller);
    /// One logic step, in the order of the character's update.
    void Step(float dt);

    // Input.
    void Set_Input_Enabled(bool on);
    bool Is_Input_Enabled() const { return m_input.Is_Enabled(); }
    const Player_Input_State& Get_Input_State() const { return m_input.Get_State(); }
    Player_Input_State& Get_Input_State() { return m_input.Get_State(); }
    Auto_Walk_Input& Get_Auto_Walk() { return m_input.Get_Auto_Walk(); }
    const Auto_Walk_Input& Get_Auto_Walk() const { return m_input.Get_Auto_Walk(); }
    /// Walks under automatic control to x.
    void Walk_To(float x);
    Input_Recorder& Get_Input_Recorder() { return m_input.Get_Recorder(); }
    const Position_Tracker& Get_Position_Tracker() const { return m_position_tracker; }

    // Movement.
    void Move_Ground(float input_x, float input_y, float dt);
    void Move_Air(float input_x, float input_y, float dt);
    void Update_Facing(float x, bool force);
    void Physics_Step(float dt);
    void Update_Contacts(float dt);
    void Push_Out_Of_Enemies(bool instant);
    /// Position plus the eased centre offset.
    JQZ_ORVO::Vec2 Get_Center_Pos() const override;
    Entity_Base& Get_Contact_Entity() override { return *this; }
    const Entity_Base& Get_Contact_Entity() const override { return *this; }
    void Teleport(const JQZ_ORVO::Vec2& position, bool keep_state);
    void Set_Ethereal(bool on, bool enter_tractor_state);
    bool Is_Ethereal() const { return m_body.Is_Ethereal(); }
    void Sync_Mover() { m_body.Sync(m_position); }
    void Set_Mover_Enabled(bool on) { m_body.Set_Mover_Enabled(on); }

    // State operations (the states call them).
    bool Can_Ground_Slide(float threshold) const;
    bool Can_Ground_Stomp() const;
    bool Is_Wall_Ahead(float dir) const;
    bool Is_At_Ledge_Edge() const;
    bool Is_Low_Posture() const;
    bool Mover_Blocked_Ahead() const;
    bool Init_Wall_Attach();
    void Start_Jump();
    void Jump_Hold(float dt);
    void Turn_Check();
    void Release_Attached();
    /// May swing: has the melee ability, touches no challenge teleporter in a co-op game and no
    /// upgrade shrine it can use and afford (that press buys the upgrade instead).
    bool Can_Attack() const;
    /// Wall attaching is enabled and no contact of this step forbade it.
    bool Wall_Attach_Allowed() const { return m_wall_jump_allowed != 0; }
    /// The mover finds a wall within distance in the facing direction.
    bool Is_Wall_Within(float distance) const;
    bool Can_Wall_Attach() const { return Mover_Blocked_Ahead() && Wall_Attach_Allowed(); }
    /// Takes the held launch pad for a power dash; without one the launch buffer is cleared and it fails.
    bool Launch_Start();
    /// Where the launch pad puts the character before the dash.
    const JQZ_ORVO::Vec2& Get_Launch_Target() const { return m_body.Get_Launch_Target(); }
    bool Is_Super_Launch() const { return m_body.Is_Super_Launch(); }
    void Set_Land_Vel(float v) { m_body.Set_Land_Vel(v); }
    void Set_Jump_Type(JQZ_ORVO::u32 type) { m_body.Set_Jump_Type(type); }
    bool Is_Slide_Off() const { return m_body.Is_Slide_Off(); }
    void Set_Climbing_Fast(bool on) { m_body.Set_Climbing_Fast(on); }
    void Set_Slide_Off(bool on) { m_body.Set_Slide_Off(on); }
    bool Is_Climbing_Fast() const { return m_body.Is_Climbing_Fast(); }

    // Held objects (ledge hooks, ladders) and the scripted moves onto them.
    /// Holds a ledge hook (type 3) or a ladder (type 4) and requests the state that goes with it.
    void Attach_To(Entity_Base& object);
    /// The held object, looked up by id on use (null when nothing is held or it is gone).
    Entity_Base* Get_Attached_Obj() const;
    /// The first active, grabbable ledge hook the body touches; 0xFFFFFFFF when none.
    JQZ_ORVO::u32 Find_Touched_Hook() const;
    /// Holds the ledge hook of that object id when it is still there and active; false otherwise.
    bool Grab_Hook(JQZ_ORVO::u32 obj_id);
    bool Has_Attached_Obj() const { return m_body.Has_Attached(); }
    bool Is_Scripted_Move_Running() const { return m_body.Get_Scripted_Move().Is_Running(); }
    void Stop_Scripted_Move() { m_body.Get_Scripted_Move().Stop(); }
    /// Faces the held hook's side and moves under it in t seconds.
    void Hang_Start(float t);
    /// The move up and over the held hook's edge (twice as fast while climbing fast); velocity 0.
    void Ledge_Climb_Up();
    /// Keeps the hanging or climbing character on a hook that moves.
    void Hang_Snap();
    /// The move onto the held ladder.
    void Ladder_Grab_Start();
    /// One step on the held ladder; the ladder state (0 climbing, 1 sliding, 2 on top, 3 hanging).
    JQZ_ORVO::u32 Ladder_Climb(float dt);
    /// Lets go of the ladder and keeps it from being grabbed again at once.
    void Release_Ladder();
    /// Keeps ledge hooks from being grabbed for seconds.
    void Set_Ledge_Grab_Timer(float seconds) { m_body.Set_Ledge_Grab_Timer(seconds); }
    float Get_Ledge_Grab_Timer() const { return m_body.Get_Ledge_Grab_Timer(); }
    /// The shrine the player is buying from: a flow (else a health) upgrade at price coins.
    void Set_Active_Shrine(bool flow, JQZ_ORVO::u32 price);
    /// Pays the active shrine and raises the flow or health maximum; nothing without one.
    void Purchase_Upgrade();
    /// Alive and touching an upgrade shrine it may use; with coins, also able to pay its price.
    bool Is_At_Upgrade_Shrine(bool with_coins = false) const { return Find_Upgrade_Shrine(with_coins) != nullptr; }
    /// The price popup of a shrine the player starts touching: shown on the local player's
    /// machine when the shrine may be used, at most once in 12 seconds; true when shown.
    bool Offer_Upgrade(const Upgrade_Shrine& shrine, Hud_Sink* hud);
    /// An attack press in a usable shrine whose price the coins reach: the shrine is told and the
    /// upgrading state pays; true when started.
    bool Start_Upgrade(Upgrade_Shrine& shrine);
    /// The shrine being bought from (its price), or none.
    bool Is_Upgrading() const { return m_shrine.Is_Active(); }
    float Get_Shrine_Popup_Timer() const { return m_shrine.Get_Popup_Timer(); }
    /// The teleporter the body started touching (looked up by id on use; null when none or gone).
    Teleporter_Obj* Get_Teleporter() const;
    /// The body touches a challenge teleporter; its target (the challenge level) while it does.
    bool Touches_Challenge_Teleporter() const { return m_touches_challenge != 0; }
    JQZ_ORVO::u32 Get_Challenge_Target() const { return m_challenge_target; }
    /// Whether a button help may show: kind 0 the map teleport (this machine hosts or plays
    /// offline, the player stands in a ready teleporter and has the map-teleport ability), kind 1
    /// an upgrade (a shrine in reach that the player may use and afford); other kinds never.
    bool Can_Show_Button_Help(JQZ_ORVO::u32 kind) const;
    /// The alternate-animation flag (a second set of wall animations).
    bool Is_Alt_Anim() const { return m_alt_anim != 0; }

    // Flow, abilities, health, damage, death.
    float Get_Flow() const { return m_progress.m_flow; }
    float Get_Max_Flow() const { return m_progress.m_flow_max; }
    void Set_Flow(float value);
    void Set_Max_Flow(float value);
    bool Is_Flow_Available() const { return m_progress.m_flow_available != 0; }
    /// 1 light, -1 dark, 0 neutral, 2 swap; returns the resulting alignment.
    JQZ_ORVO::s32 Set_Player_Flow(JQZ_ORVO::s32 alignment);
    void Grant_Ability(JQZ_ORVO::u32 bit);
    void Remove_Ability(JQZ_ORVO::u32 bit);
    /// Owned and enabled.
    bool Has_Ability(JQZ_ORVO::u32 bit) const override { return (m_progress.Get_Effective_Abilities() & bit) != 0; }
    void Remove_Flow_Powers();
    void Restore_Flow_Powers();
    bool Are_Flow_Powers_Removed() const { return m_vitals.Are_Flow_Powers_Removed(); }
    void Set_Flow_Powers_Warned() { m_vitals.Set_Flow_Powers_Warned(); }
    /// Health within 0.1 of the current one changes nothing.
    void Set_Health(float value);
    void Set_Health_Max(float value);
    void Kill(const Damage_Info& info);
    void Revive();
    void Start_Blink(JQZ_ORVO::u32 kind, float seconds, bool restart);
    JQZ_ORVO::u32 Get_Blink_Kind() const { return m_blink.Get_Kind(); }
    bool Is_Blinking() const { return m_blink.Is_Running(); }
    /// Ends the blink as if its time had run out.
    void Stop_Blink() { m_blink.Stop(); }
    /// The alive flag (a dying character that got its health back lives again).
    void Set_Alive(bool on) { m_alive = on; }
    float Get_Blink_Time() const { return m_blink.Get_Time(); }
    void Spawn_Attracted_Balls(JQZ_ORVO::u32 count, const JQZ_ORVO::Vec2& position, bool health) override;
    /// True when the bit was not set yet.
    bool Mark_Collected(JQZ_ORVO::u32 bit);
    void Load_Progress(const Player_Progression& record);
    const Player_Progression& Get_Progress() const { return m_progress; }
    Player_Progression& Get_Progress() { return m_progress; }
    bool Is_Injured() const { return m_vitals.Is_Injured(); }
    bool Is_Doomed() const { return m_revive.Is_Doomed(); }
    /// Ends a pending doom and lets the partner revive again.
    void Clear_Doom() { m_revive.Clear(); }
    float Get_Doom_Timer() const { return m_revive.Get_Doom_Timer(); }
    JQZ_ORVO::u32 Get_Active_Health_Balls() const { return m_vitals.Get_Active_Health_Balls(); }
    bool Is_Revive_Blocked() const { return m_revive.Is_Blocked(); }
    void Set_Revive_Blocked(bool on) { m_revive.Set_Blocked(on); }
    void Set_Revive_Radius(float radius) { m_revive.Set_Radius(radius); }
    float Get_Revive_Radius() const { return m_revive.Get_Radius(); }
    const Damage_Info& Get_Last_Damage_Info() const { return m_vitals.Get_Last_Hit(); }
    void Set_Same_Flow(bool on) { m_vitals.Set_Same_Flow(on); }
    bool Get_Same_Flow() const { return m_vitals.Get_Same_Flow(); }
    void Set_Flow_Switch_Player(bool on) { m_vitals.Set_Flow_Switch_Player(on); }
    bool Is_Flow_Switch_Player() const { return m_vitals.Is_Flow_Switch_Player(); }
    void Set_Flow_Barrier(bool on);
    bool Has_Flow_Barrier() const { return m_vitals.Has_Flow_Barrier(); }
    void Set_Flashback_Mesh(bool on);
    bool Has_Flashback_Mesh() const { return m_mesh_set != (m_index == 1 ? 1u : 0u); }
    JQZ_ORVO::u32 Get_Mesh_Set() const { return m_mesh_set; }
    /// The mesh id of the current alignment (column 0 neutral, 1 dark, 2 light of the player's row).
    JQZ_ORVO::u32 Get_Mesh_Id() const;
    /// The HUD tip, on the local machine only when local_only.
    void Show_Tip(JQZ_ORVO::u32 tip, bool local_only);
    void Play_Rumble(float strength, float seconds);

    // Attacks, hits, charge and specials.
    /// Starts a melee attack (mode atk_mode_none: chosen from the state and input).
    void Start_Attack(JQZ_ORVO::u32 type, JQZ_ORVO::u32 mode);
    void Stop_Attack();
    /// The next slash of a combo: slash 1, 2, 3.
    void Combo_Next();
    /// Examines every entity overlapping hit_box and applies the running attack's hits.
    void Hit_Pass(Player_Hit_Result& result, Collision_Object& hit_box, JQZ_ORVO::u32 initial_kind) override;
    float Get_Attack_Strength(bool strong, JQZ_ORVO::u32 type, JQZ_ORVO::s32 receiver_kind) const;
    /// The point a hit on object is shown at (exact: clamped into the object's box).
    JQZ_ORVO::Vec2 Get_Hit_Pos(const Collision_Object& object, bool exact) const;
    void Update_Charge(float dt);
    void Update_Special_Buttons();
    void Start_Special(JQZ_ORVO::u32 type);
    void End_Special();
    void Update_Special(float dt);
    void Power_Dash_Aim();
    void Refresh_Special_Effect();
    /// Starts a full-screen effect by id when this is the local player.
    void Start_Screen_Effect(JQZ_ORVO::u32 effect_id);
    /// The running melee type, else the running special (attack_type_none when neither).
    JQZ_ORVO::u32 Get_Cur_Attack_Type() const;
    /// A bullet of the character's own polarity was absorbed at point.
    void Show_Absorb_At(const JQZ_ORVO::Vec2& point) override;
    Player_Atk_Handler& Get_Atk_Handler() { return *m_atk_handler; }
    const Player_Atk_Handler& Get_Atk_Handler() const { return *m_atk_handler; }
    Player_Charge_Meter& Get_Charge_Meter() { return *m_charge_meter; }
    Player_Beam_Attack& Get_Beam() { return *m_beam; }
    Player_Bullet_Absorber& Get_Absorber() { return *m_absorber; }
    Collision_Object* Get_Special_Box() const { return m_special_box.Get(); }
    float Get_Special_Elapsed() const { return m_special_elapsed; }
    JQZ_ORVO::u32 Get_Beam_Kill_Count() const { return m_beam_kill_count; }
    JQZ_ORVO::u32 Get_Low_Health_Kills() const { return m_low_health_kills; }
    const JQZ_ORVO::Vec2& Get_Power_Dash_Vector() const { return m_power_dash_vector; }
    void Set_Power_Dash_Vector(const JQZ_ORVO::Vec2& v) { m_power_dash_vector = v; }
    void Set_Super_Launch(bool on) { m_body.Set_Super_Launch(on); }
    bool Has_Turbo_Weapon() const override { return m_progress.Is_Meta_Unlocked(Player_Progression::meta_turbo_weapon); }
    /// The sword trail and the sword of the turbo weapon when the player has it, else the plain ones.
    void Select_Sword_Trail();
    /// The sword of the player, its flow and its weapon (Player_Swords::Choose) becomes the active one.
    void Select_Sword();
    const Player_Swords& Get_Swords() const { return *m_swords; }
    const Player_Gfx& Get_Gfx() const { return m_gfx; }
    /// The crouch box of the mover (a crouching attack).
    void Set_Crouch_Box(bool on);
    /// The sword's glow (its first tint's alpha).
    void Set_Sword_Tint(float alpha) { m_sword_alpha = alpha; }
    float Get_Sword_Tint() const { return m_sword_alpha; }
    const JQZ_ORVO::Vec2& Get_Absorb_Point() const { return m_absorb_point; }
    /// What hears the character's attack boxes.
    Collision_Report_Listener* Get_Contact_Listener() { return this; }
    void Stop_Rumble();

    // Queries.
    JQZ_ORVO::u32 Get_Index() const { return m_index; }
    bool Is_Local_Player() const;
    bool Any_Item() const;
    bool Has_Item(JQZ_ORVO::u32 key) const { return m_progress.Get_Boss_Key(key) != 0; }
    bool Is_Awesome() const { return m_is_awesome != 0; }
    void Set_Awesome(bool on) { m_is_awesome = on ? 1 : 0; }
    bool Is_On_Ground() const { return m_body.Is_On_Ground(); }
    bool Is_Wall_Jump_Allowed() const { return m_wall_jump_allowed != 0; }
    void Set_Wall_Jump_Allowed(bool on) { m_wall_jump_allowed = on ? 1 : 0; }
    bool Is_Walking_Automatically() const { return m_input.Get_Auto_Walk().Is_Active(); }
    const Move_Result& Get_Mover_Result() const { return m_body.Get_Result(); }
    Player_State_Machine& Get_States() { return *m_states; }
    const Player_State_Machine& Get_States() const { return *m_states; }
    Player_Controls& Get_Controls() { return *m_controls; }
    const Player_Controls& Get_Controls() const { return *m_controls; }
    JQZ_ORVO::u32 Get_Cur_State_Id() const { return m_states->Get_Cur_State_Id(); }
    float Get_Jump_Counter() const { return m_body.Get_Jump_Counter(); }
    JQZ_ORVO::u32 Get_Jump_Type() const { return m_body.Get_Jump_Type(); }
    float Get_Land_Vel() const { return m_body.Get_Land_Vel(); }
    float Get_Ground_Counter() const { return m_body.Get_Ground_Counter(); }
    float Get_Wall_Timer() const { return m_body.Get_Wall_Timer(); }
    bool Is_Walk_Only() const { return m_body.Is_Walk_Only(); }
    JQZ_ORVO::u32 Get_Cur_Special_Attack() const { return m_cur_special_attack; }
    Entity_Base* Get_Object_Under() const;
    /// The level object whose scene body the character stands on (all ones: none).
    JQZ_ORVO::u32 Find_Object_Under() const;
    Collision_Object* Get_Sensor() const { return m_sensor.Get(); }
    Character_Mover* Get_Mover() const { return m_body.Get_Mover(); }
    const Flow_Group_Visualizer& Get_Attraction_Effect() const { return m_attraction; }
    /// The co-op marker over the local player of a co-op game is shown (hidden while hard-paused).
    bool Is_Coop_Marker_Shown() const { return m_coop_marker_shown != 0; }
    const Protoscene_Helper* Get_Coop_Marker() const { return m_coop_marker.Get(); }
    /// How far the revive indicator of a co-op game has faded in (1 while down, 0 while standing).
    float Get_Revive_Alpha() const { return m_revive_alpha; }
    const Protoscene_Helper* Get_Revive_Indicator() const { return m_revive_indicator.Get(); }
    /// The partner-distance marker and how strongly it shows (0 hidden, 1 with the partner within 2 units).
    const Protoscene_Helper* Get_Partner_Marker() const { return m_partner_marker.Get(); }
    float Get_Partner_Marker_Alpha() const { return m_partner_marker_alpha; }
    /// The co-op flow barrier's ring.
    const Protoscene_Helper* Get_Barrier_Ring() const { return m_barrier_ring.Get(); }
    /// The figure's colours are multiplied by (shade, shade, shade, 1) (the local partner's distance
    /// darkens it).
    void Set_Shade(float shade);
    float Get_Shade() const { return m_shade; }
    /// The collision box's box.
    View_Box Get_Bounds();
    /// The entity's name id (the player manager names its two players).
    JQZ_ORVO::u32 Get_Name_Id() const { return m_name_id; }
    void Set_Name_Id(JQZ_ORVO::u32 id) { m_name_id = id; }
    /// Challenge tally the co-op challenge result reports.
    JQZ_ORVO::u32 m_challenge_tally = 0;

private:
    // Listeners.
    void On_Overlap_Begin(Collision_Object& own, Collision_Object& other) override;
    void On_Overlap_End(Collision_Object& own, Collision_Object& other) override;
    void On_Event(const Collectable_Event* payload) override;
    void On_Event(const Player_Action_Event* payload) override;
    void On_Event(const Player_Death_Event* payload) override;
    void On_Event(const Player_Debug_Ability_Event* payload) override;
    void On_Pickup(JQZ_ORVO::u32 kind, JQZ_ORVO::u32 amount) override;

    void Update_Input_Control(float dt);
    void Check_Ledge_Grab();
    void Step_Scripted_Move(float dt);
    void Contact_Rule(Entity_Base& other, Collision_Object& object);
    /// The first upgrade shrine the body touches that this player may use (and, with affordable,
    /// whose price the coins reach); null when dead or none.
    Upgrade_Shrine* Find_Upgrade_Shrine(bool affordable) const;
    /// The contact rule for an enemy's shape: which of its groups hurt, with the part's damage.
    void Enemy_Contact(Actor_Enemy& enemy, Collision_Object& object);
    void Send_Contact_Damage(Entity_Base& other, Collision_Object& object, float damage, JQZ_ORVO::u32 damage_type,
                             const JQZ_ORVO::Vec2& impulse);
    void Push_Out_Of_Box(Entity_Base& wall);
    void Update_Center(float dt);
    bool Wants_Coop_Marker() const;
    void Show_Coop_Marker(bool shown);
    void Place_Coop_Marker();
    void Place_Revive_Indicator();
    void Place_Partner_Marker();
    /// Shows the body's mesh of Get_Mesh_Id and hides its alternatives.
    void Show_Chosen_Mesh();
    void Place_Sword();
    /// What the effects are asked to show this frame: the blade's trail while it is swung, the aura.
    Player_Gfx_Look Current_Gfx_Look() const;
    /// The sword trail takes one more 1/60 s sample from the blade where it is now.
    void Advance_Sword_Trail();
    void Place_Barrier_Ring();
    void Apply_Body_Colors();
    void Update_Blink_Phase(float dt);
    void Set_Blink_Colors(float red, float alpha);
    void Update_Doom(float dt);
    void Update_Revive_Request();
    void Take_Collectable(JQZ_ORVO::u32 kind);
    /// The pickups' rule for the money statistic: raised in steps of a thousand, and to the
    /// coins collected in all at a million, which also unlocks the millionaire.
    void Note_Money_Statistic() const;
    /// Raises the money statistic of this machine's user to the coins this player collected in all.
    void Raise_Money_Statistic() const;
    void Set_Low_Health_Loop(bool on);
    Player_Actor* Get_Partner() const;
    void Write_Health_To_Progress();
    void Hit_Enemy(Actor_Enemy& enemy, Collision_Object& object, Player_Hit_Result& result);
    void Hit_Entity(Entity_Base& entity, Player_Hit_Result& result);
    void Send_Damage(Actor_Enemy& enemy, const Collision_Object& object, float damage, bool lethal, bool immune,
                     bool reflected);
    void Score_Hit(Entity_Base& entity, JQZ_ORVO::u32 type, bool strong, bool lethal, const JQZ_ORVO::Vec2& position);
    /// The bounce of a stomp or slide off what it hit.
    void Bounce_Off();
    void Special_Box_Follow();
    void Place_Special_Box();

    Player_Manager* m_manager;
    JQZ_ORVO::u32 m_index;
    Player_Progression m_progress;
    JQZ_ORVO::u8 m_is_awesome = 0;

    Player_Blink m_blink;
    JQZ_ORVO::u32 m_mesh_set = 0;

    // Control.
    std::unique_ptr<Player_State_Machine> m_states;
    Player_Controls* m_controls = nullptr;
    Player_Input_Reader m_input;
    JQZ_ORVO::u8 m_wall_jump_allowed = 1;
    JQZ_ORVO::u8 m_contact_damage_sent = 0;
    JQZ_ORVO::u32 m_cur_special_attack = attack_none;

    // Movement.
    Player_Body m_body;
    /// The teleporter whose contact began (its object id), told alone when the contact ends.
    JQZ_ORVO::u32 m_teleporter_id = 0xFFFFFFFFu;
    JQZ_ORVO::u32 m_name_id = 0;
    JQZ_ORVO::u8 m_touches_challenge = 0;
    JQZ_ORVO::u32 m_challenge_target = 0;
    JQZ_ORVO::u8 m_alt_anim = 0;
    Player_Shrine_Purchase m_shrine;

    // Damage and death.
    /// The last hit, the injured flag, the flow powers taken away and the co-op flow flags.
    Player_Vitals m_vitals;
    Player_Revive m_revive;
    float m_revive_alpha = 0.0f;

    // Attached objects.
    JQZ_ORVO::Ref_Ptr<Collision_Object> m_sensor;
    Flow_Group_Visualizer m_attraction;
    /// The co-op marker's scene.
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_coop_marker;
    JQZ_ORVO::u8 m_coop_marker_shown = 0;
    /// The ring that grows around a fallen player of a co-op game.
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_revive_indicator;
    /// The eight swords and the one a swing shows.
    std::unique_ptr<Player_Swords> m_swords;
    /// The marker over the local player of a co-op game that shows how near the partner is.
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_partner_marker;
    float m_partner_marker_alpha = 0.0f;
    /// The ring of the co-op flow barrier, shown around the partner while the barrier holds.
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_barrier_ring;
    /// The figure's colours: the shade the partner's distance gives (multiply) and the blink's add.
    float m_shade = 1.0f;
    float m_body_add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    /// Trail, cloth, aura and hit flash, drawn in the gameplay level.
    Player_Gfx m_gfx;
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_low_health_loop;
    /// The bullet shield's hum while it catches.
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_shield_loop;
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_flow_loop;
    Position_Tracker m_position_tracker;

    // Attacks and specials.
    JQZ_ORVO::Ref_Ptr<Collision_Object> m_attack_box;
    JQZ_ORVO::Ref_Ptr<Collision_Object> m_special_box;
    std::unique_ptr<Player_Atk_Handler> m_atk_handler;
    std::unique_ptr<Player_Charge_Meter> m_charge_meter;
    std::unique_ptr<Player_Beam_Attack> m_beam;
    std::unique_ptr<Player_Bullet_Absorber> m_absorber;
    float m_special_elapsed = 0.0f;
    JQZ_ORVO::Vec2 m_special_size = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_special_offset = {0.0f, 0.0f};
    Combat_Effects::Effect_Ref m_special_effect;
    /// The looping particle of the character's flow; it follows the centre.
    Combat_Effects::Effect_Ref m_cur_flow_particle;
    /// The flow particle's strength while the figure is shown (hidden: none).
    static constexpr float flow_particle_alpha = 0.5f;
    JQZ_ORVO::u32 m_beam_kill_count = 0;
    JQZ_ORVO::u32 m_low_health_kills = 0;
    JQZ_ORVO::Vec2 m_power_dash_vector = {0.0f, 0.0f};
    float m_sword_alpha = 0.0f;
    float m_smite_glow = 0.0f;
    JQZ_ORVO::Vec2 m_absorb_point = {0.0f, 0.0f};
    /// Events raised in code for this step and the animation inputs set so far.
    Player_Anim_Record m_anim_record;
    /// The hit pass's table: one entry per entity, in object-id order.
    Player_Hit_Table m_hit_table;
};
