// Trail: the orb's flights, the nearest-player test at the current point and the persistent progress.
#include "Game/Entities/Level_Obj_Defs/Trail.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Manager.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// At 15 units a second for at most 5 seconds, a flight covers about 75 units. A longer segment is
// cut short by the timer and Update puts the orb on the target point.
constexpr float Orb_Speed = 15.0f;
constexpr float Flight_Limit = 5.0f;
// Both distances run from a player to the current point, not to the orb: within 32.5 the marker
// lights up, within 6.5 the point counts as reached.
constexpr float Notice_Distance = 32.5f;
constexpr float Reach_Distance = 6.5f;
// 2^-46: a shorter step is no direction to normalise.
constexpr float Tiny_Squared = 1.4210855e-14f;
// Game resource of the burst at the trail's end.
constexpr u32 Guide_Trail = 181;
constexpr u32 Guide_Trail_End = 182;

} // namespace

Trail::Trail(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0),
      m_random(obj_id)
{
    // Both ids stay 0 unless the level sets them. On_Event drops id 0 before it compares, so an
    // unset id matches nothing.
    static const u32 enable_id = Generate_MiniMD5("enable_event_id");
    static const u32 disable_id = Generate_MiniMD5("disable_event_id");
    m_accessor.Add_Id(enable_id, &m_enable_event_id);
    m_accessor.Add_Id(disable_id, &m_disable_event_id);
    // Always treated as on screen.
    m_view_radius = 100000.0f;
}

bool Trail::Add_Point(const Vec2& position, bool marked, u32 event_id)
{
    // The cap also keeps a point index, and the finished value m_point_count, within the 16 bits
    // that Visit_State gives them.
    if (m_point_count >= max_points) {
        JQZ_LOG_ERROR("Trail at (%.2f, %.2f) holds %u points; point (%.2f, %.2f) dropped", m_position.x, m_position.y,
                      max_points, position.x, position.y);
        return false;
    }
    m_points[m_point_count++] = Point{position, marked ? 1 : 0, event_id};
    return true;
}

void Trail::Show_Orb(float intensity, const Vec2& at)
{
    m_orb_intensity = intensity;
    // The glow's place is kept apart from m_orb, so the wobble added for show does not feed back
    // into the flight's path or its end test.
    m_orb_glow = at;
    m_orb_effect.Move(Station_Transform(at, 0.0f));
    m_orb_effect.Set_Intensity(intensity);
}

void Trail::Show_Marker(float intensity, const Vec2& at)
{
    m_marker_intensity = intensity;
    m_marker_effect.Move(Station_Transform(at, 0.0f));
    m_marker_effect.Set_Intensity(intensity);
}

void Trail::Initialize()
{
    Level_Obj_Entity::Initialize();
    // Both effects start before the check for an empty trail, so a disabled trail also has them,
    // at intensity 0.
    m_marker_effect.Start(m_level, Guide_Trail, Station_Transform(m_position, 0.0f));
    m_orb_effect.Start(m_level, Guide_Trail, Station_Transform(m_position, 0.0f));
    Show_Marker(0.0f, m_position);
    Show_Orb(0.0f, m_position);
    if (m_point_count == 0) {
        // Nothing to guide along: the trail stays finished.
        JQZ_LOG_ERROR("Trail at (%.2f, %.2f) has no points; it is disabled", m_position.x, m_position.y);
        m_enabled = false;
        m_orb = m_position;
        return;
    }
    Vec2 sum = {0.0f, 0.0f};
    for (u32 i = 0; i < m_point_count; ++i) {
        sum.x += m_points[i].position.x;
        sum.y += m_points[i].position.y;
    }
    // The object's own position becomes the mean of its points: (0, 0), (10, 0) and (20, 6) give
    // (10, 2).
    m_position = {sum.x / static_cast<float>(m_point_count), sum.y / static_cast<float>(m_point_count)};
    m_orb = m_points[0].position;
}

