// Emitter runtime records: particle buffers, draw slots and the allocators they come from.
#include "Particle_Internal.h"

#include "Block_Managers/Render_Block_Managers.h"
#include "Core/Log.h"
#include "Exceptions/Assert.h"
#include "Mem/Aligned_Alloc.h"

#include <algorithm>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Byte offsets into the material payload that Setup reads; each is tested against the payload size
// before the read.
constexpr u32 Material_Slot_Offset = 56;
constexpr u32 Material_Shader_Offset = 36;
constexpr u32 Object_Parameter_Group = 2;

class Basic_Particle_Allocator final : public Particle_Allocator {
public:
    void* Allocate(u32 size) override
    {
        // A request for 0 bytes is raised to 1, so an empty request still asks for real memory.
        void* result = JQZ_ORVO::Aligned_Alloc(size ? size : 1, 128);
        JQZ_ASSERT_MSG(result, "JQM_ALIGNED_ALLOC: OUT OF MEMORY");
        return result;
    }
    void Free(void* memory) override { JQZ_ORVO::Aligned_Free(memory); }
};

// Bump allocator over one block taken at construction: Allocate only moves an offset forward,
// single requests cannot be given back, and Reset reclaims everything at once.
class Basic_Simulation_Params_Allocator final : public Simulation_Params_Allocator {
public:
    explicit Basic_Simulation_Params_Allocator(u32 heap_size)
        : m_heap(static_cast<u8*>(JQZ_ORVO::Aligned_Alloc(heap_size ? heap_size : 1, 128))), m_heap_size(heap_size)
    {
    }
    ~Basic_Simulation_Params_Allocator() override { JQZ_ORVO::Aligned_Free(m_heap); }
    void* Allocate(u32 size) override
    {
        // Subtracting instead of adding keeps a huge size from wrapping round. m_allocated_size
        // never exceeds m_heap_size, so the difference cannot go below zero. With a heap of 1000
        // and 900 used, a request for 100 fits exactly and one for 101 is reported and gets null.
        if (!(size <= m_heap_size - m_allocated_size)) {
            JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, "m_allocated_size+size <= m_heap_size. ",
                                       "PARTICLE SIMULATION_PARAM HEAP BUFFER TOO SMALL");
            return nullptr;
        }
        void* result = m_heap + m_allocated_size;
        m_allocated_size += size;
        return result;
    }
    // Later requests reuse the same bytes, so each packet handed out before must be finished with
    // by now.
    void Reset() override { m_allocated_size = 0; }

private:
    u8* m_heap;
    u32 m_heap_size;
    u32 m_allocated_size = 0;
};

} // namespace

JQZ_ORVO::Ref_Ptr<Particle_Allocator> Create_Basic_Particle_Allocator()
{
    return JQZ_ORVO::Ref_Ptr<Particle_Allocator>(new Basic_Particle_Allocator);
}

JQZ_ORVO::Ref_Ptr<Simulation_Params_Allocator> Create_Basic_Simulation_Params_Allocator(u32 heap_size)
{
    return JQZ_ORVO::Ref_Ptr<Simulation_Params_Allocator>(new Basic_Simulation_Params_Allocator(heap_size));
}

// Members are destroyed after this body, so m_allocator still holds its reference while the buffer
// goes back to it.
Emitter_Runtime::~Emitter_Runtime()
{
    if (m_particles && m_allocator)
        m_allocator->Free(m_particles);
}

