// Figure_Look: rim points from a table of sixteen directions (no trigonometry at run time, so that
// every build writes the same numbers), fans and bands of triangles, and their packer blocks.
#include "Figure_Look.h"

#include <algorithm>
#include <cstdio>

namespace Anim_Gen {
namespace {

// Cosine and sine of k * 22.5 degrees, k = 0 .. 15.
const float Look_Cos[16] = {1.0f,       0.9238795f,  0.7071068f,  0.3826834f, 0.0f,       -0.3826834f,
                            -0.7071068f, -0.9238795f, -1.0f,       -0.9238795f, -0.7071068f, -0.3826834f,
                            0.0f,        0.3826834f,  0.7071068f,  0.9238795f};
// A sine is the cosine 90 degrees, or 4 steps, earlier; adding 12 is the same modulo 16 and keeps
// the index from going negative. For k = 4 the index is 0 and the result 1. k must not be
// negative.
float Look_Sin(int k) { return Look_Cos[(k + 12) % 16]; }

struct Look_Point {
    float x, y;
};

// The rim of a shape over the box, grown outward by grow, counter-clockwise from the right.
std::vector<Look_Point> Look_Rim(Part_Shape shape, const float lo[2], const float hi[2], float grow)
{
    const float cx = (lo[0] + hi[0]) * 0.5f, cy = (lo[1] + hi[1]) * 0.5f;
    const float hw = (hi[0] - lo[0]) * 0.5f, hh = (hi[1] - lo[1]) * 0.5f;
    std::vector<Look_Point> rim;
    switch (shape) {
    case Part_Shape::Oval:
        // Adding grow to both half sizes keeps the centre in place, so a grown rim surrounds the
        // plain one point for point.
        for (int k = 0; k < 16; ++k)
            rim.push_back({cx + (hw + grow) * Look_Cos[k], cy + (hh + grow) * Look_Sin(k)});
        break;
    case Part_Shape::Diamond: {
        // The factor is the square root of 2: with equal half sizes the edges run at 45 degrees,
        // so moving the tips by 1.41 moves the edges outward by 1.
        const float g = grow * 1.4142136f;
        rim = {{cx + hw + g, cy}, {cx, cy + hh + g}, {cx - hw - g, cy}, {cx, cy - hh - g}};
        break;
    }
    case Part_Shape::Box:
    case Part_Shape::Round: {
        // Corners rounded by a fifth of the shorter side (a box) or by half of it (a capsule).
        const bool round = shape == Part_Shape::Round;
        // For a box 10 wide and 4 high, hw is 5 and hh is 2, so r is 0.8 for Box and 2 for Round.
        const float r = std::min(hw, hh) * (round ? 1.0f : 0.4f);
        // Round takes 5 points a corner, 20 in all; Box takes 3 a corner, 12 in all.
        const int step = round ? 1 : 2;
        // Centres of the corner arcs in the order upper right, upper left, lower left, lower
        // right, matching the quarter turns that q counts. They ignore grow, which goes into the
        // radius, so straight sides and corners move out equally.
        const float corner_x[4] = {hw - r, -(hw - r), -(hw - r), hw - r};
        const float corner_y[4] = {hh - r, hh - r, -(hh - r), -(hh - r)};
        // Each arc includes both its end directions, and the gap to the next arc's first point
        // forms the straight side. The last arc reaches k = 16, hence the wrap to 0. Where a Round
        // shape has no straight side, two neighbouring points coincide and give a triangle without
        // area.
        for (int q = 0; q < 4; ++q)
            for (int k = 4 * q; k <= 4 * q + 4; k += step)
                rim.push_back({cx + corner_x[q] + (r + grow) * Look_Cos[k % 16],
                               cy + corner_y[q] + (r + grow) * Look_Sin(k % 16)});
        break;
    }
    }
    return rim;
}

// The colour's channels moved toward white (amount above 0) or toward black (below 0).
unsigned Look_Shade(unsigned rgb, float amount)
{
    amount = std::max(-1.0f, std::min(1.0f, amount));
    // The result is opaque whatever the top byte of rgb holds.
    unsigned out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const float c = static_cast<float>((rgb >> shift) & 0xFFu);
        // A channel of 100 becomes 177.5 at amount 0.5 and 50 at amount -0.5. The 0.5 added below
        // turns the cut to an integer into rounding, giving 178 and 50.
        const float v = amount >= 0.0f ? c + (255.0f - c) * amount : c * (1.0f + amount);
        out |= static_cast<unsigned>(std::max(0.0f, std::min(255.0f, v + 0.5f))) << shift;
    }
    return out;
}

// Appends vertices and triangles to a mesh it does not own, so the mesh must outlive it. Indices
// are 16 bits wide; the largest figure made here, a Round part with eyes, needs 130 vertices.
class Look_Builder {
public:
    explicit Look_Builder(Shaded_Mesh& mesh) : m_mesh(mesh) {}
    unsigned short Vertex(Look_Point p, unsigned argb)
    {
        // Two floats and one colour go in for each vertex, so the size of m_argb is the vertex
        // count and gives the new index.
        m_mesh.m_xy.push_back(p.x);
        m_mesh.m_xy.push_back(p.y);
        m_mesh.m_argb.push_back(argb);
        return static_cast<unsigned short>(m_mesh.m_argb.size() - 1);
    }
    void Triangle(unsigned short a, unsigned short b, unsigned short c)
    {
        m_mesh.m_indices.insert(m_mesh.m_indices.end(), {a, b, c});
    }
    // A fan of one colour from the middle to the rim, its rim's first vertex returned.
    unsigned short Fan(Look_Point middle, const std::vector<Look_Point>& rim, unsigned argb)
    {
        // The middle is added first and the rim straight after it, so rim point i has index m + 1
        // + i. Callers rely on this run when they use the returned index.
        const unsigned short m = Vertex(middle, argb);
        const unsigned short first = static_cast<unsigned short>(m + 1);
        for (const Look_Point& p : rim)
            Vertex(p, argb);
        const unsigned short n = static_cast<unsigned short>(rim.size());
        // The remainder closes the fan: with 16 rim points the last triangle joins points 15 and
        // 0. A counter-clockwise rim gives counter-clockwise triangles.
        for (unsigned short i = 0; i < n; ++i)
            Triangle(m, static_cast<unsigned short>(first + i), static_cast<unsigned short>(first + (i + 1) % n));
        return first;
    }

private:
    Shaded_Mesh& m_mesh;
};

// The mask keeps the lowest four bits, so callers may pass a shifted value with higher bits still
// set.
char Look_Hex(unsigned v) { return "0123456789ABCDEF"[v & 0xFu]; }

std::string Look_Text(float v)
{
    char buffer[32];
    // Six significant digits without trailing zeros, so 0.9238795 is written as 0.92388.
    std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(v));
    return buffer;
}

} // namespace

