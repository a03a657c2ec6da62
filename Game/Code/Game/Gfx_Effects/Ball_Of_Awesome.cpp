// Ball_Of_Awesome: the sphere's points, the nodes' beams and the particles running along them.
#include "Game/Gfx_Effects/Ball_Of_Awesome.h"

#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Gfx_Effects/Beam_Geom_Helper.h"

#include "Core/Log.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Draws a turning ball of particles with beams reaching out to as many as max_nodes nodes. A
// shared table supplies the ball's points; Add_Node and Remove_Node manage the node slots through
// a free list, a mask and a count that must change together. Update works out the ball's
// transform, has Update_Node rebuild each node's beam and move the particles along it, then places
// the ball's own particles. A negative particle handle means there is none.
constexpr float Tiny_Square = 1.4210855e-14f; // 2^-46
constexpr float Pi = 3.14159265359f;

Vec3 Normalised(const Vec3& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? v * (1.0f / l) : v;
}


/// A transform at eye whose z axis points at target, its y axis as near up as it can be.
Mtx44 Look_At(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    const Vec3 z = Normalised(target - eye);
    Vec3 x = Cross(up, z);
    // When z runs along up the cross product vanishes, so another axis stands in: x, unless z is
    // itself close to x, then y. That keeps the normalising below away from a zero vector.
    if (x.x * x.x + x.y * x.y + x.z * x.z <= Tiny_Square)
        x = std::fabs(z.x) < 0.9f ? Cross(Vec3{1.0f, 0.0f, 0.0f}, z) : Cross(Vec3{0.0f, 1.0f, 0.0f}, z);
    x = Normalised(x);
    const Vec3 y = Cross(z, x);
    return Mtx44{{x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, eye.x, eye.y, eye.z, 1.0f}};
}

/// Rotation about x by b, y by c and z by a, rows as the engine's Euler matrices have them.
Mtx44 Euler(float b, float c, float a)
{
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c), cc = std::cos(c);
    return Mtx44{{ca * cc - sa * sb * sc, -sa * cb, sa * sb * cc + ca * sc, 0.0f, ca * sb * sc + sa * cc, ca * cb,
                  sa * sc - ca * sb * cc, 0.0f, -sc * cb, sb, cc * cb, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
}

Vec3 Rotate(const Vec3& v, const Mtx44& m)
{
    return {v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
            v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]};
}

/// The four shapes: points spread evenly over a sphere (a golden-angle spiral), each shape with
/// its own radius per point; points 2, 3 and 92 on show the first particle's partner.
struct Shape_Table {
    Ball_Point shapes[Ball_Of_Awesome_Data::shapes][Ball_Of_Awesome_Data::points];
    Shape_Table()
    {
        const u32 n = Ball_Of_Awesome_Data::points;
        for (u32 i = 0; i < n; ++i) {
            // Taking the middle of each of n equal height bands keeps y strictly between -1 and 1;
            // i = 0 gives 1 - 1/n. Bands of equal height on a sphere have equal area, which
            // spreads the points evenly.
            const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
            const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
            const float phi = static_cast<float>(i) * Pi * (3.0f - std::sqrt(5.0f));
            const Vec3 normal{std::cos(phi) * ring, y, std::sin(phi) * ring};
            const float choice = (i == 2 || i == 3 || i >= 92) ? 1.0f : 0.0f;
            // Shape 0 is a plain sphere; the others ripple between 0.4 and 0.5 or 0.29 and 0.48,
            // so no point lies farther out than 0.5.
            const float radii[Ball_Of_Awesome_Data::shapes] = {
                0.5f, 0.45f + 0.05f * std::sin(3.0f * phi), 0.45f + 0.05f * std::cos(5.0f * y),
                0.385f + 0.095f * std::sin(2.0f * phi + 3.0f * y)};
            for (u32 k = 0; k < Ball_Of_Awesome_Data::shapes; ++k)
                shapes[k][i] = {normal * radii[k], normal, choice};
        }
    }
};

const Shape_Table& Shapes()
{
    static const Shape_Table table;
    return table;
}

} // namespace

void Ball_Of_Awesome_Data::Get_Shape(u32 k, const Ball_Point*& begin, const Ball_Point*& end)
{
    // An index past the last shape gives an empty range, so a loop from begin to end runs zero
    // times.
    if (k >= shapes) {
        begin = end = nullptr;
        return;
    }
    begin = Shapes().shapes[k];
    end = begin + points;
}

