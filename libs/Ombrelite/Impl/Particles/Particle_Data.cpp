// Particle data maths and checks: the generator, curves, random vectors and effect block checks.
#include "Particles/Particle_Data.h"

#include "Block_Managers/Geometry_Block_Managers.h"
#include "Block_Managers/Render_Block_Managers.h"
#include "Render/Geometry_Data_DX9.h"
#include "Core/Log.h"
#include "Mem/Stream_Items.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

constexpr float Pi = 3.1415927f;
constexpr float Two_Pi = 6.2831855f;
constexpr float Degrees_To_Radians = 0.017453292f;

// Shared state of Particle_Crt_Rand; Seed_Particle_Randoms replaces it.
u32 g_crt_state = 1;
// While false, the next Get_Global_Particle_Random draws a fresh seed from g_crt_state.
bool g_particle_random_seeded = false;
Particle_Random g_particle_random{0};

/// The keys of a curve as pointers, taken once per call rather than per key.
struct Curve_Keys {
    // The keys form the half-open range [first, end), so end itself must not be read.
    const Curve_Key* first;
    const Curve_Key* end;
};

Curve_Keys Keys_Of(const Curve_Ref& curve) { return {curve.first.Get(), curve.end.Get()}; }

/// The last key whose x is not above x, or null when x lies before the first key.
const Curve_Key* Key_At(const Curve_Keys& curve, float x)
{
    // The scan stops at the first key above x, so keys must be sorted by rising x. With keys at 0,
    // 1 and 3, x = 1 finds the second key; of two keys at the same x the later one wins.
    const Curve_Key* found = nullptr;
    for (const Curve_Key* k = curve.first; k != curve.end && k->x <= x; ++k)
        found = k;
    return found;
}

// Area under the curve up to t, built on the area stored in the key at or before t. Curve_Integral
// subtracts two of these. The curve must have a key, because the branch for an early t reads the
// first one.
float Curve_Primitive(const Curve_Keys& curve, float t)
{
    const Curve_Key* k = Key_At(curve, t);
    // Before the first key the curve is held at that key's value, so the area counts backwards and
    // is negative for a positive value: first key at 0 with value 2, t = -1 gives -2. The two
    // branches meet when the first key's integral is 0.
    if (!k)
        return (t - curve.first->x) * curve.first->value;
    const float d = t - k->x;
    // Integrates value + slope * d from the key on. With integral 5, value 3, slope 4 and d = 2
    // this is 5 + (4 + 3) * 2 = 19.
    return k->integral + (k->slope * 0.5f * d + k->value) * d;
}

// ---- block checks ----

class Block_Checker {
public:
    // Keeps the bounds as plain pointers, so the block must outlive the checker.
    Block_Checker(const u8* begin, const u8* end) : m_begin(begin), m_end(end) {}

    /// The memory [first, last) names lies inside the block, 4-byte aligned, a whole number of
    /// size-byte items. A reference that names no arena memory is refused before any comparison.
    bool Range(JQZ_ORVO::Stream_Ref first, JQZ_ORVO::Stream_Ref last, u32 size) const
    {
        // Every list of an effect is there: a null pair names none.
        JQZ_ORVO::Stream_Items items;
        return first != 0 && last != 0 && JQZ_ORVO::Find_Stream_Items(first, last, m_begin, m_end, size, 4, items);
    }
    template <class T>
    bool Range(const JQZ_ORVO::Stream_Ptr<T>& first, const JQZ_ORVO::Stream_Ptr<T>& last) const
    {
        // The item size comes from the pointer type, so a list that ends in the middle of a record
        // is refused.
        return Range(first.Ref(), last.Ref(), sizeof(T));
    }
    // A curve without keys is accepted because Curve_Value and Curve_Integral answer 0 for it
    // without touching a key.
    bool Curve(const Curve_Ref& curve) const { return curve.Is_Empty() || Range(curve.first, curve.end); }

private:
    const u8* m_begin;
    const u8* m_end;
};

// Clearing the lowest set bit leaves nothing for a power of two: 8 & 7 is 0, but 12 & 11 is 8.
// Zero would pass that test and is excluded first.
bool Power_Of_Two(u32 v) { return v != 0 && (v & (v - 1)) == 0; }

// Returns false so that a check can log and fail in one return statement.
bool Refuse(const char* what, u32 index)
{
    JQZ_LOG_ERROR("Particle effect block refused: %s (item %u)", what, index);
    return false;
}

