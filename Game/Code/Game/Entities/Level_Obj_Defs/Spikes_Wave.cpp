// Spikes_Wave: the pool of spikes, their rise and fall, and the wave's run from end to end.
#include "Game/Entities/Level_Obj_Defs/Spikes_Wave.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Raises a row of spikes one after another along the line between the first two path points, using
// a fixed pool of spikes in turn. Initialize has to succeed before Trigger is accepted; Trigger
// only sets a request, and the next Update calls Start, which raises the first spike. From then on
// Update moves the spikes and spawns the next one when the timer runs out, until the end of the
// path is passed. It then waits for the last spikes to sink, goes idle and posts the done event.
// Spike positions and m_pos are relative to the start point, which Reverse moves to the other end.
constexpr float k_Spikes_Pi = 3.14159265358979f;
constexpr u32 Spike_Protos[3] = {0xB0E33DFFu, 0x32155A40u, 0xD34E3EDEu};
constexpr u32 Rise_Pfx = 0x1F9ED047u;
constexpr u32 Top_Pfx = 0xE8BD92DEu;
constexpr u32 End_Pfx = 0xFD91B631u;
constexpr u32 Wave_Sound = 0xAC9290E0u;

float Vec_Length(const Vec2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

} // namespace

// The random generator is seeded with the object id, so the same object draws the same sequence of
// spike shapes and tilts on each run. The path id combines type and object id: object 5 of type 13
// gets 13 * 65536 + 5 = 0xD0005.
Spikes_Wave::Spikes_Wave(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0),
      m_path(obj_id + static_cast<u32>(type_id) * 65536u),
      m_random(obj_id)
{
    static const u32 done_id = Generate_MiniMD5("done_event_id");
    static const u32 damage_id = Generate_MiniMD5("damage");
    m_accessor.Add_Id(done_id, &m_done_event_id);
    m_accessor.Add_Float(damage_id, &m_contact_damage);
    m_contact_damage = 1.0f;
    m_damage_factor = 1.0f;
}

Spikes_Wave::~Spikes_Wave()
{
    m_sound.Stop();
}

void Spikes_Wave::Initialize()
{
    Level_Obj_Entity::Initialize();
    // Stays false on each early return below, which is what makes Trigger refuse a wave that has
    // no direction or no pool.
    m_usable = false;
    if (m_path.Data().num_points < 2) {
        JQZ_LOG_ERROR("Spikes wave at (%.2f, %.2f) has %u path points, it needs 2; it never runs", m_position.x,
                      m_position.y, m_path.Data().num_points);
        return;
    }
    const Vec2 a = m_path.Point(0).position;
    const Vec2 b = m_path.Point(1).position;
    m_path_length = Vec_Length({b.x - a.x, b.y - a.y});
    // Written as a negated test so that a NaN length is refused as well as zero; the division that
    // makes m_dir a unit vector needs a positive length.
    if (!(m_path_length > 0.0f)) {
        JQZ_LOG_ERROR("Spikes wave at (%.2f, %.2f): its two path points are one; it never runs", m_position.x,
                      m_position.y);
        return;
    }
    // The pool is reused in turn: without a spike there is nothing to raise (and no turn to take).
    const u32 pool = g_spikes_wave_max_spikes;
    if (pool == 0) {
        JQZ_LOG_ERROR("Spikes wave at (%.2f, %.2f): spikes_wave_max_spikes is 0; it never runs", m_position.x,
                      m_position.y);
        return;
    }
    // Points (0, 0) and (30, 40) give a length of 50 and a direction of (0.6, 0.8); with a spike
    // width of 10 each spike then stands (6, 8) further on.
    m_dir = {(b.x - a.x) / m_path_length, (b.y - a.y) / m_path_length};
    m_pos_vec = {m_dir.x * g_spikes_wave_spike_width, m_dir.y * g_spikes_wave_spike_width};
    m_start_index = 0;
    Collision_Manager* collision = Level_Collision(m_level);
    m_spikes.resize(pool);
    for (Spike& spike : m_spikes) {
        spike = Spike{{0.0f, 0.0f}, {0.0f, 0.0f}, Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level)), {}, 0.0f,
                      spike_down, 0.0f, 0};
        // The hit box is optional: without a collision manager the spikes still rise, so later
        // code tests the handle before each use.
        if (collision != nullptr) {
            spike.collision = collision->Create_Object(group_hazard, this);
            if (spike.collision)
                spike.collision->Set_Transform({0.0f, 0.0f}, 0.0f);
        }
    }
    m_usable = true;
}

Vec2 Spikes_Wave::Get_Start_Point() const
{
    // Falls back to the object's own position when the path lacks the point, so it can be called
    // on a wave that failed to initialize.
    return m_path.Data().num_points > m_start_index ? m_path.Point(m_start_index).position : m_position;
}

