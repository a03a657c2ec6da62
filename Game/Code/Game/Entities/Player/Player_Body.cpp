// Player_Body: the running and air rules, the mover step, the ground grace, the jump and the ladder.
#include "Game/Entities/Player/Player_Body.h"

#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Movement_Util.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Ground and air acceleration and braking, units per second squared.
constexpr float Ground_Accel = 22.0f;
constexpr float Ground_Brake = 30.0f;
// Comes on top of the acceleration while the stick points against the motion: at scale 1 a full
// turn changes the speed by 22 + 22 = 44 units per second squared.
constexpr float Ground_Reverse = 22.0f;
constexpr float Air_Accel = 17.0f;
constexpr float Air_Brake = 7.8f;
constexpr float Air_Reverse = 32.0f;
// Seconds the character keeps its ground status after the mover stops reporting ground.
constexpr float Ground_Grace = 0.048f;
// Slopes steeper than this (degrees) cannot be walked up.
constexpr float Steep_Slope = 49.0f;
constexpr float Jump_Speed = 18.8f;
constexpr float Short_Jump_Brake = 60.3f;
// A landing faster than this downwards is heard.
constexpr float Loud_Landing = -10.0f;
// Ladder climbing: accelerations and speeds per second.
constexpr float Ladder_Up_Accel = 40.0f;
constexpr float Ladder_Down_Accel = 30.0f;
constexpr float Ladder_Down_Speed = 14.0f;
constexpr float Ladder_Brake = 36.0f;

float Body_Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// v braked towards 0 by amount, stopping at 0 instead of passing it.
float Brake(float v, float amount)
{
    // With v = 0.2 and amount = 0.5 this gives -0.3; the changed sign shows that zero was passed,
    // so the result is 0.
    const float braked = v - Body_Sign(v) * amount;
    return Body_Sign(braked) != Body_Sign(v) ? 0.0f : braked;
}

// The body's records keep the names they were hashed under when they were the character's own.
struct Body_Names {
    // These strings are hashed into the record ids, so they must stay as they are when a member is
    // renamed; several already differ from the members they stand for.
    u32 land_vel = Generate_MiniMD5("m_land_vel");
    u32 ledge_timer = Generate_MiniMD5("m_ledge_grab_timer");
    u32 ladder_timer = Generate_MiniMD5("m_ladder_grab_timer");
    u32 climbing_fast = Generate_MiniMD5("m_is_climbing_fast");
    u32 jump_counter = Generate_MiniMD5("m_jump_counter");
    u32 jump_type = Generate_MiniMD5("m_jump_type");
    u32 on_ground = Generate_MiniMD5("m_is_on_ground");
    u32 ground_counter = Generate_MiniMD5("m_ground_counter");
    u32 center = Generate_MiniMD5("m_center_modifier");
    u32 mover_on_ground = Generate_MiniMD5("m_mover_result.on_ground");
    u32 mover_wall = Generate_MiniMD5("m_mover_result.wall_lean_dir");
    u32 mover_pop_out = Generate_MiniMD5("m_mover_result.pop_out_movement");
    u32 mover_angle = Generate_MiniMD5("m_mover_result.ground_angle_rad");
    u32 mover_slope = Generate_MiniMD5("m_mover_result.ground_slope_angle");
    u32 mover_normal = Generate_MiniMD5("m_mover_result.ground_normal");
    u32 mover_slide = Generate_MiniMD5("m_mover_result.ground_slide_dir");
    u32 mover_material = Generate_MiniMD5("m_mover_result.ground_material_id");
    u32 ethereal = Generate_MiniMD5("m_ethereal");
};

const Body_Names& Body_Record_Names()
{
    static const Body_Names names;
    return names;
}

} // namespace

Player_Body::Player_Body(float fall_speed_limit) : m_fall_speed_limit(fall_speed_limit)
{
    // All zero means not on the ground and no slope, so a new body starts in the air. The memset
    // needs Move_Result to stay a plain struct.
    std::memset(&m_result, 0, sizeof(m_result));
    m_result.ground_normal = {0.0f, 1.0f};
}

