// Player_Body: a player character's body in the level: its mover and what the last move found,
// the ground status with its short grace, the jump, the eased centre, the held ledge hook or ladder
// with the scripted moves onto it, and the launch pad it touches.
#pragma once

#include "Base/Types.h"
#include "BV/AA_Box_2D.h"
#include "Game/Collision/Character_Mover.h"
#include "Game/Entities/Player/Scripted_Move.h"
#include "K_Olva/Vec2.h"

class Entity_State_Visitor;

/// One per character. The character's position and velocity stay the entity's: the body's moves
/// take them by reference and give back what the level allowed.
class Player_Body {
public:
    /// An object id that names nothing.
    static constexpr JQZ_ORVO::u32 no_object = 0xFFFFFFFFu;

    /// fall_speed_limit: the fastest fall (a negative speed).
    explicit Player_Body(float fall_speed_limit);

    // The mover.
    void Set_Mover(JQZ_ORVO::Ref_Ptr<Character_Mover> mover) { m_mover = mover; }
    Character_Mover* Get_Mover() const { return m_mover.Get(); }
    /// The mover stands where the character was put by code.
    void Sync(const JQZ_ORVO::Vec2& position);
    /// How far a moving platform stood on carried the mover since the last step (nothing without one).
    JQZ_ORVO::Vec2 Take_Carried();
    /// The mover is put at position, drops what carried it and settles there; where it settled.
    JQZ_ORVO::Vec2 Place(const JQZ_ORVO::Vec2& position);
    /// A paused step: the mover moves by nothing, so what it touches is found again.
    void Hold_Still();
    /// Off, the physics step leaves the body where it is (a script holds it).
    void Set_Mover_Enabled(bool on) { m_mover_enabled = on ? 1 : 0; }
    bool Is_Mover_Enabled() const { return m_mover_enabled != 0; }
    /// An ethereal body passes through the level, touches nothing and stands on nothing.
    void Set_Ethereal(bool on);
    bool Is_Ethereal() const { return m_ethereal != 0; }
    const Move_Result& Get_Result() const { return m_result; }
    /// The body counts as in the air until the mover finds ground again.
    void Set_Airborne() { m_result.on_ground = false; }

    // Input into horizontal velocity.
    /// The horizontal velocity after one step of running on the ground with the stick at
    /// (input_x, input_y); the scales are the current state's.
    float Ground_Velocity_X(float vx, float input_x, float input_y, float dt, float accel_scale,
                            float decel_scale) const;
    /// The same in the air.
    float Air_Velocity_X(float vx, float input_x, float input_y, float dt) const;
    /// Only walking (never running) this step: a hazard that limits movement is touched.
    void Set_Walk_Only(bool on) { m_walk_only = on ? 1 : 0; }
    bool Is_Walk_Only() const { return m_walk_only != 0; }

    // The physics step.
    /// gravity (units per second squared, negative) pulls velocity for dt; the vertical speed stays
    /// within the fall speed limit, up or down.
    void Fall(JQZ_ORVO::Vec2& velocity, float gravity, float dt) const;
    /// What one move did.
    struct Move_Outcome {
        /// False when ethereal: the position moved freely and nothing was met.
        bool through_level;
        /// The body came down onto the ground fast enough to be heard.
        bool loud_landing;
    };
    /// Moves the body by velocity * dt from position; position and velocity become what the level
    /// allowed (a slope too steep turns the move along it; ground stops a fall). Needs a mover.
    Move_Outcome Move(JQZ_ORVO::Vec2& position, JQZ_ORVO::Vec2& velocity, float dt);
    /// Seconds since the body last leaned on a wall, counted down from 1.
    float Get_Wall_Timer() const { return m_wall_timer; }
    float Get_Land_Vel() const { return m_land_vel; }
    void Set_Land_Vel(float v) { m_land_vel = v; }

    // Ground status.
    /// The grab timers run down by dt.
    void Run_Down_Grab_Timers(float dt);
    /// On the ground while the mover finds it and for a short grace after it stops finding it.
    void Update_Ground(float dt);
    bool Is_On_Ground() const { return m_is_on_ground != 0; }
    float Get_Ground_Counter() const { return m_ground_counter; }
    /// The user value of the body the mover stands on (0: none, or not on the ground).
    JQZ_ORVO::u32 Get_Ground_Value() const;
    /// The level object stood on, by object id (no_object: none).
    void Set_Object_Under(JQZ_ORVO::u32 obj_id) { m_object_under = obj_id; }
    JQZ_ORVO::u32 Get_Object_Under() const { return m_object_under; }
    /// The ground under the figure: an object stood on or ground the mover found.
    bool Stands_On_Something() const { return m_object_under != no_object || m_result.on_ground; }

    // The jump.
    /// A jump starts: velocity takes the jump speed and the hold begins.
    void Start_Jump(JQZ_ORVO::Vec2& velocity);
    /// One step of a jump: released early, it becomes a short jump that brakes the rise.
    void Jump_Hold(JQZ_ORVO::Vec2& velocity, bool jump_held, float dt);
    float Get_Jump_Counter() const { return m_jump_counter; }
    JQZ_ORVO::u32 Get_Jump_Type() const { return m_jump_type; }
    void Set_Jump_Type(JQZ_ORVO::u32 type) { m_jump_type = type; }

    // The centre.
    /// The centre's offset from the feet eases a fifth of the way to target.
    void Ease_Center(const JQZ_ORVO::Vec2& target);
    const JQZ_ORVO::Vec2& Get_Center_Modifier() const { return m_center_modifier; }

