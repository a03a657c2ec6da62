// A mesh the packer wrote, read back from its blocks: its corners (x, y, colour) and triangles, and
// whether a point lies inside it. The packer's map tests read their meshes through it.
#pragma once

#include "Packer.h"

#include <cstring>
#include <string>
#include <vector>

namespace Packed_Mesh_Test {

inline const JQZ_Packer::Packed_Block* Find(const JQZ_Packer::Pack_Result& r, const std::string& name)
{
    for (const JQZ_Packer::Packed_Block& b : r.m_blocks)
        if (b.m_name == name)
            return &b;
    return nullptr;
}

struct Packed_Mesh {
    struct Corner {
        float x, y;
        JQZ_ORVO::u32 colour;
    };
    std::vector<Corner> corners;
    std::vector<JQZ_ORVO::u16> indices;

    /// Reads "<name>_vertices" (16 bytes a corner: x, y, z, colour) and "<name>_indices"; false
    /// where either block is missing.
    bool Read(const JQZ_Packer::Pack_Result& r, const std::string& name)
    {
        const JQZ_Packer::Packed_Block* vertices = Find(r, name + "_vertices");
        const JQZ_Packer::Packed_Block* index = Find(r, name + "_indices");
        if (!vertices || !index)
            return false;
        for (size_t at = 0; at + 16 <= vertices->m_payload.size(); at += 16) {
            Corner c;
            std::memcpy(&c.x, &vertices->m_payload[at], 4);
            std::memcpy(&c.y, &vertices->m_payload[at + 4], 4);
            std::memcpy(&c.colour, &vertices->m_payload[at + 12], 4);
            corners.push_back(c);
        }
        for (size_t at = 0; at + 2 <= index->m_payload.size(); at += 2) {
            JQZ_ORVO::u16 v;
            std::memcpy(&v, &index->m_payload[at], 2);
            indices.push_back(v);
        }
        return true;
    }

    /// Whether a point lies strictly inside one of the triangles (counter-clockwise).
    bool Covers(double x, double y) const
    {
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            bool inside = true;
            for (int e = 0; e < 3; ++e) {
                const Corner& a = corners.at(indices[i + e]);
                const Corner& b = corners.at(indices[i + (e + 1) % 3]);
                inside = inside && (double(b.x) - a.x) * (y - a.y) - (double(b.y) - a.y) * (x - a.x) > 0;
            }
            if (inside)
                return true;
        }
        return false;
    }
};

} // namespace Packed_Mesh_Test
