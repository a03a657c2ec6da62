// Particle effects and their instances: preparation, instance ids, commands, cleanup and the
// per-update step that feeds the simulation tasks.
#include "Particle_Internal.h"

#include "Core/Log.h"
#include "K_Olva/Default/Transforms_Default.h"

#include <algorithm>
#include <cmath>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Quat;
using JQZ_ORVO::s32;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;

namespace {

// Below this squared length a rotation axis is left unscaled instead of being divided by nearly
// nothing.
constexpr float Min_Length_Sq = 1.4210855e-14f; // 2^-46

// Treats p as a row vector, with the translation in row 3 of the matrix. The inputs are copied
// first because p is overwritten as it goes, and w is left alone.
void Point_Through(const Mtx44& m, Particle_Vec4& p)
{
    const float x = p.x, y = p.y, z = p.z;
    p.x = x * m.At(0, 0) + y * m.At(1, 0) + z * m.At(2, 0) + m.At(3, 0);
    p.y = x * m.At(0, 1) + y * m.At(1, 1) + z * m.At(2, 1) + m.At(3, 1);
    p.z = x * m.At(0, 2) + y * m.At(1, 2) + z * m.At(2, 2) + m.At(3, 2);
}

// Like Point_Through but without the translation, for directions and velocities.
void Vector_Through(const Mtx44& m, Particle_Vec4& v)
{
    const float x = v.x, y = v.y, z = v.z;
    v.x = x * m.At(0, 0) + y * m.At(1, 0) + z * m.At(2, 0);
    v.y = x * m.At(0, 1) + y * m.At(1, 1) + z * m.At(2, 1);
    v.z = x * m.At(0, 2) + y * m.At(1, 2) + z * m.At(2, 2);
}

/// Removes element i by moving the last one into its place.
template <class T>
void Remove_Swap(std::vector<T>& v, size_t i)
{
    // Skips moving the last element onto itself. The order of the list is not kept, and slot i now
    // holds an element the caller has not looked at yet.
    if (i + 1 != v.size())
        v[i] = std::move(v.back());
    v.pop_back();
}

} // namespace

// ---- instances ----

Particle_Effect_Instance_Impl::Particle_Effect_Instance_Impl(Particle_Effect_Impl& effect, u32 id, float delay)
    : DG_Node(effect.Level_Id()), m_id(id), m_effect(&effect)
{
    const auto& runtimes = effect.Runtimes();
    // State i belongs to runtime i, a pairing Step relies on. Tasks are handed pointers into this
    // vector, so it must not be resized while they hold them.
    m_states.resize(runtimes.size());
    for (size_t i = 0; i < runtimes.size(); ++i) {
        Emitter_State& s = m_states[i];
        const Particle_Vec4 drift = Random_Vector(runtimes[i]->m_record->drift_velocity, Get_Global_Particle_Random());
        s = Emitter_State{};
        // A delay of 2 starts the emitter's clock at -2.
        s.time = -delay;
        s.drift[0] = drift.x;
        s.drift[1] = drift.y;
        s.drift[2] = drift.z;
        s.emitting = 1;
        // A plain pointer: the runtime is owned by the effect.
        s.runtime = runtimes[i].get();
        s.instance_id = id;
        s.instance = this;
        // Starting values; Apply_Pending_Commands overwrites rate and max_age from the instance
        // before Step hands the state to a task.
        s.rate = 1.0f;
        s.max_age = 1.0f;
    }
    m_active_emitters = static_cast<u32>(runtimes.size());
}

Particle_Effect_Instance_Impl::~Particle_Effect_Instance_Impl()
{
    // The dependency is taken off while the handle can still reach the parent; releasing the
    // handle first would lose it.
    if (DG_Transform* parent = m_parent.Get())
        Remove_Dependency(*parent);
    m_parent.Release();
}

// Rebuilt from orientation and position alone, so any scale given to Set_Transform is absent from
// the result.
Mtx44 Particle_Effect_Instance_Impl::World_Transform() const
{
    Mtx44 m = JQZ_ORVO::Mtx44_From_Quat(m_orientation);
    m.m[12] = m_position.x;
    m.m[13] = m_position.y;
    m.m[14] = m_position.z;
    m.m[15] = 1.0f;
    return m;
}