Ball_Of_Awesome::Ball_Of_Awesome(Minidex* minidex, const Generated_Mesh_Desc& base, Skeleton_Particles& particles)
    : m_particles(particles)
{
    for (u32 i = 0; i < max_nodes; ++i) {
        m_nodes[i] = Ball_Node{};
        m_nodes[i].next_free = i + 1 < max_nodes ? static_cast<s32>(i + 1) : -1;
    }
    for (u32 b = 0; b < Ball_Of_Awesome_Data::points; ++b)
        for (u32 j = 0; j < 2; ++j) {
            // Both partners are created up front, so Update only changes their scale to choose
            // one. They start at scale 0 and stay unseen until then.
            m_points[b][j] = m_particles.Create(b < 92 ? (j == 0 ? 201u : 203u) : (j == 0 ? 202u : 204u));
            if (m_points[b][j] >= 0)
                m_particles.Set_Scale(m_points[b][j], 0.0f);
        }
    if (minidex == nullptr)
        return;
    for (u32 i = 0; i < max_nodes; ++i) {
        Generated_Mesh_Desc desc = base;
        desc.key = material_id;
        desc.vertex_count = beam_vertices;
        desc.render_slot = 7;
        desc.primitive_type = Generated_Triangle_List;
        minidex->Create_Generated_Mesh(m_meshes[i], desc);
        if (Tridex_Generated_Mesh* mesh = Get_Mesh(i)) {
            Generated_Mesh_Lock lock(mesh);
            lock.Set_Vertex_Range(0, 0);
            mesh->Set_Visible(false);
        }
    }
}

Ball_Of_Awesome::~Ball_Of_Awesome()
{
    for (auto& pair : m_points)
        for (s32& handle : pair)
            Release(handle);
    for (Owner_Ptr<DG_Node>& mesh : m_meshes)
        mesh.Reset();
    for (u32 i = 0; i < max_nodes; ++i)
        if (Is_Node(static_cast<s32>(i)))
            Remove_Node(static_cast<s32>(i));
}

Tridex_Generated_Mesh* Ball_Of_Awesome::Get_Mesh(u32 i) const
{
    return i < max_nodes ? dynamic_cast<Tridex_Generated_Mesh*>(m_meshes[i].Get()) : nullptr;
}

// The handle is taken by reference and set to -1, so releasing it twice does nothing the second
// time.
void Ball_Of_Awesome::Release(s32& handle)
{
    if (handle < 0)
        return;
    m_particles.Set_Scale(handle, 0.0f);
    m_particles.Release(handle);
    handle = -1;
}

s32 Ball_Of_Awesome::Add_Node()
{
    if (m_node_count >= max_nodes || m_free < 0) {
        JQZ_LOG_ERROR("Too many nodes spawned for ball of awesome, FAILING!");
        return -1;
    }
    const s32 index = m_free;
    Ball_Node& node = m_nodes[index];
    // The free-list link has to be read before the slot is reset, or the rest of the list would be
    // lost.
    m_free = node.next_free;
    node = Ball_Node{};
    node.flow = Flow_Align::UNDEFINED;
    node.next_free = -1;
    m_node_mask |= 1u << index;
    ++m_node_count;
    return index;
}

void Ball_Of_Awesome::Set_Node(s32 index, const Vec2& position, s32 flow)
{
    if (!Is_Node(index))
        return;
    m_nodes[index].position = position;
    m_nodes[index].flow = flow;
}

void Ball_Of_Awesome::Remove_Node(s32 index)
{
    if (!Is_Node(index))
        return;
    Ball_Node& node = m_nodes[index];
    for (u32 k = 0; k < node.arm_count; ++k)
        for (s32& handle : node.arms[k].particles)
            Release(handle);
    node.arm_count = 0;
    m_node_mask &= ~(1u << index);
    // The slot goes to the head of the list, so the next Add_Node hands out this same index; a
    // holder of the old index must forget it.
    node.next_free = m_free;
    m_free = index;
    --m_node_count;
}

