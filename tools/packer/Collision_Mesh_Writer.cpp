// Collision mesh payloads: polygons checked, fanned into triangles over welded vertices, boxed.
#include "Collision_Mesh_Writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace JQZ_Packer {

using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Checks convex polygons and turns them into one indexed triangle mesh with a box for each
// polygon. Add_Polygon makes its checks first and touches the members after the last one; it then
// welds the corners through Weld, appends a triangle fan and records a leaf box with its range of
// triangles. Write lays the gathered triangles, vertices and boxes out as bytes, reserving offset
// fields in the head and filling them in once the position of each part is known.
constexpr u32 Max_Vertices = 65536; // indices are 16-bit

// Positive when b lies left of the line from o to a, negative when right of it: o (0,0), a (1,0),
// b (0,1) gives 1 * 1 - 0 * 0 = 1.
double Cross(const Collision_Corner& o, const Collision_Corner& a, const Collision_Corner& b)
{
    // In double: the corners are floats, so products of their differences are exact enough that
    // a straight corner reads as exactly zero.
    return (double(a.first) - o.first) * (double(b.second) - o.second) -
           (double(a.second) - o.second) * (double(b.first) - o.first);
}

void Put_U16(std::vector<u8>& b, u16 v)
{
    b.push_back(static_cast<u8>(v));
    b.push_back(static_cast<u8>(v >> 8));
}

void Put_U32(std::vector<u8>& b, u32 v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<u8>(v >> (8 * i)));
}

void Put_F32(std::vector<u8>& b, float f)
{
    u32 v;
    std::memcpy(&v, &f, 4);
    Put_U32(b, v);
}

// Overwrites four bytes already in b, low byte first; at + 4 must not pass its size.
void Set_U32(std::vector<u8>& b, u32 at, u32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<u8>(v >> (8 * i));
}

} // namespace

// Finds the corner by exact comparison, so corners a rounding step apart stay separate vertices.
// The cast holds because Add_Polygon checks the vertex limit first: the last index is at most
// 65535.
u16 Collision_Mesh_Writer::Weld(const Collision_Corner& corner)
{
    for (size_t i = 0; i < m_vertices.size(); ++i)
        if (m_vertices[i] == corner)
            return static_cast<u16>(i);
    m_vertices.push_back(corner);
    return static_cast<u16>(m_vertices.size() - 1);
}

bool Collision_Mesh_Writer::Add_Polygon(const std::vector<Collision_Corner>& corners, std::string& error)
{
    const size_t n = corners.size();
    if (n < 3) {
        error = "a polygon has at least 3 corners";
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(corners[i].first) || !std::isfinite(corners[i].second)) {
            error = "corner " + std::to_string(i + 1) + " is not a finite number";
            return false;
        }
        for (size_t j = 0; j < i; ++j)
            if (corners[j] == corners[i]) {
                error = "corner " + std::to_string(i + 1) + " repeats corner " + std::to_string(j + 1);
                return false;
            }
    }
    // Shoelace sum, whose sign gives the winding: the square (0,0) (2,0) (2,2) (0,2) sums to 0 + 4
    // + 4 + 0 = 8, positive for counter-clockwise.
    double twice_area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Collision_Corner& a = corners[i];
        const Collision_Corner& b = corners[(i + 1) % n];
        twice_area += double(a.first) * b.second - double(a.second) * b.first;
    }
    if (twice_area == 0.0) {
        error = "the polygon has no area (its corners lie on one line)";
        return false;
    }
    if (twice_area < 0.0) {
        error = "the polygon runs clockwise (corners go counter-clockwise)";
        return false;
    }
    // Convex and wound once: every corner lies on or left of every edge.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            if (Cross(corners[i], corners[(i + 1) % n], corners[j]) < 0.0) {
                error = "the polygon is not convex (corner " + std::to_string(j + 1) + " lies right of the edge from corner " +
                        std::to_string(i + 1) + ")";
                return false;
            }
    // In (0,0) (1,0) (2,0) (2,2) the corner (1,0) has a cross product of 0 and goes. A convex
    // polygon with area keeps at least 3 corners, so the subtraction below cannot wrap.
    std::vector<Collision_Corner> kept;
    for (size_t i = 0; i < n; ++i)
        if (Cross(corners[(i + n - 1) % n], corners[i], corners[(i + 1) % n]) != 0.0)
            kept.push_back(corners[i]);
    const u32 triangles = static_cast<u32>(kept.size() - 2);
    if (Triangle_Count() + triangles > max_triangles) {
        error = "a collision mesh holds at most " + std::to_string(max_triangles) + " triangles";
        return false;
    }
    // The kept corners differ from one another, so counting those not yet in the mesh gives
    // exactly what Weld will add.
    size_t new_vertices = 0;
    for (const Collision_Corner& c : kept)
        new_vertices += std::find(m_vertices.begin(), m_vertices.end(), c) == m_vertices.end();
    if (m_vertices.size() + new_vertices > Max_Vertices) {
        error = "a collision mesh holds at most " + std::to_string(Max_Vertices) + " vertices";
        return false;
    }

    // Triangle_Count is read before the fan is appended, so it is the index of this polygon's
    // first triangle.
    Node leaf{kept[0].first, kept[0].second, kept[0].first, kept[0].second, Triangle_Count(), triangles};
    // The mesh's vertex numbers in the polygon's order; five corners fan into the places (0,1,2),
    // (0,2,3), (0,3,4) of this list.
    std::vector<u16> index;
    for (const Collision_Corner& c : kept) {
        index.push_back(Weld(c));
        leaf.m_min_x = std::min(leaf.m_min_x, c.first);
        leaf.m_min_y = std::min(leaf.m_min_y, c.second);
        leaf.m_max_x = std::max(leaf.m_max_x, c.first);
        leaf.m_max_y = std::max(leaf.m_max_y, c.second);
    }
    // A fan from the first corner: neighbouring triangles share an edge, so the game merges them
    // back into the polygon.
    for (size_t i = 1; i + 1 < index.size(); ++i)
        m_triangles.insert(m_triangles.end(), {index[0], index[i], index[i + 1]});
    m_leaves.push_back(leaf);
    m_polygons.push_back(std::move(kept));
    return true;
}

