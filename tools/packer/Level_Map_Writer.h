// Writes a level's map: the solid polygons of its collision meshes, moved to where the level's
// scene places them and clipped to the level's drawn extent, as one flat-coloured triangle mesh in
// the packer's own description text.
#pragma once

#include "Base/Types.h"
#include "Collision_Mesh_Writer.h"

#include <optional>
#include <string>
#include <vector>

namespace JQZ_Packer {

/// The part of the level a map shows: min x, min y, max x, max y.
struct Map_Clip {
    double m_x0, m_y0, m_x1, m_y1;
};

/// One level map under construction. Every corner it writes lies on a grid of 1/1024 unit, rounded
/// there deliberately, so that the 64-bit and the 32-bit packer write the same bytes.
class Level_Map_Writer {
public:
    explicit Level_Map_Writer(std::optional<Map_Clip> clip) : m_clip(clip) {}

    /// Adds a convex counter-clockwise polygon moved by (dx, dy); what lies outside the clip is
    /// cut away, and a polygon left without area adds nothing. False, with error set, when the
    /// map would pass the 16-bit index range.
    bool Add_Polygon(const std::vector<Collision_Corner>& corners, double dx, double dy, std::string& error);

    JQZ_ORVO::u32 Triangle_Count() const { return static_cast<JQZ_ORVO::u32>(m_indices.size() / 3); }

    /// The blocks NAME_scene (SCNE, a root node naming the geometry), NAME_geom (GEOM), NAME_mesh
    /// (MESH over the material), NAME_triangles (MGEO, a triangle list of positions and one colour),
    /// NAME_vertices (VDAT) and NAME_indices (IDAT), as description text. Needs a triangle.
    std::string Description(const std::string& name, const std::string& material, JQZ_ORVO::u32 colour) const;

private:
    struct Point {
        double x, y;
        bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    };

    std::optional<Map_Clip> m_clip;
    std::vector<Point> m_vertices;
    std::vector<JQZ_ORVO::u16> m_indices;
};

} // namespace JQZ_Packer
