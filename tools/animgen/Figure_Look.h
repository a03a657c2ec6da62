// Figure_Look: a figure's box drawn as a shaded, outlined shape (rounded, oval or diamond) with
// optional eyes, as one mesh of vertex-coloured triangles.
#pragma once

#include <string>
#include <vector>

namespace Anim_Gen {

enum class Part_Shape { Box, Round, Oval, Diamond };

/// How every shape of a figure is drawn (the description's `look` line).
struct Figure_Look {
    unsigned m_outline = 0x141018; ///< the outline's colour, RRGGBB
    float m_width = 0.03f;         ///< the outline's width in units
    float m_shade = 0.35f;         ///< how far the rim runs lighter (top) and darker (bottom)
    float m_flat = 0.75f;          ///< the share of the shape's size whose middle is flat, unshaded
};

/// One box as the description gives it, with its shape and eyes.
struct Shape_Part {
    float m_min[2] = {}, m_max[2] = {};
    unsigned m_colour = 0;
    Part_Shape m_shape = Part_Shape::Box;
    bool m_eyes = false;
    unsigned m_eye_colour = 0;
};

/// A shape's triangles: positions (x, y; z is 0), colours 0xAARRGGBB and a triangle list.
struct Shaded_Mesh {
    std::vector<float> m_xy;
    std::vector<unsigned> m_argb;
    std::vector<unsigned short> m_indices;
    float m_min[2] = {}, m_max[2] = {}; ///< what the triangles cover, the outline included
};

/// The shape's name in a description ("box", "round", "oval", "diamond"); false for another word.
bool Parse_Part_Shape(const std::string& name, Part_Shape& shape);

/// The outline (the shape grown by the outline's width, behind), the shape itself (a flat middle in
/// the box's colour, a rim band shaded light at the top and front, dark at the bottom) and the
/// eyes, drawn in that order.
Shaded_Mesh Make_Shaded_Mesh(const Figure_Look& look, const Shape_Part& part);

/// The packer blocks of mesh: geometry NAME_geom, mesh NAME_mesh drawn with material, its
/// triangles NAME_quads, their vertices NAME_vertices and indices NAME_indices.
std::string Shaded_Mesh_Blocks(const std::string& name, const std::string& material, const Shaded_Mesh& mesh);

} // namespace Anim_Gen
