// Particle rendering on the render device: shared vertex buffers, corner geometry, vertex building,
// binding of batches to draw slots and collection.
#include "../Particle_Internal.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Exceptions/Assert.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render/Device_Holder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::s32;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u64;
using JQZ_ORVO::u8;

namespace {

// Carries particles from simulation to draw calls over two frames. Build_Particle_Vertices
// reserves a range in the current CPU buffer and fills it; Begin_Frame flips the CPU buffers, and
// Upload copies the finished one to a dynamic device buffer. Prepare_Render then swaps each
// emitter's batch lists and points the slot geometries at the uploaded bytes, after which Collect
// hands the slots to the processor. Quads and meshes use hardware instancing, with shared corner
// vertices in stream 0 and one record per particle in stream 1, while points are drawn straight
// from the particle records.
constexpr float Min_Length_Sq = 1.4210855e-14f; // 2^-46

// Stream 1 advances per particle and stream 0 per corner. The stream 1 offsets 0, 12, 16 and 32
// must agree with the Put calls at the end of Build_Particle_Vertices, and stream 0 with the five
// floats per corner written for quads and meshes.
const D3DVERTEXELEMENT9 g_instanced_elements[] = {
    {1, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {1, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
    {1, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 2}, {1, 32, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 3},
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 1},  {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};
// The fourth float of the position carries the point's size, which Build_Particle_Vertices writes
// at byte 12.
const D3DVERTEXELEMENT9 g_point_elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                              D3DDECL_END()};

IDirect3DDevice9* Device() { return Get_Global_D3D9_Device(); }

HRESULT Create_Buffer(UINT bytes, DWORD usage, D3DPOOL pool, IDirect3DVertexBuffer9** holder)
{
    if (g_D3D9ResourceCollector)
        return g_D3D9ResourceCollector->CreateVertexBuffer(bytes, usage, 0, pool, holder, nullptr);
    return Device()->CreateVertexBuffer(bytes, usage, 0, pool, holder, nullptr);
}

void Release_Buffer(IDirect3DVertexBuffer9** holder)
{
    if (!*holder)
        return;
    // Must take the same route as Create_Buffer did, so the collector has to be present or absent
    // at both times. The holder is cleared afterwards, which makes a second release harmless.
    if (g_D3D9ResourceCollector)
        g_D3D9ResourceCollector->Release_Vertex_Buffer(holder);
    else
        (*holder)->Release();
    *holder = nullptr;
}

/// A colour channel: clamped to [0, 255] and truncated (not-a-number gives 0).
u32 Channel(float v)
{
    // Negated on purpose: comparisons with not-a-number are false, so a plain v <= 0 test would
    // let it through to the cast.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255u : static_cast<u32>(v);
}

/// Truncation that stays defined for values an int cannot hold.
s32 Truncate(float v)
{
    // The limit is the largest float below 2^31. Larger magnitudes and not-a-number fail the test
    // and give 0.
    return std::fabs(v) < 2147483520.0f ? static_cast<s32>(v) : 0;
}

void Put(u8* at, const void* value, u32 bytes) { std::memcpy(at, value, bytes); }

/// An IEEE half float as a float.
float Half_To_Float(u16 h)
{
    const u32 sign = u32(h & 0x8000u) << 16;
    const u32 exponent = (h >> 10) & 0x1fu;
    const u32 mantissa = h & 0x3ffu;
    // Exponent 0 covers zero and the subnormals, counted in steps of 2^-24. Other finite values
    // get the implied top bit back: 0x3c00 has exponent 15 and mantissa 0, so 1024 * 2^-10 = 1.
    float magnitude;
    if (exponent == 0)
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        magnitude = mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    else
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400u), int(exponent) - 25);
    return sign ? -magnitude : magnitude;
}

float Read_Half(const u8* at)
{
    u16 h;
    // Copied rather than cast, since a vertex element may lie at an address not aligned for a
    // 16-bit read.
    std::memcpy(&h, at, 2);
    return Half_To_Float(h);
}

