// Writes collision mesh payloads ('OBBT'): convex polygons in the xy plane as welded triangle fans,
// with a two-level box tree.
#pragma once

#include "Base/Types.h"

#include <string>
#include <utility>
#include <vector>

namespace JQZ_Packer {

/// One corner (x, y) of a collision polygon.
using Collision_Corner = std::pair<float, float>;

/// A collision mesh under construction. The payload it writes:
///   +0  u32 triangle count (the game takes at most 1056)
///   +4  u32 payload reference to the triangles, count x {u16 a, b, c}
///   +8  u32 vertex count
///   +12 u32 payload reference to the vertices, count x {f32 x, y, z}
///   +16 u32 surface value
///   +20 u32 payload reference to the box tree (0: none)
///   tree: u32 node count, then count x {f32 min x, min y, max x, max y; u32 first triangle,
///   triangle count}; node 0 holds the whole mesh, one node per polygon follows.
class Collision_Mesh_Writer {
public:
    /// Most triangles one mesh may hold (the game refuses larger meshes).
    static constexpr JQZ_ORVO::u32 max_triangles = 1056;

    explicit Collision_Mesh_Writer(JQZ_ORVO::u32 surface = 0) : m_surface(surface) {}

    /// Adds a convex polygon whose corners run counter-clockwise; corners on a straight line
    /// between their neighbours are dropped. False, with error set and nothing added, when the
    /// polygon is clockwise, not convex, has no area, repeats a corner, or would pass the limits.
    bool Add_Polygon(const std::vector<Collision_Corner>& corners, std::string& error);

    /// The payload, and the offsets of its reference fields (each holds a payload offset that the
    /// loader relocates).
    void Write(std::vector<JQZ_ORVO::u8>& payload, std::vector<JQZ_ORVO::u32>& references) const;

    JQZ_ORVO::u32 Triangle_Count() const { return static_cast<JQZ_ORVO::u32>(m_triangles.size() / 3); }
    JQZ_ORVO::u32 Vertex_Count() const { return static_cast<JQZ_ORVO::u32>(m_vertices.size()); }
    /// The polygons as added, straight corners dropped, counter-clockwise.
    const std::vector<std::vector<Collision_Corner>>& Polygons() const { return m_polygons; }

private:
    struct Node {
        float m_min_x, m_min_y, m_max_x, m_max_y;
        JQZ_ORVO::u32 m_first, m_count;
    };

    JQZ_ORVO::u16 Weld(const Collision_Corner& corner);

    JQZ_ORVO::u32 m_surface;
    std::vector<Collision_Corner> m_vertices;
    std::vector<JQZ_ORVO::u16> m_triangles;
    std::vector<Node> m_leaves;
    std::vector<std::vector<Collision_Corner>> m_polygons;
};

} // namespace JQZ_Packer
