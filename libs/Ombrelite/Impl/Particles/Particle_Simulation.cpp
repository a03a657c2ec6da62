// Particle simulation: the tasks that pack work packets and the worker that simulates one.
#include "Particle_Internal.h"

#include "Engine/Component_Id_Registry.h"
#include "Exceptions/Assert.h"
#include "K_Olva/Default/Transforms_Default.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::s16;
using JQZ_ORVO::s32;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Rounds up to a multiple of 16: 33 becomes 48, and 32 stays 32.
constexpr u32 Align_16(u32 v) { return (v + 15u) & ~15u; }

// The lifetime is drawn again from the particle's seed whenever it is needed, so it takes no room
// in the particle. The generator is local, so the packet's own sequence is not disturbed, and the
// sign of the seed makes no difference.
float Particle_Lifetime(const Emitter_Record& record, s16 seed)
{
    Particle_Random random{static_cast<u32>(std::abs(static_cast<s32>(seed)))};
    return random.Uniform(record.min_lifetime, record.max_lifetime);
}

/// p as a point through m (rotation rows and translation row).
void Transform_Point(const Mtx44& m, const float p[3], float out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * m.At(0, c) + p[1] * m.At(1, c) + p[2] * m.At(2, c) + m.At(3, c);
}

/// v as a direction through m (no translation).
void Transform_Vector(const Mtx44& m, const float v[3], float out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = v[0] * m.At(0, c) + v[1] * m.At(1, c) + v[2] * m.At(2, c);
}

// Step 1: the clocks and the emission accumulators.
void Run_Clocks(Simulation_Params& packet, Emitter_State** by_id)
{
    const Emitter_Record& record = *packet.record;
    const float duration = record.cycle_duration;
    Emitter_State* states = packet.States();
    for (u32 i = 0; i < packet.state_count; ++i) {
        Emitter_State& s = states[i];
        // Fills the id lookup that Age_And_Move depends on; ids without a state keep their null
        // entry.
        if (s.instance_id < Max_Effect_Instances)
            by_id[s.instance_id] = &s;
        s.live = 0;
        // Phase is the position within the cycle, from 0 up to 1. It is negative during the start
        // delay, because fmod keeps the sign of the time.
        float old_phase = std::fmod(s.time, duration) / duration;
        s.time += packet.dt;
        const float new_phase = std::fmod(s.time, duration) / duration;
        // A falling phase means the cycle wrapped. With a duration of 2, time 1.9 and dt 0.2 the
        // phase goes from 0.95 to 0.05, so the per-cycle count restarts and the integral below
        // runs from 0 to 0.05.
        if (old_phase > new_phase) {
            s.emitted_this_cycle = 0;
            old_phase = 0.0f;
        }
        // The clock has already advanced, so a delayed emitter counts up to its start without
        // collecting any particles.
        if (!s.emitting || s.time < 0.0f)
            continue;
        // A cycle count of 0 or less never ends. With 3 cycles of 2 seconds, emission stops once
        // the time reaches 6.
        if (record.cycles > 0 && s.time >= static_cast<float>(record.cycles) * duration) {
            s.emitting = 0;
            continue;
        }
        // The rate curve is integrated over phase, and the factor duration converts that to
        // seconds. Clamping the old phase to 0 leaves out the delay when the start falls within
        // this update. Fractions stay in the accumulator, so slow rates still emit in time.
        s.accumulator +=
            duration * Curve_Integral(record.rate, std::max(old_phase, 0.0f), new_phase) * 10.0f * s.rate;
    }
}

