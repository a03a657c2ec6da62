// Flow_Group_Visualizer: launch, homing and arrival of the pickup balls.
#include "Game/Gfx_Effects/Flow_Group_Visualizer.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/World/Particle_Manager.h"
#include "K_Olva/Mtx44.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// The two kinds' motion values: upward launch speed factor, launch phase length factor, homing
// speed, launch damping per update, wobble radius base and per phase, spin and wobble rates.
struct Flow_Group_Params {
    // Multiplied by r1 + 0.5 to give the ball's first upward velocity.
    float launch_speed;
    // Multiplied by r2 + 0.5 to give the longest launch in seconds.
    float launch_time;
    float homing_speed;
    // Applied once per update without regard to dt, so the slowing depends on the step rate: 30
    // updates leave about 0.4 of the launch velocity.
    float damping;
    float radius_base;
    float radius_per_phase;
    float spin_rate;
    float wobble_rate;
    float wobble_phase;
};

const Flow_Group_Params g_params[2] = {
    {8.0f, 1.2f, 22.0f, 0.97f, 0.4f, 1.3f, 7.0f, 5.0f, 1.0f},
    {4.8f, 1.44f, 15.4f, 0.97f, 0.32f, 1.3f, 7.0f, 5.0f, 1.0f},
};

// Any kind other than 1 uses the first row, so the index stays within the table. The looks and
// burst tables are indexed by the same rule.
const Flow_Group_Params& Params(u32 kind) { return g_params[kind == 1 ? 1 : 0]; }

// How the two kinds' trails look: colour, where the rounded head starts (fraction of the length),
// the width at the head, and the fraction over which alpha rises from the tail.
struct Flow_Trail_Look {
    // The fourth value is the alpha that the trail reaches at its head.
    float colour[4];
    float head_start;
    float width;
    float alpha_rise;
};

const Flow_Trail_Look g_looks[2] = {
    {{0.5f, 0.4f, 0.0f, 0.43f}, 0.8f, 0.31f, 0.7f},
    {{0.1f, 0.5f, 0.1f, 0.41f}, 0.8f, 0.31f, 0.7f},
};

constexpr float Half_Pi = 1.57079632679f;
constexpr float Visualizer_Pi = 3.14159265359f;

} // namespace

Flow_Group_Visualizer::Flow_Group_Visualizer() = default;

Flow_Group_Visualizer::~Flow_Group_Visualizer() { m_mesh.Reset(); }

// Copies base so that its other settings, such as the streamer and table block, carry over, and
// replaces only what is particular to the trails. Calling it again drops the earlier mesh first.
void Flow_Group_Visualizer::Create_Mesh(Minidex& minidex, const Generated_Mesh_Desc& base)
{
    Generated_Mesh_Desc desc = base;
    desc.key = material_id;
    desc.vertex_count = mesh_vertices;
    desc.render_slot = render_slot;
    desc.primitive_type = Generated_Triangle_List;
    m_mesh.Reset();
    minidex.Create_Generated_Mesh(m_mesh, desc);
    if (Tridex_Generated_Mesh* mesh = Get_Mesh()) {
        Generated_Mesh_Lock lock(mesh);
        // An empty range keeps unwritten vertices from being drawn before the first Write_Mesh.
        lock.Set_Vertex_Range(0, 0);
        mesh->Set_Visible(true);
    }
}

Tridex_Generated_Mesh* Flow_Group_Visualizer::Get_Mesh() const
{
    return dynamic_cast<Tridex_Generated_Mesh*>(m_mesh.Get());
}

// The launch burst plays once per call, not once per ball, and not at all when the pool is already
// full. With 250 balls in flight, a request for 10 adds 6 and returns 6.
u32 Flow_Group_Visualizer::Show_Group(u32 kind, const Vec2& origin, u32 count)
{
    if (m_count >= max_groups) {
        JQZ_LOG_ERROR("Max flow groups reached, cannot visualize the requested group.");
        return 0;
    }
    Burst(launch_burst[kind == 1 ? 1 : 0], origin);
    for (u32 i = 0; i < count; ++i) {
        if (m_count >= max_groups) {
            JQZ_LOG_ERROR("Max flow groups reached, cannot visualize the requested group.");
            return i;
        }
        Init_Group(m_groups[m_count++], kind, origin);
    }
    return count;
}

