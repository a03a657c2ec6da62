// Level maps: collision polygons moved, clipped to a rectangle, rounded to a fixed grid and fanned.
#include "Level_Map_Writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace JQZ_Packer {

using JQZ_ORVO::u16;
using JQZ_ORVO::u32;

namespace {

// Builds a flat coloured triangle mesh from convex polygons and prints it as packer description
// text. Add_Polygon shifts a polygon, cuts it with Clip_Side at the four sides in turn, rounds the
// corners and drops what collapsed, then appends the corners and a fan of indices. Corners are not
// shared between polygons, so a polygon's indices count up from its own first corner. Description
// reads the collected corners and indices afterwards.
constexpr double Grid = 1024.0;
constexpr size_t Max_Vertices = 65536; // indices are 16-bit

// Dividing by a power of two is exact, so the result is a true multiple of 1/1024: 0.3 becomes
// 307.2, then 307, then 0.2998046875.
double On_Grid(double v) { return std::nearbyint(v * Grid) / Grid; }

struct Corner {
    double x, y;
};

// One side of the clip (Sutherland-Hodgman): keeps what lies on the inner side of the line
// x = at (axis 0) or y = at (axis 1); keep_above keeps the greater side.
std::vector<Corner> Clip_Side(const std::vector<Corner>& in, int axis, double at, bool keep_above)
{
    auto coordinate = [axis](const Corner& c) { return axis == 0 ? c.x : c.y; };
    auto inside = [&](const Corner& c) { return keep_above ? coordinate(c) >= at : coordinate(c) <= at; };
    std::vector<Corner> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const Corner& a = in[i];
        const Corner& b = in[(i + 1) % in.size()];
        if (inside(a))
            out.push_back(a);
        // One end is inside and the other is not, so their coordinates differ and the division is
        // never by zero. An edge from x 0 to x 4 cut at 1 has t = 0.25. An end exactly on the line
        // can come out twice, which Add_Polygon tidies up after rounding.
        if (inside(a) != inside(b)) {
            const double t = (at - coordinate(a)) / (coordinate(b) - coordinate(a));
            // The cut's own coordinate is exact; the other one is rounded with the rest below.
            out.push_back(axis == 0 ? Corner{at, a.y + t * (b.y - a.y)} : Corner{a.x + t * (b.x - a.x), at});
        }
    }
    return out;
}

// 17 significant digits identify a double uniquely; the longest such text is about 24 characters
// and fits the buffer.
std::string Number(double v)
{
    char s[40];
    std::snprintf(s, sizeof s, "%.17g", v);
    return s;
}

} // namespace

bool Level_Map_Writer::Add_Polygon(const std::vector<Collision_Corner>& corners, double dx, double dy,
                                   std::string& error)
{
    std::vector<Corner> polygon;
    for (const Collision_Corner& c : corners)
        polygon.push_back({double(c.first) + dx, double(c.second) + dy});
    if (m_clip) {
        polygon = Clip_Side(polygon, 0, m_clip->m_x0, true);
        polygon = Clip_Side(polygon, 0, m_clip->m_x1, false);
        polygon = Clip_Side(polygon, 1, m_clip->m_y0, true);
        polygon = Clip_Side(polygon, 1, m_clip->m_y1, false);
    }
    // Rounding can bring neighbours onto the same grid point. One of such a run is kept, and the
    // loop below does the same across the end and the start.
    std::vector<Point> kept;
    for (const Corner& c : polygon) {
        const Point p{On_Grid(c.x), On_Grid(c.y)};
        if (kept.empty() || !(kept.back() == p))
            kept.push_back(p);
    }
    while (kept.size() > 1 && kept.front() == kept.back())
        kept.pop_back();
    // Clipped away or collapsed by rounding: adding nothing counts as success.
    if (kept.size() < 3)
        return true;
    double twice_area = 0.0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const Point& a = kept[i];
        const Point& b = kept[(i + 1) % kept.size()];
        twice_area += a.x * b.y - a.y * b.x;
    }
    if (!(twice_area > 0.0))
        return true; // cut down to a line or a point: nothing to draw
    // With this limit the last corner's index is at most 65535, so the casts below lose nothing.
    if (m_vertices.size() + kept.size() > Max_Vertices) {
        error = "a level map holds at most " + std::to_string(Max_Vertices) + " corners";
        return false;
    }
    const u16 first = static_cast<u16>(m_vertices.size());
    m_vertices.insert(m_vertices.end(), kept.begin(), kept.end());
    for (size_t i = 1; i + 1 < kept.size(); ++i)
        m_indices.insert(m_indices.end(), {first, static_cast<u16>(first + i), static_cast<u16>(first + i + 1)});
    return true;
}

// Reads the first corner before anything else, so the map must not be empty; Level_Map_Text checks
// Triangle_Count before calling. The blocks refer to one another by names built from name, and the
// caller feeds the text back through the packer's own parser.
std::string Level_Map_Writer::Description(const std::string& name, const std::string& material, u32 colour) const
{
    double x0 = m_vertices.front().x, y0 = m_vertices.front().y, x1 = x0, y1 = y0;
    for (const Point& p : m_vertices) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    const std::string bounds = Number(x0) + " " + Number(y0) + " -1  " + Number(x1) + " " + Number(y1) + " 1";
    char colour_text[16];
    std::snprintf(colour_text, sizeof colour_text, "0x%08X", static_cast<unsigned>(colour));
    std::string out;
    out += "block " + name + "_scene SCNE\n  pointer root\n  f32 " + bounds + "\n  u32 0 0 0 0 0 0 0 0\n";
    out += "  depends " + name + "_geom\n  label root\n  u16 0 2\n  u32 0\n";
    out += "  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n  u32 200\n  blockid " + name + "_geom\n";
    out += "block " + name + "_geom GEOM\n  f32 " + bounds + "\n  u32 1\n  blockid " + name + "_mesh\n";
    out += "  depends " + name + "_mesh\n";
    out += "block " + name + "_mesh MESH\n  u32 0 0 0xDEAF\n  link " + material + "\n  link " + name +
           "_triangles\n  u32 0\n";
    // A triangle list of {x, y, z} and one colour per corner.
    out += "block " + name + "_triangles MGEO\n  u32 4 " + std::to_string(Triangle_Count()) + " 16 " +
           std::to_string(m_vertices.size()) + "\n";
    out += "  pointer elements\n  pointer elements_end\n  zero 16\n  link " + name + "_vertices\n  link " + name +
           "_indices\n  zero 40\n";
    out += "  label elements\n  u32 0 0 2 0 0 0\n  u32 0 12 4 0 10 0\n  u32 255 0 17 0 0 0\n  label elements_end\n";
    out += "block " + name + "_vertices VDAT\n";
    for (const Point& p : m_vertices)
        out += "  f32 " + Number(p.x) + " " + Number(p.y) + " 0\n  u32 " + colour_text + "\n";
    out += "block " + name + "_indices IDAT\n";
    for (size_t i = 0; i < m_indices.size(); i += 3)
        out += "  u16 " + std::to_string(m_indices[i]) + " " + std::to_string(m_indices[i + 1]) + " " +
               std::to_string(m_indices[i + 2]) + "\n";
    return out;
}

} // namespace JQZ_Packer