void Particle_Effect_Instance_Impl::Set_Transform(const Mtx44& m)
{
    m_position = {m.m[12], m.m[13], m.m[14], m.m[15]};
    Mtx44 unscaled = m;
    // Brings the rows to unit length, because the quaternion conversion needs a matrix without
    // scale: a row (2, 0, 0, 0) becomes (1, 0, 0, 0). A zero row is left as it is to avoid
    // dividing by 0.
    for (int r = 0; r < 3; ++r) {
        const float length = std::sqrt(m.At(r, 0) * m.At(r, 0) + m.At(r, 1) * m.At(r, 1) + m.At(r, 2) * m.At(r, 2) +
                                       m.At(r, 3) * m.At(r, 3));
        if (length > 0.0f)
            for (int c = 0; c < 4; ++c)
                unscaled.At(r, c) = m.At(r, c) / length;
    }
    m_orientation = JQZ_ORVO::Normalise(JQZ_ORVO::Quat_From_Mtx44(unscaled));
    const Quat& q = m_orientation;
    // Rounding can push w slightly past 1, for which acos would return NaN, hence the clamp.
    const float angle = 2.0f * std::acos(std::min(1.0f, std::max(-1.0f, q.w)));
    float axis[3] = {q.x, q.y, q.z};
    const float len_sq = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    // With almost no rotation the axis has no usable direction; it stays tiny, and so does the
    // rotation vector.
    if (len_sq > Min_Length_Sq) {
        const float inv = 1.0f / std::sqrt(len_sq);
        for (float& a : axis)
            a *= inv;
    }
    // Stored as axis times angle so that two rotations can be subtracted for the angular velocity.
    // A quarter turn about y is about (0, 1.571, 0).
    m_rotation = {axis[0] * angle, axis[1] * angle, axis[2] * angle, 0.0f};
}

void Particle_Effect_Instance_Impl::Set_Velocities(const Particle_Vec4& linear, const Particle_Vec4& angular)
{
    m_linear_velocity = linear;
    m_angular_velocity = angular;
}

// Derives the velocities from the change since the previous call, so dt must not be 0. Moving from
// x = 1 to x = 3 in 0.5 gives 4.
void Particle_Effect_Instance_Impl::Set_Transform_With_Velocity(const Mtx44& m, float dt)
{
    Set_Transform(m);
    // After a reset the previous pose is no fit base for a difference, so the velocities keep
    // their values for this one call.
    if (m_reset_velocity) {
        m_reset_velocity = false;
    } else {
        m_linear_velocity = {(m_position.x - m_previous_position.x) / dt, (m_position.y - m_previous_position.y) / dt,
                             (m_position.z - m_previous_position.z) / dt, m_position.w};
        m_angular_velocity = {(m_rotation.x - m_previous_rotation.x) / dt,
                              (m_rotation.y - m_previous_rotation.y) / dt,
                              (m_rotation.z - m_previous_rotation.z) / dt, m_rotation.w};
    }
    // Recorded on both paths, so the call after a reset has a pose to measure from.
    m_previous_position = m_position;
    m_previous_rotation = m_rotation;
}

void Particle_Effect_Instance_Impl::Attach(const Weak_Handle<DG_Transform>& parent, const Mtx44& local)
{
    m_local = local;
    // Must run before m_parent is overwritten, since the old parent is read from it. An empty
    // handle detaches the instance, which then is not marked dirty.
    Replace_Dependency(m_parent.Get(), parent.Get());
    m_parent.Copy_From(parent);
    if (m_parent)
        Mark_Dirty();
}

void Particle_Effect_Instance_Impl::Set_Rate(float rate)
{
    const bool changed = rate != m_rate;
    m_rate = rate;
    // Asks for an update when an attached instance gets a new positive rate, such as going from 0
    // to 1. The rate itself reaches the emitters through Apply_Pending_Commands.
    if (m_parent && changed && rate > 0.0f)
        Mark_Dirty();
}

void Particle_Effect_Instance_Impl::Update(float dt)
{
    if (DG_Transform* parent = m_parent.Get()) {
        // With row vectors the local offset should come first and the parent second, while this
        // product is written parent first; the order follows the operator of Mtx44.
        Set_Transform_With_Velocity(parent->Get_World_Matrix() * m_local, dt);
        if (Is_Emission_Done() || m_live_particles > 0 || m_rate > 0.0f)
            Mark_Dirty();
    }
}

