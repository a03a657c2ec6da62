// Inside the particle system: particles, emitter states, force sources, work packets, render data.
#pragma once

#include "Engine/Task_Bagger.h"
#include "K_Olva/Quat.h"
#include "Particles/Particle_System.h"
#include "Render/Geometry_Data_DX9.h"
#include "Render/Mesh_Draw_Data.h"
#include "Scenery/Tridex_Object.h"
#include "Thread/Mutex.h"

#include <memory>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {

/// Instance ids per effect.
constexpr JQZ_ORVO::u32 Max_Effect_Instances = 200;
/// Force sources a work packet takes.
constexpr JQZ_ORVO::u32 Max_Packet_Sources = 20;
/// Bytes of one particle vertex.
constexpr JQZ_ORVO::u32 Particle_Vertex_Bytes = 40;
/// The group id bits that select the shared draw slot.
constexpr JQZ_ORVO::u32 Shared_Group_Bits = 0xfffff000u;

class Emitter_Runtime;
class Particle_Effect_Instance_Impl;
class Common_Render_Data_DX9;

/// One particle in an emitter's buffer.
struct Particle {
    float x, y, z;
    float age; ///< normalised: 0 at birth
    float vx, vy, vz;
    JQZ_ORVO::u16 instance_id;
    JQZ_ORVO::s16 seed; ///< absolute value seeds its own draws; the sign is its spin direction
};

static_assert(sizeof(Particle) == 32, "a particle is 32 bytes");

/// One emitter of one instance.
struct Emitter_State {
    float offset[3];      ///< drift of the emitter relative to its instance
    float time;           ///< seconds since emission start; negative during the delay
    float drift[3];       ///< drift velocity, drawn once
    float accumulator;    ///< particles owed
    JQZ_ORVO::u32 live;   ///< live particles of this state at the last simulation
    JQZ_ORVO::u32 emitted_this_cycle;
    JQZ_ORVO::u8 emitting;
    Emitter_Runtime* runtime;
    JQZ_ORVO::u32 instance_id;
    Particle_Effect_Instance_Impl* instance;
    float rate;
    float max_age;
};

/// A force source of an effect (and its copies in the work packets).
struct Force_Source {
    Particle_Vec4 position; ///< local to its instance while bound to one
    Particle_Vec4 axis;
    Curve_Ref strength;
    Curve_Ref falloff;
    Particle_Vec4 velocity;
    float damping;
    float age; ///< normalised; the source dies at 1.0
    float lifetime;
    JQZ_ORVO::s32 instance_id; ///< -1: bound to no instance
    JQZ_ORVO::s32 kind;
    JQZ_ORVO::u8 own_particles;
};

/// An instance's transform as a work packet carries it.
struct Instance_Transform {
    JQZ_ORVO::Mtx44 matrix; ///< rotation with the position in elements 12 to 14
    Particle_Vec4 linear_velocity;
    Particle_Vec4 angular_velocity;
};

/// One batch of a batch list: a run of vertices of one group.
struct Particle_Batch {
    JQZ_ORVO::u32 offset; ///< byte offset of the first vertex in the shared buffer
    JQZ_ORVO::u16 count;
    JQZ_ORVO::u16 group;
};

/// The batches one simulation wrote.
struct Batch_List {
    const JQZ_ORVO::u8* buffer = nullptr;
    JQZ_ORVO::u32 render_type = Render_Points;
    JQZ_ORVO::u32 count = 0;
    Particle_Batch batches[Max_Effect_Instances] = {};
    Common_Render_Data_DX9* common = nullptr;
};

/// The two batch lists of an emitter; the back one is filled by the simulation.
class Particle_Geometry_Buffer_Manager_DX9 {
public:
    explicit Particle_Geometry_Buffer_Manager_DX9(Common_Render_Data_DX9* common);
    Batch_List& Front() { return m_lists[m_front]; }
    Batch_List& Back() { return m_lists[1 - m_front]; }
    /// Exchanges the lists and empties the new back list.
    void Swap();

private:
    Batch_List m_lists[2];
    JQZ_ORVO::u32 m_front = 0;
};

