// Bullet_Entity: a bullet's step, its timed changes, its capture by a shield and its death.
#include "Game/Bullets/Gameplay/Bullet_Entity.h"

#include "Game/Bullets/Gameplay/Bullet_Absorber.h"
#include "Game/Bullets/Gameplay/Bullet_Gfx_Manager.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Collision/Cast_Helper.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Entities/Core/Level_Services.h"
#include "System/Audio/Audio_Event.h"

#include "Core/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

// Sets up one bullet or beam from a template, advances its timed changes and its flight into an
// absorber, and takes it apart when it dies. Most of the moving state sits in the hot record
// behind m_data, which must be set before Init runs. A beam goes through two calls: Beam_Step
// grows, turns and expires it, and Finish_Beam then draws it at whatever length is left. Endings
// here go through Kill, except a completed capture, which writes its kill type directly.
constexpr s32 k_Audio_Hit_Level = 67;
constexpr s32 k_Audio_Beam_Loop = 73;
constexpr float k_Entity_Pi = 3.14159265358979323846f;
// Where the edge of a beam that hit nothing sits: one step of growth past its end.
constexpr float k_Edge_Lead = 1.0f / 60.0f;

// Angles run clockwise from up: 0 gives {0, 1} and pi/2 gives {1, 0}, which is why the sine fills
// x.
Vec2 Direction_Of(float angle) { return {std::sin(angle), std::cos(angle)}; }

float Length(const Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Particle_Manager* Particles(const Bullet_Manager& manager)
{
    const Level_Services* level = manager.Get_Level_Services();
    return level != nullptr ? level->particles : nullptr;
}

} // namespace

void Bullet_Entity::Init(const Bullet_Template& tmpl, Bullet_Gfx_Manager& gfx, bool level_collision, bool spawned_outside)
{
    Bullet_Frequent_Data& d = *m_data;
    d.m_info_row = Bullet_Type::Row_Of(tmpl.m_type, tmpl.m_alignment);
    const Bullet_Info& info = d.Get_Info();
    // Assigns the whole flag word, so an earlier kill type and the started, caught and modifier
    // bits are gone before the Set calls below add theirs. Side 1 becomes 0x10 and side 2 becomes
    // 0x20; the mask keeps larger values out of the started bit at 0x40.
    d.m_flags = static_cast<u16>((static_cast<u32>(tmpl.m_owner_side) & 3u) << Bullet_Frequent_Data::side_shift);
    if (tmpl.m_follow_position)
        d.Set(Bullet_Frequent_Data::follow_position);
    if (tmpl.m_follow_angle)
        d.Set(Bullet_Frequent_Data::follow_angle);
    if (spawned_outside)
        d.Set(Bullet_Frequent_Data::been_outside);
    if (!tmpl.m_ignore_collisions && level_collision && info.m_collides_with_level != 0)
        d.Set(Bullet_Frequent_Data::collides);
    // Most bullets fall with no gravity: theirs stays out of the step's cache line. Any bits but
    // +0's count, so that a step without it adds exactly what adding +0 times the step did.
    m_gravity = tmpl.m_gravity;
    if (std::bit_cast<u32>(m_gravity.x) != 0 || std::bit_cast<u32>(m_gravity.y) != 0)
        d.Set(Bullet_Frequent_Data::has_gravity);
    d.m_start_delay = tmpl.m_start_delay;
    d.m_age = 0.0f;
    d.m_event_timer = 0.0f;
    d.m_lifetime = tmpl.m_lifetime;
    d.m_position = tmpl.m_position;
    d.m_move_speed = tmpl.m_move_speed;
    d.m_extra_vel = {0.0f, 0.0f};
    d.m_ang_vel = tmpl.m_ang_vel;
    d.m_ang_vel_rate = tmpl.m_ang_vel_rate;
    d.m_accel = tmpl.m_accel;
    Set_Angle(tmpl.m_direction);
    m_absorber = nullptr;
    m_modifier_count = 0;
    m_next_event = 0;
    m_alignment = tmpl.m_alignment;
    m_time_caught = 0.0f;
    m_beam_length = 0.0f;
    m_damage = info.m_damage;
    m_beam_stopped = false;
    m_beam_edge_off = false;
    // Stays -1 for a plain bullet, and also for a beam when Add_Beam has no free slot; such a beam
    // still lives and collides but has no graphics.
    m_beam_gfx = -1;
    if (Bullet_Type::Is_Beam(tmpl.m_type)) {
        m_beam_gfx = gfx.Add_Beam(info.m_gfx_index);
        // The loop runs silent until the beam's first step.
        m_beam_loop = Audio_Event::Play_At(k_Audio_Beam_Loop, d.m_position);
        m_beam_loop.Set_Volume(0.0f);
    }
}

