// Actor_Enemy and the bosses: actors driven by their definition's Lua states. The engine side moves
// them, places their hit shapes, fires their barrages, takes their hits and runs their death and
// drops; the script steers it through the members and operations below.
#pragma once

#include "Game/Entities/Actors/Actor_States.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Actors/Obj_Mover.h"

#include "Animations/Blend_Animator.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Events/Event_Listener.h"
#include "Game/Collision/Collision_Object.h"
#include "Events/Event_Ids.h"

#include <memory>
#include <vector>

struct lua_State;
class Enemy_Mover_Hug_Surface;
class Enemy_Mover_Level_Surface;
class Event_Manager;

/// barrage_death_notify (24): a barrage died; its id leads the payload.
struct Barrage_Death_Notify_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::barrage_death_notify;
    JQZ_ORVO::u32 m_barrage_id;
};

/// The event a dying enemy's figure sends to start its fade early.
constexpr JQZ_ORVO::u32 Death_Fade_Event_Id = 0x11822163u;

/// Behaviours (BEHAVIOR_IDLE ... BEHAVIOR_RAGDOLL).
enum Enemy_Behavior : JQZ_ORVO::s32 {
    behavior_idle = 0,
    behavior_patrol = 1,
    behavior_move_path = 2,
    behavior_chase_target = 3,
    behavior_evade_target = 4,
    behavior_return_to_base = 5,
    behavior_move_surface = 6,
    behavior_ragdoll = 7,
};

/// How velocity or a path becomes a position (MOVE_MODE_NONE ... MOVE_MODE_HUGGER).
enum Enemy_Move_Mode : JQZ_ORVO::s32 {
    move_mode_none = 0,
    move_mode_normal = 1,
    move_mode_pattern = 2,
    move_mode_hugger = 3,
};

/// What an enemy faces or moves toward (TARGET_PLAYER ... TARGET_NONE).
enum Enemy_Target : JQZ_ORVO::s32 {
    target_player = 0,
    target_player_x = 1,
    target_player_y = 2,
    target_spawn_pos = 3,
    target_path_node = 4,
    target_path_vel = 5,
    target_move_dir = 6,
    target_facing_dir = 7,
    target_facing_right = 8,
    target_facing_left = 9,
    target_none = 10,
};

/// Collision modes (COL_MODE_*), bits.
enum Enemy_Col_Mode : JQZ_ORVO::s32 { col_mode_none = 0, col_mode_player = 1, col_mode_attack = 2, col_mode_hit = 4, col_mode_all = 7 };

/// enemy_type of a definition (ENEMY_SMALL ... ENEMY_BOSS).
enum Enemy_Type : JQZ_ORVO::s32 { enemy_small = 0, enemy_medium = 1, enemy_large = 2, enemy_boss = 3 };