// Step 2: ageing, death and motion.
void Age_And_Move(Simulation_Params& packet, Emitter_State** by_id)
{
    const Emitter_Record& record = *packet.record;
    const float dt = packet.dt;
    const float damping = std::pow(record.damping, dt);
    Particle* particles = packet.particles;
    for (u32 i = 0; i < packet.live;) {
        Particle& p = particles[i];
        Emitter_State* state = p.instance_id < Max_Effect_Instances ? by_id[p.instance_id] : nullptr;
        // Particles whose instance has no state in this packet live out their full lifetime. A
        // state can cut it short: a max_age of 0.5 removes its particles halfway.
        float max_age = 1.0f;
        if (state) {
            max_age = state->max_age;
            // Counted before the death test, so a particle that dies in this pass is still
            // included.
            ++state->live;
        }
        p.age += dt / Particle_Lifetime(record, p.seed);
        if (p.age >= max_age) {
            // The last live particle takes the place of the dead one. It has not been visited yet,
            // so the index stays and it is aged exactly once.
            p = particles[--packet.live];
            continue;
        }
        // The offset curves add to the movement only. The stored velocity stays free of them, so
        // they neither build up nor get damped.
        const float ox = Curve_Value(record.velocity_offset[0], p.age);
        const float oy = Curve_Value(record.velocity_offset[1], p.age);
        const float oz = Curve_Value(record.velocity_offset[2], p.age);
        p.x += (p.vx + ox) * dt;
        p.y += (p.vy + oy) * dt;
        p.z += (p.vz + oz) * dt;
        p.vx *= damping;
        p.vy *= damping;
        p.vz *= damping;
        ++i;
    }
}

