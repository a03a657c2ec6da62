// Frame_Pixels: reading a captured frame's pixels (a 32-bit ARGB surface) in the frame checks.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace Testing {

struct Rgb {
    int r, g, b;
};

// The colour at x, y.
inline Rgb Pixel_At(const SDL_Surface& frame, int x, int y)
{
    std::uint32_t argb = 0;
    std::memcpy(&argb, static_cast<const unsigned char*>(frame.pixels) + y * frame.pitch + x * 4, 4);
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
}

// How many pixels of the rows [top, bottom) (fractions of the frame's height) pass the check.
inline int Count_Pixels(const SDL_Surface& frame, const std::function<bool(const Rgb&)>& check, double top = 0.0,
                        double bottom = 1.0)
{
    int n = 0;
    for (int y = static_cast<int>(top * frame.h); y < static_cast<int>(bottom * frame.h); ++y)
        for (int x = 0; x < frame.w; ++x)
            n += check(Pixel_At(frame, x, y)) ? 1 : 0;
    return n;
}

// How many red pixels (the health meters' and the boss bar's red) the boss bar's middle holds: at
// the top of the frame between the players' meters.
inline int Count_Boss_Bar_Red(const SDL_Surface& frame)
{
    int n = 0;
    for (int y = 0; y < static_cast<int>(0.1 * frame.h); ++y)
        for (int x = static_cast<int>(0.27 * frame.w); x < static_cast<int>(0.73 * frame.w); ++x) {
            const Rgb c = Pixel_At(frame, x, y);
            n += c.r > 150 && c.g < 70 && c.b < 70 ? 1 : 0;
        }
    return n;
}

} // namespace Testing
