// Energy_Ball: materialising, flying with a capped acceleration, bursting.
#include "Game/Entities/Level_Obj_Defs/Energy_Ball.h"

#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

constexpr u32 Ball_Proto = 0xBB4BB37Bu;
constexpr float Materialise_Time = 1.0f;
constexpr float Flight_Time = 4.0f;
// Top speed per axis for a direction component of 1; Update multiplies it by the size of each
// component of the ball's direction.
constexpr float Top_Speed = 40.0f;
// Added to the velocity once per update, not scaled by the step.
constexpr float Acceleration = 20.0f;
// Effects A and B of a dark and of a light ball.
constexpr u32 Effect_A_Dark = 0xE64D4497u;
constexpr u32 Effect_A_Light = 0x0BDE480Au;
constexpr u32 Effect_B_Dark = 0xD02EFBA8u;
constexpr u32 Effect_B_Light = 0xC49BFB92u;

} // namespace

Energy_Ball::Energy_Ball(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
    // The level's dir_x and dir_y are written straight into m_velocity, which this class reads as
    // a direction only. The speed actually flown is kept apart in m_flight_velocity, so m_velocity
    // must keep the direction for the whole flight: the spin still reads it.
    static const u32 dir_x_id = Generate_MiniMD5("dir_x");
    static const u32 dir_y_id = Generate_MiniMD5("dir_y");
    m_accessor.Add_Float(dir_x_id, &m_velocity.x);
    m_accessor.Add_Float(dir_y_id, &m_velocity.y);
    m_view_radius = 500.0f;
    m_entity_align = entity_align_enemies;
    m_contact_damage = 1.0f;
}

u32 Energy_Ball::Effect_A_Id(s32 flow_align)
{
    // Any alignment other than dark or light gives 0, the id for no effect.
    return flow_align == Flow_Align::DARK ? Effect_A_Dark : flow_align == Flow_Align::LIGHT ? Effect_A_Light : 0;
}

u32 Energy_Ball::Effect_B_Id(s32 flow_align)
{
    return flow_align == Flow_Align::DARK ? Effect_B_Dark : flow_align == Flow_Align::LIGHT ? Effect_B_Light : 0;
}

void Energy_Ball::Initialize()
{
    Create_Protoscene(Ball_Proto, nullptr);
    // The box follows the scene's bounds; without a scene a small fixed box still lets the ball
    // touch things.
    if (Has_Proto())
        Fit_Collision_Box_Square(m_proto->Get_Bounds(), 0.5f);
    else
        Set_Collision_Box_Size(0.5f, 0.5f);
    m_state = state_initialising;
    Level_Obj_Entity::Initialize();
    m_state = state_materialising;
    m_timer = Materialise_Time;
    // Effect A starts at once but at zero intensity, so that Update can raise it together with the
    // ball's opacity. Effect B gets no such ramp and runs until launch.
    m_effect_a.Start_Effect(m_level, Effect_A_Id(m_flow_align), Station_Transform(m_position, 0.0f));
    m_effect_a.Set_Intensity(0.0f);
    m_effect_b.Start_Effect(m_level, Effect_B_Id(m_flow_align), Station_Transform(m_position, 0.0f));
}

// Ends the flight. The burst particle depends on the flow, so a neutral ball vanishes without one.
// Both effects are stopped here because they were started apart from the scene; Kill comes last.
void Energy_Ball::Burst()
{
    static const u32 burst_dark = Generate_MiniMD5("MeleeHitRightDark");
    static const u32 burst_light = Generate_MiniMD5("MeleeHitRightLight");
    if (m_flow_align == Flow_Align::DARK)
        Level_Obj_Support::Fire_Particle(m_level, burst_dark, m_position);
    else if (m_flow_align == Flow_Align::LIGHT)
        Level_Obj_Support::Fire_Particle(m_level, burst_light, m_position);
    m_effect_a.Stop();
    m_effect_b.Stop();
    Kill();
}