// The mover ---------------------------------------------------------------------------------

void Player_Body::Sync(const Vec2& position)
{
    // No move is made, so m_result still describes the old place until the next Move, Place or
    // Hold_Still.
    if (m_mover)
        m_mover->m_loc = position;
}

Vec2 Player_Body::Take_Carried()
{
    return m_mover ? m_mover->Take_Carried() : Vec2{0.0f, 0.0f};
}

Vec2 Player_Body::Place(const Vec2& position)
{
    if (!m_mover)
        return position;
    // The carried distance is thrown away on purpose: left in the mover, it would be handed out by
    // the next Take_Carried and shift the body off its new place.
    m_mover->Take_Carried();
    m_mover->m_loc = position;
    m_result = m_mover->Move({0.0f, 0.0f}, false);
    return m_mover->m_loc;
}

void Player_Body::Hold_Still()
{
    // Refreshes m_result alone; unlike Place, it does not hand the mover's position back to the
    // caller.
    if (m_mover)
        m_result = m_mover->Move({0.0f, 0.0f}, false);
}

void Player_Body::Set_Ethereal(bool on)
{
    m_ethereal = on ? 1 : 0;
    // Forgotten when switching either way, so Stands_On_Something does not go on counting an
    // object from before the switch.
    m_object_under = no_object;
}

// Input into velocity -----------------------------------------------------------------------

float Player_Body::Ground_Velocity_X(float vx, float a, float b, float dt, float accel_scale, float decel_scale) const
{
    // The sideways axis alone decides, so a stick pushed straight up or down brakes like one at
    // rest.
    if (std::fabs(a) <= g_input_dead_zone) {
        if (vx != 0.0f)
            vx = Brake(vx, Ground_Brake * decel_scale * dt);
        return vx;
    }
    const float m = std::sqrt(a * a + b * b);
    const float cap = m < g_input_zone_start_run_vec || m_walk_only ? g_run_speed_base : g_run_speed_max;
    // The stick's whole length drives the run, not just its sideways part: (0.6, 0.8) accelerates
    // at the full 22, while Air_Velocity_X uses a alone and gets 0.6 * 17 = 10.2.
    vx += m * Body_Sign(a) * accel_scale * Ground_Accel * dt;
    if (std::fabs(vx) > cap) {
        // Speed over the cap is eased off, not cut: with a full stick held along the motion and
        // scales of 1 it falls by 30 - 22 = 8 units per second squared until it meets the cap.
        vx -= Body_Sign(vx) * Ground_Brake * decel_scale * dt;
        if (std::fabs(vx) < cap)
            vx = Body_Sign(vx) * cap;
    }
    // Tested after the acceleration: from vx = 5 with a = -1, dt = 0.1 and scales of 1, below the
    // cap, vx goes to 2.8 and then to 0.6.
    if (Body_Sign(a) != Body_Sign(vx)) {
        vx -= Body_Sign(vx) * Ground_Reverse * decel_scale * dt;
        vx = std::clamp(vx, -g_run_speed_max, g_run_speed_max);
    }
    return vx;
}

float Player_Body::Air_Velocity_X(float vx, float a, float b, float dt) const
{
    if (std::fabs(a) <= g_input_dead_zone)
        return Brake(vx, Air_Brake * dt);
    const float m = std::sqrt(a * a + b * b);
    const float cap = m < g_input_zone_start_run_vec || m_walk_only ? g_run_speed_base : g_run_speed_max;
    vx += a * Air_Accel * dt;
    if (std::fabs(vx) > cap) {
        // The pull equals the full stick's acceleration, so holding a full stick along the motion
        // keeps a speed above the cap in the air, while half a stick loses 8.5 units per second
        // squared.
        vx -= Body_Sign(vx) * Air_Accel * dt;
        if (std::fabs(vx) < cap)
            vx = Body_Sign(vx) * cap;
    }
    if (Body_Sign(a) != Body_Sign(vx)) {
        vx -= Body_Sign(vx) * Air_Reverse * dt;
        vx = std::clamp(vx, -g_run_speed_max, g_run_speed_max);
    }
    return vx;
}