void Collision_Mesh_Writer::Write(std::vector<u8>& payload, std::vector<u32>& references) const
{
    payload.clear();
    references.clear();
    const u32 triangle_count = Triangle_Count();
    const u32 vertex_count = Vertex_Count();
    Put_U32(payload, triangle_count);
    // The offset fields start as 0 and are overwritten below when their part's position is known.
    Put_U32(payload, 0);
    Put_U32(payload, vertex_count);
    Put_U32(payload, 0);
    Put_U32(payload, m_surface);
    Put_U32(payload, 0);
    if (triangle_count == 0)
        return; // nothing to name: the references stay 0 (a relocated 0 would name the payload)

    Set_U32(payload, 4, static_cast<u32>(payload.size()));
    references.push_back(4);
    for (u16 i : m_triangles)
        Put_U16(payload, i);
    // One triangle takes 6 bytes and ends at 30 after the 24-byte head; two zero bytes bring the
    // floats to a multiple of 4.
    while (payload.size() % 4)
        payload.push_back(0);

    Set_U32(payload, 12, static_cast<u32>(payload.size()));
    references.push_back(12);
    for (const Collision_Corner& v : m_vertices) {
        Put_F32(payload, v.first);
        Put_F32(payload, v.second);
        Put_F32(payload, 0.0f);
    }

    // A mesh with triangles has at least one leaf, so starting from the first is valid.
    Node root = m_leaves[0];
    for (const Node& n : m_leaves) {
        root.m_min_x = std::min(root.m_min_x, n.m_min_x);
        root.m_min_y = std::min(root.m_min_y, n.m_min_y);
        root.m_max_x = std::max(root.m_max_x, n.m_max_x);
        root.m_max_y = std::max(root.m_max_y, n.m_max_y);
    }
    root.m_first = 0;
    root.m_count = triangle_count;
    Set_U32(payload, 20, static_cast<u32>(payload.size()));
    references.push_back(20);
    Put_U32(payload, static_cast<u32>(m_leaves.size() + 1));
    auto put_node = [&](const Node& n) {
        for (float f : {n.m_min_x, n.m_min_y, n.m_max_x, n.m_max_y})
            Put_F32(payload, f);
        Put_U32(payload, n.m_first);
        Put_U32(payload, n.m_count);
    };
    put_node(root);
    for (const Node& n : m_leaves)
        put_node(n);
}

} // namespace JQZ_Packer