// Step 3: emission of new particles from every emitting state.
void Emit(Simulation_Params& packet, Particle_Random& random)
{
    const Emitter_Record& record = *packet.record;
    const float dt = packet.dt;
    const bool local = (record.flags & Emitter_Local_Space) != 0;
    Emitter_State* states = packet.States();
    for (u32 i = 0; i < packet.state_count; ++i) {
        Emitter_State& s = states[i];
        if (!s.emitting || s.time < 0.0f)
            continue;
        // Data can make the accumulator huge: what one update emits is bounded by the buffer anyway.
        s32 n = s.accumulator >= 1.0f ? static_cast<s32>(std::min(s.accumulator, 1073741824.0f)) : 0;
        // Keeps the cycle's total within max_per_cycle; a value of 0 or less sets no limit. What
        // the limit holds back stays owed: with 5 due and 3 left in the cycle, 3 are emitted and 2
        // remain in the accumulator.
        if (record.max_per_cycle > 0)
            n = std::min(n, record.max_per_cycle - static_cast<s32>(s.emitted_this_cycle));
        // The whole of n is charged here, before the loop that may stop early at a full buffer.
        // Particles that find no room are therefore dropped and do not pile up as a debt.
        s.emitted_this_cycle += static_cast<u32>(n);
        s.accumulator -= static_cast<float>(n);
        if (n > 0) {
            const Instance_Transform* t = packet.Transform_Of(s.instance_id);
            Mtx44 m = JQZ_ORVO::Mtx44_Translation({s.offset[0], s.offset[1], s.offset[2]});
            Particle_Vec4 linear{0, 0, 0, 0}, angular{0, 0, 0, 0};
            if (t) {
                linear = t->linear_velocity;
                angular = t->angular_velocity;
                if (!local)
                    m = t->matrix * m;
            }
            for (s32 k = 0; k < n && packet.live < packet.capacity; ++k) {
                // Spreads the births evenly over the update, with u as the time the particle has
                // already lived at its end. For 4 particles and a dt of 0.1, u is 0, 0.025, 0.05
                // and 0.075.
                const float u = static_cast<float>(k) * dt / static_cast<float>(n);
                const Particle_Vec4 offset = Random_Vector(record.spawn_offset, random);
                const float p_local[3] = {offset.x, offset.y, offset.z};
                float p[3];
                Transform_Point(m, p_local, p);
                // The arm from the origin of m to the spawn point. Its cross product with the
                // angular velocity gives the speed a turning instance lends the particle: turning
                // at 2 about z with an arm of (1, 0, 0) adds (0, 2, 0).
                const float r[3] = {p[0] - m.At(3, 0), p[1] - m.At(3, 1), p[2] - m.At(3, 2)};
                const float inherited[3] = {
                    s.drift[0] + linear.x + (angular.y * r[2] - angular.z * r[1]),
                    s.drift[1] + linear.y + (angular.z * r[0] - angular.x * r[2]),
                    s.drift[2] + linear.z + (angular.x * r[1] - angular.y * r[0])};
                const Particle_Vec4 launch = Random_Vector(record.launch_velocity, random);
                const float l_local[3] = {launch.x, launch.y, launch.z};
                float v[3];
                Transform_Vector(m, l_local, v);
                for (int c = 0; c < 3; ++c)
                    v[c] += record.inherited_velocity_factor * inherited[c];
                float pos[3];
                for (int c = 0; c < 3; ++c) {
                    // Catches up the u seconds of flight already behind it. In world space the
                    // emitter's own movement up to the birth, dt - u, is added too, so a fast
                    // emitter leaves a trail instead of clumps.
                    pos[c] = p[c] + v[c] * u;
                    if (!local)
                        pos[c] += inherited[c] * (dt - u);
                }
                // The per-slot value is the slot's index, so that nothing depends on addresses.
                const u32 slot = packet.live;
                // Mixes the clock with the buffer index, so neighbours born in the same update get
                // different seeds. An infinite time makes fmod return NaN, which the isfinite test
                // turns into 0 before the integer cast.
                const float scaled = std::fmod(s.time * 16807.0f, 65536.0f);
                const u16 time_bits = std::isfinite(scaled) ? static_cast<u16>(static_cast<s32>(scaled) & 0xffff) : 0;
                s32 magnitude = std::abs(static_cast<s32>(static_cast<s16>(time_bits ^ static_cast<u16>(slot))));
                // The absolute value of -32768 is 32768, which does not fit the s16 seed, so it is
                // lowered to 32767.
                magnitude = std::min(magnitude, 32767);
                bool negative;
                // The sign comes either from the side of the first row of m the final velocity
                // points to, or from a random bit. Only the second way takes a draw, so the flag
                // also changes the random sequence for later particles.
                if (record.spin_follows_launch)
                    negative = v[0] * m.At(0, 0) + v[1] * m.At(0, 1) + v[2] * m.At(0, 2) > 0.0f;
                else
                    negative = (random.Next() & 0x800u) != 0;
                const s16 seed = static_cast<s16>(negative ? -magnitude : magnitude);
                Particle& out = packet.particles[packet.live++];
                out.x = pos[0];
                out.y = pos[1];
                out.z = pos[2];
                // Needs the finished seed, since the lifetime is derived from it.
                out.age = u / Particle_Lifetime(record, seed);
                out.vx = v[0];
                out.vy = v[1];
                out.vz = v[2];
                out.instance_id = static_cast<u16>(s.instance_id);
                out.seed = seed;
            }
        }
        // Advanced only after the loop, because the births above measure the drift from the start
        // of the update.
        for (int c = 0; c < 3; ++c)
            s.offset[c] += s.drift[c] * dt;
    }
}

