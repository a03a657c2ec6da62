// Sword_Trail: sampling, smoothing and the strips' meshes.
#include "Game/Gfx_Effects/Sword_Trail.h"

#include "Core/MiniMD5.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Turns the blade's position at each call into fading ribbons, one strip per flow and one for the
// smite. Sword_Trail::Update works out the blade's tip and offers each strip a sample, with the
// intensity going to one strip and zero to the others. A strip keeps its samples in a ring where,
// counted back from the newest, every fourth is real and the three between are filled in by a
// spline. After recording, the strip rewrites its mesh from the newest sample backwards, so the
// ring is the only state a rebuild needs.
float Distance(const Vec3& p, const Vec3& q)
{
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The curve passes through p1 at t = 0 and p2 at t = 1, while p0 and p3 only shape its slope
// there. The points 0, 0, 1, 1 give 0.203 at t = 0.25 and 0.5 at t = 0.5.
float Catmull_Rom(float p0, float p1, float p2, float p3, float t)
{
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t * t * t);
}

Vec3 Catmull_Rom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t)
{
    return {Catmull_Rom(p0.x, p1.x, p2.x, p3.x, t), Catmull_Rom(p0.y, p1.y, p2.y, p3.y, t),
            Catmull_Rom(p0.z, p1.z, p2.z, p3.z, t)};
}

} // namespace

Trail_Strip::Trail_Strip(Minidex* minidex, const Generated_Mesh_Desc& base, u32 material)
{
    // Without a minidex the strip has no mesh but still records and smooths its samples, so
    // Get_Mesh can return null.
    if (minidex == nullptr)
        return;
    Generated_Mesh_Desc desc = base;
    desc.key = material;
    desc.vertex_count = mesh_vertices;
    desc.render_slot = render_slot;
    desc.primitive_type = Generated_Triangle_Strip;
    minidex->Create_Generated_Mesh(m_mesh, desc);
    if (Tridex_Generated_Mesh* mesh = Get_Mesh()) {
        Generated_Mesh_Lock lock(mesh);
        // The range starts empty so that the visible mesh draws nothing before the first
        // Write_Mesh.
        lock.Set_Vertex_Range(0, 0);
        mesh->Set_Visible(true);
    }
}

Trail_Strip::~Trail_Strip() = default;

Tridex_Generated_Mesh* Trail_Strip::Get_Mesh() const { return dynamic_cast<Tridex_Generated_Mesh*>(m_mesh.Get()); }

void Trail_Strip::Push(const Trail_Sample& sample)
{
    // A full ring drops its oldest sample, which shifts the indexes counted from the oldest by
    // one. Those counted back from the newest keep their meaning, so Add_Sample finds real samples
    // at m_count - 1, - 5 and - 9.
    if (m_count == max_samples) {
        m_start = (m_start + 1) % max_samples;
        --m_count;
    }
    Ref(m_count++) = sample;
}

void Trail_Strip::Add_Sample(float x, const Vec2& offset, const Vec3& p, const Vec3& q)
{
    // At zero intensity an empty strip stays empty and leaves its mesh alone.
    if (x <= 0.0f && (m_count == 0 || At(m_count - 1).w <= 0.0f)) {
        m_start = m_count = 0;
        return;
    }
    Trail_Sample s{{p.x + offset.x, p.y + offset.y, p.z},
                   {q.x + offset.x, q.y + offset.y, q.z},
                   {(p.x + q.x) / 2.0f, (p.y + q.y) / 2.0f, (p.z + q.z) / 2.0f},
                   1.0f};
    if (m_count == 0) {
        Push(s);
    } else {
        const Trail_Sample placeholder = At(m_count - 1);
        // Three copies reserve the slots between the two real samples until Smooth_Segment fills
        // them. The count runs 1, 5, 9 up to 117 and then stays at 120, which is 30 real samples.
        for (int i = 0; i < 3; ++i)
            Push(placeholder);
        Push(s);
        // A hilt that hardly moved since the last frame leaves a faint sample.
        const float d = Distance(s.mid, At(m_count - 5).mid);
        // A midpoint moved by 0.01 or less gives 0.1, 0.0105 gives 0.55, and 0.011 or more gives
        // 1. As mid leaves out the offset, a player running with a still blade counts as no
        // motion.
        Ref(m_count - 1).w = 0.1f + 0.9f * std::clamp((d - 0.01f) * 1000.0f, 0.0f, 1.0f);
        // The previous segment was smoothed without knowing the sample after it, so it is done
        // again now that its real neighbour exists.
        if (m_count >= 9)
            Smooth_Segment(m_count - 9);
        Smooth_Segment(m_count - 5);
    }
    Write_Mesh(x);
}

void Trail_Strip::Smooth_Segment(u32 j)
{
    // A missing neighbour is replaced by the end sample: p0 equals p1 for j = 0, and p3 equals p2
    // for the newest segment.
    const Trail_Sample p0 = At(j >= 4 ? j - 4 : 0);
    const Trail_Sample p1 = At(j);
    const Trail_Sample p2 = At(j + 4);
    const Trail_Sample p3 = At(std::min(j + 8, m_count - 1));
    for (u32 i = 1; i <= 3; ++i) {
        const float t = static_cast<float>(i) * 0.25f;
        Trail_Sample& s = Ref(j + i);
        s.a = Catmull_Rom(p0.a, p1.a, p2.a, p3.a, t);
        s.b = Catmull_Rom(p0.b, p1.b, p2.b, p3.b, t);
        // Strength is blended linearly because a spline could overshoot the values at its two
        // ends.
        s.w = p1.w + (p2.w - p1.w) * t;
    }
}