// ---- effects ----

Particle_Effect_Impl::Particle_Effect_Impl(u32 level_id, const Scene_Stream& stream, const Resource_Handle& data,
                                           const std::shared_ptr<Common_Render_Data_DX9>& common,
                                           const JQZ_ORVO::Ref_Ptr<Particle_Allocator>& particles,
                                           const JQZ_ORVO::Ref_Ptr<Simulation_Params_Allocator>& params,
                                           s32 render_slot)
    : m_particle_allocator(particles), m_params_allocator(params), m_render_slot(render_slot), m_stream(&stream),
      m_data(data), m_common(common), m_level_id(level_id)
{
    // Sets up the free ids and empty tables. The data block is not read here but in Prepare, on
    // first need.
    Reset_For_Data_Reload();
}

Particle_Effect_Impl::~Particle_Effect_Impl()
{
    // The tasks hold pointers to emitter states and instances, so they have to finish before any
    // of those are taken down.
    for (auto& task : m_tasks)
        task->Finish();
    m_tasks.clear();
    // Callers may still hold references to an instance after the effect is gone, so its pointer
    // back is cleared.
    for (const auto& instance : m_instances)
        instance->m_effect = nullptr;
    m_instances.clear();
    m_runtimes.clear();
    m_data.Reset();
}

void Particle_Effect_Impl::Reset_For_Data_Reload()
{
    for (auto& task : m_tasks)
        task->Finish();
    m_tasks.clear();
    // These requests are carried out by Apply_Pending_Commands, reached through
    // Remove_Finished_Instances below. That step walks the runtimes, which is why they are cleared
    // after it.
    for (const auto& instance : m_instances) {
        instance->Kill_Particles();
        instance->Kill_Sources();
        instance->Stop();
    }
    if (m_prepared)
        Remove_Finished_Instances();
    m_runtimes.clear();
    m_prepared = false;
    m_instances.clear();
    for (auto& sources : m_sources)
        sources.clear();
    m_free_ids.clear();
    // Ids are taken from the back of this list, so the first instance gets Max_Effect_Instances -
    // 1.
    for (u32 i = 0; i < Max_Effect_Instances; ++i)
        m_free_ids.push_back(static_cast<u16>(i));
    std::fill(std::begin(m_instance_table), std::end(m_instance_table), nullptr);
}

// Builds the runtimes, tasks and source lists on first need, and returns at once when that is
// done. Most methods that touch them call it first.
bool Particle_Effect_Impl::Prepare()
{
    if (m_prepared)
        return true;
    // A refusal is remembered, so a damaged block is logged once and not checked again. Data that
    // has not arrived yet is no refusal, and a later call tries again.
    if (m_refused || !m_data.Value())
        return false;
    Block_Payload payload;
    if (!m_stream->Find_Payload(m_data.Value(), payload) ||
        !Check_Particle_Effect_Block(payload.m_begin, payload.m_end)) {
        JQZ_LOG_ERROR("Particle effect refused: its block is damaged; the effect shows nothing");
        m_refused = true;
        return false;
    }
    // The header and its lists may be followed from here on because the block check has passed.
    m_header = reinterpret_cast<const Particle_Effect_Header*>(payload.m_begin);
    // Makes one runtime and one task per emitter record in the same order, so index i means the
    // same emitter in both lists and in an instance's m_states.
    for (const Emitter_Record* e = m_header->emitters.Get(); e != m_header->emitters_end.Get(); ++e) {
        auto runtime = std::make_unique<Emitter_Runtime>();
        runtime->Setup(*e, m_particle_allocator, m_common.get(), m_render_slot);
        m_runtimes.push_back(std::move(runtime));
        m_tasks.push_back(std::make_unique<Particle_Simulation_Task_Impl>(m_params_allocator));
    }
    // One list of sources per force template, matched by index in Spawn_Sources.
    m_sources.assign(static_cast<size_t>(m_header->templates_end.Get() - m_header->templates.Get()), {});
    m_prepared = true;
    return true;
}

// More than a query: the first call with data present does the whole preparation.
bool Particle_Effect_Impl::Is_Loaded()
{
    return Prepare();
}