void Ball_Of_Awesome::Update(float dt, const Vec2& centre, float scale, float intensity)
{
    m_time += dt;
    const Mtx44 rotation = Euler(m_time, 5.0f * m_time, 0.0f);
    Mtx44 ball = rotation;
    // Scales the three rotation rows only; the centre is written afterwards and stays unscaled.
    // The plain rotation is kept apart for the normals, which must keep unit length.
    for (int i = 0; i < 12; ++i)
        ball.m[i] *= scale;
    ball.m[12] = centre.x;
    ball.m[13] = centre.y;
    // Radius of shape 0 at this scale, since its points lie 0.5 out; beams and their particles
    // start here.
    const float r = scale * 0.5f;
    for (u32 i = 0; i < max_nodes; ++i)
        Update_Node(i, dt, centre, r);

    const Ball_Point* begin = nullptr;
    const Ball_Point* end = nullptr;
    Ball_Of_Awesome_Data::Get_Shape(0, begin, end);
    for (u32 b = 0; begin + b < end; ++b) {
        const Ball_Point& point = begin[b];
        const Vec3 p = point.position * ball;
        const Vec3 n = Rotate(point.normal, rotation);
        // The far side of the sphere vanishes, fading in over the rim.
        const float facing = std::clamp((n.z + 0.2f) * 10.0f, 0.0f, 1.0f);
        const Mtx44 transform = Look_At(p, p + n, {0.0f, 1.0f, 0.0f});
        for (u32 j = 0; j < 2; ++j) {
            const s32 handle = m_points[b][j];
            if (handle < 0)
                continue;
            m_particles.Set_Transform(handle, transform);
            // The choice picks the partner: choice 0 gives factor 1 for j = 0 and 0 for j = 1,
            // choice 1 the reverse.
            m_particles.Set_Scale(handle, (1.0f - std::fabs(point.choice - static_cast<float>(j))) * facing * 0.65f * intensity);
        }
    }
}

void Ball_Of_Awesome::Update_Node(u32 i, float dt, const Vec2& centre, float r)
{
    Tridex_Generated_Mesh* mesh = Get_Mesh(i);
    if (!Is_Node(static_cast<s32>(i))) {
        if (mesh != nullptr)
            mesh->Set_Visible(false);
        return;
    }
    Ball_Node& node = m_nodes[i];
    node.time += dt;
    node.spawn_timer += dt;
    Vec2 u{node.position.x - centre.x, node.position.y - centre.y};
    const float square = u.x * u.x + u.y * u.y;
    float length = 0.0f;
    if (square > Tiny_Square) {
        length = std::sqrt(square);
        u = {u.x / length, u.y / length};
    }
    // The arm stops 2 units short of the node: a node 10 away gives 8. A node at the centre has
    // length 0 and leaves below, so u is not used without being normalised.
    const float arm = length - 2.0f;
    if (arm < 0.0001f)
        return;

    if (mesh != nullptr) {
        mesh->Set_Visible(true);
        float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        if (node.flow != Flow_Align::NEUTRAL)
            Flow_Align::Get_Color(node.flow, colour);
        Generated_Mesh_Lock lock(mesh);
        const u32 n = Beam_Geom_Helper::Build_Beam(lock, 0, {centre.x + u.x * r, centre.y + u.y * r}, u, arm - r,
                                                   node.time, 1.8f, 1.3f, colour);
        lock.Set_Vertex_Range(0, n);
    }

    if (node.spawn_timer > 0.22f) {
        // Time beyond 0.22 is dropped, so at most one particle pair spawns per call. A neutral
        // node resets the timer too but spawns nothing.
        node.spawn_timer = 0.0f;
        if (node.flow != Flow_Align::NEUTRAL) {
            if (node.arm_count >= max_arm_particles) {
                JQZ_LOG_ERROR("Out of buffer for arm particles, skipping spawn");
            } else {
                Arm_Particle& a = node.arms[node.arm_count++];
                // Both partners are made and the flow picks the visible one by scale further down,
                // so a changed flow also switches pairs already under way. The pair starts at the
                // ball's surface, r.
                a = Arm_Particle{{m_particles.Create(202), m_particles.Create(204)}, 0.0f, r, {0.0f, 0.0f, 0.0f}};
            }
        }
    }
    u32 k = 0;
    while (k < node.arm_count) {
        Arm_Particle& a = node.arms[k];
        a.distance += dt * 10.0f;
        a.age += dt;
        if (a.distance > arm) {
            for (s32& handle : a.particles)
                Release(handle);
            // The last pair fills the gap and k stays, so the moved pair is still stepped in this
            // call. Shrinking the count puts the leftover copy of its handles out of reach, so
            // Remove_Node will not release them twice.
            a = node.arms[--node.arm_count];
            continue;
        }
        a.position = {centre.x + u.x * a.distance, centre.y + u.y * a.distance, 0.0f};
        const Vec3 away{u.x, u.y, 0.0f};
        const Mtx44 transform = Look_At(a.position, a.position + away, {0.0f, 0.0f, 1.0f});
        // A flow that is neither light nor dark hides both partners.
        const float scales[2] = {node.flow == Flow_Align::LIGHT ? 1.0f : 0.0f, node.flow == Flow_Align::DARK ? 1.0f : 0.0f};
        for (u32 j = 0; j < 2; ++j)
            if (a.particles[j] >= 0) {
                m_particles.Set_Scale(a.particles[j], scales[j]);
                m_particles.Set_Transform(a.particles[j], transform);
            }
        ++k;
    }
}