// Writes angle and direction together, because m_dir_vec must stay the unit vector of m_angle:
// Finish_Beam places the beam's end by the vector but turns its effects by the angle.
void Bullet_Entity::Set_Angle(float angle)
{
    m_data->m_angle = angle;
    m_data->m_dir_vec = Direction_Of(angle);
}

void Bullet_Entity::Kill(u32 kill_type, Bullet_Manager& manager)
{
    Bullet_Frequent_Data& d = *m_data;
    Bullet_Gfx_Manager& gfx = manager.Get_Gfx();
    d.Set_Kill_Type(kill_type);
    if (kill_type == Bullet_Status::hit_level)
        Audio_Event::Play_At(k_Audio_Hit_Level, d.m_position);
    // A bullet still in its start delay, say age 0.2 of a delay of 0.5, goes without a death
    // effect or a beam flash.
    if ((kill_type == Bullet_Status::killed || kill_type == Bullet_Status::hit_player) && !d.Is_Waiting()) {
        Bullet_Effects::Spawn(Particles(manager), d.Get_Info().m_death_effect, d.m_position, d.m_dir_vec);
        // Has to come before Set_Beam_Flash below, which reads this mark to choose between a fade
        // and an immediate end.
        if (m_beam_gfx >= 0)
            gfx.Flag_Beam_Flash(m_beam_gfx);
    }
    if (m_beam_gfx >= 0) {
        gfx.Set_Beam_Flash(m_beam_gfx);
        // The graphics manager frees the slot by itself once the beam's life has run out. The
        // index must be forgotten here, since the slot may later belong to another beam.
        m_beam_gfx = -1;
    }
    Bullet_Effects::Stop(m_beam_active_effect);
    Bullet_Effects::Stop(m_beam_edge_effect);
    m_beam_loop.Stop();
    m_beam_loop = JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control();
    d.Clear(Bullet_Frequent_Data::caught);
    m_absorber = nullptr;
    Set_Collision_Object(nullptr);
}

void Bullet_Entity::Set_Collision_Object(Collision_Object* object)
{
    // Dropping this reference need not destroy a counted object, so the old one is first cut off
    // from its owner and disabled.
    if (m_col_obj) {
        m_col_obj->Set_Owner_Value(nullptr);
        m_col_obj->Disable();
    }
    m_col_obj = object;
}

// Stores nothing and returns false once max_modifiers changes are running. The flag goes up with
// the count, so that a step can tell from the hot data alone whether Advance_Modifiers has work.
bool Bullet_Entity::Add_Modifier(const Modifier& modifier)
{
    if (m_modifier_count >= max_modifiers) {
        JQZ_LOG_WARNING("Bullet doesn't have enough space for modifiers, failing.");
        return false;
    }
    m_modifiers[m_modifier_count++] = modifier;
    m_data->Set(Bullet_Frequent_Data::has_modifiers);
    return true;
}

