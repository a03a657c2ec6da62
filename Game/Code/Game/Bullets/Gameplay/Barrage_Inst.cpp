// Barrage_Inst: start direction, the wave with its fan, line and curve, repeats and events.
#include "Game/Bullets/Gameplay/Barrage_Inst.h"

#include "Game/Bullets/Gameplay/Bullet_Gfx_Manager.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Gameplay/Bullet_Effects.h"
#include "Game/Bullets/Gameplay/Bullet_Player_Hits.h"
#include "Game/Bullets/Gameplay/Bullet_Step.h"
#include "Game/Bullets/Gameplay/Spider_Hit_Receiver.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Collision/Cast_Helper.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Level_Services.h"
#include "System/Audio/Audio_Event.h"

#include "Core/Log.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

// Runs one barrage from its spawn record to its end. Init settles the definition and the
// directions, which are kept in radians, and fills m_template; Spawn_Wave copies that template for
// each wave it fires, while a spawner fires none and acts through its events. Step queues repeats
// and runs timed events, and Update advances the barrage's event timer, moves the bullets,
// resolves their hits and decides whether the barrage is still alive. These methods share
// m_bullets, where only the first m_bullet_count entries count, until Release_Bullets hands them
// back.
constexpr float k_Pi = 3.14159265358979323846f;
constexpr float k_Deg_To_Rad = k_Pi / 180.0f;
constexpr float k_Rad_To_Deg = 180.0f / k_Pi;
constexpr s32 k_Audio_Small_Wave = 68;
constexpr s32 k_Audio_Big_Wave = 69;
// A wave of 6 or more bullets gets the big sound, so 5 is the largest small wave.
constexpr u32 k_Small_Wave = 6;
// Entity types that beams of the enemy side break.
constexpr s32 k_Breakable_Types[] = {20, 37};
constexpr s32 k_Enemy_Type = 54;
// "boss_spider"
constexpr u32 k_Spider_Item = 0x8503D1C0;
// Damage type of a beam striking an object.
constexpr u32 k_Object_Damage_Type = 8;

// The arguments of atan2 are swapped on purpose: angles run clockwise from +y, so a target
// straight along +x gives pi/2 and one along +y gives 0.
float Angle_To(const Vec2& from, const Vec2& to) { return std::atan2(to.x - from.x, to.y - from.y); }

// An enemy's collision object carries its index among the definition's shapes as its id; the weak
// point is the shape the definition names so.
bool Barrage_Is_Spider_Weak_Point(const Entity_Base& owner, s32 shape)
{
    const auto* enemy = dynamic_cast<const Actor_Enemy*>(&owner);
    // The sign is tested before the cast, since a negative shape would turn into a huge unsigned
    // index.
    if (enemy == nullptr || shape < 0 || static_cast<u32>(shape) >= enemy->Get_Def().collisions.Size())
        return false;
    return enemy->Get_Def().collisions[static_cast<u32>(shape)].name == Spider_Hit_Receiver::weak_point_id;
}

} // namespace