// Step 5: one group per instance (sorted by y inside) or one shared group.
u32 Group_Particles(Simulation_Params& packet, Particle_Group* groups)
{
    Particle* particles = packet.particles;
    const u32 live = packet.live;
    // The shared group takes the id of the first particle under the marker bits: id 5 gives
    // 0xfffff005. With no live particles there is still one group, with a count of 0.
    if (!(packet.record->flags & Emitter_Slot_Per_Instance) || live == 0) {
        groups[0] = {live ? (particles[0].instance_id | Shared_Group_Bits) : 0u, 0, live};
        return 1;
    }
    u32 counts[Max_Effect_Instances] = {};
    // Ids past the table are counted under the last entry. The sort below clamps in the same way,
    // and must, or its free places would not match these counts.
    for (u32 i = 0; i < live; ++i)
        ++counts[std::min<u32>(particles[i].instance_id, Max_Effect_Instances - 1)];
    u32 starts[Max_Effect_Instances];
    u32 group_count = 0;
    for (u32 id = 0, at = 0; id < Max_Effect_Instances; ++id) {
        starts[id] = at;
        if (counts[id])
            groups[group_count++] = {id, at, counts[id]};
        at += counts[id];
    }
    // A counting sort in place: each particle is swapped into the next free place of its id.
    u32 next[Max_Effect_Instances];
    // The sort advances next while starts stays unchanged, as the end of each run is worked out
    // from it.
    std::memcpy(next, starts, sizeof(next));
    // For ids 1, 0, 1 the runs start at 0 and 1. The first particle belongs to id 1 and is swapped
    // with the second, giving 0, 1, 1; after that every particle is already in its run.
    for (u32 id = 0; id < Max_Effect_Instances; ++id) {
        const u32 end = starts[id] + counts[id];
        while (next[id] < end) {
            const u32 target = std::min<u32>(particles[next[id]].instance_id, Max_Effect_Instances - 1);
            if (target == id)
                ++next[id];
            else
                std::swap(particles[next[id]], particles[next[target]++]);
        }
    }
    for (u32 g = 0; g < group_count; ++g) {
        Particle* first = particles + groups[g].first;
        // Insertion sort by ascending y; the strict comparison keeps particles of equal height in
        // their order.
        for (u32 i = 1; i < groups[g].count; ++i) {
            const Particle p = first[i];
            u32 j = i;
            for (; j > 0 && first[j - 1].y > p.y; --j)
                first[j] = first[j - 1];
            first[j] = p;
        }
    }
    return group_count;
}

} // namespace

// The order of the steps matters. Run_Clocks fills by_id for the ageing, and emission follows the
// ageing because new particles already carry their partial age and movement. Forces come next, so
// they reach the newborn too, and grouping comes last since it reorders the buffer from which the
// vertices are built.
void Simulate_Work_Packet(Simulation_Params& packet)
{
    Emitter_State* by_id[Max_Effect_Instances] = {};
    Particle_Random random{packet.seed};
    Run_Clocks(packet, by_id);
    Age_And_Move(packet, by_id);
    Emit(packet, random);
    if (packet.record->force_strength_factor != 0.0f)
        Apply_Force_Sources(packet);
    Particle_Group groups[Max_Effect_Instances];
    const u32 group_count = Group_Particles(packet, groups);
    Build_Particle_Vertices(packet, groups, group_count);
}

// ---- tasks ----

void Particle_Simulation_Task_Impl::Worker::Run(Task_Value a, Task_Value, Task_Value, Task_Value)
{
    Simulate_Work_Packet(*reinterpret_cast<Simulation_Params*>(a));
}

Particle_Simulation_Task_Impl::Particle_Simulation_Task_Impl(
    const JQZ_ORVO::Ref_Ptr<Simulation_Params_Allocator>& allocator)
    : m_allocator(allocator), m_random{Particle_Crt_Rand()}
{
}

// The worker is a member and the packet points into the runtime, so a running job must end first.
// Finish also writes to the runtime and the emitter states, which therefore have to outlive this
// task.
Particle_Simulation_Task_Impl::~Particle_Simulation_Task_Impl() { Finish(); }