void Flow_Group_Visualizer::Burst(u32 resource, const Vec2& at) const
{
    if (m_particles == nullptr)
        return;
    Mtx44 place = Mtx44::Identity();
    place.m[12] = at.x;
    place.m[13] = at.y;
    m_particles->Spawn_One_Shot_By_Resource_Current(resource, place, -1);
}

void Flow_Group_Visualizer::Init_Group(Flow_Group& group, u32 kind, const Vec2& origin)
{
    // The slot may still hold a finished ball, so its state, times and trail are all reset before
    // the new values go in.
    group = Flow_Group();
    group.kind = kind;
    group.position = origin;
    // The draws run in a fixed order: r1, r2, the spin sign, then the phase. Visit_State reports
    // the cursor, so adding or reordering draws changes the reported state as well as the flight.
    group.r1 = m_random.Next_Float();
    group.r2 = m_random.Next_Float();
    const float s = 2.0f * m_random.Next_Float() - 1.0f;
    group.spin_sign = s > 0.0f ? 1.0f : -1.0f;
    // For kind 0 with r1 = 0.5 and r2 = 0.75 the velocity is (2, 8). The sideways part can go
    // either way, while the upward part is at least half of launch_speed for r1 from 0 upwards.
    group.velocity = {(group.r2 - 0.5f) * 8.0f, (group.r1 + 0.5f) * Params(kind).launch_speed};
    group.phase = m_random.Next_Float();
}

void Flow_Group_Visualizer::Update(float dt, const Vec2& target)
{
    // Finished balls are swapped out; the order of the others does not matter to anyone.
    u32 i = 0;
    while (i < m_count) {
        if (Update_Group(m_groups[i], dt, target))
            ++i;
        else
            m_groups[i] = m_groups[--m_count];
    }
    Write_Mesh();
}

void Flow_Group_Visualizer::Write_Mesh()
{
    // Each trail is a ribbon from its oldest point (no width) to the ball, widening towards the
    // head and rounded off over its last part, its alpha rising from the tail.
    Generated_Mesh_Lock lock(Get_Mesh());
    if (lock.Get_Data().begin == nullptr) {
        m_vertex_count = 0;
        return;
    }
    u32 n = 0;
    for (u32 g = 0; g < m_count; ++g) {
        const Flow_Group& group = m_groups[g];
        const Flow_Trail_Look& look = g_looks[group.kind == 1 ? 1 : 0];
        const u32 points = group.trail_count;
        // A single point has no segment to draw, and points - 1 is a divisor below.
        if (points < 2)
            continue;
        // Counts from the oldest point through the ring: with trail_start 16, k = 3 reads slot 19
        // % 18 = 1.
        auto at = [&](u32 k) { return group.trail[(group.trail_start + k) % Flow_Group::trail_capacity]; };
        Vec2 prev_left = at(0), prev_right = at(0);
        for (u32 e = 1; e < points; ++e) {
            // A full trail has 17 segments, or 102 vertices, so 256 balls need 26112 of the 55296
            // available. The check matters if the trail length, pool or mesh size changes.
            if (n + 6 > mesh_vertices) {
                JQZ_LOG_ERROR("Flow_Group_Visualizer: trail mesh full (%u vertices).", mesh_vertices);
                lock.Set_Vertex_Range(0, n);
                m_vertex_count = n;
                return;
            }
            const float h = static_cast<float>(e) / static_cast<float>(points - 1);
            float f = look.width * h;
            // Past head_start a quarter cosine closes the ribbon to a round end. At h = 0.9 the
            // factor is about 0.71, giving a width near 0.2, and at h = 1 the width is practically
            // zero.
            if (h > look.head_start)
                f *= std::cos((h - look.head_start) / (1.0f - look.head_start) * Half_Pi);
            const Vec2 p = at(e), q = at(e - 1);
            Vec2 t{p.x - q.x, p.y - q.y};
            const float length = std::sqrt(t.x * t.x + t.y * t.y);
            // Two equal points give no direction. The zero vector avoids a division by zero and
            // pinches the ribbon to no width there.
            t = length > 0.0f ? Vec2{t.x / length, t.y / length} : Vec2{0.0f, 0.0f};
            // The segment's direction turned by a quarter turn, at half the width, since it is
            // added on one side and subtracted on the other.
            const Vec2 s{t.y * f * 0.5f, -t.x * f * 0.5f};
            const Vec2 left{p.x + s.x, p.y + s.y}, right{p.x - s.x, p.y - s.y};
            const float alpha = look.colour[3] * std::clamp(h / look.alpha_rise, 0.0f, 1.0f);
            // Two triangles join the previous edge to the new one. All six vertices share one
            // alpha, so it changes in steps from segment to segment.
            for (const Vec2& c : {prev_left, prev_right, left, left, prev_right, right}) {
                lock.Set_Position(n, {c.x, c.y, 0.0f});
                lock.Set_Color(n, look.colour[0], look.colour[1], look.colour[2], alpha);
                ++n;
            }
            prev_left = left;
            prev_right = right;
        }
    }
    lock.Set_Vertex_Range(0, n);
    m_vertex_count = n;
}