// Sends the orb from the current point to point k, or ends the trail when k is the point count.
// Update calls it when a player reaches a point without an event, On_Event when the point's event
// arrives.
void Trail::Advance(u32 k)
{
    static const u32 woosh = Generate_MiniMD5("fx_guidetrail_woosh");
    m_flying = false;
    // The orb is first put on the point it leaves. A player may reach the target while the orb is
    // still in the air, and the next segment must start at that point, not in mid-flight.
    if (m_current < m_point_count)
        m_orb = m_points[m_current].position;
    Show_Orb(0.0f, m_orb);
    if (k < m_point_count) {
        m_flight_start = m_orb;
        m_current = k;
        const Vec2 d = {m_points[k].position.x - m_flight_start.x, m_points[k].position.y - m_flight_start.y};
        // Kept squared because Update compares it with the squared distance flown, which spares a
        // root on each step.
        m_segment_length_sq = d.x * d.x + d.y * d.y;
        if (m_segment_length_sq > Tiny_Squared) {
            const float length = std::sqrt(m_segment_length_sq);
            m_direction = {d.x / length, d.y / length};
        } else {
            // Dividing by a length near 0 would spoil the direction. For two points at the same
            // place the squared length is 0, so the next Update of the flight ends it at once.
            m_direction = d;
        }
        m_flight_timer = Flight_Limit;
        m_flying = true;
        m_wobble = m_random.Next_Float();
        Play_Sfx(woosh);
    } else {
        Level_Obj_Support::Fire_Game_Resource(m_level, Guide_Trail_End, m_orb);
        m_enabled = false;
        // An index equal to the point count marks the trail as finished. Update and On_Event
        // return on it, so an enable event cannot start the trail again.
        m_current = m_point_count;
        m_sound.Stop();
    }
    // Forgetting the noticed point makes Update light the marker afresh for the new one.
    m_nearest = -1;
    Show_Marker(0.0f, m_orb);
}

void Trail::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    if (!m_enabled || m_current >= m_point_count)
        return;
    if (m_flying) {
        m_orb = {m_orb.x + m_direction.x * Orb_Speed * dt, m_orb.y + m_direction.y * Orb_Speed * dt};
        m_flight_timer -= dt;
        const float fx = m_orb.x - m_flight_start.x;
        const float fy = m_orb.y - m_flight_start.y;
        // The flight ends on distance or on time, whichever comes first. A 30 unit segment takes
        // about 2 seconds, leaving 3 on the timer; the orb is then set exactly on the point, which
        // removes any overshoot.
        if (m_flight_timer < 0.0f || fx * fx + fy * fy >= m_segment_length_sq) {
            m_flying = false;
            m_orb = m_points[m_current].position;
        }
        m_wobble += 2.5f * dt;
        if (m_sound.Is_Set())
            m_sound.Set_Position(m_orb);
        // The orb sways less as its flight runs out, and fades with it.
        const float sway = std::fmin(std::fmax(0.4f * m_flight_timer, 0.0f), 1.0f);
        // Intensity falls from 1 to 0 over the 5 seconds, while the sway stays full until 2.5
        // seconds are left. After the 30 unit flight the glow rests at about 0.6, since this block
        // does not run again until the next flight.
        Show_Orb(std::fmax(0.2f * m_flight_timer, 0.0f),
                 {m_orb.x + 0.1f * std::sin(m_wobble) * sway, m_orb.y + 0.3f * std::cos(m_wobble) * sway});
    }
    const Player_Manager* players = Level_Players(m_level);
    if (players == nullptr)
        return;
    const Point& point = m_points[m_current];
    const Vec2 v = players->Get_Vector_To_Nearest_Player(point.position);
    const float d = std::sqrt(v.x * v.x + v.y * v.y);
    if (d < Notice_Distance) {
        // m_nearest remembers that the marker is already lit for this point, so it is switched on
        // once and not on each update.
        if (m_nearest != static_cast<s32>(m_current)) {
            m_nearest = static_cast<s32>(m_current);
            Show_Marker(1.0f, point.position);
        }
        for (u32 i = 0; i < players->Get_Player_Count(); ++i)
            if (const Player_Actor* player = players->Get_Player(i)) {
                const float dx = player->Get_Position().x - point.position.x;
                const float dy = player->Get_Position().y - point.position.y;
                if (dx * dx + dy * dy <= Reach_Distance * Reach_Distance)
                    m_met.Met(m_obj_id, i, "reaches its orb");
            }
        // A point with an event id lights its marker but does not advance here; it waits for
        // On_Event. The test also runs during a flight, so fast players need not wait for the orb.
        if (d <= Reach_Distance && point.event_id == 0)
            Advance(m_current + 1);
    } else if (m_nearest >= 0) {
        m_nearest = -1;
        Show_Marker(0.0f, point.position);
    }
}

