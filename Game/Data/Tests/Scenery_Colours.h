// Scenery_Colours: colour classes of the painted levels, for frame checks that find a level's sky,
// ground or stones among textured pixels. Each class holds every shade its texture paints (lit,
// shadowed, grained) and nothing else the level draws near it, by the hue the level's palette
// keeps for it (Game/Data/Levels/scenery.art).
#pragma once

#include "Frame_Pixels.h"

#include <algorithm>
#include <cstdlib>

namespace Scenery_Colours {

using Testing::Rgb;

inline int Brightest(const Rgb& c)
{
    return std::max({c.r, c.g, c.b});
}

// The fields' sky: blue over the whole gradient, paler toward the horizon.
inline bool Fields_Sky(const Rgb& c)
{
    return c.b > c.r + 30 && c.b >= c.g && c.b > 150;
}

// The fields' earth: brown, red over green over blue.
inline bool Fields_Soil(const Rgb& c)
{
    return c.r > c.g && c.g > c.b && c.r - c.b > 30 && c.r < 170;
}

// The meadow's warm stone block: reddish (red well over green).
inline bool Fields_Warm_Stone(const Rgb& c)
{
    return c.r - c.g >= 28 && c.g > c.b && c.r > 60 && c.r < 230;
}

// The meadow's pale step: yellowish (red and green together, well over blue).
inline bool Fields_Pale_Stone(const Rgb& c)
{
    return c.r - c.g < 28 && c.g - c.b >= 30 && c.r - c.b >= 45;
}

// The quarry's slate steps: the one cool colour in a warm level.
inline bool Quarry_Slate(const Rgb& c)
{
    return c.b > c.r + 8 && c.b >= c.g && c.g >= c.r - 4 && Brightest(c) > 90 && c.b - c.r < 50;
}

// The quarry's ochre sky: red well over blue.
inline bool Quarry_Sky(const Rgb& c)
{
    return c.r > c.b + 50 && c.r > c.g && c.r > 150;
}

// The quarry's grey rock.
inline bool Quarry_Rock(const Rgb& c)
{
    return std::abs(c.r - c.g) <= 14 && std::abs(c.g - c.b) <= 14 && Brightest(c) > 25 && Brightest(c) < 150;
}

// The hollow's terracotta ledges: red well over green, green a little over blue; neither the
// lamps' and bullets' yellows (green far over blue) nor anything of the dusk's violets.
inline bool Hollow_Ledge(const Rgb& c)
{
    return c.r - c.g >= 40 && c.g - c.b >= 8 && c.g - c.b <= 40 && c.r - c.b >= 55 && Brightest(c) > 70 &&
           Brightest(c) < 230;
}

// The hollow's floor: its stone, an even grey a little blue, or the solid band of moss along its
// top (the thin blades over the band blend with what stands behind them).
inline bool Hollow_Floor(const Rgb& c)
{
    const bool stone = std::abs(c.r - c.g) <= 4 && c.b - c.r >= 0 && c.b - c.r <= 12 && Brightest(c) > 35 &&
                       Brightest(c) < 130;
    const bool moss = c.g - c.r >= 25 && c.g - c.b >= 35;
    return stone || moss;
}

// The golem arena's earth (also the objects hall's and cellar's): a dark brown, never as bright as
// the rust crags behind it nor as blue as its ruins.
inline bool Golem_Soil(const Rgb& c)
{
    return c.r > c.g && c.g > c.b && c.r - c.b > 12 && c.r - c.b < 60 && c.r < 130;
}

// Dark foreground: the banks along the picture's foot.
inline bool Dark_Foreground(const Rgb& c)
{
    return Brightest(c) < 70;
}

} // namespace Scenery_Colours
