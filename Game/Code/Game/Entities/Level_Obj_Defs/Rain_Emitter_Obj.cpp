// Rain_Obj: the warning along the struck edge, the bursts of boulders and their speeds.
#include "Game/Entities/Level_Obj_Defs/Rain_Emitter_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Level_Obj_Defs/Station_Effect.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Turns a start event into a timed rain of boulders. On_Event places the warning effects and sets
// the first timer, Update counts m_rain_timer down and moves from warning to raining, and Burst
// creates the boulders each time the timer runs out. The direction decides both the edge that is
// marked and the way the boulders move. State, timer, direction and random generator are offered
// to the state visitor together, because the coming bursts depend on all of them.
constexpr float Pi = 3.14159265358979323846f;
// The warning effect placed along the edge the boulders will hit, every 4 units.
constexpr u32 k_Warning_Particle = 0xD2782DC5u;
constexpr float k_Warning_Spacing = 4.0f;
constexpr float k_Warning_Time = 1.2f;
constexpr s32 k_Sound_Start = 125;
constexpr s32 k_Sound_Rocks = 126;

u32 Rain_Id(const char* name) { return Generate_MiniMD5(name); }

} // namespace

// Seeding m_random with the object id gives the same object the same sequence of boulders each
// time. The accessor receives the members' addresses under hashed names, so the names are part of
// the data format.
Rain_Obj::Rain_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0), m_random(obj_id)
{
    m_accessor.Add_Int(Rain_Id("direction"), &m_dir);
    m_accessor.Add_Id(Rain_Id("warning_event_id"), &m_warning_event_id);
    m_accessor.Add_Id(Rain_Id("start_event_id"), &m_start_event_id);
    m_accessor.Add_Id(Rain_Id("stop_event_id"), &m_stop_event_id);
    m_accessor.Add_Int(Rain_Id("emit_count"), &m_emit_count);
    m_accessor.Add_Float(Rain_Id("emit_frequency"), &m_emit_frequency);
    m_health = 1.0f;
    m_view_radius = 100.0f;
}

Vec2 Rain_Obj::Get_Direction() const
{
    switch (m_dir) {
    case dir_left: return {-1.0f, 0.0f};
    case dir_right: return {1.0f, 0.0f};
    default: return {0.0f, -1.0f};
    }
}

void Rain_Obj::On_Event(const Event_Invoke* invoke)
{
    if (!invoke->Is_On())
        return;
    const u32 event_id = static_cast<u32>(invoke->m_event_id);
    // An id of 0 names no event: it would otherwise stop or start a rain whose ids are unset.
    if (event_id == 0)
        return;
    // Stop is tested before start, so an id used for both stops the rain.
    if (event_id == m_stop_event_id) {
        m_state = state_idle;
        return;
    }
    if (event_id != m_start_event_id || event_id == m_warning_event_id)
        return;
    // The warning runs along the edge the boulders fall towards.
    const Vec2 d = Get_Direction();
    // s is the fall direction turned a quarter, so it runs along the struck edge. Falling down, d
    // = (0, -1) gives s = (1, 0), and p1 and p2 become the right and left ends of the bottom edge.
    const Vec2 s = {-d.y, d.x};
    const AA_Box_2D area = Get_Collision_Box();
    const Vec2 h = {(area.max_x - area.min_x) * 0.5f, (area.max_y - area.min_y) * 0.5f};
    const Vec2 c = {(area.max_x + area.min_x) * 0.5f, (area.max_y + area.min_y) * 0.5f};
    const Vec2 p1 = {c.x + h.x * s.x + h.x * d.x, c.y + h.y * s.y + h.y * d.y};
    const Vec2 p2 = {c.x - h.x * s.x + h.x * d.x, c.y - h.y * s.y + h.y * d.y};
    const Vec2 along = {p2.x - p1.x, p2.y - p1.y};
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    const float angle = std::atan2(s.x, s.y);
    Particle_Manager* particles = m_level != nullptr ? m_level->particles : nullptr;
    m_warning_count = 0;
    float t = 0.0f;
    // A length of 10 places marks at 0, 4 and 8 and leaves t at 12, two units past the end, so the
    // end gets none. A length of 11.5 leaves t only 0.5 past it and the end is marked as well. A
    // length of 0 skips the loop, and with it the division, and marks p2 once.
    for (; t < length; t += k_Warning_Spacing) {
        const float k = t / length;
        if (particles != nullptr)
            particles->Spawn_One_Shot_Current(k_Warning_Particle,
                                              Station_Transform({p1.x + along.x * k, p1.y + along.y * k}, angle), -1);
        // Counted even without a particle manager, so the count depends on the area alone.
        ++m_warning_count;
    }
    // The last step passed the far end by less than a unit: mark the end itself too.
    if (t - length < 1.0f) {
        if (particles != nullptr)
            particles->Spawn_One_Shot_Current(k_Warning_Particle, Station_Transform(p2, angle), -1);
        ++m_warning_count;
    }
    m_rain_timer = k_Warning_Time;
    // A start during the rain also comes here: the bursts pause for a new warning.
    m_state = state_warning;
    Play_Audio_Event(k_Sound_Start);
}