void Emitter_Runtime::Setup(const Emitter_Record& record, const JQZ_ORVO::Ref_Ptr<Particle_Allocator>& allocator,
                            Common_Render_Data_DX9* common, s32 render_slot)
{
    JQZ_ASSERT(allocator.Get() != nullptr);
    m_record = &record;
    s32 count = record.global_max_particles;
    if (count > s32(Max_Emitter_Particles)) {
        JQZ_LOG_WARNING("Clamping max particles to %d (engine max value) from %d for emitter <unknown>. ",
                        int(Max_Emitter_Particles), int(count));
        count = s32(Max_Emitter_Particles);
    }
    // A zero or negative count would turn into a huge size in the u32 cast below.
    count = std::max(count, 1); // the block check refused anything below 1
    // On a repeated Setup the old buffer must go back to the allocator it came from, so this runs
    // before m_allocator is replaced.
    if (m_particles && m_allocator)
        m_allocator->Free(m_particles);
    m_allocator = allocator;
    m_particles = static_cast<Particle*>(allocator->Allocate(u32(count) * sizeof(Particle)));
    m_particles_end = m_particles ? m_particles + count : nullptr;
    // The new buffer holds no initialised particles; the simulation reads only the first m_live
    // entries, so the count must start at 0.
    m_live = 0;
    m_render_data = Create_Emitter_Type_Render_Data(record);
    m_buffers = std::make_unique<Particle_Geometry_Buffer_Manager_DX9>(common);

    // The material (checked with the block) gives the shader, the object parameters and the slot.
    const u8 *material = nullptr, *material_end = nullptr;
    if (record.material)
        Find_Material_Payload(record.material.Get(), material, material_end);
    const u32 material_size = material ? u32(material_end - material) : 0;
    Shader_Record* shader = nullptr;
    // The four-byte read at 36 needs at least 40 bytes of payload; a shorter one leaves the shader
    // null.
    if (material_size >= Material_Shader_Offset + 4) {
        // The word is a stream reference; one that names no arena memory gives null, no shader.
        const void* linked = JQZ_ORVO::Stream_Pointer(Read_U32(material + Material_Shader_Offset));
        if (Shader_Block_Manager::Is_Live_Shader(linked))
            shader = const_cast<Shader_Record*>(static_cast<const Shader_Record*>(linked));
    }
    // The material's slot byte is the default, or 0 when the payload ends before it. A render_slot
    // of 0 or more overrides it, and a negative one means no override.
    u32 slot_value = material_size > Material_Slot_Offset ? material[Material_Slot_Offset] : 0;
    if (render_slot >= 0)
        slot_value = u32(render_slot);

    const u32 slots = (record.flags & Emitter_Slot_Per_Instance) ? Max_Effect_Instances : 1;
    const bool points = record.render_type == Render_Points;
    m_slots.clear();
    for (u32 i = 0; i < slots; ++i) {
        // Each slot is allocated on its own because the draw data and the object keep pointers
        // into it; those must stay valid when m_slots grows and when the slot is moved into the
        // vector.
        auto slot = std::make_unique<Draw_Slot>();
        Geometry_Data_DX9& g = slot->geometry;
        if (common)
            g.Set_Declaration(common->Declaration(record.render_type), common->Declaration_Id(record.render_type));
        g.m_primitive_type = m_render_data->primitive_type;
        // Points read the particle vertices straight from stream 0. The other types put a 20-byte
        // stream first, which moves the particle vertices to stream 1.
        g.m_streams.Resize(points ? 1 : 2);
        if (points) {
            g.m_streams[0].stride = Particle_Vertex_Bytes;
        } else {
            g.m_streams[0].stride = 20;
            g.m_streams[1].stride = Particle_Vertex_Bytes;
        }
        g.m_direction_sorted = false;
        slot->draw.shader = shader;
        slot->draw.geometry = &g;
        slot->object.m_draw_data = &slot->draw;
        slot->object.m_world_matrix = &slot->transform;
        slot->object.m_render_slot = static_cast<u8>(slot_value);
        slot->object.m_parameter_block =
            material ? Create_Material_Group_Block(material, material_size, Object_Parameter_Group) : nullptr;
        m_slots.push_back(std::move(slot));
    }
    m_batch_count = 0;
}

} // namespace JQZ_Ombrelite_Jul_2007