/// The corner vertices of a mesh emitter: each mesh vertex's position and texture coordinate
/// (scaled to one atlas frame), 20 bytes each; false when its vertices cannot be read.
bool Read_Mesh_Corners(const Geometry_Data_DX9& mesh, u32 uv_element, const Emitter_Record& record,
                       std::vector<float>& out)
{
    // Room for the 64 elements Direct3D 9 allows plus the end marker; the first call below only
    // asks for the count.
    D3DVERTEXELEMENT9 elements[65];
    UINT count = 0;
    if (FAILED(mesh.m_declaration->GetDeclaration(nullptr, &count)) || count == 0 || count > 65 ||
        FAILED(mesh.m_declaration->GetDeclaration(elements, &count)))
        return false;
    IDirect3DVertexBuffer9* buffer = mesh.m_streams[0].buffer.Get();
    const u32 stride = mesh.m_streams[0].stride;
    const u32 first = mesh.m_streams[0].offset;
    D3DVERTEXBUFFER_DESC desc{};
    // The start is tested first so that desc.Size - first cannot wrap, and the product is taken in
    // 64 bits so that a large vertex count cannot wrap it into range.
    if (FAILED(buffer->GetDesc(&desc)) || first > desc.Size ||
        u64(mesh.m_vertex_count) * stride > desc.Size - first)
        return false;
    void* bytes = nullptr;
    if (FAILED(buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK)) || !bytes)
        return false;
    // Shrinks the mesh's coordinates to one atlas cell: with 4 columns a u of 1 becomes 0.25.
    // Build_Particle_Vertices supplies the cell's own start per particle.
    const float su = 1.0f / static_cast<float>(record.columns), sv = 1.0f / static_cast<float>(record.rows);
    out.resize(size_t(mesh.m_vertex_count) * 5);
    const u8* v = static_cast<const u8*>(bytes) + first;
    for (u32 i = 0; i < mesh.m_vertex_count; ++i, v += stride) {
        float* corner = &out[size_t(i) * 5];
        const u8* p = v + elements[0].Offset;
        for (int c = 0; c < 3; ++c) {
            // The position must be the first element; a type other than FLOAT3 is read as half
            // floats, 2 bytes per component.
            if (elements[0].Type == D3DDECLTYPE_FLOAT3)
                std::memcpy(&corner[c], p + 4 * c, 4);
            else
                corner[c] = Read_Half(p + 2 * c);
        }
        const u8* uv = v + elements[uv_element].Offset;
        corner[3] = Read_Half(uv) * su;
        corner[4] = Read_Half(uv + 2) * sv;
    }
    buffer->Unlock();
    return true;
}

// The brightness offset b shifts red, green and blue alike before they are halved, and leaves
// alpha alone: a curve value of 200 with b = 20 gives 110. The packing is the A, R, G, B order of
// D3DCOLOR.
u32 Colour_At(const Emitter_Record& r, float age, float b)
{
    const u32 red = Channel((Curve_Value(r.red, age) + b) * 0.5f);
    const u32 green = Channel((Curve_Value(r.green, age) + b) * 0.5f);
    const u32 blue = Channel((Curve_Value(r.blue, age) + b) * 0.5f);
    const u32 alpha = Channel(Curve_Value(r.alpha, age));
    return alpha << 24 | red << 16 | green << 8 | blue;
}

} // namespace

// ---- shared vertex data ----

Common_Render_Data_DX9::Common_Render_Data_DX9(u32 max_vertices) : m_max_vertices(max_vertices)
{
    // Both buffers get their full size here and are not resized later in this code, so the
    // pointers Reserve returns stay valid while vertices are written.
    for (std::vector<u8>& buffer : m_cpu)
        buffer.assign(static_cast<size_t>(max_vertices) * Particle_Vertex_Bytes, 0);
    // The ids hash the raw declaration bytes at 8 per element: 7 elements make 56 and 3 make 24,
    // end markers included. Changing either array means changing its size here.
    m_instanced_id = JQZ_Core_Dec_2005::Generate_MiniMD5_Buffer(g_instanced_elements, 56);
    m_points_id = JQZ_Core_Dec_2005::Generate_MiniMD5_Buffer(g_point_elements, 24);
    Create_Device_Data();
}