// Names must match exactly, in lower case. On an unknown name shape keeps its former value.
bool Parse_Part_Shape(const std::string& name, Part_Shape& shape)
{
    const std::pair<const char*, Part_Shape> names[] = {
        {"box", Part_Shape::Box}, {"round", Part_Shape::Round}, {"oval", Part_Shape::Oval}, {"diamond", Part_Shape::Diamond}};
    for (const auto& n : names)
        if (name == n.first) {
            shape = n.second;
            return true;
        }
    return false;
}

// Layers are added back to front: outline, flat middle and band, then eyes. Every vertex is later
// written with the same z, so the order of the calls carries the layering.
Shaded_Mesh Make_Shaded_Mesh(const Figure_Look& look, const Shape_Part& part)
{
    Shaded_Mesh mesh;
    Look_Builder build(mesh);
    const float* lo = part.m_min;
    const float* hi = part.m_max;
    const Look_Point middle{(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f};
    // The shading below divides by both half sizes, so the box needs a width and a height above 0.
    const float hw = (hi[0] - lo[0]) * 0.5f, hh = (hi[1] - lo[1]) * 0.5f;

    // The outline first: the shape grown, behind all else.
    build.Fan(middle, Look_Rim(part.m_shape, lo, hi, look.m_width), 0xFF000000u | (look.m_outline & 0xFFFFFFu));

    // A flat middle in the box's own colour, then a band out to the rim whose colour runs lighter
    // toward the top and the front (+x) and darker toward the bottom: light from above and ahead.
    const std::vector<Look_Point> rim = Look_Rim(part.m_shape, lo, hi, 0.0f);
    // The rim pulled toward the middle by m_flat: 1 would leave it on the rim, 0 would shrink it
    // to a point. Count and order stay the same, so inner point i faces rim point i.
    std::vector<Look_Point> inner;
    for (const Look_Point& p : rim)
        inner.push_back({middle.x + (p.x - middle.x) * look.m_flat, middle.y + (p.y - middle.y) * look.m_flat});
    const unsigned base = 0xFF000000u | (part.m_colour & 0xFFFFFFu);
    const unsigned short first_inner = build.Fan(middle, inner, base);
    const unsigned short n = static_cast<unsigned short>(rim.size());
    unsigned short first_outer = 0;
    for (unsigned short i = 0; i < n; ++i) {
        // Both run from -1 to 1 across the shape. With m_shade 0.5 the topmost point of an oval
        // gets 0.4 and the lowest -0.4, so a channel of 100 becomes 162 and 60.
        const float up = (rim[i].y - middle.y) / hh, ahead = (rim[i].x - middle.x) / hw;
        const unsigned short v = build.Vertex(rim[i], Look_Shade(part.m_colour, look.m_shade * (0.8f * up + 0.3f * ahead)));
        if (i == 0)
            first_outer = v;
    }
    // Each step fills the four-sided gap between points i and j of the two rims with two triangles
    // that share the diagonal from inner i to outer j; j wraps to 0 at the end to close the band.
    for (unsigned short i = 0; i < n; ++i) {
        const unsigned short j = static_cast<unsigned short>((i + 1) % n);
        build.Triangle(static_cast<unsigned short>(first_inner + i), static_cast<unsigned short>(first_outer + i),
                       static_cast<unsigned short>(first_outer + j));
        build.Triangle(static_cast<unsigned short>(first_inner + i), static_cast<unsigned short>(first_outer + j),
                       static_cast<unsigned short>(first_inner + j));
    }

    // Eyes: two ovals toward the front and the top, each in a dark ring with a bright middle.
    if (part.m_eyes) {
        // Taking the shorter half size keeps the eyes in proportion on long or tall parts. With hw
        // 5 and hh 2 the radius is 0.56 and the eyes sit at 2.25 and -0.25 from the middle.
        const float radius = std::min(hw, hh) * 0.28f;
        const float row = middle.y + hh * 0.15f;
        // The front eye comes first, so where the two overlap, as in a square box, the rear one is
        // laid over it.
        for (const float at : {middle.x + hw * 0.45f, middle.x - hw * 0.05f}) {
            const float e_lo[2] = {at - radius, row - radius * 1.2f}, e_hi[2] = {at + radius, row + radius * 1.2f};
            const Look_Point eye{at, row};
            build.Fan(eye, Look_Rim(Part_Shape::Oval, e_lo, e_hi, look.m_width * 0.8f),
                      0xFF000000u | (look.m_outline & 0xFFFFFFu));
            // Fan gives its middle and rim one colour, so the eye is built by hand to have a
            // middle 0.6 of the way to white.
            const unsigned short m = build.Vertex(eye, Look_Shade(part.m_eye_colour, 0.6f));
            const std::vector<Look_Point> eye_rim = Look_Rim(Part_Shape::Oval, e_lo, e_hi, 0.0f);
            const unsigned colour = 0xFF000000u | (part.m_eye_colour & 0xFFFFFFu);
            const unsigned short first = build.Vertex(eye_rim[0], colour);
            for (size_t k = 1; k < eye_rim.size(); ++k)
                build.Vertex(eye_rim[k], colour);
            const unsigned short en = static_cast<unsigned short>(eye_rim.size());
            for (unsigned short k = 0; k < en; ++k)
                build.Triangle(m, static_cast<unsigned short>(first + k), static_cast<unsigned short>(first + (k + 1) % en));
        }
    }

    // Starts from a real vertex and not from 0, which would stretch the bounds to the origin. The
    // outline fan guarantees that there is one, and its grown rim is part of the bounds.
    mesh.m_min[0] = mesh.m_max[0] = mesh.m_xy[0];
    mesh.m_min[1] = mesh.m_max[1] = mesh.m_xy[1];
    for (size_t i = 0; i < mesh.m_xy.size(); i += 2)
        for (int k = 0; k < 2; ++k) {
            mesh.m_min[k] = std::min(mesh.m_min[k], mesh.m_xy[i + static_cast<size_t>(k)]);
            mesh.m_max[k] = std::max(mesh.m_max[k], mesh.m_xy[i + static_cast<size_t>(k)]);
        }
    return mesh;
}

// The blocks refer to one another by names built from n: geom to mesh, mesh to quads, quads to
// vertices and indices. A changed suffix must be changed in both the block line and the link.
std::string Shaded_Mesh_Blocks(const std::string& n, const std::string& material, const Shaded_Mesh& mesh)
{
    const size_t vertices = mesh.m_argb.size(), triangles = mesh.m_indices.size() / 3;
    std::string s = "block " + n + "_geom GEOM\n  f32 " + Look_Text(mesh.m_min[0]) + " " + Look_Text(mesh.m_min[1]) +
                    " -1  " + Look_Text(mesh.m_max[0]) + " " + Look_Text(mesh.m_max[1]) + " 1\n  u32 1\n  blockid " + n +
                    "_mesh\n  depends " + n + "_mesh\n";
    s += "block " + n + "_mesh MESH\n  u32 0 0 0xDEAF\n  link " + material + "\n  link " + n + "_quads\n  u32 0\n";
    s += "block " + n + "_quads MGEO\n  u32 4 " + std::to_string(triangles) + " 16 " + std::to_string(vertices) +
         "\n  pointer elements\n  pointer elements_end\n  zero 16\n  link " + n + "_vertices\n  link " + n +
         "_indices\n  zero 40\n  label elements\n  u32 0 0 2 0 0 0\n  u32 0 12 4 0 10 0\n"
         "  u32 255 0 17 0 0 0\n  label elements_end\n";
    s += "block " + n + "_vertices VDAT\n";
    for (size_t i = 0; i < vertices; ++i) {
        std::string colour = "0x";
        // Goes from the top four bits down, so all eight digits are written, leading zeros
        // included.
        for (int shift = 28; shift >= 0; shift -= 4)
            colour += Look_Hex(mesh.m_argb[i] >> shift);
        s += "  f32 " + Look_Text(mesh.m_xy[2 * i]) + " " + Look_Text(mesh.m_xy[2 * i + 1]) + " 0\n  u32 " + colour + "\n";
    }
    s += "block " + n + "_indices IDAT\n";
    // Triangle adds indices in threes, so i + 2 stays inside the array.
    for (size_t i = 0; i < mesh.m_indices.size(); i += 3)
        s += "  u16 " + std::to_string(mesh.m_indices[i]) + " " + std::to_string(mesh.m_indices[i + 1]) + " " +
             std::to_string(mesh.m_indices[i + 2]) + "\n";
    return s;
}

} // namespace Anim_Gen