// The physics step --------------------------------------------------------------------------

void Player_Body::Fall(Vec2& velocity, float gravity, float dt) const
{
    velocity.y += gravity * dt;
    // The limit must be negative: it is the lower bound and its negation the upper one, and
    // std::clamp is undefined when the bounds are swapped.
    velocity.y = std::clamp(velocity.y, m_fall_speed_limit, -m_fall_speed_limit);
}

Player_Body::Move_Outcome Player_Body::Move(Vec2& position, Vec2& velocity, float dt)
{
    // Works without a mover, and leaves m_result, m_land_vel and the wall timer as they were.
    if (m_ethereal) {
        position = {position.x + velocity.x * dt, position.y + velocity.y * dt};
        if (m_mover)
            m_mover->m_loc = position;
        return {false, false};
    }
    float dx = velocity.x * dt;
    const float dy = velocity.y * dt;
    if (m_result.slope_degrees > Steep_Slope) {
        // The sideways distance that goes with dy along the slope: at 60 degrees (1.047 rad) and
        // dy = -0.1, g is about 0.058. It uses the slope found by the last move.
        const float g = -std::tan(1.57079632679f - m_result.slope_angle) * dy;
        if (dy < 0.0f) {
            // A body at rest or pushing uphill has its dx replaced by g, so it slides down instead
            // of standing on the slope.
            if (Body_Sign(dx) != Body_Sign(g) || std::fabs(g) > std::fabs(dy))
                dx = g;
        } else if (Body_Sign(dx) == Body_Sign(g)) {
            // While rising, g points uphill, so a push into the slope is dropped and cannot carry
            // the body up it.
            dx = 0.0f;
        }
    }
    // Kept before m_result is overwritten. This is the mover's raw finding, not m_is_on_ground
    // with its grace.
    const bool was_airborne = !m_result.on_ground;
    const Vec2 old_position = position;
    m_mover->m_loc = position;
    m_result = m_mover->Move({dx, dy}, !was_airborne);
    position = m_mover->m_loc;
    // In the air the velocity is rebuilt from the distance covered, so a wall takes away the speed
    // into it: 0.05 covered in 0.1 seconds leaves 0.5. The mover's correction is taken out first,
    // or being pushed out of a wall would turn into speed.
    if (!m_result.on_ground) {
        // Written only in steps that end in the air and before velocity is rebuilt, so on landing
        // it still holds the fall speed of the step before.
        m_land_vel = velocity.y;
        // A move shorter than the mover's smallest is not made; keeping the velocity lets it grow
        // into one (else a slowed player at rest in the air would hang there for good).
        if (dt > 0.0f && dx * dx + dy * dy >= Movement_Util::min_movement_squared)
            velocity = {(position.x - old_position.x - m_result.correction.x) / dt,
                        (position.y - old_position.y - m_result.correction.y) / dt};
    } else if (m_result.slope_degrees < Steep_Slope && velocity.y < 0.0f) {
        // On a steeper slope the fall speed stays, since the slide in the next step is worked out
        // from dy.
        velocity.y = 0.0f;
    }
    // Runs on below zero when no wall is met. The reset comes after the subtraction, so a step
    // that touches a wall ends at exactly 1.
    m_wall_timer -= dt;
    if (m_result.wall_direction != 0.0f)
        m_wall_timer = 1.0f;
    return {true, was_airborne && m_result.on_ground && m_land_vel < Loud_Landing};
}

// Ground status -----------------------------------------------------------------------------

void Player_Body::Run_Down_Grab_Timers(float dt)
{
    m_ledge_grab_timer -= dt;
    m_ladder_grab_timer -= dt;
}

void Player_Body::Update_Ground(float dt)
{
    if (m_result.on_ground) {
        m_ground_counter = 0.0f;
        m_is_on_ground = 1;
    } else {
        m_ground_counter += dt;
        // At 60 steps per second the counter reads 0.017, 0.033 and 0.05, so the ground status
        // goes in the third step without ground. Call this after Move, whose result it reads.
        if (m_ground_counter > Ground_Grace)
            m_is_on_ground = 0;
    }
}