// Leaves everything but m_def untouched when no definition is found. On success it overwrites the
// whole running state and sets m_bullet_count to 0 without releasing anything, so bullets of an
// earlier run must have gone through Release_Bullets first.
bool Barrage_Inst::Init(u32 id, const Barrage_Spawn& record)
{
    // A definition carried by the record wins over the lookup, because nested definitions cannot
    // be found by id.
    m_def = record.m_def;
    if (!m_def) {
        Barrage_Def_Manager* defs = Level_Barrage_Defs(m_manager.Get_Level());
        if (defs == nullptr) {
            JQZ_LOG_ERROR("Barrage not found: 0x%08X", record.m_def_id);
            return false;
        }
        m_def = defs->Get_Def(record.m_def_id, record.m_variant);
    }
    if (!m_def)
        return false;
    const Barrage_Def& def = *m_def;
    m_id = id;
    m_alive = true;
    m_root = record.m_root;
    m_key = record.m_key;
    m_variant = record.m_variant;
    m_owner_id = record.m_owner_id;
    m_owner_side = record.m_owner_side;
    m_marked = false;
    m_event_timer = 0.0f;
    // -1 means no event is left to run; Step tests for it before it indexes the events.
    m_next_event = def.Get_Event_Count() > 0 ? 0 : -1;
    m_repeat_counter = 1;
    m_repeat_timer = def.m_repeats_delay;
    m_spawner = def.Is_Spawner();
    // align_undefined in the record leaves the choice to the definition; any other request
    // overrides it.
    m_alignment = record.m_align_request == Barrage_Def::align_undefined ? def.m_flow_align : record.m_align_request;
    m_bullet_count = 0;

    const float a0 = record.m_direction * k_Deg_To_Rad;
    m_origin = record.m_position;
    const Vec2 spawn_pos{m_origin.x + def.m_spawn_pos_offset.x, m_origin.y + def.m_spawn_pos_offset.y};
    const s64 start = Truncate_To_S64(def.m_start_dir);
    // A repeat arrives with its direction already worked out by the root's Step, so it is taken as
    // it is. Applying the start direction again would turn or re-aim each repeat.
    if (def.m_repeats > 0 && !m_root) {
        m_initial_dir = a0;
    } else if (start == 65535 || start == Barrage_Def::dir_initial) {
        m_initial_dir = a0;
    } else if (start == Barrage_Def::dir_player) {
        Vec2 players[2];
        const u32 count = m_manager.Get_Player_Positions(players);
        // The record's direction stands when there is no player to aim at.
        m_initial_dir = a0;
        if (count > 0) {
            u32 nearest = 0;
            float best = 0.0f;
            for (u32 i = 0; i < count; ++i) {
                const float dx = players[i].x - spawn_pos.x, dy = players[i].y - spawn_pos.y;
                const float d2 = dx * dx + dy * dy;
                // Squared distances are enough to compare; the i == 0 test seeds best, so its
                // starting 0 never wins.
                if (i == 0 || d2 < best) {
                    best = d2;
                    nearest = i;
                }
            }
            m_initial_dir = Angle_To(spawn_pos, players[nearest]);
        }
    } else {
        // The start direction is in degrees here. A relative start of 90 with a record direction
        // of 30 gives 120 degrees, an absolute one stays 90.
        m_initial_dir = def.m_start_dir * k_Deg_To_Rad + (def.m_dir_is_relative ? a0 : 0.0f);
    }

    m_repeat_dir = m_initial_dir;
    // The repeats sweep a cone centred on the start direction, so the first wave begins half a
    // cone back. The size is subtracted as radians: a cone of 1.0 around 0.5 starts at 0.0. Only
    // the root shifts, as its repeats inherit the shifted direction through m_repeat_dir.
    if (def.m_repeats_cone_size != 0.0f && m_root) {
        m_initial_dir -= def.m_repeats_cone_size * 0.5f;
        m_repeat_dir -= def.m_repeats_cone_size * 0.5f;
    }

    Bullet_Template& t = m_template;
    t = Bullet_Template{};
    t.m_position = spawn_pos;
    t.m_direction = m_initial_dir;
    const bool beam = Bullet_Type::Is_Beam(def.m_bullet_type);
    // Bullets follow the position only if they all start from one point; a beam does so in any
    // case.
    t.m_follow_position = beam || (def.m_spawn_pos_inc.x == 0.0f && def.m_spawn_pos_inc.y == 0.0f);
    // For a beam the angle is followed only when it does not rotate by itself, for other bullets
    // only when the wave has no direction step between them.
    t.m_follow_angle = beam ? (def.m_ang_vel == 0.0f && def.m_ang_vel_rate == 0.0f) : def.m_dir_inc == 0.0f;
    t.m_ignore_collisions = def.m_ignore_collisions;
    if (t.m_direction == 65534.0f) {
        Vec2 players[2];
        if (m_manager.Get_Player_Positions(players) > 0)
            t.m_direction = Angle_To(spawn_pos, players[0]);
    }
    // A cone is centred by starting half its size back. A full circle has no middle to centre on,
    // so it starts at the direction itself, and a cone of 0 is left alone too.
    if (Cone_Whole_Degrees(def.m_dir_cone_size) % 360u != 0)
        t.m_direction -= def.m_dir_cone_size * 0.5f;
    t.m_start_delay = 0.0f;
    t.m_lifetime = def.m_lifetime;
    t.m_ang_vel = def.m_ang_vel;
    t.m_ang_vel_rate = def.m_ang_vel_rate;
    t.m_move_speed = def.m_move_speed;
    t.m_accel = def.m_accel_rate;
    t.m_gravity = def.m_gravity;
    t.m_type = def.m_bullet_type;
    t.m_alignment = m_alignment;
    t.m_owner_side = m_owner_side;
    t.m_owner_id = m_owner_id;

    m_initialised = true;
    // A spawner has no bullets of its own; its events start nested barrages from Step.
    if (!m_spawner)
        Spawn_Wave();
    return true;
}