void Spikes_Wave::Trigger()
{
    if (!m_usable) {
        JQZ_LOG_ERROR("Spikes wave at (%.2f, %.2f) cannot run; trigger ignored", m_position.x, m_position.y);
        return;
    }
    // Only a request: the next Update starts the wave and does nothing else in that step.
    m_state = wave_start_requested;
}

void Spikes_Wave::Reverse()
{
    // Direction, step and start index have to change together, because offsets are measured from
    // the start point along m_dir.
    m_dir = {-m_dir.x, -m_dir.y};
    m_pos_vec = {m_dir.x * g_spikes_wave_spike_width, m_dir.y * g_spikes_wave_spike_width};
    m_start_index = m_start_index == 0 ? 1 : 0;
}

void Spikes_Wave::Start()
{
    m_state = wave_running;
    // Begins half a spike width before the start point. With width 20 and length 100 spikes rise
    // at -10, 10, 30, 50, 70 and 90; the next offset, 110, lies past the end and finishes the
    // wave.
    m_pos = {-0.5f * g_spikes_wave_spike_width * m_dir.x, -0.5f * g_spikes_wave_spike_width * m_dir.y};
    for (Spike& spike : m_spikes)
        spike.phase = spike_down;
    m_raised.clear();
    // Spawn_Spike advances the index before using it, so the last index makes the first spike come
    // from slot 0.
    m_next_index = static_cast<u32>(m_spikes.size()) - 1;
    Spawn_Spike();
    m_sound.Play(Wave_Sound, true);
}

void Spikes_Wave::Spawn_Spike()
{
    // The modulo needs a non-empty pool, which Initialize ensures. The slot is taken whatever its
    // phase, so the pool must be large enough for a spike to have sunk before its turn comes round
    // again.
    m_next_index = (m_next_index + 1) % static_cast<u32>(m_spikes.size());
    Spike& spike = m_spikes[m_next_index];
    const float r = m_random.Next_Float();
    // Three equal shares pick the shape: 0.5 gives 1.5 and so index 1. The cap keeps a draw of
    // exactly 1 inside the table.
    const u32 choice = std::min(2u, static_cast<u32>(3.0f * r));
    float half_w = 0.0f;
    float half_h = 0.0f;
    if (spike.proto && spike.proto->Load(Spike_Protos[choice], false, nullptr, 0, 0, {1.0f, 1.0f})) {
        // Hidden until Update has placed it, otherwise it would show for a moment where the slot
        // was last used.
        spike.proto->Set_Visible(false, false);
        const AA_Box_2D& bounds = spike.proto->Get_Bounds();
        half_w = 0.5f * (bounds.max_x - bounds.min_x);
        half_h = 0.5f * (bounds.max_y - bounds.min_y);
    }
    const float scale = g_spikes_wave_scale;
    if (spike.collision)
        spike.collision->Set_Box_Size(2.0f * half_w * g_spikes_wave_hit_box_multiplier_x * scale,
                                      2.0f * half_h * g_spikes_wave_hit_box_multiplier_y * scale);
    // Sign of the horizontal direction; it mirrors the lean for waves running left and is 0 for a
    // vertical wave, which gets no sideways shift or tilt.
    const float s = m_dir.x > 0.0f ? 1.0f : (m_dir.x < 0.0f ? -1.0f : 0.0f);
    spike.base = {m_pos.x, m_pos.y + g_spikes_wave_y_offset};
    spike.top = {spike.base.x + s * half_w * scale, spike.base.y + g_spikes_wave_height};
    const float r2 = m_random.Next_Float();
    const float tilt = g_spikes_wave_min_angle + r2 * (g_spikes_wave_max_angle - g_spikes_wave_min_angle);
    // For a horizontal wave the first two terms cancel: direction (1, 0) gives pi/2 - pi/2 = 0 and
    // (-1, 0) gives -pi/2 + pi/2 = 0. Only the tilt in degrees remains, positive to the right and
    // negative to the left.
    spike.rotation = std::atan2(m_dir.x, m_dir.y) - s * 0.5f * k_Spikes_Pi + s * tilt * k_Spikes_Pi / 180.0f;
    spike.phase = spike_rising;
    spike.phase_time = 0.0f;
    spike.shown = 0;
    const Vec2 start = Get_Start_Point();
    const float along = Vec_Length(m_pos);
    Level_Obj_Support::Fire_Particle(m_level, Rise_Pfx, {start.x + along * m_dir.x, start.y + along * m_dir.y});
    // The dot product with the unit direction is a signed distance, so the first spike is recorded
    // as minus half a width.
    m_raised.push_back(m_pos.x * m_dir.x + m_pos.y * m_dir.y);
    m_pos = {m_pos.x + m_pos_vec.x, m_pos.y + m_pos_vec.y};
    m_spawn_timer = g_spikes_wave_time;
}