// Reads the record directly, so the caller must first have shown that the emitter list lies inside
// the block.
bool Check_Emitter(const Block_Checker& block, const Emitter_Record& e, u32 i)
{
    // A curve added to Emitter_Record and sampled later has to be listed here too, or its keys are
    // followed unchecked.
    const Curve_Ref* curves[] = {&e.rate, &e.velocity_offset[0], &e.velocity_offset[1], &e.velocity_offset[2],
                                 &e.rotation_speed, &e.size, &e.red, &e.green, &e.blue, &e.alpha, &e.frame_rate};
    for (const Curve_Ref* c : curves)
        if (!block.Curve(*c))
            return Refuse("an emitter curve lies outside the block", i);
    if (e.render_type > Render_Points)
        return Refuse("unknown emitter render type", i);
    if (e.global_max_particles <= 0)
        return Refuse("data->global_max_particles > 0. ", i);
    if (!Power_Of_Two(e.columns) || !Power_Of_Two(e.rows))
        return Refuse("texture atlas columns and rows must be powers of two", i);
    // Written as a negated comparison so that NaN is refused as well; isfinite then rules out
    // infinity.
    if (!(e.cycle_duration > 0.0f) || !std::isfinite(e.cycle_duration))
        return Refuse("the cycle duration must be positive", i);
    // A particle's age grows by dt over its lifetime: a lifetime of 0 would give it an age that never ends.
    if (!(e.min_lifetime > 0.0f) || !(e.max_lifetime > 0.0f) || !std::isfinite(e.min_lifetime) ||
        !std::isfinite(e.max_lifetime))
        return Refuse("particle lifetimes must be positive", i);
    u32 uv_element = 0;
    // For mesh emitters the texture reference leads to mesh geometry. The element index found here
    // is dropped; the call serves as a yes or no test.
    if (e.render_type == Render_Meshes && !Find_Mesh_Emitter_Elements(e.texture.Get(), uv_element))
        return Refuse("the mesh of a mesh emitter is no mesh block with a position and a half-float texture "
                      "coordinate", i);
    // The material is followed to its shader: it must be a live material block's object.
    const u8 *material_begin = nullptr, *material_end = nullptr;
    // A reference that names no arena memory gives null, which names no material either.
    if (e.material && !Find_Material_Payload(e.material.Get(), material_begin, material_end))
        return Refuse("the material names no material block", i);
    return true;
}

} // namespace

bool Find_Mesh_Emitter_Elements(const void* mesh, u32& uv_element)
{
    // The block test must come before the cast below, which takes the pointer's type on trust.
    if (!mesh || !Is_Mesh_Block_Geometry(mesh))
        return false;
    const Geometry_Data_DX9& g = *static_cast<const Geometry_Data_DX9*>(mesh);
    if (!g.m_declaration || g.m_streams.Size() == 0 || !g.m_streams[0].buffer.Get() || !g.m_indices.Get() ||
        g.m_primitive_type != D3DPT_TRIANGLELIST || g.m_streams[0].stride == 0)
        return false;
    // Direct3D 9 allows 64 elements plus the end marker, hence 65. The first GetDeclaration call
    // asks for the count alone, so the second cannot write past the array.
    D3DVERTEXELEMENT9 elements[65];
    UINT count = 0;
    if (FAILED(g.m_declaration->GetDeclaration(nullptr, &count)) || count == 0 || count > 65 ||
        FAILED(g.m_declaration->GetDeclaration(elements, &count)))
        return false;
    // The position has to be the very first element and come from stream 0. A declaration holding
    // just the end marker fails here, since the marker's stream is 0xFF.
    const D3DVERTEXELEMENT9& position = elements[0];
    if ((position.Type != D3DDECLTYPE_FLOAT3 && position.Type != D3DDECLTYPE_FLOAT16_4) ||
        position.Usage != D3DDECLUSAGE_POSITION || position.Stream != 0)
        return false;
    // Looks at the first five elements at most and stops at the end marker. There is no break on a
    // match, so the last fitting element wins.
    s32 uv = -1;
    for (u32 i = 0; i < count && i < 5 && elements[i].Stream != 0xFF; ++i)
        if (elements[i].Type == D3DDECLTYPE_FLOAT16_2 && elements[i].Usage == D3DDECLUSAGE_TEXCOORD &&
            elements[i].Stream == 0)
            uv = s32(i);
    if (uv < 0)
        return false;
    // Written on success alone; after a false return the caller's value is unchanged.
    uv_element = u32(uv);
    return true;
}

float Particle_Random::Uniform()
{
    // Puts 23 random bits into the mantissa of a float with the exponent of 1.0, giving a value in
    // [1, 2). Bits 0x400000 make 1.5, so the result is 0.5; 1.0 itself is not reached.
    const u32 bits = (Next() & 0x7fffffu) | 0x3f800000u;
    float f;
    std::memcpy(&f, &bits, 4);
    return f - 1.0f;
}