// Fires all bullets at once from a local copy of m_template that is advanced after each one. The
// member itself stays at the wave's base, which the sound and the repeats use afterwards.
void Barrage_Inst::Spawn_Wave()
{
    const Barrage_Def& def = *m_def;
    // The definitions keep to max_bullets; a count past it is cut here rather than written past.
    const u32 n = std::min(def.m_num_bullets, max_bullets);
    Bullet_Template t = m_template;
    Vec2 step = def.m_spawn_pos_inc;
    // Spread lays the bullets on a line through the base position, replacing the definition's own
    // position step. With 5 bullets and a spread of 4 the gap is 1 and they sit at -2, -1, 0, 1
    // and 2. The n > 1 test keeps the gap from dividing by zero.
    if (def.m_spread_size > 0.0f && n > 1) {
        // Flight at angle a goes along (sin a, cos a), so this unit vector is at right angles to
        // it.
        const Vec2 u{std::cos(m_initial_dir), -std::sin(m_initial_dir)};
        const float gap = def.m_spread_size / static_cast<float>(n - 1);
        step = {u.x * gap, u.y * gap};
        t.m_position.x -= u.x * def.m_spread_size * 0.5f;
        t.m_position.y -= u.y * def.m_spread_size * 0.5f;
    }
    const bool curve = std::fabs(def.m_dir_cone_curve) > 0.0f || def.m_move_speed_spread;
    for (u32 i = 0; i < n; ++i) {
        if (curve) {
            // Maps the wave onto half a sine period, 0 at the first bullet and pi at the last.
            // With 5 bullets the sine runs 0, 0.71, 1, 0.71, 0; a single bullet uses 0 to avoid
            // dividing by n - 1.
            const float s = n < 2 ? 0.0f : static_cast<float>(i) * k_Pi / static_cast<float>(n - 1);
            float v = std::sin(s);
            // A curve of zero or more inverts the sine, so the middle bullet has the least delay
            // and the ends the most; a negative curve makes the middle the last to start.
            if (def.m_dir_cone_curve >= 0.0f)
                v = 1.0f - v;
            // Set afresh for each bullet, so with a curve the delay comes from the sine and not
            // from the running increments.
            t.m_start_delay = v * std::fabs(def.m_dir_cone_curve);
            // Takes off up to half the speed: at v = 1 a base speed of 10 becomes 5, at v = 0 it
            // stays 10.
            if (def.m_move_speed_spread)
                t.m_move_speed = def.m_move_speed - def.m_move_speed * v * 0.5f;
        }
        const Bullet_Ref bullet = m_manager.Spawn_Bullet();
        // When the pool refuses a bullet, m_bullets stays packed but the template still advances,
        // so the others keep their places in the pattern and an index in m_bullets need not be the
        // place in the wave.
        if (bullet.m_entity != nullptr) {
            m_manager.Init_Bullet(*bullet.m_entity, t);
            m_bullets[m_bullet_count++] = bullet;
        }
        t.m_position.x += step.x;
        t.m_position.y += step.y;
        t.m_direction += def.m_dir_inc;
        t.m_ang_vel += def.m_ang_vel_inc;
        t.m_move_speed += def.m_move_speed_inc;
        t.m_accel += def.m_accel_inc;
        t.m_start_delay += def.m_delay_inc;
    }
    Audio_Event::Play_At(n < k_Small_Wave ? k_Audio_Small_Wave : k_Audio_Big_Wave, m_template.m_position);
    m_repeat_counter = 1;
    m_repeat_timer = def.m_repeats_delay;
}

