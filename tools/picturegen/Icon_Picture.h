// Icon_Picture: the small square pictures of the menus and the HUD (the tutorial pages' pictures, the
// coin counter's icon), drawn as the figures are: shaded shapes in a dark outline, laid one over the
// other on a clear square, or a view of a described level.
#pragma once

#include "Figure_Look.h"
#include "Picture_Painter.h"

#include <string>
#include <vector>

namespace Picture_Gen {

struct Scenery;

/// One shape of an icon: a figure's shaded shape over the box (in units where the picture spans -1
/// to 1 both ways, y up), turned angle degrees counter-clockwise about the box's middle, drawn
/// with the look in force where it stands in the description.
struct Icon_Shape {
    Anim_Gen::Shape_Part part;
    Anim_Gen::Figure_Look look;
    float angle = 0.0f;
};

/// One icon: its name (its texture is NAME.dds, its blocks' prefix NAME), its size in texels, and
/// either its shapes or the view of a level it shows.
struct Icon {
    std::string name;
    JQZ_ORVO::u32 size = 0;
    std::string view; ///< a view of the levels' art description, painted square; else none
    std::vector<Icon_Shape> shapes;
};

/// Reads the icons' description:
///   icon NAME SIZE [view=VIEW]       a square picture of SIZE texels (16 to 256)
///   look [outline=RRGGBB] [width=W] [shade=S] [flat=F]
///                                    as a figure's look (W in the picture's units); in force for
///                                    the shapes after it, up to the next icon
///   shape KIND X0 Y0 X1 Y1 RRGGBB [angle=A]
///                                    KIND box, round, oval or diamond
/// An icon with a view has no shapes. On a fault returns false with error ("line N: ...").
bool Parse_Icons(const std::string& text, std::vector<Icon>& out, std::string& error);

/// The icon's shapes painted in order on a clear square, each edge smoothed over four by four
/// samples a texel; without shapes, a clear square.
Picture Paint_Icon(const Icon& icon);

/// The icon painted: its shapes, or its view of the levels (empty when the view is not described).
Picture Paint_Icon(const Icon& icon, const Scenery& scenery);

} // namespace Picture_Gen