u32 Player_Body::Get_Ground_Value() const
{
    // The mover's own record is asked, not the last move's result: a body that went since is
    // forgotten there.
    const Collision_Body* ground = m_result.on_ground && m_mover ? m_mover->Get_Ground_Body() : nullptr;
    // Set_Airborne clears the flag tested above, so the value is 0 from then on, even while the
    // grace still counts the body as grounded.
    return ground != nullptr ? ground->Get_User_Value() : 0;
}

// The jump and the centre -------------------------------------------------------------------

void Player_Body::Start_Jump(Vec2& velocity)
{
    m_jump_type = 0;
    m_jump_counter = 0.0f;
    // Set, not added, so a jump during a fall rises as fast as one from rest. The sideways speed
    // is kept.
    velocity.y = Jump_Speed;
}

void Player_Body::Jump_Hold(Vec2& velocity, bool jump_held, float dt)
{
    m_jump_counter += dt;
    // Releasing after the timeout leaves the type at 0 and the jump at full height. Once the type
    // is 1, pressing again does not undo it.
    if (m_jump_type == 0 && !jump_held && m_jump_counter < g_jump_normal_timeout)
        m_jump_type = 1;
    if (m_jump_type == 1)
        velocity.y -= Short_Jump_Brake * dt;
}

void Player_Body::Ease_Center(const Vec2& target)
{
    // The step does not depend on dt, so the easing speed follows the call rate: from 0 towards 1
    // it goes 0.2, 0.36, 0.488.
    m_center_modifier = {m_center_modifier.x + (target.x - m_center_modifier.x) * 0.2f,
                         m_center_modifier.y + (target.y - m_center_modifier.y) * 0.2f};
}

// Held objects and the launch pad ---------------------------------------------------------

void Player_Body::Release_Ladder(float seconds)
{
    m_attached = no_object;
    m_ladder_grab_timer = seconds;
}

Vec2 Player_Body::Hang_Point(const Vec2& hook, float facing)
{
    // Facing 1, the feet hang half a width to the left of the hook, outside the ledge;
    // Ledge_Top_Point goes 0.8 of a width the other way, onto it.
    return {hook.x - facing * g_player_width * 0.5f, hook.y - g_ledge_hook_height_ofs};
}

Vec2 Player_Body::Ledge_Top_Point(const Vec2& hook, float facing)
{
    return {hook.x + facing * 0.8f * g_player_width, hook.y};
}

void Player_Body::Start_Hang(const Vec2& from, const Vec2& hook, float facing, float seconds)
{
    m_scripted_move.Start(from);
    m_scripted_move.Add_Point(Hang_Point(hook, facing), seconds);
}

void Player_Body::Start_Ledge_Climb(const Vec2& from, const Vec2& hook, float facing)
{
    const float k = m_is_climbing_fast ? 0.5f : 1.0f;
    m_scripted_move.Start(from);
    // Straight up first, then across: a single slanted path would lead through the ledge's corner.
    // The legs take 0.4 and 0.2 seconds, or 0.2 and 0.1 when climbing fast.
    m_scripted_move.Add_Point({from.x, hook.y}, 0.4f * k);
    m_scripted_move.Add_Point(Ledge_Top_Point(hook, facing), 0.2f * k);
}

float Player_Body::Ladder_Velocity_Y(float vy, float y_in, float dt)
{
    const bool pushing = std::fabs(y_in) > g_input_dead_zone;
    if (pushing && y_in > 0.0f)
        return std::min(vy + Ladder_Up_Accel * dt, g_ladder_climb_speed_max * y_in);
    // y_in is negative here, so max keeps the slide from passing the stick's share of the top
    // speed: at -0.5 the limit is -7.
    if (pushing)
        return std::max(vy - Ladder_Down_Accel * dt, Ladder_Down_Speed * y_in);
    // The size is braked and the sign put back, so it stops at 0: -3 with dt = 0.1 loses 3.6 and
    // becomes 0.
    return Body_Sign(vy) * std::max(0.0f, std::fabs(vy) - Ladder_Brake * dt);
}

