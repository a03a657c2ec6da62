// Scenery_Description: the levels' art as text: the textures to paint (a kind, a size, a seed and
// colours) and, per level, the quads of each scene layer that show them.
#pragma once

#include "Base/Types.h"

#include <string>
#include <vector>

namespace Picture_Gen {

/// 0xAARRGGBB, as the stream's vertex colours store it.
using Argb = JQZ_ORVO::u32;

enum class Scenery_Kind {
    Sky,     // a vertical gradient with drifting haze; wraps across
    Soil,    // earth or rock with strata and pebbles; wraps both ways
    Bricks,  // dressed stone blocks with mortar and bevelled edges; wraps both ways
    Lip,     // a ground's top edge: blades or fringes over a ragged band; wraps across
    Hills,   // rolling silhouette; wraps across
    Crags,   // jagged peaks silhouette; wraps across
    Ruins,   // broken columns and walls silhouette; wraps across
    Trees,   // round and pointed trees silhouette; wraps across
    Tufts,   // foreground grass and fern tufts; wraps across
    Rubble,  // foreground heaped stones; wraps across
    Glow,    // a soft round light
    Sun,     // a round light with a solid core and a halo that fades out
    Flat,    // one colour, for lamps and marks tinted by their vertices
};

struct Scenery_Texture {
    std::string name;
    Scenery_Kind kind = Scenery_Kind::Flat;
    JQZ_ORVO::u32 width = 0;
    JQZ_ORVO::u32 height = 0;
    JQZ_ORVO::u32 seed = 0;
    std::vector<Argb> colours; // by kind: see the description file's head
};

/// One quad of a layer: its texture, its rectangle at depth z, how many world units one repeat of
/// the texture spans across and down (0: the texture spans the quad once), the colours its top and
/// bottom corners multiply the texture by.
struct Scenery_Quad {
    std::string texture;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, z = 0;
    float repeat_u = 0, repeat_v = 0;
    Argb top = 0xFFFFFFFF;
    Argb bottom = 0xFFFFFFFF;
};

struct Scenery_Layer {
    int number = 0;
    std::string collision; // the collision block the gameplay layer's scene also holds, if any
    std::vector<Scenery_Quad> quads;
    // The scene's stored bounds across and up, where the description gives them (the gameplay
    // layer's are the level's own extent, whatever its art reaches); else the quads' box.
    bool has_bounds = false;
    float bounds[4] = {0, 0, 0, 0};
};

struct Scenery_Level {
    std::string prefix; // blocks are named prefix_lN_scene, prefix_lN_geom, ...
    std::vector<Scenery_Layer> layers;
};

/// A picture of a described level: its layers as a camera 74 units before the gameplay plane sees
/// them, looking at (x, y) with width world units of the gameplay plane across the picture (the
/// menus' gallery and loading pictures are such views).
struct Scenery_View {
    std::string name;
    std::string level; // a described level's prefix
    float x = 0, y = 0, width = 0;
};

/// Two views in one picture: the left one's left side fading into the right one's right side
/// across the middle (a chapter's loading picture shows its places side by side).
struct Scenery_Join {
    std::string name;
    std::string left, right; // described views
};

struct Scenery {
    std::vector<Scenery_Texture> textures;
    std::vector<Scenery_Level> levels;
    std::vector<Scenery_View> views;
    std::vector<Scenery_Join> joins;
};

/// Reads the description. On a fault returns false with error saying where ("line N: ...").
bool Parse_Scenery(const std::string& text, Scenery& out, std::string& error);

/// How many colours each kind reads.
size_t Scenery_Colour_Count(Scenery_Kind kind);

} // namespace Picture_Gen