// Adds rate times dt for each change, and on the step that reaches the duration writes the target
// itself, so neither rounding nor a long step overshoots. Speed 2 to 5 in 0.5 s has rate 6: with
// steps of 0.2 s it goes 3.2, 4.4, and then 5 instead of 5.6.
bool Bullet_Entity::Advance_Modifiers(float dt)
{
    Bullet_Frequent_Data& d = *m_data;
    bool turning = false;
    for (u32 i = 0; i < m_modifier_count;) {
        Modifier& m = m_modifiers[i];
        m.m_elapsed += dt;
        const bool done = m.m_elapsed >= m.m_duration;
        switch (m.m_kind) {
        case modifier_turn:
            Set_Angle(done ? m.m_target : d.m_angle + m.m_rate * dt);
            // Also true on the step that ends the turn, so that Beam_Step does not add angular
            // velocity on top of the target angle.
            turning = true;
            break;
        case modifier_ang_vel:
            d.m_ang_vel = done ? m.m_target : d.m_ang_vel + m.m_rate * dt;
            break;
        case modifier_speed:
            d.m_move_speed = done ? m.m_target : d.m_move_speed + m.m_rate * dt;
            break;
        default:
            d.m_extra_vel = done ? Vec2{m.m_target, m.m_target_2}
                                 : Vec2{d.m_extra_vel.x + m.m_rate * dt, d.m_extra_vel.y + m.m_rate_2 * dt};
            break;
        }
        if (done)
            m = m_modifiers[--m_modifier_count];  // the last takes its place and is advanced next
        else
            ++i;
    }
    if (m_modifier_count == 0)
        d.Clear(Bullet_Frequent_Data::has_modifiers);
    return turning;
}

bool Bullet_Entity::Leave_Or_Hit_Level(const Vec2& from, bool inside, Bullet_Manager& manager)
{
    Bullet_Frequent_Data& d = *m_data;
    const Vec2 back{-d.m_dir_vec.x, -d.m_dir_vec.y};
    if (inside) {
        // The bullet has already moved into the wall, so the effect is placed halfway back along
        // the move: from x = 1.0 to x = 1.4 it appears at 1.2.
        Bullet_Effects::Spawn(Particles(manager), d.Get_Info().m_hit_level_effect,
                              {0.5f * (from.x + d.m_position.x), 0.5f * (from.y + d.m_position.y)}, back);
        Kill(Bullet_Status::hit_level, manager);
        return true;
    }
    if (!manager.Hit_Spider_Boss(*this))
        return false;
    Bullet_Effects::Spawn(Particles(manager), d.Get_Info().m_hit_level_effect, d.m_position, back);
    Kill(Bullet_Status::hit_level, manager);
    return true;
}

void Bullet_Entity::Beam_Step(float dt, Bullet_Manager& manager)
{
    Bullet_Frequent_Data& d = *m_data;
    const Bullet_Info& info = d.Get_Info();
    d.Set(Bullet_Frequent_Data::started);
    d.m_event_timer += dt;
    // Growth uses the speed from before this step's changes and acceleration: speed 10 and dt 0.1
    // add 1.0. A negative speed shrinks the beam, but not below zero.
    m_beam_length = std::clamp(m_beam_length + d.m_move_speed * dt, 0.0f, info.m_beam_max_length);
    // A cut lasts for one step. Mark_Beam_Stopped must be called again after this point for
    // Finish_Beam to keep the edge at the hit.
    m_beam_stopped = false;
    const bool turning = d.Has(Bullet_Frequent_Data::has_modifiers) && Advance_Modifiers(dt);
    const float w = d.m_ang_vel + d.m_ang_vel_rate * dt;
    d.m_move_speed += d.m_accel * dt;
    // A running turn owns the angle. The angular velocity still takes up its rate, but is not
    // applied until the turn is over.
    if (!turning && w != 0.0f)
        Set_Angle(d.m_angle + w * dt);
    d.m_ang_vel = w;
    if (d.m_event_timer >= d.m_lifetime) {
        Kill(Bullet_Status::killed, manager);
        return;
    }
    if (m_col_obj) {
        // The centre lies half the length along the beam's own y axis, at 3 for a length of 6, so
        // the box follows both growth and the previous step's shortening.
        m_col_obj->Set_Box(info.m_collision_radius, m_beam_length, {0.0f, 0.5f * m_beam_length});
        m_col_obj->Set_Transform(d.m_position, d.m_angle);
    }
}

