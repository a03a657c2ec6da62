// Flow_Aura: spawning on the sampled bone points, the three modes and the squares' mesh.
#include "Game/Gfx_Effects/Flow_Aura.h"

#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Gfx_Effects/Gfx_Random.h"
#include "Game/Gfx_Effects/Generated_Mesh_Util.h"

#include "Core/Log.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {
constexpr float Aura_Two_Pi = 6.28318530718f;
}

Flow_Aura::Flow_Aura(Minidex* minidex, const Generated_Mesh_Desc& base)
{
    // The mesh holds 768 vertices, which is six for each of the 128 sparks, so a change to
    // max_sparks needs the same change in mesh_vertices.
    Generated_Mesh_Util::Create_Blank_Mesh(m_mesh, minidex, base, material_id, mesh_vertices, render_slot);
}

Flow_Aura::~Flow_Aura()
{
    m_mesh.Reset();
    m_count = 0;
}

Tridex_Generated_Mesh* Flow_Aura::Get_Mesh() const { return dynamic_cast<Tridex_Generated_Mesh*>(m_mesh.Get()); }

void Flow_Aura::Set_Visible(bool visible)
{
    if (Tridex_Generated_Mesh* mesh = Get_Mesh())
        mesh->Set_Visible(visible);
}

// Finds the skeleton and root transform, then leaves the frame's work to Step. Without a skeleton
// the sparks neither age nor move and the mesh is hidden; showing it again is left to a caller of
// Set_Visible.
void Flow_Aura::Update(float dt, s32 flow, const Protoscene_Helper& proto, float size_factor, u32 mode)
{
    const Proto_Bone_Set* bones = proto.Get_Bone_Set();
    if (bones == nullptr) {
        if (!m_missing_skeleton_told) {
            JQZ_LOG("Flow_Aura: the figure has no skeleton to sit on; no aura is shown.");
            m_missing_skeleton_told = true;
        }
        Set_Visible(false);
        return;
    }
    Step(dt, flow, *bones, proto.Get_Root_Transform(), size_factor, mode);
}

// Samples the skeleton, tops up the sparks, ages and moves them, then writes the mesh. The order
// matters: sparks store indices into m_points, so sampling comes first, and m_previous_root is
// saved last because the movement is measured against it.
void Flow_Aura::Step(float dt, s32 flow, const Proto_Bone_Set& bones, const Mtx44& root, float size_factor, u32 mode)
{
    const Vec3 r{root.m[12], root.m[13], root.m[14]};
    const Vec2 moved{r.x - m_previous_root.x, r.y - m_previous_root.y};
    const Bone_Extra head{extra_bone, {0.0f, 0.22f, 0.0f}};
    const u32 n = Bone_Util::Sample_Points(bones, sample_step, &head, 1, m_points, Bone_Util::max_sample_points);
    Vec2 centroid{0.0f, 0.0f};
    if (mode == mode_drawn_in && n > 0) {
        for (u32 i = 0; i < n; ++i) {
            centroid.x += m_points[i].x;
            centroid.y += m_points[i].y;
        }
        centroid = {centroid.x / static_cast<float>(n), centroid.y / static_cast<float>(n)};
    }
    // Other flow values add no sparks, so those already alive fade out with age. Spawn takes a
    // remainder by n and needs it above zero.
    if ((flow == -1 || flow == 1) && n > 0)
        Spawn(n, mode, centroid);

    u32 i = 0;
    while (i < m_count) {
        Aura_Spark& s = m_sparks[i];
        s.age += dt;
        s.angle += s.spin_rate * dt;
        if (mode == mode_drawn_in) {
            // The shrink is per call and ignores dt: after three steps an offset is 0.512 of its
            // first length.
            s.offset = {s.offset.x * 0.8f, s.offset.y * 0.8f};
        } else if (mode == mode_left_behind) {
            // v is the share of the root's movement that the spark does not follow, rising to 1 at
            // age 1. With random 0.5 it starts at 0.35 and is 0.675 at age 0.5, so the spark then
            // follows only 0.325 of each move.
            float v = s.random * 0.7f;
            v = v + (1.0f - v) * std::clamp(s.age, 0.0f, 1.0f);
            s.offset = {s.offset.x - moved.x * v, s.offset.y - moved.y * v};
        }
        if (s.age > s.lifetime)
            s = m_sparks[--m_count];
        else
            ++i;
    }
    Write_Mesh(flow, r, size_factor, mode, n);
    m_previous_root = {r.x, r.y};
}