Player_Body::Ladder_Step Player_Body::Climb_Ladder(Vec2& position, Vec2& velocity, const AA_Box_2D& box, float y_in,
                                                  float dt) const
{
    const bool pushing_up = std::fabs(y_in) > g_input_dead_zone && y_in > 0.0f;
    const float vy = Ladder_Velocity_Y(velocity.y, y_in, dt);
    velocity = {0.0f, vy};
    position.y += vy * dt;
    const float head = position.y + g_player_height;
    // Taken before the position is corrected below, so a head put back level with the top still
    // reports state 2.
    const bool above_top = head > box.max_y;
    bool fell_off = false;
    // The scripted move comes first: both ends hold the head and fell_off stays false, so the
    // character cannot drop off while being led onto the ladder.
    if (m_scripted_move.Is_Running()) {
        if (above_top)
            position.y = box.max_y - g_player_height;
        else if (head < box.min_y)
            position.y = box.min_y - g_player_height;
    } else if (pushing_up && above_top) {
        velocity.y = 0.0f;
        position.y = box.max_y - g_player_height;
    } else if (!pushing_up && head < box.min_y) {
        // Pushing up below the foot does not count as falling, which lets the character climb back
        // on.
        fell_off = true;
    }
    if (above_top)
        return {2, fell_off};
    // The feet are more than 1.2 below the ladder's foot. Being on top is tested first and wins on
    // a short ladder.
    if (box.min_y > position.y + 1.2f)
        return {3, fell_off};
    return {velocity.y < 0.0f ? 1u : 0u, fell_off};
}

void Player_Body::Set_Launch(const Vec2& target, bool super_launch)
{
    m_launch_target = target;
    m_super_launch = super_launch ? 1 : 0;
}

// The deterministic members -----------------------------------------------------------------

void Player_Body::Visit_Landing(Entity_State_Visitor& visitor) const
{
    // Sizes are given by hand throughout these visits: 8 for a Vec2, 4 for a float or u32, 1 for a
    // flag. Changing a member's type means changing its size here too.
    visitor.Add_Deterministic(Body_Record_Names().land_vel, &m_land_vel, 4);
}

void Player_Body::Visit_Ground(Entity_State_Visitor& visitor) const
{
    const Body_Names& n = Body_Record_Names();
    visitor.Add_Deterministic(n.ledge_timer, &m_ledge_grab_timer, 4);
    visitor.Add_Deterministic(n.ladder_timer, &m_ladder_grab_timer, 4);
    visitor.Add_Deterministic(n.climbing_fast, &m_is_climbing_fast, 1);
    visitor.Add_Deterministic(n.jump_counter, &m_jump_counter, 4);
    visitor.Add_Deterministic(n.jump_type, &m_jump_type, 4);
    visitor.Add_Deterministic(n.on_ground, &m_is_on_ground, 1);
    visitor.Add_Deterministic(n.ground_counter, &m_ground_counter, 4);
    visitor.Add_Deterministic(n.center, &m_center_modifier, 8);
}

void Player_Body::Visit_Mover(Entity_State_Visitor& visitor) const
{
    // The result is offered field by field, not as one block, so padding bytes cannot get into the
    // record.
    const Body_Names& n = Body_Record_Names();
    visitor.Add_Deterministic(n.mover_on_ground, &m_result.on_ground, 1);
    visitor.Add_Deterministic(n.mover_wall, &m_result.wall_direction, 4);
    visitor.Add_Deterministic(n.mover_pop_out, &m_result.correction, 8);
    visitor.Add_Deterministic(n.mover_angle, &m_result.slope_angle, 4);
    visitor.Add_Deterministic(n.mover_slope, &m_result.slope_degrees, 4);
    visitor.Add_Deterministic(n.mover_normal, &m_result.ground_normal, 8);
    visitor.Add_Deterministic(n.mover_slide, &m_result.lean_direction, 4);
    visitor.Add_Deterministic(n.mover_material, &m_result.surface_value, 4);
    visitor.Add_Deterministic(n.ethereal, &m_ethereal, 1);
}
