// Scenery_Painter: the levels' textures, painted from their description.
#pragma once

#include "Picture_Painter.h"
#include "Scenery_Description.h"

namespace Picture_Gen {

/// The texture as described: every kind but the glow wraps across (the tiles, the ground kinds and
/// the sky down too), so that a layer's quads can repeat it along a level. The same description
/// always gives the same texels. Silhouettes and details are clear where nothing stands.
Picture Paint_Scenery_Texture(const Scenery_Texture& texture);

} // namespace Picture_Gen