// The counter starts at 1 for the root's own wave. With m_repeats at 3 this holds for counters 1
// and 2 and ends at 3. Marking for death clears m_root and so ends it at once.
bool Barrage_Inst::More_Repeats() const { return m_root && m_def->m_repeats >= 2 && m_repeat_counter < m_def->m_repeats; }

// Does not advance the event timer; Update does, so events are judged against the time reached by
// the last Update.
void Barrage_Inst::Step(float dt)
{
    if (!m_alive || !m_def)
        return;
    const Barrage_Def& def = *m_def;
    if (m_root && def.m_repeats > 1) {
        m_repeat_timer -= dt;
        // Loops so that a long dt still yields each repeat that fell due. The counter bounds the
        // loop even with a delay of 0, and m_repeats of 3 queues two more waves, making three in
        // all.
        while (m_repeat_timer <= 0.0f && m_repeat_counter <= def.m_repeats) {
            ++m_repeat_counter;
            if (m_repeat_counter > def.m_repeats)
                break;
            m_repeat_dir += def.m_repeats_dir_inc;
            // Adding the delay rather than resetting it carries the overshoot forward, so the
            // repeats do not drift.
            m_repeat_timer += def.m_repeats_delay;
            Barrage_Spawn record;
            // Passing the family rather than m_key puts the repeats in the root's family even when
            // m_key is -1.
            record.m_key = static_cast<s32>(Get_Family());
            record.m_owner_id = 0;
            record.m_position = m_template.m_position;
            // Records carry degrees, and Init converts back to radians.
            record.m_direction = m_repeat_dir * k_Rad_To_Deg;
            record.m_def_id = def.m_id;
            record.m_variant = m_variant;
            // Keeps a repeat from making repeats of its own, and makes its Init take the direction
            // unchanged.
            record.m_root = false;
            record.m_align_request = m_alignment;
            record.m_owner_side = m_owner_side;
            record.m_def = m_def;
            m_manager.Queue_Spawn(record);
        }
    }

    const s32 count = static_cast<s32>(def.Get_Event_Count());
    if (def.m_per_bullet_event_timer) {
        // With timers per bullet each one walks the event list by its own index, and the barrage's
        // timer plays no part. Events must be listed in time order, as the walk stops at the first
        // one not yet due.
        for (u32 b = 0; b < m_bullet_count; ++b) {
            Bullet_Entity& bullet = *m_bullets[b].m_entity;
            while (bullet.m_data->Is_Alive() && bullet.m_next_event >= 0 && bullet.m_next_event < count &&
                   bullet.m_data->m_event_timer >= def.Get_Event(static_cast<u32>(bullet.m_next_event)).m_when) {
                Apply_Event(def.Get_Event(static_cast<u32>(bullet.m_next_event)), bullet);
                ++bullet.m_next_event;
            }
        }
        return;
    }
    // Runs as many events as have fallen due, in list order; one listed early with a late time
    // holds back those after it.
    while (m_next_event >= 0 && m_next_event < count && m_event_timer >= def.Get_Event(static_cast<u32>(m_next_event)).m_when) {
        const Barrage_Def_Event& event = def.Get_Event(static_cast<u32>(m_next_event));
        if (m_spawner) {
            if (event.m_barrage_def) {
                const Barrage_Def& nested = *event.m_barrage_def;
                const s64 start = Truncate_To_S64(nested.m_start_dir);
                const float dir = start == 65535 || start == Barrage_Def::dir_initial ? m_initial_dir : m_template.m_direction;
                Spawn_Nested(nested, m_origin, dir, m_key);
                // Turns the template for the next event, so a spawner's successive barrages fan
                // out by the nested definition's direction step.
                m_template.m_direction += nested.m_dir_inc;
            }
        } else if (event.m_event_type == Barrage_Def_Event::event_spawn_barrage && event.m_barrage_def &&
                   event.m_barrage_def->m_base_spawn_pos) {
            // A barrage started from the origin is spawned once, through the first bullet; going
            // through every bullet would stack copies on the same point.
            if (m_bullet_count > 0)
                Apply_Event(event, *m_bullets[0].m_entity);
            else
                Spawn_Nested(*event.m_barrage_def, m_origin, m_initial_dir, m_key);  // every bullet was refused by the pool
        } else {
            for (u32 b = 0; b < m_bullet_count; ++b)
                if (m_bullets[b].m_data->Is_Alive())
                    Apply_Event(event, *m_bullets[b].m_entity);
        }
        ++m_next_event;
    }
    // Once the last event has run the index goes to -1, which ends the walk for good.
    if (m_next_event >= count)
        m_next_event = -1;
}