float Curve_Value(const Curve_Ref& curve, float x)
{
    if (curve.Is_Empty())
        return 0.0f;
    const Curve_Keys keys = Keys_Of(curve);
    const Curve_Key* k = Key_At(keys, x);
    // Left of the first key the curve is flat. Right of the last key it is not clamped and runs on
    // along that key's slope.
    if (!k)
        return keys.first->value;
    return k->value + (x - k->x) * k->slope;
}

float Curve_Integral(const Curve_Ref& curve, float a, float b)
{
    if (curve.Is_Empty())
        return 0.0f;
    const Curve_Keys keys = Keys_Of(curve);
    // Swapping a and b flips the sign of the result.
    return Curve_Primitive(keys, b) - Curve_Primitive(keys, a);
}

float Wrap_Angle(float angle)
{
    // Counts whole turns from -Pi and keeps the fraction: 1.5 Pi gives t = 1.25, fraction 0.25,
    // and so -0.5 Pi.
    const float t = (angle + Pi) / Two_Pi;
    return (t - std::floor(t)) * Two_Pi - Pi;
}

void Particle_Sin_Cos(float angle, float& s, float& c)
{
    // The series below are cut off after x^9 and x^8 and drift quickly for larger angles, so the
    // angle is wrapped first. Near Pi the cosine still comes out at about -0.976 rather than -1.
    const float x = Wrap_Angle(angle);
    const float x2 = x * x;
    s = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f)))));
    c = 1.0f + x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f + x2 * (1.0f / 40320.0f))));
}

Particle_Vec4 Random_Vector(const Random_Range& range, Particle_Random& random)
{
    // A range of zero length takes no numbers from the generator, while other ranges take three.
    // Changing this shifts the random values that follow.
    if (range.length_min == 0.0f && range.length_max == 0.0f)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    const float r = random.Uniform(range.length_min, range.length_max);
    const float p = random.Uniform(range.pitch_min, range.pitch_max) * Degrees_To_Radians;
    const float y = random.Uniform(range.yaw_min, range.yaw_max) * Degrees_To_Radians;
    float sp, cp, sy, cy;
    Particle_Sin_Cos(p, sp, cp);
    Particle_Sin_Cos(y, sy, cy);
    // Pitch and yaw of 0 point along +z, a yaw of 90 degrees along +x, and a positive pitch tilts
    // towards -y.
    return {r * cp * sy, -r * sp, r * cp * cy, 0.0f};
}

u32 Particle_Crt_Rand()
{
    // The unsigned product is meant to wrap at 32 bits. From state 1 the new state is 2745024, and
    // its upper half gives 41; results lie in 0 to 32767.
    g_crt_state = g_crt_state * 214013u + 2531011u;
    return (g_crt_state >> 16) & 0x7fffu;
}

Particle_Random& Get_Global_Particle_Random()
{
    if (!g_particle_random_seeded) {
        // Seeding takes one number from the Particle_Crt_Rand sequence, so the moment of the first
        // call affects what later callers of that function get.
        g_particle_random.state = Particle_Crt_Rand();
        g_particle_random_seeded = true;
    }
    return g_particle_random;
}

void Seed_Particle_Randoms(u32 seed)
{
    g_crt_state = seed;
    // Without this the particle generator would carry on from its old state and ignore the new
    // seed.
    g_particle_random_seeded = false;
}

bool Check_Particle_Effect_Block(const u8* begin, const u8* end)
{
    // The order matters: a reversed range must be caught before the difference is cast to size_t,
    // where it would turn into a huge size. Size and alignment must hold before the header is
    // read.
    if (!begin || end < begin || size_t(end - begin) < sizeof(Particle_Effect_Header) ||
        reinterpret_cast<uintptr_t>(begin) % 4 != 0)
        return Refuse("the block is shorter than its header", 0);
    const Block_Checker block(begin, end);
    const Particle_Effect_Header& header = *reinterpret_cast<const Particle_Effect_Header*>(begin);
    if (!block.Range(header.emitters, header.emitters_end))
        return Refuse("the emitter records lie outside the block", 0);
    if (!block.Range(header.templates, header.templates_end))
        return Refuse("the force source templates lie outside the block", 0);
    u32 i = 0;
    // The loop ends on equality with emitters_end, which works because Range has shown the list to
    // be a whole number of records.
    for (const Emitter_Record* e = header.emitters.Get(); e != header.emitters_end.Get(); ++e, ++i)
        if (!Check_Emitter(block, *e, i))
            return false;
    i = 0;
    for (const Force_Template* t = header.templates.Get(); t != header.templates_end.Get(); ++t, ++i) {
        if (!block.Curve(t->strength) || !block.Curve(t->falloff))
            return Refuse("a force source curve lies outside the block", i);
    }
    return true;
}

} // namespace JQZ_Ombrelite_Jul_2007