/// The shared vertex data of one particle system: CPU buffers filled by the tasks of an update and
/// the dynamic device buffers they are uploaded into in the next.
class Common_Render_Data_DX9 {
public:
    explicit Common_Render_Data_DX9(JQZ_ORVO::u32 max_vertices);
    Common_Render_Data_DX9(const Common_Render_Data_DX9&) = delete;
    Common_Render_Data_DX9& operator=(const Common_Render_Data_DX9&) = delete;
    ~Common_Render_Data_DX9();

    /// Room for n vertices in the write buffer: its start and the byte offset; null when full.
    JQZ_ORVO::u8* Reserve(JQZ_ORVO::u32 n, JQZ_ORVO::u32& offset);
    /// Swaps the CPU buffers; the vertices of the previous update become the upload buffer.
    void Begin_Frame();
    /// Copies the upload buffer into the back device buffer and swaps the device buffers.
    void Upload();

    /// The device buffer the next upload fills and then makes the front buffer (null without a device).
    IDirect3DVertexBuffer9* Back_Buffer() const { return m_device_buffers[1 - m_front]; }
    /// The vertices the previous update wrote (the upload buffer).
    const JQZ_ORVO::u8* Upload_Buffer() const { return m_cpu[1 - m_write].data(); }
    JQZ_ORVO::u32 Previous_Count() const { return m_previous; }
    JQZ_ORVO::u32 Max_Vertices() const { return m_max_vertices; }
    IDirect3DVertexDeclaration9* Declaration(JQZ_ORVO::u32 render_type) const;
    JQZ_ORVO::u32 Declaration_Id(JQZ_ORVO::u32 render_type) const;

private:
    void Create_Device_Data();

    JQZ_ORVO::u32 m_max_vertices;
    std::vector<JQZ_ORVO::u8> m_cpu[2];
    JQZ_ORVO::u32 m_write = 0; ///< index of the write buffer
    JQZ_ORVO::u32 m_written = 0;
    JQZ_ORVO::u32 m_previous = 0;
    JQZ_Thread_Nov_2004::Mutex m_mutex;
    IDirect3DVertexBuffer9* m_device_buffers[2] = {nullptr, nullptr}; ///< holders the collector knows
    JQZ_ORVO::u32 m_front = 0;
    IDirect3DVertexDeclaration9* m_instanced = nullptr;
    IDirect3DVertexDeclaration9* m_points = nullptr;
    JQZ_ORVO::u32 m_instanced_id = 0;
    JQZ_ORVO::u32 m_points_id = 0;
};

/// The per-emitter geometry template: corner vertices and indices of a quad (none for points).
struct Emitter_Type_Render_Data_DX9 {
    Emitter_Type_Render_Data_DX9() = default;
    Emitter_Type_Render_Data_DX9(const Emitter_Type_Render_Data_DX9&) = delete;
    Emitter_Type_Render_Data_DX9& operator=(const Emitter_Type_Render_Data_DX9&) = delete;
    Vertex_Buffer_Ptr corners;
    Index_Buffer_Ptr indices;
    JQZ_ORVO::u32 vertex_count = 0;
    JQZ_ORVO::u32 index_count = 0;
    D3DPRIMITIVETYPE primitive_type = D3DPT_POINTLIST;
    JQZ_ORVO::u32 primitive_count = 0;
    JQZ_ORVO::u32 render_type = Render_Points;
};

/// Makes the geometry template of an emitter record.
std::unique_ptr<Emitter_Type_Render_Data_DX9> Create_Emitter_Type_Render_Data(const Emitter_Record& record);

/// A batch record of a draw slot: where it sorts, which slot, how many particles.
struct Slot_Batch_Record {
    Particle_Vec4 centre;
    JQZ_ORVO::u32 slot;
    JQZ_ORVO::u32 count;
};