void Barrage_Inst::Spawn_Nested(const Barrage_Def& nested, const Vec2& position, float direction_rad, s32 key)
{
    Barrage_Spawn record;
    record.m_key = key;
    record.m_owner_id = 0;
    record.m_position = position;
    record.m_direction = direction_rad * k_Rad_To_Deg;
    record.m_def_id = nested.m_id;
    record.m_variant = nested.m_variant;
    // A nested barrage is a root, so it works out its own start direction and runs its own
    // repeats.
    record.m_root = true;
    // Only a definition that asks for its parent's alignment gets this one's; for the others Init
    // falls back to their own.
    record.m_align_request = nested.m_flow_align == Barrage_Def::align_parent ? m_alignment : Barrage_Def::align_undefined;
    record.m_owner_side = m_owner_side;
    // The record holds a counted reference to a non-const definition, which the const parameter
    // cannot give without the cast.
    record.m_def = const_cast<Barrage_Def*>(&nested);
    m_manager.Queue_Spawn(record);
}

// The value 65535 in an event field means "leave this as it is", and each field is tested by
// itself, so one event can change the turn rate and keep the direction.
void Barrage_Inst::Apply_Event(const Barrage_Def_Event& event, Bullet_Entity& bullet)
{
    Bullet_Frequent_Data& d = *bullet.m_data;
    switch (event.m_event_type) {
    case Barrage_Def_Event::event_change_dir: {
        const s64 target = Truncate_To_S64(event.m_target_dir);
        if (target == Barrage_Def::dir_initial)
            bullet.Turn_To(m_initial_dir, event.m_seconds, false);
        else if (target != 65535)
            bullet.Turn_To(event.m_target_dir, event.m_seconds, event.m_is_relative);
        if (!Is_Special(event.m_target_ang_vel, 65535))
            bullet.Set_Ang_Vel(event.m_target_ang_vel, event.m_seconds);
        break;
    }
    case Barrage_Def_Event::event_change_speed: {
        if (!Is_Special(event.m_speed, 65535))
            bullet.Change_Speed(event.m_speed, event.m_seconds);
        // Saved before the start velocity overwrites it, so an axis without a target goes back to
        // what it had. With x at 3, a start of 10 and no target, x jumps to 10 and 3 is handed
        // over as its target.
        const Vec2 before = d.m_extra_vel;
        if (!Is_Special(event.m_start_vel.x, 65535))
            d.m_extra_vel.x = event.m_start_vel.x;
        if (!Is_Special(event.m_start_vel.y, 65535))
            d.m_extra_vel.y = event.m_start_vel.y;
        bullet.Change_Velocity(Is_Special(event.m_vel.x, 65535) ? before.x : event.m_vel.x,
                               Is_Special(event.m_vel.y, 65535) ? before.y : event.m_vel.y, event.m_seconds);
        break;
    }
    case Barrage_Def_Event::event_spawn_barrage: {
        if (!event.m_barrage_def)
            break;
        const Barrage_Def& nested = *event.m_barrage_def;
        // The nested barrage starts at the barrage's origin or where the bullet is now, as its
        // definition says.
        const Vec2 position = nested.m_base_spawn_pos ? m_origin : d.m_position;
        const float dir = Is_Special(nested.m_start_dir, Barrage_Def::dir_initial) ? m_initial_dir : d.m_angle;
        // A barrage a bullet's event starts is a family of its own.
        Spawn_Nested(nested, position, dir, -1);
        break;
    }
    default:
        JQZ_LOG_ERROR("Error! Unspecified Bullet event type: %d\n", event.m_event_type);
        break;
    }
}