// Hands out a dummy instance when the ids have run out or the effect cannot be prepared, so
// callers need no null check.
JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> Particle_Effect_Impl::Create_Instance(float delay)
{
    if (m_free_ids.empty() || !Prepare())
        return JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance>(new Particle_Effect_Instance_Dummy_Impl(m_level_id));
    const u16 id = m_free_ids.back();
    m_free_ids.pop_back();
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance_Impl> instance(new Particle_Effect_Instance_Impl(*this, id, delay));
    // The table holds a plain pointer for lookup by id in Step; Remove_Finished_Instances clears
    // it before the id is free again.
    m_instance_table[id] = instance.Get();
    Spawn_Sources(*instance);
    m_instances.push_back(instance);
    return JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance>(instance.Get());
}

void Particle_Effect_Impl::Spawn_Sources(Particle_Effect_Instance_Impl& instance)
{
    Particle_Random& random = Get_Global_Particle_Random();
    size_t index = 0;
    for (const Force_Template* t = m_header->templates.Get(); t != m_header->templates_end.Get(); ++t, ++index) {
        std::vector<Force_Source>& sources = m_sources[index];
        // A limit of 0 counts as 1, so a new source always has room.
        const u32 limit = std::max<u32>(t->limit, 1u);
        if (sources.size() >= limit) {
            const u32 n = static_cast<u32>(sources.size());
            const u32 r = Particle_Crt_Rand();
            // Scales 14 random bits to an index without a division: n = 4 and r = 10000 give 30000
            // >> 14 = 1. With more than one source the result stays below n - 1, so the last
            // element is spared.
            Remove_Swap(sources, ((n - 1) * (r % 16384u)) >> 14);
        }
        Force_Source s{};
        // Position, axis and velocity are relative to the instance; Step and Detach_Sources take
        // them through its transform. The order of the draws fixes which random numbers each one
        // gets.
        s.position = Random_Vector(t->position, random);
        s.axis = Random_Vector(t->axis, random);
        s.velocity = Random_Vector(t->velocity, random);
        s.damping = t->damping;
        s.strength = t->strength;
        s.falloff = t->falloff;
        s.age = 0.0f;
        s.lifetime = random.Uniform(t->min_lifetime, t->max_lifetime);
        s.instance_id = static_cast<s32>(instance.m_id);
        s.kind = t->kind;
        s.own_particles = t->own_particles_only != 0;
        sources.push_back(s);
    }
}

void Particle_Effect_Impl::Remove_Instance_Sources(s32 id)
{
    for (auto& sources : m_sources)
        for (size_t i = 0; i < sources.size();)
            if (sources[i].instance_id == id)
                Remove_Swap(sources, i);
            else
                ++i;
}

// Lets the sources of a finished instance live on without it by fixing them in world space.
void Particle_Effect_Impl::Detach_Sources(const Particle_Effect_Instance_Impl& instance)
{
    const Mtx44 t = instance.World_Transform();
    for (auto& sources : m_sources)
        for (Force_Source& s : sources)
            if (s.instance_id == static_cast<s32>(instance.m_id)) {
                Point_Through(t, s.position);
                Vector_Through(t, s.axis);
                Vector_Through(t, s.velocity);
                // With -1 the source has no owner, so Step leaves it untransformed. Keeping the
                // old id would tie it to the next instance that receives that id.
                s.instance_id = -1;
            }
}

// Call this before touching particles, emitter states or task lists, which running tasks may be
// using.
void Particle_Effect_Impl::Wait_For_Tasks()
{
    if (!Prepare())
        return;
    for (auto& task : m_tasks)
        task->Finish();
}