void Common_Render_Data_DX9::Create_Device_Data()
{
    IDirect3DDevice9* device = Device();
    if (!device)
        return; // without a device the particles are simulated and their vertices built, not drawn
    if (FAILED(device->CreateVertexDeclaration(g_instanced_elements, &m_instanced)) ||
        FAILED(device->CreateVertexDeclaration(g_point_elements, &m_points)))
        JQZ_ASSERT_MSG(false, "(((HRESULT)(hx)) >= 0) && \"hr\". ");
    const UINT bytes = m_max_vertices * Particle_Vertex_Bytes;
    // A capacity of zero creates no buffers; Upload then finds a null buffer and copies nothing.
    for (IDirect3DVertexBuffer9*& buffer : m_device_buffers)
        if (bytes && FAILED(Create_Buffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, &buffer)))
            JQZ_ASSERT_MSG(false, "(((HRESULT)(vzn::g_D3D9ResourceCollector->CreateVertexBuffer( total_vertex_bytes, "
                                  "D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, ... ))) >= 0). ");
}

Common_Render_Data_DX9::~Common_Render_Data_DX9()
{
    for (IDirect3DVertexBuffer9*& buffer : m_device_buffers)
        Release_Buffer(&buffer);
    if (m_instanced)
        m_instanced->Release();
    if (m_points)
        m_points->Release();
}

u8* Common_Render_Data_DX9::Reserve(u32 n, u32& offset)
{
    // The lock makes checking and claiming one step, so two builders cannot be given the same
    // range. The vertices themselves are written after it is released, each builder staying within
    // its own range.
    JQZ_Thread_Nov_2004::Scoped_Lock lock(m_mutex);
    // Compared by subtraction, which cannot wrap because m_written never passes the maximum. A
    // request is granted whole or not at all: with 900 of 1000 used, 100 fit and 101 are refused.
    if (n > m_max_vertices - m_written) {
        JQZ_LOG_WARNING("OUT OF PARTICLE DX9 BUFFER (%d+%d > %d)\n", int(m_written), int(n), int(m_max_vertices));
        return nullptr;
    }
    offset = m_written * Particle_Vertex_Bytes;
    m_written += n;
    // This is the start of the whole buffer, not of the range; the caller adds offset itself.
    return m_cpu[m_write].data();
}

void Common_Render_Data_DX9::Begin_Frame()
{
    // Done without the mutex, so no builder may still be reserving or writing. The count just
    // finished moves to m_previous, which tells Upload how much of the other buffer is filled.
    m_write = 1 - m_write;
    m_previous = m_written;
    m_written = 0;
}

void Common_Render_Data_DX9::Upload()
{
    IDirect3DVertexBuffer9* back = m_device_buffers[1 - m_front];
    if (m_previous > 0 && back) {
        void* bytes = nullptr;
        const UINT size = m_previous * Particle_Vertex_Bytes;
        // Discarding lets the driver hand out fresh memory instead of waiting for draws that still
        // use the old contents.
        if (SUCCEEDED(back->Lock(0, size, &bytes, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK)) && bytes) {
            // Reads the buffer that is not being written, so Begin_Frame must have flipped them
            // first. Copying from byte 0 keeps the batches' byte offsets valid in the device
            // buffer.
            std::memcpy(bytes, m_cpu[1 - m_write].data(), size);
            back->Unlock();
        }
    }
    // Flips even when nothing was copied, so the two device buffers keep alternating from frame to
    // frame.
    m_front = 1 - m_front;
}

IDirect3DVertexDeclaration9* Common_Render_Data_DX9::Declaration(u32 render_type) const
{
    return render_type == Render_Points ? m_points : m_instanced;
}

u32 Common_Render_Data_DX9::Declaration_Id(u32 render_type) const
{
    return render_type == Render_Points ? m_points_id : m_instanced_id;
}

// ---- batch lists ----