void Barrage_Inst::Update(float dt)
{
    if (!m_alive || !m_def)
        return;
    const Barrage_Def& def = *m_def;
    // Advanced before the bullets move; the next Step sees the new time.
    m_event_timer += dt;
    const Cast_Helper* level = nullptr;
    // Built from the positions before this step's movement, and grown by 0.25 on each side.
    const AA_Box_2D box = m_spawner ? AA_Box_2D{0.0f, 0.0f, 0.0f, 0.0f} : Get_Bullet_Box(0.5f);
    if (!m_spawner && m_bullet_count > 0) {
        Collision_Manager* collision = m_manager.Get_Collision();
        if (collision != nullptr && box.max_x > box.min_x && box.max_y > box.min_y && m_manager.Is_Level_Collision_On() &&
            !def.m_ignore_collisions) {
            Cast_Helper& cast = m_manager.Get_Level_Cast();
            // One query for the whole barrage gathers the level geometry near it, and the bullets
            // share the result. Where it is not run, level stays null and the bullets step without
            // it.
            collision->Query_Box(cast, box, true);
            level = &cast;
        }
    }
    const u32 events = def.Get_Event_Count();
    Bullet_Player_Hits players(m_manager, box);
    const bool near_players = players.Get_Near_Count() > 0;
    const bool on_death_events = def.m_has_on_death_events;
    for (u32 b = 0; b < m_bullet_count; ++b) {
        // The bullet's hot data decides what follows; its entity is read only when needed.
        const Bullet_Ref& ref = m_bullets[b];
        const Bullet_Frequent_Data& d = *ref.m_data;
        if (!d.Is_Alive())
            continue;
        Bullet_Entity::Step(ref, dt, level, m_manager);
        const bool beam = d.Is_Beam();
        // An ordinary bullet is finished here unless a player is near or its death may set off an
        // event.
        if (!beam && !near_players && !on_death_events)
            continue;
        Bullet_Entity& bullet = *ref.m_entity;
        // The order matters for beams: walls cut the beam first, so players behind a wall are
        // tested against the shortened length.
        if (beam && d.Is_Alive() && d.Has(Bullet_Frequent_Data::collides))
            Shorten_Beam_At_Level(bullet);
        // A bullet meets only the players near the barrage; a beam may reach any.
        if (beam || near_players)
            players.Test(bullet);
        if (beam && d.Is_Alive() && d.Has(Bullet_Frequent_Data::started)) {
            // Drawn, and its edge placed, only once walls and players have cut it.
            if (bullet.Get_Owner_Side() != 1)
                Beam_Hits_Objects(bullet);
            bullet.Finish_Beam(m_manager);
        }
        // Read after all the hit tests, so a kill from any of them is seen. Only hit_level and
        // killed set off the on-death events; hit_player, for one, does not.
        const u32 kill = d.Get_Kill_Type();
        if (on_death_events && (kill == Bullet_Status::hit_level || kill == Bullet_Status::killed))
            for (u32 e = 0; e < events; ++e)
                if (Is_Special(def.Get_Event(e).m_when, Barrage_Def::on_death))
                    Apply_Event(def.Get_Event(e), bullet);
    }
    // A barrage with bullets lasts while repeats are due or a bullet lives. A spawner goes by its
    // lifetime instead, and ends earlier once marked, since marking also clears the m_root that
    // More_Repeats needs.
    if (!m_spawner)
        m_alive = More_Repeats() || Has_Live_Bullets();
    else
        m_alive = m_event_timer < def.m_lifetime && (!m_marked || More_Repeats());
}

