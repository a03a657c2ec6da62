// Player_Cloth: layout, Verlet steps, constraints, pins and the mesh.
#include "Game/Gfx_Effects/Player_Cloth.h"

#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Gfx_Effects/Generated_Mesh_Util.h"

#include "Core/Log.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {


// Simulates a 7 by 7 cloth with Verlet steps and draws it as 36 quads. Construction lays out the
// points and takes each constraint's rest length from that layout. Every Step drags the points
// against the player's movement, renews the pins on four points of the last row, integrates,
// relaxes the constraints and writes the mesh. Pins are applied after the constraints, so the
// attached points end exactly on the bone. Points are kept relative to the player's position,
// which only the mesh's world matrix adds.
Vec3 Layout_Point(u32 i)
{
    // Rows narrow towards the attached one. Row 0 is 0.75 wide at y 0; row 6 has a = 1, so it is
    // 0.2 wide at y 0.45, and point 48 lies at x 0.1.
    const float a = static_cast<float>(i / Player_Cloth::side) / 6.0f;
    const float w = 0.75f - a * 0.55f;
    return {static_cast<float>(i % Player_Cloth::side) / 6.0f * w - w / 2.0f, a * 0.45f, 0.0f};
}

/// v turned by m's rotation (no translation).
Vec3 Rotate_By_Root(const Vec3& v, const Mtx44& m)
{
    return {v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
            v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]};
}

} // namespace

Player_Cloth::Player_Cloth(Minidex* minidex, const Generated_Mesh_Desc& base)
{
    Generated_Mesh_Util::Create_Blank_Mesh(m_mesh, minidex, base, material_id, mesh_vertices, render_slot);
    // The mesh reads the tint where it lives: a later Set_Tint shows without telling the mesh.
    if (Tridex_Generated_Mesh* mesh = Get_Mesh())
        mesh->Set_Colors(m_multiply, m_add);
    Init_Layout();
}

Player_Cloth::~Player_Cloth()
{
    // The mesh was given m_multiply and m_add, which are declared after m_mesh and would end
    // before it, so it is let go here first.
    m_mesh.Reset();
    m_point_count = m_constraint_count = m_pin_count = 0;
}

Tridex_Generated_Mesh* Player_Cloth::Get_Mesh() const { return dynamic_cast<Tridex_Generated_Mesh*>(m_mesh.Get()); }

Vec3 Player_Cloth::Attachment(u32 i)
{
    // Every other point of the attached row, in the rest placement the cloth was authored in.
    const float angle = -0.3403f;
    // A turn of about -19.5 degrees round x, followed by a shift in y and z.
    Mtx44 rest = Mtx44::Identity();
    rest.m[5] = std::cos(angle);
    rest.m[6] = std::sin(angle);
    rest.m[9] = -std::sin(angle);
    rest.m[10] = std::cos(angle);
    rest.m[13] = 0.919f;
    rest.m[14] = -0.095f;
    // Gives layout points 42, 44, 46 and 48, the same ones Step pins; an i above 3 is held to 48.
    return Layout_Point(max_points - side + 2 * std::min<u32>(i, 3)) * rest;
}

Vec2 Player_Cloth::Texture_Offset(s32 flow)
{
    // Each flow picks one quarter of the texture, since Write_Mesh spans only 0 to 0.5 in u and v
    // before this offset.
    if (flow < 0)
        return {0.5f, 0.5f};
    return flow > 0 ? Vec2{0.5f, 0.0f} : Vec2{0.0f, 0.0f};
}

void Player_Cloth::Init_Layout()
{
    m_point_count = 0;
    for (u32 i = 0; i < max_points; ++i) {
        const Vec3 p = Layout_Point(i);
        // Equal current and previous positions mean the point starts without velocity.
        m_points[m_point_count++] = {p, p};
    }
    m_constraint_count = 0;
    // Runs from the attached row down, so the solver meets the constraints nearest the pins first.
    // It makes 42 links along rows and 42 between rows, 84 in all. Testing before the decrement
    // lets the unsigned r reach row 0 without wrapping.
    for (u32 r = side; r-- > 0;)
        for (u32 c = 0; c < side; ++c) {
            const u32 i = r * side + c;
            if (c + 1 < side)
                Add_Constraint(i, i + 1);
            if (r + 1 < side)
                Add_Constraint(i, i + side);
        }
}

bool Player_Cloth::Add_Constraint(u32 a, u32 b)
{
    if (m_constraint_count >= max_constraints) {
        JQZ_LOG_ERROR("Player_Cloth: no room for constraint %u-%u (max %u).", a, b, max_constraints);
        return false;
    }
    // Rest length comes from where the points are now, so they must be laid out before constraints
    // are added.
    const Vec3 e = m_points[b].current - m_points[a].current;
    m_constraints[m_constraint_count++] = {a, b, Length(e)};
    return true;
}

void Player_Cloth::Update(float dt, s32 flow, const Protoscene_Helper& proto, const Vec2& position)
{
    const s32 bone = proto.Find_Bone_Index(carrying_bone);
    if (bone < 0) {
        if (!m_missing_bone_told) {
            JQZ_LOG("Player_Cloth: the figure has no bone 0x%08X to hang the cloth from; it is not shown.",
                    carrying_bone);
            m_missing_bone_told = true;
        }
        Set_Visible(false);
        return;
    }
    Step(dt, flow, proto.Get_Bone_Matrix(bone), proto.Get_Root_Transform(), position);
}

