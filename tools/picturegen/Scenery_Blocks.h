// Scenery_Blocks: the stream description of the levels' art: a texture and a material per texture,
// and per level the scenes of its layers, each a geometry of one mesh per run of quads that share a
// texture, drawn in the order the description lists them.
#pragma once

#include "Scenery_Description.h"

#include <string>

namespace Picture_Gen {

/// Quads one mesh holds at most: the shared index block "scenery_quad_indices" counts that many.
constexpr JQZ_ORVO::u32 Scenery_Quads_Per_Mesh = 64;

/// The blocks, drawn by the blocks "scenery_shader" (grounds, repeating both ways) and
/// "scenery_strip_shader" (skies, silhouettes, edges and details, across only), which the stream
/// defines: each texture's file is
/// name + ".dds". Each layer's scene is prefix_lN_scene over the geometry prefix_lN_geom; a layer
/// with a collision block also holds it, as the gameplay layer does. A run longer than an index block
/// holds goes on in a further mesh.
std::string Scenery_Stream_Description(const Scenery& scenery);

} // namespace Picture_Gen