Particle_Geometry_Buffer_Manager_DX9::Particle_Geometry_Buffer_Manager_DX9(Common_Render_Data_DX9* common)
{
    for (Batch_List& list : m_lists)
        list.common = common;
}

void Particle_Geometry_Buffer_Manager_DX9::Swap()
{
    m_front = 1 - m_front;
    // The new back list still holds an older frame's batches. Clearing its count means that an
    // emitter not built before the next swap shows nothing instead of stale ranges.
    Back().count = 0;
}

// ---- corner geometry ----

std::unique_ptr<Emitter_Type_Render_Data_DX9> Create_Emitter_Type_Render_Data(const Emitter_Record& record)
{
    // The result is never null. When a step fails, the data comes back without corners or indices,
    // and Prepare_Render turns that into zero primitives.
    auto data = std::make_unique<Emitter_Type_Render_Data_DX9>();
    data->render_type = record.render_type;
    if (record.render_type == Render_Points) {
        data->primitive_type = D3DPT_POINTLIST;
        // Points need no corner geometry; Prepare_Render uses the batch's particle count as the
        // primitive count instead of this value.
        data->primitive_count = 1;
        return data;
    }
    data->primitive_type = D3DPT_TRIANGLELIST;
    IDirect3DDevice9* device = Device();
    std::vector<float> corners;
    if (record.render_type == Render_Meshes) {
        // The block check made sure the mesh is a live mesh block's geometry with readable elements.
        const Geometry_Data_DX9* mesh = record.texture.Get();
        u32 uv_element = 0;
        if (!device || !Find_Mesh_Emitter_Elements(mesh, uv_element) ||
            !Read_Mesh_Corners(*mesh, uv_element, record, corners) || corners.empty())
            return data; // nothing to draw
        data->vertex_count = mesh->m_vertex_count;
        data->primitive_count = mesh->m_primitive_count;
        data->index_count = mesh->m_primitive_count * 3;
        data->indices = mesh->m_indices; // the mesh's own, shared
    } else {
        data->vertex_count = 4;
        data->primitive_count = 2;
        data->index_count = 6;
        if (!device)
            return data;
        const float cu = 1.0f / static_cast<float>(record.columns), cv = 1.0f / static_cast<float>(record.rows);
        // Four corners of x, y, z, u, v. Positions run from -1 to 1, which is why the particle
        // carries half its size, and the coordinates cover a single atlas cell.
        corners = {-1, -1, 0, 0, 0, 1, -1, 0, cu, 0, -1, 1, 0, 0, cv, 1, 1, 0, cu, cv};
    }
    const UINT corner_bytes = UINT(corners.size() * sizeof(float));
    IDirect3DVertexBuffer9* vb = nullptr;
    // Managed buffers survive a device reset, which suits corners that are filled once, unlike the
    // shared particle buffers that are rewritten as frames pass.
    if (FAILED(device->CreateVertexBuffer(corner_bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr)) ||
        !vb) {
        JQZ_ASSERT_MSG(false, "CreateVertexBuffer. ");
        return data;
    }
    void* bytes = nullptr;
    if (SUCCEEDED(vb->Lock(0, corner_bytes, &bytes, D3DLOCK_NOSYSLOCK)) && bytes) {
        std::memcpy(bytes, corners.data(), corner_bytes);
        vb->Unlock();
    }
    // The holder keeps its own reference, so the one from creation is given back on the next line.
    data->corners.Reset(vb);
    vb->Release();
    if (record.render_type == Render_Meshes)
        return data;
    IDirect3DIndexBuffer9* ib = nullptr;
    // Two triangles sharing the edge between corners 1 and 2, both wound the same way so that
    // culling treats them alike.
    const u16 indices[6] = {0, 1, 2, 2, 1, 3};
    if (FAILED(device->CreateIndexBuffer(sizeof(indices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib,
                                         nullptr)) ||
        !ib) {
        JQZ_ASSERT_MSG(false, "CreateIndexBuffer. ");
        return data;
    }
    if (SUCCEEDED(ib->Lock(0, sizeof(indices), &bytes, D3DLOCK_NOSYSLOCK)) && bytes) {
        std::memcpy(bytes, indices, sizeof(indices));
        ib->Unlock();
    }
    data->indices.Reset(ib);
    ib->Release();
    return data;
}

// ---- vertex building (worker thread) ----

void Build_Particle_Vertices(Simulation_Params& packet, const Particle_Group* groups, u32 group_count)
{
    Batch_List& list = *packet.back_list;
    const Emitter_Record& r = *packet.record;
    list.render_type = r.render_type;
    u32 offset = 0;
    // One reservation covers all groups, so the group counts must add up to packet.live and the
    // particles must be ordered by group; the loop below writes them back to back.
    u8* buffer = list.common ? list.common->Reserve(packet.live, offset) : nullptr;
    if (!buffer) {
        list.count = 0;
        // With no room the emitter shows none of its particles this frame rather than a part of
        // them.
        list.batches[0] = {};
        JQZ_LOG_WARNING("Too many particle vertices: %d emitters starting from %d tried to add %d particles to buffer!\n",
                        int(group_count), int(groups[0].id & 0xfff), int(packet.live));
        return;
    }
    list.buffer = buffer;
    list.count = group_count;
    for (u32 g = 0, at = offset; g < group_count; ++g) {
        // Offsets are in bytes from the start of the shared buffer: groups of 3 and 2 particles
        // begin at offset and offset + 3 * Particle_Vertex_Bytes. Counts and ids are kept in 16
        // bits.
        list.batches[g] = {at, static_cast<u16>(groups[g].count), static_cast<u16>(groups[g].id)};
        at += groups[g].count * Particle_Vertex_Bytes;
    }
    u8* out = buffer + offset;
    const bool local = (r.flags & Emitter_Local_Space) != 0;
    // Holds only when local space is the sole flag. With Emitter_Slot_Per_Instance as well,
    // positions stay local here and Prepare_Render puts the instance's transform on the slot
    // instead.
    const bool transform_each = r.flags == Emitter_Local_Space;
    const bool stretched = r.stretch_base != 0.0f || r.stretch_per_speed != 0.0f;
    const float columns = static_cast<float>(r.columns), rows = static_cast<float>(r.rows);
    for (u32 i = 0; i < packet.live; ++i, out += Particle_Vertex_Bytes) {
        const Particle& p = packet.particles[i];
        // Restarted from the particle's own seed on each build, so its random size, colour and
        // spin stay the same from frame to frame. The order of the draws below is therefore part
        // of the look: adding or moving one changes those after it.
        Particle_Random random{static_cast<u32>(std::abs(static_cast<s32>(p.seed)))};
        float position[3] = {p.x, p.y, p.z};
        const Instance_Transform* t = packet.Transform_Of(p.instance_id);
        // Row-vector convention: the position multiplies rows 0 to 2, and row 3 adds the
        // translation.
        if (transform_each && t) {
            const float local_position[3] = {p.x, p.y, p.z};
            for (int c = 0; c < 3; ++c)
                position[c] = local_position[0] * t->matrix.At(0, c) + local_position[1] * t->matrix.At(1, c) +
                              local_position[2] * t->matrix.At(2, c) + t->matrix.At(3, c);
        }
        if (r.render_type == Render_Points) {
            // Throws one value away at the place where the other path draws the lifetime.
            random.Next();
            const float size_factor = 1.0f + random.Uniform(-r.size_variation, r.size_variation);
            const float b = random.Uniform(-r.brightness_variation, r.brightness_variation);
            const u32 colour = Colour_At(r, p.age, b);
            float size = Curve_Value(r.size, p.age) * size_factor;
            // Written as a negated test so that not-a-number becomes 0 along with negative sizes.
            if (!(size >= 0.0f))
                size = 0.0f;
            Put(out, position, 12);
            Put(out + 12, &size, 4);
            Put(out + 16, &colour, 4);
            continue;
        }
        const float lifetime = random.Uniform(r.min_lifetime, r.max_lifetime);
        const float size_factor = 1.0f + random.Uniform(-r.size_variation, r.size_variation);
        const float start_angle = random.Uniform() * 6.283185f;
        const float b = random.Uniform(-r.brightness_variation, r.brightness_variation);
        float spin = 1.0f + random.Uniform(-r.spin_variation, r.spin_variation);
        // The seed's sign chooses the turning direction, while its magnitude feeds the generator.
        // A variation of 0.25 gives factors from 0.75 to 1.25, negated for seeds of zero or below.
        if (!(p.seed > 0))
            spin = -spin;
        const u32 colour = Colour_At(r, p.age, b);
        // A factor of 0 starts all particles at frame 0; a factor of 1 spreads the starts over the
        // whole atlas.
        const float start_frame = static_cast<float>(r.start_frame_factor) * (random.Uniform() * columns * rows);
        const float frame = Curve_Integral(r.frame_rate, 0.0f, p.age) + start_frame;
        // The masks wrap correctly only for powers of two. With 4 columns, 2 rows and frame 6.5,
        // the column is 6 & 3 = 2 and the row 1 & 1 = 1, so the cell starts at (0.5, 0.5).
        const float uv[2] = {static_cast<float>(Truncate(frame) & s32(r.columns - 1)) / columns,
                             static_cast<float>(Truncate(frame / columns) & s32(r.rows - 1)) / rows};
        // Zero comes first because std::max returns its first argument when the comparison fails,
        // so a not-a-number size also gives 0.
        const float h = std::max(0.0f, Curve_Value(r.size, p.age) * size_factor) * 0.5f;
        float orientation[4];
        if (!stretched) {
            const float angle = (Curve_Integral(r.rotation_speed, 0.0f, p.age) * lifetime + start_angle) * spin;
            float s, c;
            Particle_Sin_Cos(angle, s, c);
            // The rotation's cosine and sine already carry the half size, so one vector holds both
            // angle and scale; the last two components stay 0 without stretching.
            orientation[0] = c * h;
            orientation[1] = -(s * h);
            orientation[2] = 0.0f;
            orientation[3] = 0.0f;
        } else {
            float v[3] = {p.vx, p.vy, p.vz};
            // The particle's velocity is relative to its instance here, so the instance's own
            // motion is added before direction and stretch are taken.
            if (local && t) {
                v[0] += t->linear_velocity.x;
                v[1] += t->linear_velocity.y;
                v[2] += t->linear_velocity.z;
            }
            const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            const float speed = std::sqrt(q);
            // The length grows with the distance covered in one step: speed 10, step 0.02, factor
            // 0.5 and base 1 give 1.1.
            orientation[3] = r.stretch_per_speed * speed * packet.step + r.stretch_base;
            // A resting particle has no direction; the x axis stands in, which keeps its size and
            // avoids dividing by zero.
            if (speed == 0.0f) {
                orientation[0] = h;
                orientation[1] = orientation[2] = 0.0f;
            } else {
                // Very slow particles keep their raw velocity, so the reciprocal never exceeds
                // about 2^23.
                const float inv = q > Min_Length_Sq ? 1.0f / speed : 1.0f;
                for (int c = 0; c < 3; ++c)
                    orientation[c] = v[c] * inv * h;
            }
        }
        Put(out, position, 12);
        Put(out + 12, &colour, 4);
        Put(out + 16, orientation, 16);
        Put(out + 32, uv, 8);
    }
}

// ---- binding and collection (main thread) ----

void Particle_Effect_Impl::Prepare_Render()
{
    if (!m_prepared)
        return;
    for (size_t e = 0; e < m_runtimes.size(); ++e) {
        Emitter_Runtime& runtime = *m_runtimes[e];
        // The swap must come before Front is read, since it brings forward the list the worker has
        // just built.
        runtime.m_buffers->Swap();
        const Batch_List& front = runtime.m_buffers->Front();
        const Emitter_Type_Render_Data_DX9& data = *runtime.m_render_data;
        IDirect3DVertexBuffer9* uploaded = m_common->Back_Buffer();
        for (u32 b = 0; b < front.count; ++b) {
            const Particle_Batch& batch = front.batches[b];
            // Ids with any of the top four bits set, or beyond the slot table, go to slot 0:
            // 0x1003 does, while 0x0003 uses slot 3 if it exists.
            u32 slot = (batch.group & 0xf000u) ? 0u : batch.group;
            if (slot >= runtime.m_slots.size())
                slot = 0;
            Geometry_Data_DX9& g = runtime.m_slots[slot]->geometry;
            g.m_indices = data.indices;
            g.m_indices_per_direction = data.index_count;
            if (data.render_type == Render_Points) {
                g.m_streams[0].buffer.Reset(uploaded);
                g.m_streams[0].offset = batch.offset;
                g.m_streams[0].frequency = 0;
                g.m_primitive_count = batch.count;
            } else {
                g.m_streams[0].buffer = data.corners;
                // The corner stream is repeated once per particle, while stream 1 below moves on
                // by one record per instance.
                g.m_streams[0].frequency = D3DSTREAMSOURCE_INDEXEDDATA | batch.count;
                g.m_streams[1].buffer.Reset(uploaded);
                g.m_streams[1].offset = batch.offset;
                g.m_streams[1].frequency = D3DSTREAMSOURCE_INSTANCEDATA | 1u;
                g.m_vertex_count = data.vertex_count;
                // Without corner geometry (mesh instances) nothing is drawn.
                g.m_primitive_count = batch.count && data.corners.Get() && data.indices.Get() ? data.primitive_count : 0;
            }
        }
        const u32 flags = runtime.m_record->flags;
        // Needs exactly these two flags: the vertices were then left in local space, so the slot's
        // transform has to place them.
        if (flags == (Emitter_Slot_Per_Instance | Emitter_Local_Space))
            for (const auto& instance : m_instances)
                if (instance->m_id < runtime.m_slots.size())
                    runtime.m_slots[instance->m_id]->transform = instance->World_Transform();
        runtime.m_batch_count = front.count;
        for (u32 b = 0; b < front.count; ++b) {
            const Particle_Batch& batch = front.batches[b];
            Slot_Batch_Record& record = runtime.m_batch_records[b];
            record.centre = {0, 0, 0, 0};
            // Here the low 12 bits index the instance table, and an index without an instance
            // leaves the centre at zero.
            const u32 slot = batch.group & 0xfffu;
            const Particle_Effect_Instance_Impl* instance =
                slot < Max_Effect_Instances ? m_instance_table[slot] : nullptr;
            if ((flags & Emitter_Slot_Per_Instance) && instance) {
                // The instance's states are indexed like m_runtimes, so both must keep the same
                // emitter order.
                const Emitter_State& state = instance->m_states[e];
                record.centre = {instance->m_position.x + state.offset[0], instance->m_position.y + state.offset[1],
                                 instance->m_position.z + state.offset[2], instance->m_position.w};
            }
            record.slot = slot;
            record.count = batch.count;
        }
    }
}

void Particle_Effect_Impl::Collect(Tridex_Object_Processor& processor)
{
    if (!m_prepared)
        return;
    for (const auto& runtime : m_runtimes) {
        // Tests the live count as well as the batches, so an emitter that has just emptied adds
        // nothing.
        if (runtime->m_live == 0)
            continue;
        const bool per_instance = (runtime->m_record->flags & Emitter_Slot_Per_Instance) != 0;
        for (u32 b = 0; b < runtime->m_batch_count; ++b) {
            const Slot_Batch_Record& record = runtime->m_batch_records[b];
            if (record.count == 0)
                continue;
            // Slots outside the table use slot 0, where Prepare_Render also bound their batches.
            // The centre is passed by its first component, so its four floats must lie next to
            // each other.
            if (per_instance && record.slot < runtime->m_slots.size())
                processor.Add_With_Position(&runtime->m_slots[record.slot]->object, &record.centre.x);
            else
                processor.Add(&runtime->m_slots[0]->object);
        }
    }
}

} // namespace JQZ_Ombrelite_Jul_2007