void Player_Cloth::Step(float dt, s32 flow, const Mtx44& bone, const Mtx44& root, const Vec2& position)
{
    const bool first = m_first_update;
    m_first_update = false;
    Vec3 attach[4];
    for (u32 i = 0; i < 4; ++i)
        attach[i] = Attachment(i) * bone;

    if (!first) {
        const Vec2 d{position.x - m_last_position.x, position.y - m_last_position.y};
        m_last_position = position;
        // Moving previous with the player lowers the velocity Integrate derives, so the cloth
        // lags. A move of 1 in x shifts previous by 0.03 and the next position by -0.0282. After a
        // longer jump nothing shifts, but the stored position is already the new one.
        if (std::sqrt(d.x * d.x + d.y * d.y) <= max_drag_move)
            for (u32 i = 0; i < m_point_count; ++i) {
                m_points[i].previous.x += d.x * 0.03f;
                m_points[i].previous.y += d.y * 0.03f;
            }
    }

    m_pin_count = 0;
    // The test for 7 points keeps the unsigned subtraction from wrapping.
    for (u32 i = 0; i < 4 && m_pin_count < max_pins && m_point_count >= 7; ++i)
        m_pins[m_pin_count++] = {m_point_count - 7 + 2 * i, attach[i]};

    Vec3 breeze = attach[1] - Vec3{bone.m[12], bone.m[13], bone.m[14]};
    const float length = Length(breeze);
    // If the attachment lies on the bone's origin, the breeze stays zero instead of being divided
    // by zero.
    if (length > 0.0f)
        breeze = breeze * (1.0f / length);
    Integrate(dt, Rotate_By_Root(breeze, root));
    Solve_Constraints();
    Write_Mesh(flow, position);
    m_time += dt;
}

void Player_Cloth::Integrate(float dt, const Vec3& u)
{
    // Strength swings between 2.6 and 3.2 with the cloth's own clock; at time 0 it is 2.9.
    const float s = 2.6f + 0.6f * std::clamp((std::sin(m_time) + 1.0f) / 2.0f, 0.0f, 1.0f);
    const Vec3 acceleration{u.x * s, u.y * s - 6.0f, u.z * s};
    for (u32 i = 0; i < m_point_count; ++i) {
        Point& p = m_points[i];
        // Equals current + 0.94 * (current - previous) plus acceleration: from 1.0 to 1.1, the
        // next position is 1.194 before acceleration. The 0.94 applies per step, whatever dt is,
        // so the damping depends on the step rate.
        const Vec3 next = p.current * 1.94f - p.previous * 0.94f + acceleration * (dt * dt);
        p.previous = p.current;
        p.current = next;
    }
}

void Player_Cloth::Solve_Constraints()
{
    // One pass, each constraint working on positions the earlier ones have already moved, so some
    // stretch can remain after a step.
    for (u32 i = 0; i < m_constraint_count; ++i) {
        const Constraint& c = m_constraints[i];
        Vec3& a = m_points[c.a].current;
        Vec3& b = m_points[c.b].current;
        const Vec3 e = b - a;
        const float length = Length(e);
        if (length <= 0.0f)
            continue;
        // Each end takes half the error. At rest 1 and length 1.2, k is 0.0833 and both points
        // move 0.1 towards each other.
        const float k = (length - c.rest) / length * 0.5f;
        a = a + e * k;
        b = b - e * k;
    }
    for (u32 i = 0; i < m_pin_count; ++i)
        m_points[m_pins[i].point].current = m_pins[i].target;
}

void Player_Cloth::Write_Mesh(s32 flow, const Vec2& position)
{
    Tridex_Generated_Mesh* mesh = Get_Mesh();
    // Without a mesh the simulation has still advanced; only the drawing is skipped.
    if (mesh == nullptr)
        return;
    const Vec2 offset = Texture_Offset(flow);
    {
        Generated_Mesh_Lock lock(mesh);
        u32 n = 0;
        for (u32 b = 0; b + 1 < side; ++b)
            for (u32 i = 0; i + 1 < side; ++i) {
                const float u0 = static_cast<float>(i) / 12.0f + offset.x;
                const float u1 = u0 + 1.0f / 12.0f;
                // v falls as the row rises: before the offset, row 0 has 0.5 and the attached row
                // 0.
                const float vb = 0.5f - static_cast<float>(b) / 12.0f + offset.y;
                const float vb1 = vb - 1.0f / 12.0f;
                const struct {
                    u32 row, column;
                    float u, v;
                } corners[6] = {{b, i, u0, vb},     {b + 1, i, u0, vb1}, {b, i + 1, u1, vb},
                                {b + 1, i, u0, vb1}, {b, i + 1, u1, vb}, {b + 1, i + 1, u1, vb1}};
                for (const auto& c : corners) {
                    lock.Set_Position(n, m_points[c.row * side + c.column].current);
                    lock.Set_UV(n, c.u, c.v);
                    ++n;
                }
            }
        // 36 quads use 216 of the mesh's 294 vertices; the rest stay out of the range.
        lock.Set_Vertex_Range(0, n);
    }
    Mtx44 world = Mtx44::Identity();
    world.m[12] = position.x;
    world.m[13] = position.y;
    mesh->Set_World_Matrix(world);
}

void Player_Cloth::Set_Visible(bool visible)
{
    if (Tridex_Generated_Mesh* mesh = Get_Mesh())
        mesh->Set_Visible(visible);
}

void Player_Cloth::Set_Tint(const float multiply[4], const float add[4])
{
    // Copied into the arrays the mesh was given.
    std::copy(multiply, multiply + 4, m_multiply);
    std::copy(add, add + 4, m_add);
}