void Trail::On_Event(const Event_Invoke* invoke)
{
    if ((invoke->m_kind & 0xFF) == 0 || m_current >= m_point_count)
        return;
    const u32 id = static_cast<u32>(invoke->m_event_id);
    if (id == 0)
        return;
    if (id == m_enable_event_id) {
        // There is no return here: if the same id is also the current point's event, it enables
        // the trail and advances it in one call.
        m_enabled = true;
    } else if (id == m_disable_event_id) {
        // m_current is kept, so a trail enabled again goes on waiting at the same point.
        m_enabled = false;
        m_flying = false;
        m_nearest = -1;
        Show_Marker(0.0f, m_orb);
        Show_Orb(0.0f, m_orb);
    }
    // Only the current point listens: an event of a later point is not remembered.
    if (m_enabled && id == m_points[m_current].event_id)
        Advance(m_current + 1);
}

const Trail::Point* Trail::Find_Next_Marked() const
{
    if (!m_enabled)
        return nullptr;
    // The search includes the current point. On a finished trail the loop has nothing to visit and
    // the result is null.
    for (u32 i = m_current; i < m_point_count; ++i)
        if (m_points[i].marked != 0)
            return &m_points[i];
    return nullptr;
}

bool Trail::Has_Next_Marked_Point() const
{
    return Find_Next_Marked() != nullptr;
}

bool Trail::Get_Next_Marked_Point(Vec2& out) const
{
    const Point* point = Find_Next_Marked();
    if (point == nullptr)
        return false;
    out = point->position;
    return true;
}

void Trail::Screen_Activate()
{
    static const u32 loop = Generate_MiniMD5("fx_guidetrail_loop");
    Level_Obj_Entity::Screen_Activate();
    if (m_enabled) {
        m_sound.Play(loop, true);
        m_sound.Set_Position(m_orb);
    }
}

void Trail::Screen_Deactivate()
{
    Level_Obj_Entity::Screen_Deactivate();
    m_sound.Stop();
}

void Trail::Visit_State(Entity_State_Visitor& visitor)
{
    static const u32 tmp_id = Generate_MiniMD5("tmp");
    // Bit 0 says that a state was written, bit 1 is m_enabled, and the upper 16 bits hold the
    // current point: enabled at point 3 packs to 0x30003.
    const u32 packed = 1u | (m_enabled ? 2u : 0u) | (m_current << 16);
    Level_Obj_Support::Offer_Persistent(visitor, tmp_id, packed);
    static const u32 random_id = Generate_MiniMD5("m_random");
    visitor.Add_Random(random_id, m_random);
}

void Trail::Restore_State(Entity_State_Visitor& visitor)
{
    u32 packed = 0;
    if (!Level_Obj_Support::Read_Persistent(visitor, packed) || (packed & 1u) == 0)
        return;
    m_enabled = (packed & 2u) != 0;
    m_current = packed >> 16;
    // A save from another version of the level may name a point it no longer has.
    if (m_current > m_point_count)
        m_current = m_point_count;
    // A flight is not part of the packed value, so the orb is put on the point it was heading for.
    if (m_current < m_point_count)
        m_orb = m_points[m_current].position;
}