void Barrage_Inst::Shorten_Beam_At_Level(Bullet_Entity& bullet)
{
    Collision_Manager* collision = m_manager.Get_Collision();
    if (collision == nullptr || !m_manager.Is_Level_Collision_On())
        return;
    const Bullet_Frequent_Data& d = *bullet.m_data;
    // Three rays along the beam: its middle and its two edges.
    const float radius = d.Get_Info().m_collision_radius;
    // The beam's direction turned by a right angle and scaled to half the radius: direction (0, 1)
    // with radius 2 gives (1, 0).
    const Vec2 side{d.m_dir_vec.y * 0.5f * radius, -d.m_dir_vec.x * 0.5f * radius};
    const Vec2 starts[3] = {d.m_position, {d.m_position.x + side.x, d.m_position.y + side.y},
                            {d.m_position.x - side.x, d.m_position.y - side.y}};
    // Starting from the present length means a hit can only shorten the beam.
    float nearest = bullet.m_beam_length;
    Vec2 normal{0.0f, 0.0f};
    bool stopped = false;
    for (const Vec2& from : starts) {
        const Vec2 to{from.x + d.m_dir_vec.x * bullet.m_beam_length, from.y + d.m_dir_vec.y * bullet.m_beam_length};
        const Ray_Hit hit = collision->Ray_Cast(from, to);
        if (!hit.hit)
            continue;
        const float dx = hit.point.x - from.x, dy = hit.point.y - from.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // The nearest of the three hits wins and brings its normal along; a hit exactly at the
        // full length still counts as a stop.
        if (distance <= nearest) {
            nearest = distance;
            normal = hit.normal;
            stopped = true;
        }
    }
    if (!stopped)
        return;
    bullet.m_beam_length = nearest;
    bullet.Mark_Beam_Stopped();
    const Level_Services* services = m_manager.Get_Level_Services();
    // The effect sits on the beam's middle line at the new length, even if an edge ray found the
    // wall. Without level services the null manager makes this do nothing.
    Bullet_Effects::Spawn(services != nullptr ? services->particles : nullptr, d.Get_Info().m_hit_level_effect,
                          {d.m_position.x + d.m_dir_vec.x * nearest, d.m_position.y + d.m_dir_vec.y * nearest}, normal);
}

void Barrage_Inst::Beam_Hits_Objects(Bullet_Entity& bullet)
{
    Collision_Object* object = bullet.Get_Collision_Object();
    if (object == nullptr)
        return;
    const Bullet_Frequent_Data& d = *bullet.m_data;
    // The overlaps are those of the last pass; a kill below releases the object, so copy them.
    Collision_Object* overlaps[Collision_Object::max_overlaps];
    const u32 count = object->Get_Overlap_Count();
    std::copy(object->Overlaps_Begin(), object->Overlaps_End(), overlaps);
    // Checked before each overlap, so a beam killed by one object does not go on to the next.
    for (u32 i = 0; i < count && bullet.m_data->Is_Alive(); ++i) {
        Entity_Base* owner = overlaps[i]->Get_Owner();
        if (owner == nullptr)
            continue;
        const bool breakable = std::any_of(std::begin(k_Breakable_Types), std::end(k_Breakable_Types),
                                           [owner](s32 type) { return owner->Is_Obj_Type(type); });
        if (breakable && bullet.Get_Owner_Side() == 0 && d.Get_Info().m_breaks_objects != 0) {
            if (d.Get_Info().m_type == Bullet_Type::beam_dragon_head)
                bullet.Kill(Bullet_Status::hit_player, m_manager);
            // A beam that has reported a spider hit carries -1 and so does no damage to breakables
            // met later in the list.
            if (bullet.m_damage > 0.0f) {
                Damage_Info info{};
                info.m_damage = bullet.m_damage;
                info.m_reserved_id = -1;
                info.m_damage_type = k_Object_Damage_Type;
                info.m_attack_impulse = {d.m_dir_vec.x * 20.0f, d.m_dir_vec.y * 20.0f};
                owner->Post_Damage(info);
            }
            continue;
        }
        if (owner->Is_Obj_Type(k_Enemy_Type) && owner->Get_Item_Id() == k_Spider_Item &&
            Barrage_Is_Spider_Weak_Point(*owner, overlaps[i]->Get_Id()) && bullet.m_damage > 0.0f) {
            if (auto* receiver = dynamic_cast<Spider_Hit_Receiver*>(m_manager.Find_Item(Spider_Hit_Receiver::receiver_item)))
                receiver->Report_Spider_Hit(bullet.m_damage, overlaps[i]->Get_Id());
            // One report per beam.
            bullet.m_damage = -1.0f;
        }
    }
}