// Moves one ball through launch, homing and arrival, adding one trail point per call. The distance
// is taken before the ball moves, so the arrival test uses the position left by the previous
// update.
bool Flow_Group_Visualizer::Update_Group(Flow_Group& group, float dt, const Vec2& target)
{
    const Flow_Group_Params& p = Params(group.kind);
    group.time += dt;
    group.state_time += dt;
    Vec2 d = {target.x - group.position.x, target.y - group.position.y};
    float distance = std::sqrt(d.x * d.x + d.y * d.y);
    Vec2 u = d;
    // On the target there is no direction to normalise, so u keeps the near-zero difference and
    // nothing is divided by a tiny length.
    if (d.x * d.x + d.y * d.y <= 1.4210855e-14f)
        distance = 0.0f;
    else
        u = {d.x / distance, d.y / distance};

    if (group.state == Flow_Group::state_launch) {
        group.velocity = {group.velocity.x * p.damping, group.velocity.y * p.damping};
        group.position = {group.position.x + group.velocity.x * dt, group.position.y + group.velocity.y * dt};
        // Launch lasts more than 0.3 seconds even beside the target. After that it ends once the
        // target is within 3.5, or when its time is up: 1.2 seconds for kind 0 with r2 = 0.5.
        if (group.state_time > 0.3f && (distance < 3.5f || group.state_time > (group.r2 + 0.5f) * p.launch_time)) {
            group.state = Flow_Group::state_homing;
            // Steer measures its ramps from the start of homing, so the state's clock must restart
            // here.
            group.state_time = 0.0f;
        }
    } else if (group.state == Flow_Group::state_homing) {
        Steer(group, dt, target, u, distance);
        if (distance < arrive_distance) {
            // The state changes before the listener is told, and the arrived branch makes no call,
            // so each ball reports its pickup once.
            group.state = Flow_Group::state_arrived;
            group.state_time = 0.0f;
            Burst(arrival_burst[group.kind == 1 ? 1 : 0], group.position);
            if (m_listener != nullptr)
                m_listener->On_Pickup(group.kind, group.ball_count);
        }
    } else {
        // An arrived ball keeps following the target while its trail drains. Each update adds one
        // point and drops two; a full trail of 18 goes to 16, then 15, and the ball is finished
        // when one point is left, after 16 updates.
        Steer(group, dt, target, u, distance);
        Add_Trail_Point(group, group.position);
        const u32 drop = std::min<u32>(group.trail_count > 1 ? 2u : 1u, group.trail_count);
        group.trail_start = (group.trail_start + drop) % Flow_Group::trail_capacity;
        group.trail_count -= drop;
        return group.trail_count > 1;
    }

    // The ribbon point of the ball's wobble.
    const float beta = p.spin_rate * group.phase * group.time * group.spin_sign;
    const float w = std::clamp((std::sin((p.wobble_phase * group.phase + 1.0f) * p.wobble_rate * group.time) + 1.0f) * 0.5f,
                               0.0f, 1.0f);
    // The wobble narrows within 3 units of the target. For kind 0 with phase 0.5 the radius is
    // 1.05 far away and about 0.16 at the target.
    const float s = std::sin(std::clamp(distance / 3.0f, 0.0f, 1.0f) * Half_Pi);
    const float m = (0.15f + 0.85f * s) * (p.radius_per_phase * group.phase + p.radius_base);
    // Blends between a point on the circle and the one opposite, which amounts to sin(beta) * (1 -
    // 2w). At w = 0.5 the trail crosses the ball's position, and at w = 1 it is on the far side.
    const float sx = std::sin(beta) + (std::sin(beta + Visualizer_Pi) - std::sin(beta)) * w;
    const float sy = std::cos(beta) + (std::cos(beta + Visualizer_Pi) - std::cos(beta)) * w;
    // Only the trail gets the wobble. The position stays on its smooth path, so steering and the
    // arrival test are not affected.
    Add_Trail_Point(group, {group.position.x + sx * m, group.position.y + sy * m});
    return true;
}