/// One drawable of an emitter: its geometry, draw data, object and transform.
struct Draw_Slot {
    Geometry_Data_DX9 geometry;
    Mesh_Draw_Data draw;
    Tridex_Object object;
    JQZ_ORVO::Mtx44 transform = JQZ_ORVO::Mtx44::Identity();
};

/// One emitter of an effect: its particle buffer and its draw resources.
class Emitter_Runtime {
public:
    Emitter_Runtime() = default;
    Emitter_Runtime(const Emitter_Runtime&) = delete;
    Emitter_Runtime& operator=(const Emitter_Runtime&) = delete;
    ~Emitter_Runtime();

    /// Takes the record's buffer size (clamped to 5000), allocates the particles and makes the
    /// render data and draw slots.
    void Setup(const Emitter_Record& record, const JQZ_ORVO::Ref_Ptr<Particle_Allocator>& allocator,
               Common_Render_Data_DX9* common, JQZ_ORVO::s32 render_slot);

    const Emitter_Record* m_record = nullptr;
    std::unique_ptr<Emitter_Type_Render_Data_DX9> m_render_data;
    Particle* m_particles = nullptr;
    Particle* m_particles_end = nullptr;
    JQZ_ORVO::u32 m_live = 0; ///< of the last finished simulation
    std::vector<std::unique_ptr<Draw_Slot>> m_slots;
    std::unique_ptr<Particle_Geometry_Buffer_Manager_DX9> m_buffers;
    Slot_Batch_Record m_batch_records[Max_Effect_Instances] = {};
    JQZ_ORVO::u32 m_batch_count = 0;
    JQZ_ORVO::Ref_Ptr<Particle_Allocator> m_allocator;
};

/// The work packet's header; the emitter states, sources and instance transforms follow it.
struct Simulation_Params {
    float dt;
    JQZ_ORVO::u32 seed;
    const Emitter_Record* record;
    JQZ_ORVO::u32 state_count, states_offset;
    JQZ_ORVO::u32 source_count, sources_offset;
    JQZ_ORVO::u32 transforms_offset;
    JQZ_ORVO::s16 transform_index[Max_Effect_Instances]; ///< instance id -> transform, -1 none
    Particle* particles;
    JQZ_ORVO::u32 live;
    JQZ_ORVO::u32 capacity;
    Batch_List* back_list;
    float step;

    Emitter_State* States() { return reinterpret_cast<Emitter_State*>(reinterpret_cast<JQZ_ORVO::u8*>(this) + states_offset); }
    Force_Source* Sources() { return reinterpret_cast<Force_Source*>(reinterpret_cast<JQZ_ORVO::u8*>(this) + sources_offset); }
    Instance_Transform* Transforms()
    {
        return reinterpret_cast<Instance_Transform*>(reinterpret_cast<JQZ_ORVO::u8*>(this) + transforms_offset);
    }
    /// The transform of instance id, or null.
    const Instance_Transform* Transform_Of(JQZ_ORVO::u32 id)
    {
        return id < Max_Effect_Instances && transform_index[id] >= 0 ? Transforms() + transform_index[id] : nullptr;
    }
};

/// Simulates one work packet: clocks, ageing, emission, forces, grouping and vertices.
void Simulate_Work_Packet(Simulation_Params& packet);

/// Moves the force sources of one template array over dt and removes the dead ones.
void Move_Force_Sources(std::vector<Force_Source>& sources, float dt);
/// Applies the packet's force sources to its particles (step 4 of the simulation).
void Apply_Force_Sources(Simulation_Params& packet);

/// A run of particles of one draw group: instance id (or the shared group bits), first index, count.
struct Particle_Group {
    JQZ_ORVO::u32 id, first, count;
};
/// Builds the instance vertices of the groups into the shared buffer and fills the back list.
void Build_Particle_Vertices(Simulation_Params& packet, const Particle_Group* groups, JQZ_ORVO::u32 group_count);

/// One emitter's simulation task.
class Particle_Simulation_Task_Impl {
public:
    explicit Particle_Simulation_Task_Impl(const JQZ_ORVO::Ref_Ptr<Simulation_Params_Allocator>& allocator);
    ~Particle_Simulation_Task_Impl();