void Barrage_Inst::Mark_For_Death(u32 kill_type, bool kill_bullets)
{
    // The first mark stands: a second call changes nothing, even if it asks for the bullets to be
    // killed and the first did not.
    if (m_marked) {
        JQZ_LOG_WARNING("Barrage %u was already marked for death.", m_id);
        return;
    }
    if (kill_bullets)
        for (u32 b = 0; b < m_bullet_count; ++b) {
            Bullet_Entity& bullet = *m_bullets[b].m_entity;
            // Bullets held by a shield are spared.
            if (bullet.m_data->Is_Alive() && !bullet.Is_Caught())
                bullet.Kill(kill_type, m_manager);
        }
    // Stops further repeats. m_alive is left alone, so the barrage ends in a later Update, after
    // any remaining bullets are gone.
    m_root = false;
    m_marked = true;
}

void Barrage_Inst::Kill_Bullets_Of_Mode(s32 mode)
{
    for (u32 b = 0; b < m_bullet_count; ++b) {
        Bullet_Entity& bullet = *m_bullets[b].m_entity;
        const Bullet_Frequent_Data& d = *bullet.m_data;
        // Any mode other than 0 picks the caught bullets.
        const bool pick = mode == 0 ? d.Is_Alive() && !d.Is_Waiting() && !bullet.Is_Caught() : bullet.Is_Caught();
        if (pick)
            bullet.Kill(Bullet_Status::killed, m_manager);
    }
}

void Barrage_Inst::Update_Bullet_Targets(const Vec2& position, float angle)
{
    for (u32 b = 0; b < m_bullet_count; ++b)
        if (m_bullets[b].m_data->Is_Alive())
            m_bullets[b].m_entity->Set_Target(position, angle);
}

// Offers every bullet to the shield and returns how many it took; adding that to the shield's
// total is left to the caller.
u32 Barrage_Inst::Count_For(Bullet_Absorber& absorber)
{
    u32 count = 0;
    for (u32 b = 0; b < m_bullet_count; ++b)
        count += m_bullets[b].m_entity->Try_Absorb(absorber) ? 1u : 0u;
    return count;
}

bool Barrage_Inst::Has_Live_Bullets() const
{
    for (u32 b = 0; b < m_bullet_count; ++b)
        if (m_bullets[b].m_data->Is_Alive())
            return true;
    return false;
}

AA_Box_2D Barrage_Inst::Get_Bullet_Box(float margin) const
{
    if (m_bullet_count == 0)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    // The first bullet seeds the box even when dead, so the box may be larger than the live
    // bullets need but always holds them.
    const Vec2 first = m_bullets[0].m_data->m_position;
    AA_Box_2D box{first.x, first.y, first.x, first.y};
    for (u32 b = 1; b < m_bullet_count; ++b) {
        const Bullet_Frequent_Data& d = *m_bullets[b].m_data;
        if (!d.Is_Alive())
            continue;
        box.min_x = std::min(box.min_x, d.m_position.x);
        box.min_y = std::min(box.min_y, d.m_position.y);
        box.max_x = std::max(box.max_x, d.m_position.x);
        box.max_y = std::max(box.max_y, d.m_position.y);
    }
    // Live bullets at (0, 0) and (4, 2) with a margin of 0.5 give a box from (-0.25, -0.25) to
    // (4.25, 2.25).
    const float h = margin * 0.5f;
    return {box.min_x - h, box.min_y - h, box.max_x + h, box.max_y + h};
}

void Barrage_Inst::Release_Bullets()
{
    for (u32 b = 0; b < m_bullet_count; ++b)
        m_manager.Release_Bullet(m_bullets[b]);
    // Clearing the count makes a second call harmless, since every loop over m_bullets stops at
    // it.
    m_bullet_count = 0;
    m_initialised = false;
}