class Actor_Enemy : public Entity_Base,
                    public Enemy_Control,
                    public Actor_State_Owner,
                    public Attached_Obj_Owner,
                    public Attached_Transform_Source,
                    public Collision_Report_Listener {
public:
    static constexpr JQZ_ORVO::u32 max_attacks = 8;
    /// No bone: the attack starts at the body.
    static constexpr JQZ_ORVO::u32 no_bone = 0xFFFF;
    static constexpr JQZ_ORVO::u32 max_invocations = 128;
    /// Health that a kill hit takes.
    static constexpr float kill_hit_damage = 9999.0f;

    /// One collision shape of the definition's collisions: its state and own health.
    struct Col_Obj_Record {
        bool enabled = false;
        float health = 0.0f;
        JQZ_ORVO::Ref_Ptr<Collision_Object> object; ///< null without a collision manager
    };
    /// A barrage that is followed (a beam) or can be ended.
    struct Active_Attack {
        const Attack_Info* attack;
        JQZ_ORVO::u32 bone;
        JQZ_ORVO::u32 index;
        JQZ_ORVO::u32 barrage_id;
    };
    /// An attack waiting for its delay.
    struct Delayed_Attack {
        JQZ_ORVO::u32 index;
        float delay;
        float elapsed;
        JQZ_ORVO::s32 alignment;
    };
    /// A looping sound, one per (sound, bone).
    struct Sfx_Loop {
        JQZ_ORVO::u32 sound_id;
        JQZ_ORVO::u32 bone_id;
        JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control control;
    };

    Actor_Enemy(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation, const Actor_Def& def,
                lua_State* state);
    ~Actor_Enemy() override;
    /// Listens for invokes and barrage deaths on the level's event manager.
    void On_Added_To_Level() override;

    /// The definition's scene (hidden until on screen) and view radius, the base's, then the
    /// state machine starts.
    void Initialize() override;
    /// From a generator: its path, speed, direction, event flag and rotation; the definition's
    /// polarity when the generator has none.
    void Inherit_From(Entity_Base* spawner) override;
    /// The base's, and the looping sounds hold; a game pause also lets the death effect go (and
    /// the unpause makes it again).
    void Pause_Game(bool from_game) override;
    void Unpause_Game(bool from_game) override;
    /// A hit stop holds the figure too: its script stops (noting whether it had events waiting)
    /// and runs again when the stop ends, unless the game itself is paused or the enemy hidden.
    void Pause(float time) override;
    void Unpause() override;
    /// Hit cooldown, the hit stop, then (unless stopped) behaviour, movement, Lua, attacks, death
    /// and flow swap with the time-scaled step; the invoke queue empties at the end of a full update.
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    /// The body and every enabled hit shape follow the position.
    void Update_Transform() override;
    bool Can_Be_Hit(JQZ_ORVO::u32 player, JQZ_ORVO::u32 attack_type) override;
    /// The union of the enabled hit shapes' boxes.
    JQZ_ORVO::AA_Box_2D Get_Collision_Box() override;
    bool Overlaps_Circle(const JQZ_ORVO::Vec2& centre, float radius) override;
    /// The base members, then the state machine's and the enemy's deterministic ones.
    void Visit_State(Entity_State_Visitor& visitor) override;
    JQZ_ORVO::s32 Get_Kill_Score(JQZ_ORVO::u32 special) override;
    bool Hit_Cooldown_Expired() override { return m_hit_cooldown <= 0.0f; }
    void On_Kill() override;
    /// Leaves play (once): effects stop, attacks end keeping their bullets, the death puff shows.
    void Kill();
    void Detach_From_Spawner() override
    {
        m_spawned_by_generator = false;
        m_spawned_by_parent = false;
    }
    /// Also ends a turn in progress and shows or hides the attached objects with the body.
    void Set_Visible(bool visible) override;
    /// Back at the spawn position with the path from its start.
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    /// After the killing blow, a hit of the same moment still counts as a kill hit (achievements),
    /// but the death runs once.
    void Receive_Damage(const Damage_Info& info) override;
    /// The hit goes to the script's On_Hit; the killing blow to its On_Killed.
    void Apply_Damage(const Damage_Info& info) override;
    void On_Death(const Damage_Info& info) override;
    /// Whether shape index takes a hit at hit_pos of attack_type (its side, what it ignores, and
    /// only ever-higher priorities within a frame).
    bool Accept_Hit(JQZ_ORVO::u32 index, const JQZ_ORVO::Vec2& hit_pos, JQZ_ORVO::u32 attack_type);
    /// Whether a hit of alignment flow counts against shape index.
    bool Test_Hit_Alignment(JQZ_ORVO::u32 index, JQZ_ORVO::s32 flow) const;
    /// The alignment of shape index: its own, its attached object's, else ours.
    JQZ_ORVO::s32 Get_Col_Obj_Align(JQZ_ORVO::u32 index) const;
    // Collision_Report_Listener.
    void On_Overlap_Begin(Collision_Object& own, Collision_Object& other) override;
    void On_Event(const Barrage_Death_Notify_Event* notify);

    // Enemy_Control.
    void Set_Path_Position(const JQZ_ORVO::Vec2& position) override { m_path_mover.Data().position = position; }
    void Change_State(JQZ_ORVO::u32 state_id) override;
    JQZ_ORVO::u32 Get_Waiting_Player() const override { return m_waiting_player; }
    void Swap_Flow_Align() override;
    /// Stores the polarity, then lets each attached object show the look that goes with it.
    void Set_Flow_Align_Raw(JQZ_ORVO::s32 value) override;

    // Actor_State_Owner.
    Actor_State_Handler* Get_State_Handler() override { return &m_handler; }
    void On_State_Enter(JQZ_ORVO::u32) override {}
    void On_State_Exit(JQZ_ORVO::u32) override {}

    // Attached_Obj_Owner.
    Attached_Obj* Get_Attached_Obj(JQZ_ORVO::u32 i) override
    {
        return i < m_attached.size() ? m_attached[i].get() : nullptr;
    }
    JQZ_ORVO::u32 Get_Attached_Count() const override { return static_cast<JQZ_ORVO::u32>(m_attached.size()); }
    /// Builds the definition's attached objects (once the actor's protoscene exists).
    void Create_Attached_Objs();

    const Actor_Def& Get_Def() const { return *m_def; }
    Obj_Mover& Get_Path_Mover() { return m_path_mover; }
    bool Get_Offscreen_Kill() const { return m_offscreen_kill; }
    void Set_Offscreen_Kill(bool on) { m_offscreen_kill = on; }
    bool Is_Spawned_By_Generator() const { return m_spawned_by_generator; }
    bool Get_Event_Triggered() const { return m_entity_event_triggered; }
    /// Spawned by another entity (and not detached from it since).
    bool Is_Spawned_By_Parent() const { return m_spawned_by_parent; }

    // Script-facing operations.
    /// No effect for the current behaviour; leaving the path stops it, idling stops the body,
    /// following the path resumes or restarts it, moving along surfaces switches to the hugging
    /// mode with the hugging mover at the enemy.
    void Set_Behavior(JQZ_ORVO::s32 behavior);
    JQZ_ORVO::s32 Get_Behavior() const { return m_behavior; }
    JQZ_ORVO::s32 Get_Move_Mode() const { return m_move_mode; }
    /// A continuous flash of seconds: pulses of 0.2 x the remaining time.
    void Init_Flash(float seconds, JQZ_ORVO::s32 mode, JQZ_ORVO::s32 target);
    void Start_Flash(float duration, JQZ_ORVO::s32 mode, JQZ_ORVO::s32 target);
    void End_Flash();
    /// The colours of the body and of the attached objects that flash with it (target 255), or of
    /// attached object target alone.
    void Set_Body_Colors(const float* multiply, const float* add, JQZ_ORVO::s32 target);
    /// The script's damage: health minus the damage; below 0.01 an enemy not yet dead dies when
    /// death is allowed.
    void Apply_Damage(const Damage_Info& info, bool allow_death);
    /// Unless dead: a killing blow with the last hit, and no reward points.
    void Apply_Kill_Hit();
    /// Logs a mismatch when the shape is already in that state, then sets it.
    void Enable_Col_Obj(JQZ_ORVO::u32 index, bool on);
    /// Sets the shape's state when it differs.
    void Enable_Col_Obj_Safe(JQZ_ORVO::u32 index, bool on);
    void Refill_Col_Obj_Health(JQZ_ORVO::u32 index);
    /// The record of shape index (index below Get_Col_Obj_Count()).
    const Col_Obj_Record& Get_Col_Obj_State(JQZ_ORVO::u32 index) const { return m_col_objs[index]; }
    JQZ_ORVO::u32 Get_Col_Obj_Count() const { return static_cast<JQZ_ORVO::u32>(m_col_objs.size()); }
    /// Starts attack index (below the definition's attack count); at most max_attacks run.
    void Init_Attack(JQZ_ORVO::u32 index, JQZ_ORVO::s32 alignment);
    /// Ends every running attack.
    void End_All_Attacks(bool kill_bullets);
    JQZ_ORVO::u32 Get_Active_Attack_Count() const { return m_active_count; }
    const Active_Attack& Get_Active_Attack(JQZ_ORVO::u32 i) const { return m_active_attacks[i]; }
    /// A boss's own frame for a beam attack (rows: its axes, then its origin; the beam runs along
    /// z); false: the attack's usual transform.
    virtual bool Get_Beam_Transform(const Attack_Info&, JQZ_ORVO::Mtx44&) { return false; }
    /// A boss's own frame for one of its attached objects; false (the plain enemy): the object
    /// follows its bone by its rotation mode.
    bool Get_Attached_Transform(const Attached_Obj&, JQZ_ORVO::Mtx44&) override { return false; }
    /// Where attack starts and its angle (radians) from bone (no_bone: the body).
    virtual void Get_Attack_Transform(JQZ_ORVO::u32 bone, const Attack_Info& attack, JQZ_ORVO::Vec2& position,
                                      float& angle);
    /// Every enabled shape off.
    void Disable_All_Col_Objs();
    /// Queues attack index to start after delay seconds.
    void Add_Tracked_Barrage(JQZ_ORVO::u32 index, float delay, JQZ_ORVO::s32 alignment);
    /// Ends the first running attack of that index and drops its queued starts.
    void End_Attack(JQZ_ORVO::u32 index, bool kill_bullets);
    bool Is_Attack_Active(JQZ_ORVO::u32 index) const;
    JQZ_ORVO::u32 Get_Delayed_Attack_Count() const { return m_delayed_count; }
    /// A hittable shape of ours touches a live player, another enemy or a breakable.
    bool Is_Colliding_Entity() const;
    /// Stores b and restarts the swap timer when it changes.
    void Allow_Flow_Swap(bool allow);
    bool Get_Allow_Flow_Swap() const { return m_allow_flow_swap; }
    bool Is_On_Screen() const { return m_screen_state == screen_on; }
    /// Whether the position lies strictly inside the view of some player's camera (a position on a
    /// view's edge is outside it).
    bool Is_In_A_Players_View() const;
    /// Plays the sound at the bone's joint (at the body when the skeleton lacks the bone).
    void Play_Bone_Sfx(JQZ_ORVO::u32 sound_id, JQZ_ORVO::u32 bone_id);
    /// Where a sound tied to the bone plays: its joint, or the body for bone 0 or one the skeleton lacks.
    JQZ_ORVO::Vec2 Sound_Position(JQZ_ORVO::u32 bone_id) const;
    /// Starts (once per sound and bone) or stops a looping sound.
    void Play_Sfx_Loop(JQZ_ORVO::u32 sound_id, bool play, JQZ_ORVO::u32 bone_id);
    JQZ_ORVO::u32 Get_Sfx_Loop_Count() const { return static_cast<JQZ_ORVO::u32>(m_sfx_loops.size()); }
    void Set_Hit_Geom_Sfx(JQZ_ORVO::u32 sound_id) { m_hit_geom_sfx = sound_id; }
    JQZ_ORVO::u32 Get_Hit_Geom_Sfx() const { return m_hit_geom_sfx; }
    /// Whether the alignment effect emits (and only while we are visible).
    void Set_Flow_Pfx_On(bool on);
    bool Get_Flow_Pfx_On() const { return m_flow_pfx_on; }
    /// Fades the limbs out over seconds.
    void Fade_Limbs(float seconds);
    /// With hit_effect, a stunning burst; the stun effect shows while stunned and alive.
    void Set_Stunned(bool stunned, bool hit_effect = true);
    bool Is_Stunned() const { return m_stunned; }
    bool Is_On_Ground() const;
    /// Ground half the body's width ahead.
    bool Is_On_Solid_Ground();
    /// Ground within the stop distance below a point dist ahead.
    bool Probe_Ledge(float dist);
    /// rotate_on_ground: turns the body toward the slope under it.
    void Rotate_To_Ground(float dt);
    /// Stores the facing target; a change lets the enemy turn at once.
    void Set_Facing_Target(JQZ_ORVO::s32 target);
    JQZ_ORVO::s32 Get_Facing_Target() const { return m_facing_target; }
    /// Turns toward the facing target (not for TARGET_NONE).
    void Face_Target(bool with_anim);
    bool Is_Facing_Target(JQZ_ORVO::s32 target);
    /// Turns around with the turn animation.
    void Swap_Facing_Dir();
    /// The facing, with the turn animation when asked.
    void Set_Facing_Dir(JQZ_ORVO::s32 direction, bool with_anim);
    using Entity_Base::Set_Facing_Dir;
    /// Clears the turn and sets the input at once.
    void Force_Anim_Input(const char* input, const char* symbol);
    /// An invoke with that event id arrived this frame.
    bool Check_Event(JQZ_ORVO::u32 event_id) const;
    void On_Event(const Event_Invoke* invoke) { On_Invoke_Event(*invoke); }
    /// Queues an invoke meant for us (on screen, switched on) for the script; bosses add their own
    /// reactions after this.
    virtual void On_Invoke_Event(const Event_Invoke& invoke);
    /// An invoke this enemy took into its queue (the script sees it on the next update); the
    /// bosses that only add to the queue react here.
    virtual void On_Invoke_Queued(const Event_Invoke&) {}
    /// Puts the enemy on path point index (below the path's point count).
    void Move_To_Point(JQZ_ORVO::u32 index);
    /// The hugging mover, once the hugging mode has needed one (null before, or without a
    /// collision manager).
    Enemy_Mover_Hug_Surface* Get_Surface_Mover() const { return m_surface_mover.Get(); }
    /// The walking mover (null before the collision objects, or without a collision manager).
    Enemy_Mover_Level_Surface* Get_Char_Mover() const { return m_char_mover.Get(); }
    /// The bounds box on the enemy bounds layer.
    Collision_Object* Get_Bounds_Col_Obj() const { return m_bounds_col_obj.Get(); }
    JQZ_ORVO::u32 Get_Cur_Engaged_Player() const { return m_cur_engaged_player; }
    bool Is_Death_Fading() const { return m_death_fading; }
    float Get_Body_Fade() const { return m_body_fade_value; }
    float Get_Time_Scale() const { return m_time_scale; }
    void Set_Time_Scale(float scale) { m_time_scale = scale; }
    JQZ_ORVO::s32 Get_Last_Attacker() const { return m_last_attacker; }
    JQZ_ORVO::s32 Get_Combo_Count() const { return m_combo_count; }
    /// A one-shot effect at a point (through the particle manager attached objects use).
    void Fire_Pfx(JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Vec2& at, float angle = 0.0f);
    /// The effects that follow us (null when none runs, or without a particle manager).
    JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* Get_Flow_Pfx() const { return m_flow_pfx.Get(); }
    JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* Get_Stun_Pfx() const { return m_stun_pfx.Get(); }
    JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* Get_Death_Pfx() const { return m_death_pfx.Get(); }
    /// The blend animation player, null when the definition names none.
    JQZ_Ombrelite_Jul_2007::Blend_Animator* Get_Blend_Anim() const { return m_blend_anim.Get(); }

    // Script-facing members.
    JQZ_ORVO::Vec2 m_target_delta = {0.0f, 0.0f}; ///< from the enemy to its engaged player
    JQZ_ORVO::Vec2 m_spawn_pos;
    float m_move_speed;
    float m_accel_rate;
    bool m_rotate_by_hvel = false;
    bool m_has_hit_player = false;
    JQZ_ORVO::s32 m_collision_mode = col_mode_all;
    JQZ_ORVO::s32 m_moving_target = target_facing_dir;
    bool m_on_ground = false;
    float m_wall_dir = 0.0f;       ///< -1, 0 or 1
    float m_path_vel_x = 0.0f;     ///< horizontal speed the path gave in the last pattern step
    float m_move_dir;              ///< its sign: the way a crawler goes along its surface (1 until a spawner says)
    JQZ_ORVO::s32 m_hug_state = 0; ///< 1 while the crawler has lost its surface
    JQZ_ORVO::u32 m_stop_flags = 0; ///< 1 ledge, 2 wall
    bool m_apply_gravity = true;
    bool m_auto_changed_dir = false;
    bool m_allow_auto_change_dir = false;
    bool m_changing_dir = false;
    bool m_turn_anim_pending = false;
    float m_facing_timer = -1.0f;
    bool m_reward_coins = true;
    bool m_reward_points = true;
    bool m_allow_hit_reaction = true;
    bool m_is_dead = false;
    // The flash (mode 3: none).
    JQZ_ORVO::s32 m_flash_mode = 3;
    bool m_is_flashing = false;
    float m_flash_value = 0.0f;
    float m_flash_time = 0.0f;
    float m_flash_rate = 0.0f;
    JQZ_ORVO::s32 m_flash_target = 255;
    float m_flash_seconds = 0.0f;
    // The limb fade.
    bool m_limb_fade = false;
    float m_limb_fade_value = 1.0f;
    float m_limb_fade_rate = 0.0f;

protected:
    /// Puts a hit shape where its definition says, on the body (bosses place some of their own).
    virtual void Place_Col_Obj(Col_Obj_Record& record, const Collision_Info& info);

private:
    /// The surface movers, one hit shape per collisions entry and the bounds box.
    void Create_Collision_Objects();
    /// The index of bone_id in the scene's skeleton; -1 for none (or no skeleton).
    JQZ_ORVO::s32 Find_Bone(JQZ_ORVO::u32 bone_id) const;
    /// The world matrix of bone index (its animated matrix times the scene's root transform).
    JQZ_ORVO::Mtx44 Bone_World(JQZ_ORVO::s32 bone) const;
    /// Engaged player, facing, and the behaviour's velocity.
    void Behavior_Step(float dt);
    /// Accelerates toward direction; in the normal mode reports (and may turn at) walls and ledges.
    void Walk_Step(float direction, float dt);
    void Ragdoll_Friction(float dt);
    /// Falls and bounces off whatever the hugging mover's probe meets.
    void Hug_Ragdoll_Move(float dt);
    /// Turns at an enemy collision box facing the other way or at another enemy ahead.
    void Auto_Change_Dir();
    void Apply_Gravity_Step(float dt);
    void Attack_Step(float dt);
    /// fade_event: the figure's script asked for the early fade in its last update.
    void Death_Step(float dt, bool fade_event);
    void Flow_Swap_Step(float dt);
    /// Flash, hit stop and knockback of a hit.
    void Hit_Reaction(const Damage_Info& info);
    /// The hit's spark effect.
    void Hit_Effects(const Damage_Info& info);
    /// (vx, vy) and whether the hit knocks the body about (false: it stops).
    bool Knockback(const Damage_Info& info, JQZ_ORVO::Vec2& velocity);
    void Start_Death();
    void Drop_Pickups();
    /// The centre of shape index's box, our position when it has none.
    JQZ_ORVO::Vec2 Col_Obj_Centre(JQZ_ORVO::s32 index) const;
    void Set_Col_Obj(JQZ_ORVO::u32 index, bool on);
    /// The move step: in the pattern mode a path-following enemy goes where its path takes it; in
    /// the hugging mode a surface crawler crawls.
    void Move_Step(float dt);
    /// Along the surface at the definition's speed, the body turning to stand on it.
    void Crawl_Surface(float dt);
    /// The hugging mover, made when first needed; null without a collision manager.
    Enemy_Mover_Hug_Surface* Surface_Mover();
    /// From the start when the path has somewhere to go.
    void Restart_Path();
    /// Stops the effect and lets it go.
    static void Release_Pfx(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& effect);
    /// An effect of ours at a point that we keep (emitting at rate 1); null without particles.
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> Start_Own_Pfx(JQZ_ORVO::u32 effect_id,
                                                                                   const JQZ_ORVO::Vec2& at);
    /// The alignment effect emits only when switched on and visible.
    void Refresh_Flow_Pfx();
    /// The death effect of our size and footing.
    JQZ_ORVO::u32 Death_Pfx_Id() const;
    /// Where the stun effects show: the offset, mirrored by the facing.
    JQZ_ORVO::Vec2 Stun_Pfx_Position() const;

    const Actor_Def* m_def;
    Obj_Mover m_path_mover;
    Actor_State_Handler m_handler;
    bool m_offscreen_kill = false;
    bool m_spawned_by_generator = false;
    bool m_entity_event_triggered = false;
    bool m_spawned_by_parent = false;
    JQZ_ORVO::u32 m_waiting_player = 0;
    std::vector<std::unique_ptr<Attached_Obj>> m_attached;
    JQZ_ORVO::s32 m_move_mode;
    JQZ_ORVO::s32 m_behavior = behavior_idle;
    JQZ_ORVO::s32 m_facing_target = target_none;
    std::vector<Col_Obj_Record> m_col_objs;
    Delayed_Attack m_delayed_attacks[max_attacks] = {};
    JQZ_ORVO::u32 m_delayed_count = 0;
    Active_Attack m_active_attacks[max_attacks] = {};
    JQZ_ORVO::u32 m_active_count = 0;
    JQZ_ORVO::Ref_Ptr<Collision_Object> m_bounds_col_obj;
    JQZ_ORVO::Ref_Ptr<Enemy_Mover_Level_Surface> m_char_mover;
    float m_lifetime = 0.0f;
    float m_rot_y = 0.0f;
    float m_time_scale = 1.0f;
    float m_hit_cooldown = 0.0f;
    JQZ_ORVO::u32 m_hit_priority = 0;
    float m_player_hit_timer[2] = {0.0f, 0.0f};
    JQZ_ORVO::u32 m_player_last_attack[2] = {8192, 8192};
    JQZ_ORVO::s32 m_last_attacker = -1;
    JQZ_ORVO::s32 m_combo_count = 0;
    bool m_juggled = false;
    JQZ_ORVO::u32 m_cur_engaged_player = 0;
    float m_turn_elapsed = 0.0f;
    bool m_death_fading = false;
    float m_death_time = 0.0f;
    bool m_flow_drop_pending = false;
    bool m_body_fade = false;
    float m_body_fade_value = 1.0f;
    float m_body_fade_rate = 0.0f;
    JQZ_ORVO::u32 m_kill_hits = 0;
    float m_flow_swap_interval = 1.0f;
    float m_check_gnd_dist = 1.0f;
    bool m_killed = false;
    bool m_stunned = false;
    bool m_allow_flow_swap = false;
    float m_flow_swap_timer = 0.0f;
    bool m_flow_pfx_on = false;
    JQZ_ORVO::u32 m_hit_geom_sfx = 0;
    bool m_screen_active = false;
    std::vector<Event_Invoke> m_invocations;
    std::vector<Sfx_Loop> m_sfx_loops;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator> m_blend_anim;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_flow_pfx;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_stun_pfx;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_death_pfx;
    JQZ_ORVO::Ref_Ptr<Enemy_Mover_Hug_Surface> m_surface_mover;
    Event_Listener_Impl<Actor_Enemy, Event_Invoke> m_invoke_listener{this};
    Event_Listener_Impl<Actor_Enemy, Barrage_Death_Notify_Event> m_barrage_listener{this};
    Event_Manager* m_invoke_events = nullptr;
};