    /// Finishes the previous packet, then starts one over the given states (none: nothing).
    void Start(Emitter_Runtime& runtime, float dt, float step);
    /// Waits for the running packet and copies its results back.
    void Finish();

    std::vector<Emitter_State*> m_states;
    std::vector<Force_Source> m_sources;
    std::vector<Particle_Effect_Instance_Impl*> m_instances;

private:
    class Worker : public Task {
    public:
        void Run(Task_Value a, Task_Value, Task_Value, Task_Value) override;
        const char* Name() const override { return "Particle_Simulation_Task"; }
    };

    JQZ_ORVO::Ref_Ptr<Simulation_Params_Allocator> m_allocator;
    Simulation_Params* m_packet = nullptr;
    Emitter_Runtime* m_runtime = nullptr;
    std::vector<Emitter_State*> m_running_states;
    Particle_Random m_random;
    Worker m_worker;
    JQZ_ORVO::u32 m_job = Task_Bagger::No_Job;
    Task_Bagger* m_bagger = nullptr;
};

class Particle_Effect_Impl;

/// An instance of an effect; a node of its scene level's graph so that it can follow a transform.
class Particle_Effect_Instance_Impl final : public Particle_Effect_Instance, public DG_Node {
public:
    Particle_Effect_Instance_Impl(Particle_Effect_Impl& effect, JQZ_ORVO::u32 id, float delay);
    ~Particle_Effect_Instance_Impl() override;

    void Set_Transform(const JQZ_ORVO::Mtx44& m) override;
    void Set_Velocities(const Particle_Vec4& linear, const Particle_Vec4& angular) override;
    void Attach(const Weak_Handle<DG_Transform>& parent, const JQZ_ORVO::Mtx44& local) override;
    void Set_Transform_With_Velocity(const JQZ_ORVO::Mtx44& m, float dt) override;
    void Set_Rate(float rate) override;
    void Set_Max_Age(float age) override { m_max_age = age; }
    void Reset_Velocity() override { m_reset_velocity = true; }
    bool Is_Emission_Done() const override { return m_active_emitters == 0; }
    bool Is_Finished() const override { return m_active_emitters == 0 && m_live_particles == 0; }
    void Kill_Particles() override { m_kill_particles = true; }
    void Kill_Sources() override { m_kill_sources = true; }
    void Stop() override { m_stop = true; }
    void Update(float dt) override;

    /// The rotation of the orientation with the position as translation.
    JQZ_ORVO::Mtx44 World_Transform() const;

    JQZ_ORVO::u32 m_id;
    std::vector<Emitter_State> m_states;
    JQZ_ORVO::u32 m_active_emitters;
    JQZ_ORVO::u32 m_live_particles = 0;
    Weak_Handle<DG_Transform> m_parent;
    JQZ_ORVO::Mtx44 m_local = JQZ_ORVO::Mtx44::Identity();
    Particle_Vec4 m_previous_position = {0, 0, 0, 1};
    Particle_Vec4 m_previous_rotation = {0, 0, 0, 0};
    Particle_Vec4 m_position = {0, 0, 0, 1};
    Particle_Vec4 m_rotation = {0, 0, 0, 0};
    Particle_Vec4 m_linear_velocity = {0, 0, 0, 0};
    Particle_Vec4 m_angular_velocity = {0, 0, 0, 0};
    JQZ_ORVO::Quat m_orientation = JQZ_ORVO::Quat::Identity();
    bool m_reset_velocity = true;
    Particle_Effect_Impl* m_effect;
    float m_rate = 1.0f;
    float m_max_age = 1.0f;
    bool m_kill_particles = false;
    bool m_kill_sources = false;
    bool m_stop = false;
};