void Particle_Simulation_Task_Impl::Start(Emitter_Runtime& runtime, float dt, float step)
{
    // The previous results must be back first, as the states and the live count copied below are
    // the starting point of the new packet.
    Finish();
    // This update's lists are taken now, so that nothing of them is left for the next one even when
    // the packet cannot be made.
    std::vector<Emitter_State*> given_states;
    std::vector<Force_Source> given_sources;
    std::vector<Particle_Effect_Instance_Impl*> given_instances;
    given_states.swap(m_states);
    given_sources.swap(m_sources);
    given_instances.swap(m_instances);
    if (given_states.empty())
        return;
    const u32 states = static_cast<u32>(given_states.size());
    // Sources beyond the limit are left out; the first 20 in the list are kept.
    const u32 sources = std::min<u32>(static_cast<u32>(given_sources.size()), Max_Packet_Sources);
    const u32 transforms = static_cast<u32>(given_instances.size());
    // Everything shares one allocation: the header, then states, sources and transforms, each
    // array starting at a multiple of 16 bytes from the packet's start.
    const u32 states_offset = Align_16(sizeof(Simulation_Params));
    const u32 sources_offset = Align_16(states_offset + states * sizeof(Emitter_State));
    const u32 transforms_offset = Align_16(sources_offset + sources * sizeof(Force_Source));
    const u32 size = transforms_offset + transforms * sizeof(Instance_Transform);
    u8* memory = static_cast<u8*>(m_allocator->Allocate(size));
    if (!memory) // the allocator has reported it; this update simulates nothing
        return;
    Simulation_Params& packet = *new (memory) Simulation_Params;
    packet.dt = dt;
    const u32 a = m_random.Next();
    const u32 b = m_random.Next();
    packet.seed = (a << 16) ^ b;
    packet.record = runtime.m_record;
    packet.state_count = states;
    packet.states_offset = states_offset;
    packet.source_count = sources;
    packet.sources_offset = sources_offset;
    packet.transforms_offset = transforms_offset;
    std::fill(std::begin(packet.transform_index), std::end(packet.transform_index), s16(-1));
    packet.particles = runtime.m_particles;
    packet.live = runtime.m_live;
    packet.capacity = static_cast<u32>(runtime.m_particles_end - runtime.m_particles);
    packet.back_list = &runtime.m_buffers->Back();
    packet.step = step;
    // The simulation works on copies, so the owners' states are not touched while a job runs.
    // Finish overwrites them whole, and any change made to them in between is lost.
    for (u32 i = 0; i < states; ++i)
        new (packet.States() + i) Emitter_State(*given_states[i]);
    for (u32 i = 0; i < sources; ++i)
        new (packet.Sources() + i) Force_Source(given_sources[i]);
    for (u32 i = 0; i < transforms; ++i) {
        const Particle_Effect_Instance_Impl& instance = *given_instances[i];
        Instance_Transform* t = new (packet.Transforms() + i) Instance_Transform;
        t->matrix = instance.World_Transform();
        t->linear_velocity = instance.m_linear_velocity;
        t->angular_velocity = instance.m_angular_velocity;
        // Lets the worker find a transform by instance id; ids left at -1 make Transform_Of return
        // null.
        if (instance.m_id < Max_Effect_Instances)
            packet.transform_index[instance.m_id] = static_cast<s16>(i);
    }
    m_packet = &packet;
    m_runtime = &runtime;
    m_running_states.swap(given_states);
    m_bagger = Find_Task_Bagger(Get_Component_Id_Registry().Get_Id("system"));
    // The job number is kept for Finish to wait on. Without a pool it stays No_Job, and Finish
    // goes straight to copying the results.
    if (m_bagger)
        m_job = m_bagger->Add(&m_worker, reinterpret_cast<Task_Value>(&packet), size, 0, 0);
    else
        Simulate_Work_Packet(packet); // no worker pool: the simulation runs here
}

void Particle_Simulation_Task_Impl::Finish()
{
    // No packet means nothing was started or it has already been collected, so repeated calls do
    // nothing.
    if (!m_packet)
        return;
    // Must come before any read of the packet, which the worker may still be writing.
    if (m_bagger && m_job != Task_Bagger::No_Job)
        m_bagger->Sync(m_job);
    m_job = Task_Bagger::No_Job;
    Emitter_State* states = m_packet->States();
    // Relies on the packet's states having the same order as m_running_states, as Start laid them
    // out.
    for (u32 i = 0; i < m_running_states.size(); ++i)
        *m_running_states[i] = states[i];
    m_runtime->m_live = m_packet->live;
    m_running_states.clear();
    // The packet's memory is not freed here; it belongs to the allocator.
    m_packet = nullptr;
    m_runtime = nullptr;
}

} // namespace JQZ_Ombrelite_Jul_2007
