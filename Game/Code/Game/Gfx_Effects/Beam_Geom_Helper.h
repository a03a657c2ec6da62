// Beam_Geom_Helper: a beam as a strip of textured quads, faded in at its start and out at its end.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec2.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Generated_Mesh_Lock;
}

class Beam_Geom_Helper {
public:
    /// Quads of one beam at most; longer beams are cut with an error line.
    static constexpr JQZ_ORVO::u32 max_segments = 18;
    /// A quad is six vertices of a triangle list.
    static constexpr JQZ_ORVO::u32 quad_vertices = 6;
    static constexpr float fade_in_length = 1.3f;
    static constexpr float fade_out_length = 1.1f;
    static constexpr float segment_length = 4.0f;

    /// Writes the beam from start along unit direction u over length into lock from vertex count;
    /// the texture repeats every 4 units and scrolls at speed repeats a second. The new count.
    static JQZ_ORVO::u32 Build_Beam(JQZ_Ombrelite_Jul_2007::Generated_Mesh_Lock& lock, JQZ_ORVO::u32 count,
                                    const JQZ_ORVO::Vec2& start, const JQZ_ORVO::Vec2& u, float length, float time,
                                    float width, float speed, const float colour[4]);
    /// One quad from p0 to p1 (texture v from vs to ve, colours c0 and c1); nothing for a degenerate
    /// quad, and an error line and nothing when the mesh has no room for it. The new count.
    static JQZ_ORVO::u32 Add_Beam_Quad(JQZ_Ombrelite_Jul_2007::Generated_Mesh_Lock& lock, JQZ_ORVO::u32 count,
                                       const JQZ_ORVO::Vec2& p0, const JQZ_ORVO::Vec2& p1, float width, float vs,
                                       float ve, const float c0[4], const float c1[4]);
};