// Fills the pool to max_sparks in one call. Step removes expired sparks after this, so their slots
// are refilled in a later step.
void Flow_Aura::Spawn(u32 n, u32 mode, const Vec2& centroid)
{
    Gfx_Random& random = Get_Gfx_Random();
    while (m_count < max_sparks) {
        Aura_Spark s{};
        s.point = random.Next() % n;
        s.spin_rate = random.Next_Unit() * 6.0f - 3.0f;
        s.angle = random.Next_Unit() * Aura_Two_Pi;
        s.random = random.Next_Unit();
        if (mode == mode_drawn_in) {
            const Vec3& p = m_points[s.point];
            Vec2 d{p.x - centroid.x, p.y - centroid.y};
            const float dl = std::sqrt(d.x * d.x + d.y * d.y);
            // A point exactly on the centroid keeps a zero direction, which leaves only the random
            // part of the offset.
            if (dl > 0.0f)
                d = {d.x / dl, d.y / dl};
            Vec2 r{0.0f, 0.0f};
            // Draws again while the vector is shorter than 0.1, so the division by rl never meets
            // a length near zero.
            do
                r = {2.0f * random.Next_Unit() - 1.0f, 2.0f * random.Next_Unit() - 1.0f};
            while (r.x * r.x + r.y * r.y < 0.01f);
            const float rl = std::sqrt(r.x * r.x + r.y * r.y);
            r = {r.x / rl, r.y / rl};
            s.offset = {d.x * 0.6f + r.x * 0.4f, d.y * 0.6f + r.y * 0.9f};
            // The remainder keeps the size from 0.22 to just under 0.30; a remainder of 8192 gives
            // 0.26.
            s.size = static_cast<float>(random.Next() % 16384) * 0.08f / 16384.0f + 0.22f;
            s.lifetime = random.Next_Unit() * 0.25f + 0.125f;
        } else {
            s.size = mode == mode_left_behind ? 0.64f : 0.34f;
            s.lifetime = (random.Next_Unit() + 1.0f) * 0.375f;
        }
        m_sparks[m_count++] = s;
    }
}

void Flow_Aura::Write_Mesh(s32 flow, const Vec3& root, float size_factor, u32 mode, u32 n)
{
    float colour[4];
    Flow_Align::Get_Color(flow, colour);
    const float peak = mode == mode_drawn_in ? 0.4f : 0.15f;
    const float margin = mode == mode_drawn_in ? 0.15f : 0.4f;
    m_drawn = 0;
    if (Get_Mesh() == nullptr)
        return;
    Generated_Mesh_Lock lock(Get_Mesh());
    u32 v = 0;
    for (u32 i = 0; i < m_count && v + 6 <= mesh_vertices; ++i) {
        const Aura_Spark& s = m_sparks[i];
        // The index was picked from an earlier frame's point count, which may have been larger.
        // Such a spark is skipped but kept, and draws again if enough points return.
        if (s.point >= n)
            continue;
        const float e = s.age / s.lifetime;
        // Alpha ramps up over the first margin of the life and down over the last. With margin
        // 0.4, e = 0.2 gives fade 0.5 and alpha 0.075. Step has removed sparks past their
        // lifetime, so e does not exceed 1.
        const float fade = e < margin ? e / margin : e > 1.0f - margin ? (1.0f - e) / margin : 1.0f;
        const float alpha = peak * fade;
        const Vec3& p = m_points[s.point];
        const Vec3 centre{root.x + p.x + s.offset.x, root.y + p.y + s.offset.y, root.z + p.z};
        const float h = s.size * size_factor * 0.5f;
        const float c = std::cos(s.angle) * h, sn = std::sin(s.angle) * h;
        // Corner (cx, cy) of the square in [-1, 1]^2, turned by the angle.
        auto corner = [&](float cx, float cy) {
            return Vec3{centre.x + cx * c - cy * sn, centre.y + cx * sn + cy * c, centre.z};
        };
        const struct {
            float x, y, u, v;
        } corners[6] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {-1, 1, 0, 1}, {1, -1, 1, 0}, {1, 1, 1, 1}};
        for (const auto& k : corners) {
            lock.Set_Position(v, corner(k.x, k.y));
            lock.Set_UV(v, k.u, k.v);
            lock.Set_Color(v, colour[0] * 0.5f, colour[1] * 0.5f, colour[2] * 0.5f, alpha);
            ++v;
        }
        ++m_drawn;
    }
    // Limits drawing to the vertices written now, so squares left from a fuller frame do not show.
    lock.Set_Vertex_Range(0, v);
}