// Puts sprite and hit box at the point a fraction g of the way between two offsets; rising passes
// base to top, sinking the same pair swapped.
void Spikes_Wave::Place_Spike(Spike& spike, const Vec2& from, const Vec2& to, float g)
{
    const Vec2 start = Get_Start_Point();
    const Vec2 at = {start.x + from.x + (to.x - from.x) * g, start.y + from.y + (to.y - from.y) * g};
    if (spike.proto && spike.proto->Has_Proto())
        spike.proto->Set_Transform(at, spike.rotation, {g_spikes_wave_scale, g_spikes_wave_scale});
    if (spike.collision)
        spike.collision->Set_Transform(at, spike.rotation);
}

void Spikes_Wave::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    if (m_state == wave_start_requested) {
        Start();
        return;
    }
    if (m_state != wave_running && m_state != wave_finishing)
        return;
    bool moved = false;
    for (Spike& spike : m_spikes) {
        if (spike.phase == spike_rising) {
            moved = true;
            spike.phase_time += dt;
            float g = spike.phase_time / g_spikes_wave_up_time;
            // The overshoot is dropped: g is held at 1 so that the spike stands exactly at its
            // top, and sinking starts from time zero in the next update.
            if (g > 1.0f) {
                const Vec2 start = Get_Start_Point();
                Level_Obj_Support::Fire_Particle(m_level, Top_Pfx, {start.x + spike.top.x, start.y + spike.top.y});
                spike.phase = spike_sinking;
                spike.phase_time = 0.0f;
                g = 1.0f;
            }
            Place_Spike(spike, spike.base, spike.top, g);
            // Shown and made solid only on the first rising update, after Place_Spike has moved it
            // to its new place.
            if (spike.shown++ == 0) {
                if (spike.proto && spike.proto->Has_Proto())
                    spike.proto->Set_Visible(true, false);
                if (spike.collision)
                    spike.collision->Enable();
            }
        } else if (spike.phase == spike_sinking) {
            moved = true;
            spike.phase_time += dt;
            float g = spike.phase_time / g_spikes_wave_down_time;
            if (g > 1.0f) {
                spike.phase = spike_down;
                if (spike.collision)
                    spike.collision->Disable();
                if (spike.proto && spike.proto->Has_Proto())
                    spike.proto->Set_Visible(false, false);
                g = 1.0f;
            }
            Place_Spike(spike, spike.top, spike.base, g);
        }
    }
    // Past the far end no further spike rises: the wave only waits for the last ones to sink.
    if (m_state == wave_running) {
        m_spawn_timer -= dt;
        if (m_spawn_timer < 0.0f) {
            // m_pos already holds the offset of the next spike, so this asks whether that one
            // would still stand on the path.
            if (Vec_Length(m_pos) <= m_path_length) {
                Spawn_Spike();
            } else {
                const Vec2 start = Get_Start_Point();
                Level_Obj_Support::Fire_Particle(m_level, End_Pfx, {start.x + m_path_length * m_dir.x,
                                                           start.y + m_path_length * m_dir.y + 0.5f * g_spikes_wave_height});
                m_state = wave_finishing;
            }
        }
    } else if (!moved) {
        m_state = wave_idle;
        if (m_done_event_id != 0)
            Level_Obj_Support::Post_Invoke(m_level, 1, -1, 0, -1, 0, m_done_event_id);
        m_sound.Stop();
    }
}

void Spikes_Wave::On_Kill()
{
    Level_Obj_Entity::On_Kill();
    // The hit boxes were created with this wave as owner; clearing that keeps them from referring
    // to a killed object if something else still holds them.
    for (Spike& spike : m_spikes)
        if (spike.collision)
            spike.collision->Set_Owner(nullptr);
}

AA_Box_2D Spikes_Wave::Get_Bounding_Box()
{
    if (m_path.Data().num_points < 2)
        return Level_Obj_Entity::Get_Bounding_Box();
    const Vec2 a = m_path.Point(0).position;
    const Vec2 b = m_path.Point(1).position;
    // Minimum and maximum make the box the same whichever way the wave runs; the spike height is
    // added above and below the line.
    return {std::min(a.x, b.x), std::min(a.y, b.y) - g_spikes_wave_height, std::max(a.x, b.x),
            std::max(a.y, b.y) + g_spikes_wave_height};
}

void Spikes_Wave::Visit_State(Entity_State_Visitor& visitor)
{
    static const u32 dir_id = Generate_MiniMD5("m_dir");
    static const u32 pos_id = Generate_MiniMD5("m_pos");
    static const u32 pos_vec_id = Generate_MiniMD5("m_pos_vec");
    static const u32 state_id = Generate_MiniMD5("m_state");
    Level_Obj_Entity::Visit_State(visitor);
    // The sizes are byte counts and must follow the members: 8 for a vector of two floats, 4 for
    // the state.
    visitor.Add_Deterministic(dir_id, &m_dir, 8);
    visitor.Add_Deterministic(pos_id, &m_pos, 8);
    visitor.Add_Deterministic(pos_vec_id, &m_pos_vec, 8);
    visitor.Add_Deterministic(state_id, &m_state, 4);
    static const u32 random_id = Generate_MiniMD5("m_random");
    visitor.Add_Random(random_id, m_random);
}
