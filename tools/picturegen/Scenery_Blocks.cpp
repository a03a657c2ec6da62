// Scenery_Blocks: writes the levels' art blocks in the packer's text form.
#include "Scenery_Blocks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>

using JQZ_ORVO::u32;

namespace Picture_Gen {

namespace {

// Starts inverted (low sides at 1e30, high sides at -1e30), so the first quad added sets all six
// sides. Without a quad the box stays inverted; Parse_Scenery refuses layers that have none.
struct Bounds {
    float x0 = 1e30f, y0 = 1e30f, z0 = 1e30f, x1 = -1e30f, y1 = -1e30f, z1 = -1e30f;
    void Add(const Scenery_Quad& q)
    {
        // Quads are flat in z, so each is given one unit either way: a layer with all its quads at
        // z 0 gets a box from -1 to 1 rather than one without depth.
        x0 = std::min(x0, q.x0), y0 = std::min(y0, q.y0), z0 = std::min(z0, q.z - 1);
        x1 = std::max(x1, q.x1), y1 = std::max(y1, q.y1), z1 = std::max(z1, q.z + 1);
    }
    std::string Text() const
    {
        char s[160];
        std::snprintf(s, sizeof s, "%g %g %g  %g %g %g", x0, y0, z0, x1, y1, z1);
        return s;
    }
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // One call's text must fit 1023 characters, as vsnprintf cuts off the rest. Long blocks are
    // therefore appended in several calls.
    char s[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(s, sizeof s, format, args);
    va_end(args);
    return s;
}

// A corner's texture coordinates: world-anchored where the texture repeats (so that neighbouring
// quads line up and a level's ground runs on without seams), else across the quad once, kept half a
// texel inside the picture so that the filter never reaches round to the other side.
float Coordinate(float world, float repeat, bool first, u32 texels)
{
    // World position alone decides the coordinate: with a repeat of 20, a quad ending at x 30 and
    // the next one starting there both get 1.5, so the picture runs on across the edge.
    if (repeat > 0)
        return world / repeat;
    // For 128 texels the inset is 0.5 / 128 = 0.00390625, so the quad spans 0.00390625 to
    // 0.99609375.
    const float inset = 0.5f / float(texels);
    return first ? inset : 1.0f - inset;
}

} // namespace

// Writes the one shared index block first, then a texture and a material per texture, then each
// layer's scene, geometry and meshes. Block names are built from the description's names, so a
// link or depends line must spell its target exactly as the block's own line does.
std::string Scenery_Stream_Description(const Scenery& scenery)
{
    std::string out;
    std::map<std::string, const Scenery_Texture*> textures;
    out += "# The levels' art, written by tessery_picturegen from its description.\n";
    out += "block scenery_quad_indices IDAT\n";
    for (u32 q = 0; q < Scenery_Quads_Per_Mesh; ++q) {
        // Four vertices a quad, two triangles: quad 1 has b = 4 and gives 4 5 6 and 6 5 7. The
        // last of the 64 quads ends at index 255.
        const u32 b = q * 4;
        out += Format("  u16 %u %u %u %u %u %u\n", b, b + 1, b + 2, b + 2, b + 1, b + 3);
    }
    for (const Scenery_Texture& t : scenery.textures) {
        // The map points into scenery.textures, which must not change while the blocks are
        // written.
        textures[t.name] = &t;
        const char* n = t.name.c_str();
        out += Format("block %s_texture \"TEX \" compress=auto\n  file %s.dds\n", n, n);
        // Only the grounds repeat down: a strip's clear top must not pick up its solid foot.
        const bool repeats_down = t.kind == Scenery_Kind::Soil || t.kind == Scenery_Kind::Bricks || t.kind == Scenery_Kind::Flat;
        out += Format("block %s_material \"MAT \"\n"
                      "  zero 36\n  link %s\n  u32 0 0\n  zero 8\n  u8 0\n  zero 3\n"
                      "  pointer textures\n  pointer textures_end\n  label textures\n"
                      "  minimd5 \"DIFFUSE_MAP\"\n  u32 4 7\n  link %s_texture\n  label textures_end\n",
                      n, repeats_down ? "scenery_shader" : "scenery_strip_shader", n);
    }
    for (const Scenery_Level& level : scenery.levels)
        for (const Scenery_Layer& layer : level.layers) {
            const std::string name = level.prefix + "_l" + std::to_string(layer.number);
            // Runs of quads that share a texture, in order.
            std::vector<std::vector<const Scenery_Quad*>> meshes;
            Bounds bounds;
            for (const Scenery_Quad& q : layer.quads) {
                bounds.Add(q);
                // A change of texture or a full mesh starts a new one: 70 quads of one texture
                // become meshes of 64 and 6. Textures A, B, A make three meshes, since merging the
                // two A runs would change the drawing order.
                if (meshes.empty() || meshes.back().front()->texture != q.texture ||
                    meshes.back().size() == Scenery_Quads_Per_Mesh)
                    meshes.push_back({});
                meshes.back().push_back(&q);
            }
            // Only the sides across and up are replaced; the depth still comes from the quads.
            if (layer.has_bounds) {
                bounds.x0 = layer.bounds[0], bounds.y0 = layer.bounds[1];
                bounds.x1 = layer.bounds[2], bounds.y1 = layer.bounds[3];
            }
            const std::string b = bounds.Text();
            const bool collision = !layer.collision.empty();
            out += Format("# %s, layer %d\n", level.prefix.c_str(), layer.number);
            out += Format("block %s_scene SCNE\n  pointer root\n  f32 %s\n  u32 0 0 0 0 0 0 0 0\n  depends %s_geom\n",
                          name.c_str(), b.c_str(), name.c_str());
            if (collision)
                out += Format("  depends %s\n", layer.collision.c_str());
            // The collision flag decides three things that must agree: the extra depends line
            // above, the 3 or 2 here, and the extra block id after the geometry's.
            out += Format("  label root\n  u16 0 %d\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"
                          "  u32 200\n  blockid %s_geom\n",
                          collision ? 3 : 2, name.c_str());
            if (collision)
                out += Format("  u32 150\n  blockid %s\n", layer.collision.c_str());
            out += Format("block %s_geom GEOM\n  f32 %s\n  u32 %zu\n", name.c_str(), b.c_str(), meshes.size());
            // Block ids go in run order, which keeps the description's drawing order; these names
            // must match the mesh blocks written below.
            for (size_t m = 0; m < meshes.size(); ++m)
                out += Format("  blockid %s_m%zu_mesh\n", name.c_str(), m);
            for (size_t m = 0; m < meshes.size(); ++m)
                out += Format("  depends %s_m%zu_mesh\n", name.c_str(), m);
            for (size_t m = 0; m < meshes.size(); ++m) {
                const std::string mesh = name + "_m" + std::to_string(m);
                // The run's first quad speaks for all of it, as a run has one texture. The lookup
                // throws for a name not listed; Parse_Scenery lets no such quad through.
                const Scenery_Texture& t = *textures.at(meshes[m].front()->texture);
                const size_t quads = meshes[m].size();
                out += Format("block %s_mesh MESH\n  u32 0 0 0xDEAF\n  link %s_material\n  link %s_quads\n  u32 0\n",
                              mesh.c_str(), t.name.c_str(), mesh.c_str());
                // Two triangles and four vertices a quad, 24 bytes a vertex: position at 0 (12
                // bytes), colour at 12 (4), texture coordinates at 16 (8). The element table and
                // the vertex lines below must change together.
                out += Format("block %s_quads MGEO\n  u32 4 %zu 24 %zu\n  pointer elements\n  pointer elements_end\n"
                              "  zero 16\n  link %s_vertices\n  link scenery_quad_indices\n  zero 40\n"
                              "  label elements\n  u32 0 0 2 0 0 0\n  u32 0 12 4 0 10 0\n  u32 0 16 1 0 5 0\n"
                              "  u32 255 0 17 0 0 0\n  label elements_end\n",
                              mesh.c_str(), quads * 2, quads * 4, mesh.c_str());
                out += Format("block %s_vertices VDAT\n", mesh.c_str());
                for (const Scenery_Quad* q : meshes[m]) {
                    const float u0 = Coordinate(q->x0, q->repeat_u, true, t.width);
                    const float u1 = Coordinate(q->x1, q->repeat_u, false, t.width);
                    // Down the picture is down the world: v grows as y falls.
                    const float v0 = Coordinate(-q->y1, q->repeat_v, true, t.height);
                    // For y0 = 0, y1 = 10 and a repeat of 5, v runs from -2 at the top to 0 at the
                    // bottom: two repeats down the quad.
                    const float v1 = Coordinate(-q->y0, q->repeat_v, false, t.height);
                    // The order upper left, upper right, lower left, lower right is what the
                    // shared index block counts on.
                    const struct {
                        float x, y, u, v;
                        Argb c;
                    } corners[4] = {{q->x0, q->y1, u0, v0, q->top},
                                    {q->x1, q->y1, u1, v0, q->top},
                                    {q->x0, q->y0, u0, v1, q->bottom},
                                    {q->x1, q->y0, u1, v1, q->bottom}};
                    for (const auto& c : corners)
                        out += Format("  f32 %g %g %g\n  u32 0x%08X\n  f32 %g %g\n", c.x, c.y, q->z, c.c, c.u, c.v);
                }
            }
        }
    return out;
}

} // namespace Picture_Gen