// Brings the requests stored on the instance into the emitter data. The tasks must have finished,
// since particles are moved and counts changed here.
void Particle_Effect_Impl::Apply_Pending_Commands(Particle_Effect_Instance_Impl& instance)
{
    for (Emitter_State& s : instance.m_states) {
        s.rate = instance.m_rate;
        s.max_age = instance.m_max_age;
    }
    if (instance.m_kill_particles) {
        for (auto& runtime : m_runtimes) {
            Particle* particles = runtime->m_particles;
            // Fills the gap with the last live particle: with 5 live and a match at 1, particle 4
            // moves to 1 and 4 remain. Slot 1 is then tested again, as the moved particle may
            // belong to the same instance.
            for (u32 i = 0; i < runtime->m_live;)
                if (particles[i].instance_id == instance.m_id)
                    particles[i] = particles[--runtime->m_live];
                else
                    ++i;
        }
        // The particles are gone from the runtimes, so the counts must follow, or Step would go on
        // treating these emitters as busy.
        for (Emitter_State& s : instance.m_states)
            s.live = 0;
        instance.m_live_particles = 0;
    }
    if (instance.m_kill_sources)
        Remove_Instance_Sources(static_cast<s32>(instance.m_id));
    if (instance.m_stop) {
        for (Emitter_State& s : instance.m_states)
            s.emitting = 0;
        instance.m_active_emitters = 0;
    }
    // Each request is carried out once and then dropped.
    instance.m_kill_particles = instance.m_kill_sources = instance.m_stop = false;
}

void Particle_Effect_Impl::Remove_Finished_Instances()
{
    if (!m_prepared)
        return;
    Wait_For_Tasks();
    for (size_t i = 0; i < m_instances.size();) {
        Particle_Effect_Instance_Impl& instance = *m_instances[i];
        // Done before the finished test, so that a stop or kill can end the instance in this same
        // pass. Sources to be killed are also gone before Detach_Sources could free them from
        // their owner.
        Apply_Pending_Commands(instance);
        if (!instance.Is_Finished()) {
            ++i;
            continue;
        }
        Detach_Sources(instance);
        // Copied out first, because Remove_Swap may drop the last reference and destroy the
        // instance.
        const u32 id = instance.m_id;
        instance.m_effect = nullptr;
        Remove_Swap(m_instances, i);
        m_instance_table[id] = nullptr;
        // The id is offered again once its sources are detached and its table entry is empty.
        m_free_ids.push_back(static_cast<u16>(id));
    }
}

// Waits for the previous tasks, prepares their input and starts them again. Between Start and the
// next wait, the data handed over is in use by the tasks.
void Particle_Effect_Impl::Step(float dt, float step)
{
    if (!Prepare() || m_instances.empty())
        return;
    Wait_For_Tasks();
    for (auto& sources : m_sources)
        Move_Force_Sources(sources, dt);
    // Every task gets its own copy of the sources from all templates, so the originals can stay
    // relative to their instances.
    for (auto& task : m_tasks) {
        task->m_sources.clear();
        for (const auto& sources : m_sources)
            for (const Force_Source& s : sources) {
                Force_Source copy = s;
                // Detached sources carry -1, find no owner and are copied as they are, already in
                // world space.
                const Particle_Effect_Instance_Impl* owner =
                    s.instance_id >= 0 && s.instance_id < s32(Max_Effect_Instances) ? m_instance_table[s.instance_id]
                                                                                    : nullptr;
                if (owner) {
                    const Mtx44 t = owner->World_Transform();
                    Point_Through(t, copy.position);
                    Vector_Through(t, copy.axis);
                }
                task->m_sources.push_back(copy);
            }
    }
    Remove_Finished_Instances();
    for (const auto& instance : m_instances) {
        if (instance->Is_Finished())
            continue;
        // Sums the live counts the finished tasks left in the emitter states.
        u32 live = 0;
        for (const Emitter_State& s : instance->m_states)
            live += s.live;
        instance->m_live_particles = live;
        // Starts from all emitters and takes off the idle ones: 3 emitters with one idle leave 2.
        // An emitter that was stopped still counts while it has live particles.
        instance->m_active_emitters = static_cast<u32>(m_runtimes.size());
        for (size_t i = 0; i < m_runtimes.size(); ++i) {
            Emitter_State& s = instance->m_states[i];
            if (!s.emitting && s.live == 0) {
                --instance->m_active_emitters;
                continue;
            }
            // State and instance are pushed together, so the same index in both lists belongs to
            // one instance.
            m_tasks[i]->m_states.push_back(&s);
            m_tasks[i]->m_instances.push_back(instance.Get());
        }
    }
    // Starting comes last, when the loop above has filled the lists of all tasks; a task started
    // earlier could run while its lists still grow.
    for (size_t i = 0; i < m_tasks.size(); ++i)
        m_tasks[i]->Start(*m_runtimes[i], dt, step);
}

} // namespace JQZ_Ombrelite_Jul_2007
