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
/// An empty picture (0 x 0) when the description has no such view.
Picture Paint_Scenery_View(const Scenery& scenery, const std::string& name, JQZ_ORVO::u32 width, JQZ_ORVO::u32 height);

} // namespace Picture_Gen