void Rain_Obj::Burst()
{
    Entity_Manager* entities = Level_Entities(m_level);
    if (entities == nullptr)
        return;
    const AA_Box_2D area = Get_Collision_Box();
    const Vec2 d = Get_Direction();
    static const u32 boulder = Rain_Id("boulder");
    // Each boulder takes four draws before it is created, so a failed creation does not shift the
    // random numbers of the next one. Changing the order or number of draws changes the whole rain
    // that follows.
    for (s32 i = 0; i < m_emit_count; ++i) {
        const float r1 = m_random.Next_Float();
        const float r2 = m_random.Next_Float();
        const float r3 = m_random.Next_Float();
        const float r4 = m_random.Next_Float();
        const Vec2 at = {r2 * (area.max_x - area.min_x) + area.min_x, r1 * (area.max_y - area.min_y) + area.min_y};
        Entity_Base* rock = entities->Create_Entity(boulder, at, r3 * 2.0f * Pi, 0xFFFF);
        if (rock == nullptr)
            continue;
        // Speeds run from 13 to 15 units; a draw of 0.5 gives 14.
        const float speed = std::clamp(r4, 0.0f, 1.0f) * 2.0f + 13.0f;
        rock->Set_Velocity({d.x * speed, d.y * speed});
    }
}

void Rain_Obj::Update(float dt)
{
    if (m_state == state_warning) {
        m_rain_timer -= dt;
        if (m_rain_timer < 0.0f) {
            Play_Audio_Event(k_Sound_Rocks);
            m_state = state_raining;
            // The first burst waits one more interval after the warning ends.
            m_rain_timer = m_emit_frequency;
        }
    } else if (m_state == state_raining) {
        m_rain_timer -= dt;
        if (m_rain_timer < 0.0f) {
            // The timer is set anew, not added to, so an update makes at most one burst and the
            // overshoot is dropped. With an interval of 0.15 and updates of 0.1 the bursts come
            // 0.2 apart.
            m_rain_timer = m_emit_frequency;
            Burst();
        }
    }
    Level_Obj_Entity::Update(dt);
}

void Rain_Obj::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    static const u32 state_id = Rain_Id("m_state");
    static const u32 timer_id = Rain_Id("m_rain_timer");
    static const u32 dir_id = Rain_Id("m_dir");
    visitor.Add_Deterministic(state_id, &m_state, 4);
    visitor.Add_Deterministic(timer_id, &m_rain_timer, 4);
    visitor.Add_Deterministic(dir_id, &m_dir, 4);
    static const u32 random_id = Rain_Id("m_random");
    visitor.Add_Random(random_id, m_random);
}