void Energy_Ball::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    // The base update runs first, and a ball no longer alive after it must neither move nor burst.
    if (!m_alive)
        return;
    if (m_state == state_materialising) {
        m_timer -= dt;
        // Progress from 0 to 1. Subtracting the timer from 1 works only because Materialise_Time
        // is 1; a longer time would hold k at 0 until one second was left. With 0.25 s left, k is
        // 0.75 and the scale 4 - 1.875 = 2.125; the ball shrinks from 4 to 1.5 as it becomes
        // opaque.
        const float k = std::clamp(1.0f - m_timer, 0.0f, 1.0f);
        m_scale = {4.0f - 2.5f * k, 4.0f - 2.5f * k};
        m_effect_a.Set_Intensity(k);
        if (Has_Proto()) {
            const float multiply[4] = {1.0f, 1.0f, 1.0f, k};
            const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            m_proto->Set_Visibility_Colors(multiply, add);
        }
        if (m_timer < 0.0f) {
            m_effect_b.Stop();
            m_state = state_flying;
            m_timer = Flight_Time;
            m_flight_position = m_position;
            // Limit and acceleration are fixed once, at launch, from the direction. For (0.6,
            // -0.8) the limit is (24, 32) and the acceleration (12, -16), so the ball flies at 12
            // and -16 after its first flying update and at its full 24 and -32 from the second,
            // whatever the frame time. The limit needs fabs because it is also negated as the
            // lower bound of the clamp.
            m_speed_limit = {std::fabs(m_velocity.x) * Top_Speed, std::fabs(m_velocity.y) * Top_Speed};
            m_acceleration = {m_velocity.x * Acceleration, m_velocity.y * Acceleration};
            m_flight_velocity = {0.0f, 0.0f};
            m_launched = true;
        }
        // Movement begins with the next update, even when the launch was set up in this one.
        return;
    }
    if (m_state != state_flying)
        return;
    // The spin follows the horizontal direction: its sign sets the sense, and a ball flying
    // straight up or down does not turn.
    m_rotation += m_velocity.x * 30.0f * dt;
    Collision_Manager* collision = Level_Collision(m_level);
    // Tests the box where the previous update left it, before this step's move, so a ball that
    // entered the geometry bursts one update later. Without a collision manager or box only the
    // timer ends the flight.
    const bool hit_level = collision != nullptr && m_collision_box && collision->Overlaps_Level(*m_collision_box);
    m_timer -= dt;
    if (hit_level || m_timer < 0.0f) {
        Burst();
        return;
    }
    if (m_launched) {
        m_flight_velocity.x = std::clamp(m_flight_velocity.x + m_acceleration.x, -m_speed_limit.x, m_speed_limit.x);
        m_flight_velocity.y = std::clamp(m_flight_velocity.y + m_acceleration.y, -m_speed_limit.y, m_speed_limit.y);
        m_flight_position.x += m_flight_velocity.x * dt;
        m_flight_position.y += m_flight_velocity.y * dt;
        // m_flight_position is the master copy during flight; a change made to m_position
        // elsewhere is overwritten here.
        m_position = m_flight_position;
        m_effect_a.Move(Station_Transform(m_position, 0.0f));
        // The box has to follow the move, since the next update's overlap test reads it.
        if (m_collision_box)
            m_collision_box->Set_Transform(m_position, m_rotation);
        Update_Viewport_Box();
    }
}

void Energy_Ball::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    // The flight; its two effects are only drawn.
    static const u32 flight_id = Generate_MiniMD5("Energy_Ball flight");
    // Floats go in as their bit patterns, so even the smallest difference in the flight shows. A
    // new field that steers the flight belongs here too, with the array size raised to match.
    const u32 flight[11] = {u32(m_launched),
                            State_Bits(m_flight_position.x),
                            State_Bits(m_flight_position.y),
                            State_Bits(m_speed_limit.x),
                            State_Bits(m_speed_limit.y),
                            State_Bits(m_acceleration.x),
                            State_Bits(m_acceleration.y),
                            State_Bits(m_flight_velocity.x),
                            State_Bits(m_flight_velocity.y),
                            u32(m_state),
                            State_Bits(m_timer)};
    visitor.Add_Deterministic(flight_id, flight, sizeof flight);
}