void Bullet_Entity::Finish_Beam(Bullet_Manager& manager)
{
    Bullet_Frequent_Data& d = *m_data;
    // Passes over beams that died in this step, whose graphics and effects Kill has already
    // released, and beams that have not had their first step.
    if (!d.Is_Alive() || !d.Has(Bullet_Frequent_Data::started))
        return;
    const Bullet_Info& info = d.Get_Info();
    const Vec2 end{d.m_position.x + d.m_dir_vec.x * m_beam_length, d.m_position.y + d.m_dir_vec.y * m_beam_length};
    manager.Get_Gfx().Update_Beam(m_beam_gfx, d.m_position, end, info.m_beam_draw_width, info.m_beam_draw_param);
    // Half a turn is added so that the effect at the source faces against the beam.
    Bullet_Effects::Hold(Particles(manager), m_beam_active_effect, info.m_beam_active_effect, d.m_position, d.m_angle + k_Entity_Pi);
    // At speed 30 a growing beam has its edge 0.5 ahead of its end; a beam cut by a hit keeps it
    // exactly on the end.
    const float lead = m_beam_stopped ? 0.0f : d.m_move_speed * k_Edge_Lead;
    Bullet_Effects::Hold(Particles(manager), m_beam_edge_effect, info.m_beam_edge_effect,
                {end.x + d.m_dir_vec.x * lead, end.y + d.m_dir_vec.y * lead}, d.m_angle);
    // Applied again after Hold, because the effect may not have existed yet when Zero_Beam_Edge
    // ran.
    if (m_beam_edge_off && m_beam_edge_effect)
        m_beam_edge_effect->Set_Rate(0.0f);
    m_beam_loop.Set_Volume(1.0f);
    m_beam_loop.Set_3D_Attributes({d.m_position.x, d.m_position.y, 0.0f}, {0.0f, 0.0f, 0.0f});
}

void Bullet_Entity::Zero_Beam_Edge()
{
    m_beam_edge_off = true;
    if (m_beam_edge_effect)
        m_beam_edge_effect->Set_Rate(0.0f);
}

// Moves a caught bullet at a fixed 20 units a second. m_extra_vel serves only as a heading here:
// the pull bends it, and its length is divided out before the move. Without an absorber the target
// is the bullet's own position, so the distance is 0 and the flight ends at once.
void Bullet_Entity::Absorbed_Flight(float dt, Bullet_Manager& manager)
{
    Bullet_Frequent_Data& d = *m_data;
    m_time_caught += dt;
    const Vec2 target = m_absorber != nullptr ? m_absorber->Get_Position() : d.m_position;
    const Vec2 to{target.x - d.m_position.x, target.y - d.m_position.y};
    const float dist = Length(to);
    // Close by, or after half a second, the bullet heads straight for the absorber, which stops it
    // from circling. This branch also keeps a distance of zero away from the divisions below.
    if (m_time_caught > 0.5f || dist < 1.5f) {
        d.m_extra_vel = to;
    } else {
        d.m_extra_vel.x += to.x / dist * 35.0f * dt;
        d.m_extra_vel.y += to.y / dist * 35.0f * dt;
    }
    const float speed = Length(d.m_extra_vel);
    if (speed > 0.0f) {
        d.m_position.x += d.m_extra_vel.x / speed * 20.0f * dt;
        d.m_position.y += d.m_extra_vel.y / speed * 20.0f * dt;
    }
    // The distance was measured before this step's move. No Kill is needed, as Try_Absorb refuses
    // beams and so there are no beam graphics or loop to release; the bullet also gets no render
    // entry for this step.
    if (dist < 0.2f) {
        if (m_absorber != nullptr)
            m_absorber->Absorb_One();
        d.Set_Kill_Type(Bullet_Status::absorbed_shield);
        d.Clear(Bullet_Frequent_Data::caught);
        m_absorber = nullptr;
        return;
    }
    // Shrinks the bullet on its way in: full size from 1.5 units out, about 0.67 at 1 unit, and no
    // smaller than 0.2.
    manager.Queue_Render(d, std::clamp(dist * 0.6666667f, 0.2f, 1.0f));
}

