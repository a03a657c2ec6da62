// Scenery_View: a described level's layers painted into one picture, as the game's camera sees them.
#pragma once

#include "Picture_Painter.h"
#include "Scenery_Description.h"

#include <string>

namespace Picture_Gen {

/// The camera's distance before the gameplay plane, as in the levels.
constexpr float Scenery_View_Distance = 74.0f;

/// The view named name painted at width x height: every quad of its level's layers, the farthest
/// first, each texture repeated and tinted as the level's blocks draw it and seen in perspective
/// (a quad at depth z lies 74 + z units from the camera). Opaque where the level's sky covers it.
/// A join of two views paints both and blends them across the middle third. An empty picture
/// (0 x 0) when the description has no such view.
Picture Paint_Scenery_View(const Scenery& scenery, const std::string& name, JQZ_ORVO::u32 width, JQZ_ORVO::u32 height);

/// A loading picture: the view (or join) named name at the loading pictures' size, its colours at
/// Loading_Picture_Brightness, its edges fading to clear (alpha 0 at the border, whole from 12% of
/// the width and 18% of the height in).
constexpr float Loading_Picture_Brightness = 0.65f;
Picture Paint_Loading_Picture(const Scenery& scenery, const std::string& name);

} // namespace Picture_Gen
