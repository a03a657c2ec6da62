// Checker_Squares: where a captured frame shows the levels' checker picture on the last boss's
// turntable squares, and at what alpha each square is drawn there, whatever lies behind it.
#pragma once

#include "Frame_Pixels.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Testing {

// A run of pixels along which a square's cream half meets its brown half.
struct Checker_Edge {
    int x, y;     // its left end, in the upper of its two rows
    int width;    // in pixels
    double alpha; // what its pixels' differences give, their middle value
};

// A platform's square shows one column of the checker's cells, cream over brown or brown over cream,
// split across its middle (cells of 4 texels, a square 4 texels across and 8 high). Drawn at alpha
// a over a background B its halves show a * cream + (1 - a) * B and a * brown + (1 - a) * B: where B
// is alike on both sides of the split, the two rows differ by a * (cream - brown) in every channel,
// whatever B is. The edges are the runs of at least min_width pixels whose rows differ so, with a
// alike in the three channels and between 0.2 and 1.1. `flat` also asks each half to be even one
// row further from the split (a square only a few pixels high has no row to spare).
inline std::vector<Checker_Edge> Checker_Edges(const SDL_Surface& frame, int min_width, bool flat)
{
    constexpr Rgb Cream{0xF0, 0xE0, 0xC0}, Brown{0x60, 0x40, 0x20};
    const double span[3] = {double(Cream.r - Brown.r), double(Cream.g - Brown.g), double(Cream.b - Brown.b)};
    const auto alike = [](const Rgb& a, const Rgb& b) {
        return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
    };
    // The alpha the split at (x, y) | (x, y + 1) gives, or a negative value where it is none.
    const auto alpha_at = [&](int x, int y) {
        const Rgb upper = Pixel_At(frame, x, y), lower = Pixel_At(frame, x, y + 1);
        if (flat && (y < 1 || y + 2 >= frame.h || !alike(Pixel_At(frame, x, y - 1), upper) ||
                     !alike(Pixel_At(frame, x, y + 2), lower)))
            return -1.0;
        const double sign = upper.g >= lower.g ? 1.0 : -1.0;
        const double a[3] = {sign * (upper.r - lower.r) / span[0], sign * (upper.g - lower.g) / span[1],
                             sign * (upper.b - lower.b) / span[2]};
        const double mean = (a[0] + a[1] + a[2]) / 3.0;
        for (double channel : a)
            if (std::fabs(channel - mean) > 0.06)
                return -1.0;
        return mean >= 0.2 && mean <= 1.1 ? mean : -1.0;
    };
    std::vector<Checker_Edge> edges;
    for (int y = 0; y + 1 < frame.h; ++y)
        for (int x = 0; x < frame.w;) {
            std::vector<double> run;
            for (double a; x < frame.w && (a = alpha_at(x, y)) >= 0.0; ++x)
                run.push_back(a);
            const int width = static_cast<int>(run.size());
            if (width >= min_width) {
                std::nth_element(run.begin(), run.begin() + width / 2, run.end());
                edges.push_back({x - width, y, width, run[width / 2]});
            }
            if (run.empty())
                ++x;
        }
    return edges;
}

// The edges whose alpha lies within tolerance of alpha.
inline std::vector<Checker_Edge> Checker_Edges_At(const std::vector<Checker_Edge>& edges, double alpha,
                                                  double tolerance)
{
    std::vector<Checker_Edge> at;
    for (const Checker_Edge& edge : edges)
        if (std::fabs(edge.alpha - alpha) <= tolerance)
            at.push_back(edge);
    return at;
}

} // namespace Testing