// An absolute target is taken as it stands, with no search for the shorter way round: from 0.5 to
// 6.0 in 2 s turns at 2.75 radians a second.
void Bullet_Entity::Turn_To(float target, float seconds, bool relative)
{
    Bullet_Frequent_Data& d = *m_data;
    const float end = relative ? d.m_angle + target : target;
    if (seconds <= 0.0f)
        Set_Angle(end);
    else
        Add_Modifier({modifier_turn, 0.0f, seconds, (end - d.m_angle) / seconds, 0.0f, end, 0.0f});
    // Otherwise the old spin would take over again as soon as the turn ended.
    d.m_ang_vel = 0.0f;
}

void Bullet_Entity::Set_Ang_Vel(float value, float seconds)
{
    Bullet_Frequent_Data& d = *m_data;
    if (seconds <= 0.0f)
        d.m_ang_vel = value;
    else
        Add_Modifier({modifier_ang_vel, 0.0f, seconds, (value - d.m_ang_vel) / seconds, 0.0f, value, 0.0f});
    // With the rate left in place, the angular velocity would drift away from the value just asked
    // for.
    d.m_ang_vel_rate = 0.0f;
}

void Bullet_Entity::Change_Speed(float value, float seconds)
{
    Bullet_Frequent_Data& d = *m_data;
    if (seconds <= 0.0f)
        d.m_move_speed = value;
    else
        Add_Modifier({modifier_speed, 0.0f, seconds, (value - d.m_move_speed) / seconds, 0.0f, value, 0.0f});
    d.m_accel = 0.0f;
}

// Needs both rates and both targets of a Modifier, x in the first and y in the second;
// Advance_Modifiers handles it in its default case.
void Bullet_Entity::Change_Velocity(float x, float y, float seconds)
{
    Bullet_Frequent_Data& d = *m_data;
    if (seconds <= 0.0f)
        d.m_extra_vel = {x, y};
    else
        Add_Modifier({modifier_velocity, 0.0f, seconds, (x - d.m_extra_vel.x) / seconds, (y - d.m_extra_vel.y) / seconds,
                      x, y});
}

void Bullet_Entity::Set_Target(const Vec2& position, float angle)
{
    Bullet_Frequent_Data& d = *m_data;
    const bool beam = Is_Beam();
    // A beam follows its source for as long as it lives, but a bullet only during its start delay;
    // after that it flies on its own.
    if (beam ? !(d.m_event_timer < d.m_lifetime) : !d.Is_Waiting())
        return;
    if (d.Has(Bullet_Frequent_Data::follow_position))
        d.m_position = position;
    if (d.Has(Bullet_Frequent_Data::follow_angle))
        Set_Angle(angle);
    if (m_col_obj)
        m_col_obj->Set_Transform(d.m_position, d.m_angle);
}

bool Bullet_Entity::Try_Absorb(Bullet_Absorber& absorber)
{
    Bullet_Frequent_Data& d = *m_data;
    if (Is_Caught() || Is_Beam() || !d.Is_Alive() || d.Is_Waiting())
        return false;
    const Vec2 at = absorber.Get_Position();
    const Vec2 to{at.x - d.m_position.x, at.y - d.m_position.y};
    if (Length(to) > absorber.Get_Radius())
        return false;
    d.Set(Bullet_Frequent_Data::caught);
    m_absorber = &absorber;
    m_time_caught = 0.0f;
    // The heading starts as the direction of flight, so the bullet curves towards the absorber
    // instead of snapping round. Any extra velocity it had is lost.
    d.m_extra_vel = d.m_dir_vec;
    return true;
}
