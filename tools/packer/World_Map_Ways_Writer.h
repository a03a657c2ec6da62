// Writes the ways of the world map: a band between each two places the world joins, by a gate of
// the world's topology script or a line of the map's connection script, as one flat-coloured
// triangle mesh in the packer's own description text.
#pragma once

#include "Base/Types.h"

#include <string>
#include <utility>
#include <vector>

namespace JQZ_Packer {

/// The ways of one world map under construction. Places come first, then the scripts: a pair is a
/// way only when the map has a place for both of its levels. Every corner lies on a grid of 1/1024
/// unit, so that the 64-bit and the 32-bit packer write the same bytes.
class World_Map_Ways_Writer {
public:
    /// A place of the map: the level (its minimd5 id) at (x, y) in the map's own units.
    void Add_Place(JQZ_ORVO::u32 level, double x, double y);

    /// Each define_connection("level", "portal", "target", "entry") of a topology script joins the
    /// level and its target. The calls are read as written, with literal names; false with error
    /// naming the call when one is not.
    bool Read_Gates(const std::string& script, std::string& error);
    /// Each set_map_node_connection{ level = "...", connection_left = "...", ... } joins its level
    /// with every level it names; read as written, like the gates.
    bool Read_Connections(const std::string& script, std::string& error);

    /// The pairs of levels joined, each once (lower id first), in the order first met.
    const std::vector<std::pair<JQZ_ORVO::u32, JQZ_ORVO::u32>>& Ways() const { return m_ways; }

    /// The blocks NAME_mesh (MESH over the material), NAME_triangles (MGEO: positions and one colour,
    /// 16 bytes a corner), NAME_vertices (VDAT) and NAME_indices (IDAT): one band of the width along
    /// each way, from place to place. Needs a way.
    std::string Description(const std::string& name, const std::string& material, JQZ_ORVO::u32 colour,
                            double width) const;

private:
    struct Place {
        JQZ_ORVO::u32 level;
        double x, y;
    };
    const Place* Find(JQZ_ORVO::u32 level) const;
    void Join(const std::string& a, const std::string& b);

    std::vector<Place> m_places;
    std::vector<std::pair<JQZ_ORVO::u32, JQZ_ORVO::u32>> m_ways;
};

} // namespace JQZ_Packer