    // Held objects.
    /// The held ledge hook or ladder by object id (no_object: none); looked up by the owner on use.
    void Set_Attached(JQZ_ORVO::u32 obj_id) { m_attached = obj_id; }
    JQZ_ORVO::u32 Get_Attached() const { return m_attached; }
    bool Has_Attached() const { return m_attached != no_object; }
    /// Lets go of the ladder and keeps ladders from being grabbed for seconds.
    void Release_Ladder(float seconds);
    bool May_Grab_Ladder() const { return m_ladder_grab_timer <= 0.0f; }
    /// Keeps ledge hooks from being grabbed for seconds.
    void Set_Ledge_Grab_Timer(float seconds) { m_ledge_grab_timer = seconds; }
    float Get_Ledge_Grab_Timer() const { return m_ledge_grab_timer; }
    bool Is_Climbing_Fast() const { return m_is_climbing_fast != 0; }
    void Set_Climbing_Fast(bool on) { m_is_climbing_fast = on ? 1 : 0; }
    bool Is_Slide_Off() const { return m_slide_off != 0; }
    void Set_Slide_Off(bool on) { m_slide_off = on ? 1 : 0; }
    /// The eased path onto a hook, a ladder, a wall or a launch pad.
    Scripted_Move& Get_Scripted_Move() { return m_scripted_move; }
    const Scripted_Move& Get_Scripted_Move() const { return m_scripted_move; }
    /// Where the feet hang under the ledge hook at hook, facing it (facing -1 or 1).
    static JQZ_ORVO::Vec2 Hang_Point(const JQZ_ORVO::Vec2& hook, float facing);
    /// Where the feet stand on the ledge after climbing over the hook at hook.
    static JQZ_ORVO::Vec2 Ledge_Top_Point(const JQZ_ORVO::Vec2& hook, float facing);
    /// The scripted move from 'from' to the hanging point in seconds.
    void Start_Hang(const JQZ_ORVO::Vec2& from, const JQZ_ORVO::Vec2& hook, float facing, float seconds);
    /// The scripted move from 'from' up to the hook's height and over its edge (twice as fast while
    /// climbing fast).
    void Start_Ledge_Climb(const JQZ_ORVO::Vec2& from, const JQZ_ORVO::Vec2& hook, float facing);
    /// The ladder's vertical speed after one step with the stick at input_y.
    static float Ladder_Velocity_Y(float vy, float input_y, float dt);
    /// What one step on a ladder did.
    struct Ladder_Step {
        /// 0 climbing, 1 sliding, 2 on top, 3 hanging below it.
        JQZ_ORVO::u32 state;
        /// Slid below its foot without pushing up: the character falls.
        bool fell_off;
    };
    /// One step on the ladder whose box is box: the stick at input_y climbs or slides the feet at
    /// position. Pushing up, the head stops at the top; while a scripted move runs, the head is
    /// kept between the ladder's foot and its top.
    Ladder_Step Climb_Ladder(JQZ_ORVO::Vec2& position, JQZ_ORVO::Vec2& velocity, const JQZ_ORVO::AA_Box_2D& box,
                             float input_y, float dt) const;

    // The launch pad.
    /// The launch pad touched this step, by object id (no_object: none).
    void Set_Launch_Pad(JQZ_ORVO::u32 obj_id) { m_launch_pad = obj_id; }
    JQZ_ORVO::u32 Get_Launch_Pad() const { return m_launch_pad; }
    /// Where the pad puts the character before the dash, and whether the pad is a super one.
    void Set_Launch(const JQZ_ORVO::Vec2& target, bool super_launch);
    const JQZ_ORVO::Vec2& Get_Launch_Target() const { return m_launch_target; }
    bool Is_Super_Launch() const { return m_super_launch != 0; }
    void Set_Super_Launch(bool on) { m_super_launch = on ? 1 : 0; }

    // The deterministic members, in the groups the character's record lists them.
    /// The landing speed.
    void Visit_Landing(Entity_State_Visitor& visitor) const;
    /// The grab timers, the jump, the ground status and the centre.
    void Visit_Ground(Entity_State_Visitor& visitor) const;
    /// What the last move found, and the ethereal flag.
    void Visit_Mover(Entity_State_Visitor& visitor) const;

private:
    JQZ_ORVO::Ref_Ptr<Character_Mover> m_mover;
    Move_Result m_result;
    JQZ_ORVO::u8 m_mover_enabled = 1;
    JQZ_ORVO::u8 m_ethereal = 0;
    float m_fall_speed_limit;
    JQZ_ORVO::u8 m_walk_only = 0;
    float m_land_vel = 0.0f;
    float m_wall_timer = 0.0f;

    JQZ_ORVO::u8 m_is_on_ground = 0;
    float m_ground_counter = 0.0f;
    JQZ_ORVO::u32 m_object_under = no_object;

    float m_jump_counter = 0.0f;
    JQZ_ORVO::u32 m_jump_type = 3;

    JQZ_ORVO::Vec2 m_center_modifier = {0.0f, 0.0f};

    JQZ_ORVO::u32 m_attached = no_object;
    float m_ledge_grab_timer = 0.0f;
    float m_ladder_grab_timer = 0.0f;
    JQZ_ORVO::u8 m_is_climbing_fast = 0;
    JQZ_ORVO::u8 m_slide_off = 0;
    Scripted_Move m_scripted_move;

    JQZ_ORVO::u32 m_launch_pad = no_object;
    JQZ_ORVO::Vec2 m_launch_target = {0.0f, 0.0f};
    JQZ_ORVO::u8 m_super_launch = 0;
};