// Pulls the velocity towards the homing velocity along u, then moves the ball. The pull
// strengthens with time in the state and with nearness to the target.
void Flow_Group_Visualizer::Steer(Flow_Group& group, float dt, const Vec2& target, const Vec2& u, float distance)
{
    const Flow_Group_Params& p = Params(group.kind);
    const float h = std::clamp(group.state_time / (group.r1 + 1.0f), 0.0f, 1.0f);
    const float k0 = 0.02f + 0.01f * group.r1;
    const float k = k0 + ((0.05f + 0.02f * group.r1) - k0) * h;
    const float b = std::clamp(distance / 3.0f, 0.0f, 1.0f);
    // The share of the velocity gap closed per call, not scaled by dt. With r1 = 0.5 and the time
    // ramp complete, k is 0.06, so g is 0.09 at 3 units or more and 0.6 at the target.
    const float g = (10.0f - 8.5f * b) * k;
    const float speed = p.homing_speed * (group.r1 + 1.0f);
    group.velocity = {group.velocity.x + (u.x * speed - group.velocity.x) * g,
                      group.velocity.y + (u.y * speed - group.velocity.y) * g};
    group.position = {group.position.x + group.velocity.x * dt, group.position.y + group.velocity.y * dt};
    if (group.state == Flow_Group::state_homing) {
        // From 1.35 to 2.1 seconds of homing the ball is also drawn straight to the target,
        // reaching full strength at the end. This stops it from circling a target that it keeps
        // overshooting.
        const float o = std::clamp((group.state_time - 1.35f) * 1.3333335f, 0.0f, 1.0f);
        group.position = {group.position.x + (target.x - group.position.x) * o,
                          group.position.y + (target.y - group.position.y) * o};
    }
}

void Flow_Group_Visualizer::Add_Trail_Point(Flow_Group& group, const Vec2& point)
{
    // A full ring gives up its oldest point first. With trail_start 0 and 18 points, the start
    // becomes 1 and the new point goes into slot (1 + 17) % 18 = 0.
    if (group.trail_count == Flow_Group::trail_capacity) {
        group.trail_start = (group.trail_start + 1) % Flow_Group::trail_capacity;
        --group.trail_count;
    }
    group.trail[(group.trail_start + group.trail_count) % Flow_Group::trail_capacity] = point;
    ++group.trail_count;
}

// Writes the ball count and then the balls in pool order, so the swapping in Update affects this
// data too. Only the filled part is passed on: two balls make 27 words, or 108 bytes.
void Flow_Group_Visualizer::Visit_State(Entity_State_Visitor& visitor) const
{
    static const u32 balls_id = JQZ_Core_Dec_2005::Generate_MiniMD5("m_attraction.m_groups");
    static const u32 random_id = JQZ_Core_Dec_2005::Generate_MiniMD5("m_attraction.m_random");
    // Thirteen words a ball, packed so that no padding reaches the hash; the pool holds 256 at most.
    constexpr u32 words = 13;
    u32 balls[max_groups * words + 1];
    u32* at = balls;
    *at++ = m_count;
    for (u32 i = 0; i < m_count; ++i) {
        const Flow_Group& g = m_groups[i];
        // A new field that affects the flight must be added here and words raised to match; a list
        // shorter than words would be filled up with zeros.
        const u32 ball[words] = {State_Bits(g.r1),         State_Bits(g.r2),         g.state,
                                 g.ball_count,             State_Bits(g.time),       State_Bits(g.state_time),
                                 State_Bits(g.spin_sign),  State_Bits(g.position.x), State_Bits(g.position.y),
                                 State_Bits(g.velocity.x), State_Bits(g.velocity.y), g.kind,
                                 State_Bits(g.phase)};
        for (u32 w : ball)
            *at++ = w;
    }
    visitor.Add_Deterministic(balls_id, balls, u32(at - balls) * 4);
    visitor.Add_Random(random_id, m_random);
}