/// The instance handed out when no real one can be made: accepts everything, shows nothing.
class Particle_Effect_Instance_Dummy_Impl final : public Particle_Effect_Instance, public DG_Node {
public:
    explicit Particle_Effect_Instance_Dummy_Impl(JQZ_ORVO::u32 level_id) : DG_Node(level_id) {}
    void Set_Transform(const JQZ_ORVO::Mtx44&) override {}
    void Set_Velocities(const Particle_Vec4&, const Particle_Vec4&) override {}
    void Attach(const Weak_Handle<DG_Transform>&, const JQZ_ORVO::Mtx44&) override {}
    void Set_Transform_With_Velocity(const JQZ_ORVO::Mtx44&, float) override {}
    void Set_Rate(float) override {}
    void Set_Max_Age(float) override {}
    void Reset_Velocity() override {}
    bool Is_Emission_Done() const override { return true; }
    bool Is_Finished() const override { return true; }
    void Kill_Particles() override {}
    void Kill_Sources() override {}
    void Stop() override {}
};

/// The loaded form of one effect block.
class Particle_Effect_Impl final : public Particle_Effect {
public:
    Particle_Effect_Impl(JQZ_ORVO::u32 level_id, const Scene_Stream& stream, const Resource_Handle& data,
                         const std::shared_ptr<Common_Render_Data_DX9>& common,
                         const JQZ_ORVO::Ref_Ptr<Particle_Allocator>& particles,
                         const JQZ_ORVO::Ref_Ptr<Simulation_Params_Allocator>& params, JQZ_ORVO::s32 render_slot);
    ~Particle_Effect_Impl() override;

    bool Is_Loaded() override;
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> Create_Instance(float delay) override;

    /// Prepares the effect once its block has arrived and passed its checks.
    bool Prepare();
    /// Waits for every task and takes its results.
    void Wait_For_Tasks();
    /// Applies pending commands and removes finished instances.
    void Remove_Finished_Instances();
    /// The per-update step: sources, cleanup, then one task per emitter.
    void Step(float dt, float step);
    /// Binds the last simulation's batches to the draw slots.
    void Prepare_Render();
    /// Hands the draw slots with particles to processor.
    void Collect(Tridex_Object_Processor& processor);
    /// Removes every force source of instance id.
    void Remove_Instance_Sources(JQZ_ORVO::s32 id);

    JQZ_ORVO::u32 Level_Id() const { return m_level_id; }
    const std::vector<std::unique_ptr<Emitter_Runtime>>& Runtimes() const { return m_runtimes; }
    const std::vector<std::vector<Force_Source>>& Sources() const { return m_sources; }
    const std::vector<JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance_Impl>>& Instances() const { return m_instances; }

private:
    void Reset_For_Data_Reload();
    void Apply_Pending_Commands(Particle_Effect_Instance_Impl& instance);
    void Spawn_Sources(Particle_Effect_Instance_Impl& instance);
    void Detach_Sources(const Particle_Effect_Instance_Impl& instance);

    JQZ_ORVO::Ref_Ptr<Particle_Allocator> m_particle_allocator;
    JQZ_ORVO::Ref_Ptr<Simulation_Params_Allocator> m_params_allocator;
    JQZ_ORVO::s32 m_render_slot;
    std::vector<JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance_Impl>> m_instances;
    Particle_Effect_Instance_Impl* m_instance_table[Max_Effect_Instances] = {};
    std::vector<std::unique_ptr<Particle_Simulation_Task_Impl>> m_tasks;
    const Scene_Stream* m_stream;
    Resource_Handle m_data;
    const Particle_Effect_Header* m_header = nullptr;
    bool m_refused = false;
    std::vector<std::unique_ptr<Emitter_Runtime>> m_runtimes;
    /// Shared with the system: an effect that outlives its system still has its vertex space.
    std::shared_ptr<Common_Render_Data_DX9> m_common;
    std::vector<JQZ_ORVO::u16> m_free_ids;
    bool m_prepared = false;
    std::vector<std::vector<Force_Source>> m_sources;
    JQZ_ORVO::u32 m_level_id;
};

/// The system's shared vertex data (tests read what the previous update wrote).
Common_Render_Data_DX9& Get_Common_Render_Data(Particle_System& system);

} // namespace JQZ_Ombrelite_Jul_2007