void Trail_Strip::Write_Mesh(float x)
{
    m_vertex_count = 0;
    Generated_Mesh_Lock lock(Get_Mesh());
    const Generated_Mesh_Lock_Data& data = lock.Get_Data();
    const u32 capacity = data.begin != nullptr ? static_cast<u32>(data.end - data.begin) : mesh_vertices;
    float length = 0.0f;
    const Trail_Sample* prev = nullptr;
    // With no samples k wraps to the largest u32 and k < m_count ends the loop at once. Sample 0
    // is not drawn, so a lone sample gives no vertices and a full ring at most 238.
    for (u32 k = m_count - 1; k >= 1 && k < m_count && m_vertex_count + 2 <= capacity; --k) {
        const Trail_Sample& s = At(k);
        // Halfway along the 8 unit fade, at length 4, a full-strength sample has alpha 0.5 * x.
        const float alpha = s.w * (1.0f - std::clamp(length / 8.0f, 0.0f, 1.0f)) * x;
        const float v = std::clamp(length / 3.5f, 0.0f, 1.0f);
        // The ribbon narrows to its centre line between 1 and 9.5 units from the blade.
        const float k_in = 0.5f * std::clamp((length - 1.0f) / 8.5f, 0.0f, 1.0f);
        const Vec3 e{s.b.x - s.a.x, s.b.y - s.a.y, s.b.z - s.a.z};
        if (data.begin != nullptr) {
            lock.Set_Position(m_vertex_count, {s.a.x + e.x * k_in, s.a.y + e.y * k_in, s.a.z + e.z * k_in});
            lock.Set_UV(m_vertex_count, 0.0f, v);
            lock.Set_Color(m_vertex_count, 0.5f, 0.5f, 0.5f, alpha);
            lock.Set_Position(m_vertex_count + 1, {s.b.x - e.x * k_in, s.b.y - e.y * k_in, s.b.z - e.z * k_in});
            lock.Set_UV(m_vertex_count + 1, 1.0f, v);
            lock.Set_Color(m_vertex_count + 1, 0.5f, 0.5f, 0.5f, alpha);
        }
        m_vertex_count += 2;
        // The check follows the pair's writing, so the strip ends on a transparent edge. At x = 0
        // this leaves just one invisible pair.
        if (alpha <= 0.001f)
            break;
        if (prev != nullptr)
            length += (Distance(s.a, prev->a) + Distance(s.b, prev->b)) / 2.0f;
        prev = &s;
    }
    lock.Set_Vertex_Range(0, m_vertex_count);
}

Sword_Trail::Sword_Trail(Minidex* minidex, const Generated_Mesh_Desc& base, bool turbo) : m_turbo(turbo)
{
    for (u32 i = 0; i < strip_count; ++i)
        m_strips[i].Reset(new Trail_Strip(minidex, base, Material(i, turbo)));
}

Sword_Trail::~Sword_Trail()
{
    m_strips[strip_smite].Reset();
    for (u32 i = 0; i < strip_smite; ++i)
        m_strips[i].Reset();
}

u32 Sword_Trail::Material(u32 strip, bool turbo)
{
    static const u32 plain[strip_count] = {0xFF3B9ED4u, 0x06BBB2B4u, 0xB443A0C9u,
                                           JQZ_Core_Dec_2005::Generate_MiniMD5("SWORD_TRAIL_SMITE")};
    static const u32 turbo_ids[strip_count] = {JQZ_Core_Dec_2005::Generate_MiniMD5("SWORD_TRAIL_DARK_TURBO"),
                                               JQZ_Core_Dec_2005::Generate_MiniMD5("SWORD_TRAIL_NEUTRAL_TURBO"),
                                               JQZ_Core_Dec_2005::Generate_MiniMD5("SWORD_TRAIL_LIGHT_TURBO"),
                                               JQZ_Core_Dec_2005::Generate_MiniMD5("SWORD_TRAIL_SMITE_TURBO")};
    return strip < strip_count ? (turbo ? turbo_ids : plain)[strip] : 0;
}

void Sword_Trail::Update(float, s32 flow, float intensity, bool smite, const Vec2& offset, const Vec3& hilt,
                         const Vec3& direction)
{
    const Vec3 tip{hilt.x + direction.x * blade_length, hilt.y + direction.y * blade_length,
                   hilt.z + direction.z * blade_length};
    for (u32 i = 0; i < strip_smite; ++i) {
        // Flow -1, 0, 1 maps to strip 0, 1, 2.
        const bool current = static_cast<s32>(i) == flow + 1;
        m_strips[i]->Add_Sample(current && !smite ? intensity : 0.0f, offset, hilt, tip);
        // The smite strip is fed in the current flow's pass, so it gets one sample per call, not
        // three.
        if (current)
            m_strips[strip_smite]->Add_Sample(smite ? intensity : 0.0f, offset, hilt, tip);
    }
}
