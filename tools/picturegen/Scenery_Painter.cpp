// Scenery_Painter: periodic value noise, profiles and shapes placed with wrap-around, so that every
// texture but the glow repeats without a seam.
#include "Scenery_Painter.h"

#include <algorithm>
#include <cmath>

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace Picture_Gen {

namespace Scenery_Texels {

// Straight alpha: r, g and b are not multiplied by a. Shade can push a channel above 1; values are
// cut back to 0..1 when Paint_Scenery_Texture writes the bytes.
struct Rgba {
    float r, g, b, a;
};

// Alpha sits in the top byte, then red, green and blue: 0x80FF0000 gives r = 1, g = b = 0 and a =
// 128/255, about 0.5.
Rgba From_Argb(Argb c)
{
    return {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
            float(c >> 24) / 255.0f};
}

// The clamp on t lets callers pass amounts outside 0..1: a negative one leaves a as it is, one
// above 1 gives b. Alpha is mixed too, so painters set s.a themselves after their last Blend.
Rgba Blend(Rgba a, Rgba b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Shade(Rgba c, float f)
{
    return {c.r * f, c.g * f, c.b * f, c.a};
}

// The edges may be given in falling order, which turns the step round: Smooth(2.5, 0.5, x) is 1 up
// to x = 0.5 and 0 from x = 2.5. Equal edges would divide by zero.
float Smooth(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A hash of a lattice point and the texture's seed, in [0, 1).
float Hash(int x, int y, u32 seed)
{
    // Unsigned arithmetic wraps by definition, so negative coordinates and large seeds are well
    // defined and give the same value on every run.
    u32 h = u32(x) * 374761393u + u32(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly, so the largest result is just under 1 and cannot round up to
    // it.
    return float(h & 0xFFFFFF) / float(0x1000000);
}

// In C++ the remainder takes the sign of v, so the period is added and the remainder taken again:
// Wrap(-1, 8) is (-1 + 8) % 8 = 7. The period must be above zero.
int Wrap(int v, int period)
{
    return ((v % period) + period) % period;
}

// Value noise over a lattice of cells_x by cells_y cells that wraps at the picture's sides: u, v in
// [0, 1) across the picture.
float Periodic_Noise(float u, float v, int cells_x, int cells_y, u32 seed)
{
    // Both cell counts must be at least 1, since Wrap divides by them. Callers that derive a count
    // from the width, such as width / 8, therefore need a picture at least that wide.
    const float x = u * float(cells_x), y = v * float(cells_y);
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = x - float(ix), fy = y - float(iy);
    // Eased weights have no slope at the lattice points, so neighbouring cells join without a
    // visible crease.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    // Wrapping the lattice index makes the last cell blend towards the first: with 4 cells, ix = 3
    // and dx = 1 reads point 0. This is what makes the noise repeat.
    auto at = [&](int dx, int dy) { return Hash(Wrap(ix + dx, cells_x), Wrap(iy + dy, cells_y), seed); };
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const float low = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (low - top) * sy;
}

float Fractal(float u, float v, int cells_x, int cells_y, u32 seed, int octaves)
{
    float sum = 0, weight = 0, amp = 1;
    for (int o = 0; o < octaves; ++o) {
        // The seed moves with the octave so that the finer lattices do not repeat the values of
        // the coarser ones.
        sum += amp * Periodic_Noise(u, v, cells_x << o, cells_y << o, seed + u32(o) * 101u);
        weight += amp;
        amp *= 0.5f;
    }
    return sum / weight;
}

// Texels in rows from the top down, clear at the start. At wraps both ways: running over a side is
// what makes shapes repeat, but a shape running past the foot would come back at the top, so
// painters of standing shapes bound y themselves.
struct Canvas {
    u32 width, height;
    std::vector<Rgba> texels;
    Canvas(u32 w, u32 h) : width(w), height(h), texels(size_t(w) * h, Rgba{0, 0, 0, 0}) {}
    Rgba& At(int x, int y) { return texels[size_t(Wrap(y, int(height))) * width + size_t(Wrap(x, int(width)))]; }
    // Paints over what is there by the colour's own alpha.
    void Over(int x, int y, Rgba c)
    {
        Rgba& t = At(x, y);
        // Coverage of both layers together: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. Where both
        // are clear the result is 0, and the early return avoids dividing by it.
        const float a = c.a + t.a * (1 - c.a);
        if (a <= 0)
            return;
        // Each colour counts by the share of it that shows, and the division by a returns to
        // straight alpha. Over a clear texel this gives c unchanged.
        t = {(c.r * c.a + t.r * t.a * (1 - c.a)) / a, (c.g * c.a + t.g * t.a * (1 - c.a)) / a,
             (c.b * c.a + t.b * t.a * (1 - c.a)) / a, a};
    }
};

// A linear congruential generator, with overflow as its modulus. Each painter seeds its own from
// the texture's seed, so the same description gives the same shapes. The order and number of draws
// are part of the result: a draw added or moved changes everything placed after it.
struct Sequence {
    u32 state;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so the upper 24 are used;
        // they also fit a float exactly.
        return float(state >> 8) / float(1u << 24);
    }
    float Range(float low, float high) { return low + (high - low) * Next(); }
};

// A gradient from top to horizon with haze over it. The power of 1.4 holds the top colour longer:
// halfway down, the mix is 0.5^1.4, about 0.38 of the way to the horizon.
void Paint_Sky(Canvas& c, const Scenery_Texture& t)
{
    const Rgba top = From_Argb(t.colours[0]), horizon = From_Argb(t.colours[1]), haze = From_Argb(t.colours[2]);
    for (u32 y = 0; y < c.height; ++y)
        for (u32 x = 0; x < c.width; ++x) {
            const float v = (float(y) + 0.5f) / float(c.height), u = (float(x) + 0.5f) / float(c.width);
            Rgba s = Blend(top, horizon, std::pow(v, 1.4f));
            // Streaks of haze, stretched across, thickest a little above the horizon.
            const float n = Fractal(u, v, 4, 8, t.seed, 3);
            // Zero down to v = 0.15, full from 0.6 to 0.8 and zero again at the foot.
            const float band = Smooth(0.15f, 0.6f, v) * (1 - Smooth(0.8f, 1.0f, v));
            // The haze colour's alpha is used as the strength of the streaks, not as transparency;
            // the sky stays opaque.
            s = Blend(s, haze, Smooth(0.45f, 0.75f, n) * band * haze.a);
            s.a = 1;
            c.At(int(x), int(y)) = s;
        }
}

// Lays noise, strata and speckles texel by texel, then stamps the pebbles over them. The pebbles
// have to come second, as the first pass writes every texel outright.
void Paint_Soil(Canvas& c, const Scenery_Texture& t)
{
    const Rgba base = From_Argb(t.colours[0]), light = From_Argb(t.colours[1]), dark = From_Argb(t.colours[2]);
    for (u32 y = 0; y < c.height; ++y)
        for (u32 x = 0; x < c.width; ++x) {
            const float u = float(x) / float(c.width), v = float(y) / float(c.height);
            const float n = Fractal(u, v, 4, 4, t.seed, 4);
            // Strata: three wavering bands a picture, so that they meet themselves when it repeats.
            const float strata = 0.5f + 0.5f * std::sin(6.2831853f * (3 * v + 0.35f * Periodic_Noise(u, v, 3, 2, t.seed + 7)));
            // The amount runs from 0.35 to 1.25 and Blend cuts it at 1, so wherever n is above
            // about 0.72 the plain base colour shows.
            Rgba s = Blend(dark, base, 0.35f + 0.9f * n);
            s = Blend(s, light, Smooth(0.75f, 1.0f, strata) * 0.35f);
            // The hash is taken per texel without smoothing, which gives single dark grains: about
            // 18 in 100 texels pass 0.82, darkened by up to a half.
            s = Blend(s, dark, Smooth(0.82f, 0.97f, Hash(int(x), int(y), t.seed + 3)) * 0.5f);
            s.a = 1;
            c.At(int(x), int(y)) = s;
        }
    // Pebbles, lit from the upper left, wrapping over the sides.
    Sequence seq{t.seed * 31u + 5u};
    // One pebble for each 300 texels, and two more so that a tiny picture still gets some: 128 by
    // 128 gives 54 + 2 = 56.
    const int pebbles = int(c.width * c.height / 300) + 2;
    for (int p = 0; p < pebbles; ++p) {
        const float cx = seq.Range(0, float(c.width)), cy = seq.Range(0, float(c.height));
        const float rx = seq.Range(1.5f, 4.5f), ry = rx * seq.Range(0.55f, 0.85f);
        const float tone = seq.Range(0.0f, 1.0f);
        // The margin of one covers what int() cuts off. The box may reach past any side, where At
        // wraps it round.
        for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
            for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
                const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
                // The squared distance in units of the radii, so 1 is the outline and no root is
                // needed.
                const float d = dx * dx + dy * dy;
                if (d > 1)
                    continue;
                Rgba s = Blend(base, light, 0.3f + 0.5f * tone);
                // y grows downwards, so dx + dy is negative towards the upper left. On the rim
                // there it is about -1.41, which gives 0.99 and full light.
                s = Blend(s, light, Smooth(0.0f, 0.8f, -(dx + dy) * 0.7f));
                // Both factors are needed: the first keeps the shadow near the rim, the second to
                // the lower right side.
                s = Blend(s, dark, Smooth(0.55f, 1.0f, d) * Smooth(-0.2f, 0.6f, dx + dy));
                s.a = 1;
                c.At(x, y) = s;
            }
    }
}

// Each texel finds its row and brick by division, then takes mortar, lit edge, shaded edge or face
// from its place inside the brick. The row count is even so that the half-brick offset of
// alternate rows still alternates where the picture repeats downwards.
void Paint_Bricks(Canvas& c, const Scenery_Texture& t)
{
    const Rgba base = From_Argb(t.colours[0]), light = From_Argb(t.colours[1]), dark = From_Argb(t.colours[2]);
    const int rows = 4, per_row = 2;
    // Whole-number division: the height should divide by 4 and the width by 2 for the courses to
    // fit. At 64 by 64 a brick is 32 by 16, with mortar 1 and bevel 2.
    const int row_h = int(c.height) / rows, brick_w = int(c.width) / per_row;
    const int mortar = std::max(1, row_h / 10), bevel = std::max(1, row_h / 6);
    for (int y = 0; y < int(c.height); ++y)
        for (int x = 0; x < int(c.width); ++x) {
            const int row = y / row_h;
            // Odd rows move by half a brick. Wrapping before the division keeps a brick that
            // crosses the side in one piece: at width 64, x = 48 to 63 and x = 0 to 15 of row 1
            // both fall in column 0 and share its tone.
            const int shifted = Wrap(x + (row % 2) * brick_w / 2, int(c.width));
            const int col = shifted / brick_w;
            const int in_x = shifted % brick_w, in_y = y % row_h;
            const float u = float(x) / float(c.width), v = float(y) / float(c.height);
            const float grain = Fractal(u, v, 8, 8, t.seed, 3);
            Rgba s;
            // Mortar lies along the left and top of each brick; the next brick, or the next repeat
            // of the picture, supplies the other two joints.
            if (in_x < mortar || in_y < mortar) {
                s = Blend(dark, base, 0.15f * grain);
            } else {
                // Hashed by brick, not by texel, so that the whole brick has one tone, between 0.8
                // and 1.12 of the base.
                const float tone = Hash(col, row, t.seed + 11);
                s = Blend(Shade(base, 0.8f), Shade(base, 1.12f), tone);
                // Grain below 0.5 gives a negative amount, which Blend treats as none, so the
                // grain can darken but not lighten.
                s = Blend(s, dark, (grain - 0.5f) * 0.8f);
                // The lit edges are tested first and so win the two corners where light and dark
                // meet. With 16-texel rows, in_y 1 and 2 are light, 14 and 15 dark.
                if (in_y < mortar + bevel || in_x < mortar + bevel)
                    s = Blend(s, light, 0.55f);
                else if (in_y >= row_h - bevel || in_x >= brick_w - bevel)
                    s = Blend(s, dark, 0.45f);
                // A chip or crack now and then.
                if (Hash(x / 2, y / 2, t.seed + 19) > 0.985f)
                    s = Blend(s, dark, 0.7f);
            }
            s.a = 1;
            c.At(x, y) = s;
        }
}

// The band goes down first and the blades over it, so that their roots cover its upper edge.
void Paint_Lip(Canvas& c, const Scenery_Texture& t)
{
    const Rgba tip = From_Argb(t.colours[0]), band = From_Argb(t.colours[1]), dark = From_Argb(t.colours[2]);
    const float h = float(c.height), w = float(c.width);
    const float band_top = h * 0.45f;
    // The band: solid down to a ragged lower edge that fades into the ground beneath.
    for (u32 y = 0; y < c.height; ++y)
        for (u32 x = 0; x < c.width; ++x) {
            const float u = float(x) / w;
            // The lower edge wavers between 0.78 and 0.96 of the height, with a lattice point
            // about every four texels. At v = 0 with one cell down, the noise varies along the
            // width alone.
            const float ragged = h * (0.78f + 0.18f * Periodic_Noise(u, 0, int(c.width / 4), 1, t.seed));
            const float fy = float(y) + 0.5f;
            if (fy < band_top || fy > ragged)
                continue;
            const float n = Fractal(u, fy / h, 8, 2, t.seed + 3, 3);
            Rgba s = Blend(band, dark, Smooth(band_top, ragged, fy) * 0.8f + (n - 0.5f) * 0.5f);
            s = Blend(s, tip, Smooth(band_top + 2.5f, band_top, fy) * 0.6f);
            // The edges are in falling order: full two texels above the ragged edge, clear on it.
            s.a = Smooth(ragged, ragged - 2.0f, fy);
            c.Over(int(x), int(y), s);
        }
    // Blades rising from the band, each a tapering stroke leaning a little, light at the tip.
    Sequence seq{t.seed * 17u + 3u};
    const int blades = int(c.width) * 3 / 4;
    for (int b = 0; b < blades; ++b) {
        const float bx = seq.Range(0, w), lean = seq.Range(-0.5f, 0.5f);
        const float length = seq.Range(0.3f, 1.0f) * band_top + 2.0f;
        const float width = seq.Range(0.8f, 1.8f);
        for (int y = int(band_top - length); y <= int(band_top) + 2; ++y) {
            const float along = (band_top + 2 - float(y)) / (length + 2); // 0 at the root, 1 at the tip
            // The lean grows evenly with height. The half width tapers from width / 2 + 0.25 at
            // the root to 0.25, so the tip does not vanish between texel centres.
            const float cx = bx + lean * along * length, half = width * (1 - along) * 0.5f + 0.25f;
            for (int x = int(cx - half - 1); x <= int(cx + half + 1); ++x) {
                // Soft edge from the distance to the stroke's middle: full half a texel inside the
                // outline, 0.5 on it, none half a texel outside.
                const float cover = std::clamp(half + 0.5f - std::abs(float(x) + 0.5f - cx), 0.0f, 1.0f);
                if (cover <= 0)
                    continue;
                Rgba s = Blend(band, tip, along);
                s.a = cover;
                c.Over(x, y, s);
            }
        }
    }
}

// A silhouette from a height profile (in texels above the picture's foot, per column): its colour
// darkening towards the foot, a lighter rim along its top.
void Fill_Profile(Canvas& c, const std::vector<float>& height, Rgba body, Rgba rim, u32 seed)
{
    // The profile needs one entry for each column. One higher than the picture just fills its
    // column to the top.
    for (u32 x = 0; x < c.width; ++x)
        for (u32 y = 0; y < c.height; ++y) {
            const float above_foot = float(c.height) - (float(y) + 0.5f);
            const float depth = height[x] - above_foot; // how far inside, from the top
            // The same half texel as the alpha ramp below, which reaches zero at this depth.
            if (depth <= -0.5f)
                continue;
            const float n = Periodic_Noise(float(x) / float(c.width), float(y) / float(c.height),
                                           int(c.width / 8), int(c.height / 8) + 1, seed);
            Rgba s = Shade(body, 0.85f + 0.2f * n + 0.15f * (above_foot / float(c.height)));
            // Full rim colour down to half a texel inside, gone at 2.5. The rim's alpha sets its
            // strength; coverage comes from the next line.
            s = Blend(s, rim, Smooth(2.5f, 0.5f, depth) * rim.a);
            s.a = std::clamp(depth + 0.5f, 0.0f, 1.0f) * body.a;
            c.Over(int(x), int(y), s);
        }
}

// Sums two sine waves and a little noise into a profile for Fill_Profile. The random phases shift
// the waves without touching the seam.
void Paint_Hills(Canvas& c, const Scenery_Texture& t)
{
    std::vector<float> height(c.width);
    Sequence seq{t.seed};
    const float p1 = seq.Range(0, 6.28f), p2 = seq.Range(0, 6.28f);
    for (u32 x = 0; x < c.width; ++x) {
        const float u = float(x) / float(c.width);
        // Two and five whole waves across the picture, so both ends meet. The sum stays between
        // about 0.21 and 0.89 of the height, which leaves a clear strip above the hills.
        height[x] = float(c.height) * (0.55f + 0.18f * std::sin(6.2831853f * 2 * u + p1) +
                                       0.1f * std::sin(6.2831853f * 5 * u + p2) +
                                       0.12f * (Periodic_Noise(u, 0, 16, 1, t.seed) - 0.5f));
    }
    Fill_Profile(c, height, From_Argb(t.colours[0]), From_Argb(t.colours[1]), t.seed);
}

// Draws nine peak heights, joins them by straight lines and hands the roughened profile to
// Fill_Profile.
void Paint_Crags(Canvas& c, const Scenery_Texture& t)
{
    Sequence seq{t.seed};
    const int peaks = 9;
    std::vector<float> peak(peaks);
    for (float& p : peak)
        p = seq.Range(0.3f, 0.92f);
    std::vector<float> height(c.width);
    for (u32 x = 0; x < c.width; ++x) {
        // The position counted in peaks. At width 256, x = 250 gives 8.79: i = 8, f = 0.79, and
        // the line runs from peak 8 to peak (8 + 1) % 9 = 0, which closes the seam.
        const float at = float(x) / float(c.width) * float(peaks);
        const int i = int(at);
        const float f = at - float(i);
        const float line = peak[size_t(i % peaks)] + (peak[size_t((i + 1) % peaks)] - peak[size_t(i % peaks)]) * f;
        // Notches between peaks, and a jagged edge.
        const float notch = 0.18f * std::abs(std::sin(3.14159265f * f));
        // The noise moves the edge by up to 1.5 texels either way, whatever the picture's height.
        height[x] = float(c.height) * (line - 0.12f + notch * 0.5f) +
                    3.0f * (Periodic_Noise(float(x) / float(c.width), 0, int(c.width / 3), 1, t.seed + 5) - 0.5f);
    }
    Fill_Profile(c, height, From_Argb(t.colours[0]), From_Argb(t.colours[1]), t.seed);
}

// Ground and pieces are gathered in one profile, filled in a single pass, and the holes are then
// cut out of the result. Cutting earlier would let Fill_Profile paint them shut.
void Paint_Ruins(Canvas& c, const Scenery_Texture& t)
{
    const float h = float(c.height), w = float(c.width);
    std::vector<float> height(c.width);
    for (u32 x = 0; x < c.width; ++x)
        height[x] = h * (0.14f + 0.05f * Periodic_Noise(float(x) / w, 0, 8, 1, t.seed));
    Sequence seq{t.seed * 7u + 1u};
    // Columns, some paired under a lintel; walls with broken tops.
    const int pieces = 7;
    for (int p = 0; p < pieces; ++p) {
        const float x0 = seq.Range(0, w);
        // About one piece in three is a wall; the rest are columns 3 to 6 texels wide.
        const bool wall = seq.Next() < 0.35f;
        const float width = wall ? seq.Range(w * 0.08f, w * 0.16f) : seq.Range(3.0f, 6.0f);
        const float top = h * seq.Range(0.35f, 0.85f);
        for (int x = int(x0); x < int(x0 + width); ++x) {
            float ht = top;
            if (wall)
                ht -= h * 0.25f * Periodic_Noise(float(Wrap(x, int(c.width))) / w, 0.5f, int(c.width / 4), 1, t.seed + 9);
            else if (float(x) < x0 + 1 || float(x) > x0 + width - 2)
                ht -= 1.5f; // a capital a little wider at the top reads as a column
            float& slot = height[size_t(Wrap(x, int(c.width)))];
            // Taking the larger height merges overlapping pieces and keeps a low one from cutting
            // into a taller one or into the ground.
            slot = std::max(slot, ht);
        }
        // The test for wall comes first, so a wall makes no draw here; swapping the two would
        // shift all later pieces.
        if (!wall && seq.Next() < 0.5f) {
            // A second column and the arch between them.
            const float span = seq.Range(w * 0.06f, w * 0.12f);
            for (int x = int(x0 + width); x < int(x0 + width + span + width); ++x) {
                float& slot = height[size_t(Wrap(x, int(c.width)))];
                // Runs from 0 to 1 across the gap, where the top is set two texels higher; past 1
                // the second column stands at the first one's height.
                const float f = (float(x) - x0 - width) / span;
                if (f > 1)
                    slot = std::max(slot, top);
                else
                    slot = std::max(slot, top + 2.0f - 0.0f * f);
            }
        }
    }
    Fill_Profile(c, height, From_Argb(t.colours[0]), From_Argb(t.colours[1]), t.seed);
    // Windows and the arches' openings: clear holes through the walls.
    Sequence holes{t.seed * 13u + 2u};
    for (int k = 0; k < 5; ++k) {
        const int hx = int(holes.Range(0, w)), hy = int(h * holes.Range(0.35f, 0.7f));
        const int hw = int(holes.Range(2, 4)), hh = int(holes.Range(3, 7));
        for (int y = hy; y < hy + hh && y < int(c.height); ++y)
            for (int x = hx; x < hx + hw; ++x) {
                Rgba& texel = c.At(x, y);
                const float above_foot = h - float(y);
                // Cuts where the texel lies more than three texels below the silhouette's top, so
                // a hole leaves the upper edge and its rim whole, and one that falls in open sky
                // does nothing.
                if (above_foot < height[size_t(Wrap(x, int(c.width)))] - 3)
                    texel.a = 0;
            }
    }
}

// Fills a low strip of ground, then tests the texels round each tree against an outline given as a
// signed distance. Later trees are painted over earlier ones.
void Paint_Trees(Canvas& c, const Scenery_Texture& t)
{
    const float h = float(c.height), w = float(c.width);
    const Rgba body = From_Argb(t.colours[0]), rim = From_Argb(t.colours[1]);
    std::vector<float> ground(c.width);
    for (u32 x = 0; x < c.width; ++x)
        ground[x] = h * (0.1f + 0.06f * Periodic_Noise(float(x) / w, 0, 6, 1, t.seed));
    Fill_Profile(c, ground, body, rim, t.seed);
    Sequence seq{t.seed * 5u + 9u};
    const int trees = std::max(3, int(w / 22));
    for (int k = 0; k < trees; ++k) {
        const float cx = seq.Range(0, w);
        const float tall = h * seq.Range(0.45f, 0.92f);
        const bool pine = seq.Next() < 0.45f;
        // A pine takes a fixed share and makes no draw, so the kind of one tree also affects where
        // the next ones stand.
        const float crown = tall * (pine ? 0.22f : seq.Range(0.2f, 0.28f));
        for (int y = 0; y < int(c.height); ++y) {
            const float above = h - (float(y) + 0.5f);
            // 1.3 crowns to each side covers the widest outlines, 1.1 for a pine and 1.02 for a
            // round crown, with room for the soft edge.
            for (int x = int(cx - crown * 1.3f) - 1; x <= int(cx + crown * 1.3f) + 1; ++x) {
                const float dx = float(x) + 0.5f - cx;
                float inside; // distance inside the outline, in texels
                if (pine) {
                    // Three stacked tiers narrowing to the top.
                    const float f = above / tall;
                    if (f > 1)
                        continue;
                    // Climbs from 0 to 1 in each third of the height and drops back, which makes
                    // the steps between tiers. Just below a third, at f = 0.32, half is about 0.40
                    // of the crown; just above, at 0.34, it is 0.81.
                    const float tier = std::fmod(f * 3.0f, 1.0f);
                    const float half = crown * (1.0f - f * 0.75f) * (1.1f - 0.6f * tier);
                    // The smaller distance keeps what lies inside both limits; below a fifth of
                    // the height the next test narrows it to the trunk.
                    inside = std::min(half - std::abs(dx), tall - above);
                    if (f < 0.2f)
                        inside = std::min(inside, 1.2f - std::abs(dx));
                } else {
                    const float cy = tall - crown;
                    // Five whole waves round the circle, so the outline closes where the angle
                    // jumps from pi to -pi. The radius runs from 0.78 to 1.02 of the crown, and cx
                    // as the phase gives each tree its own shape.
                    const float lobe = crown * (0.9f + 0.12f * std::sin(std::atan2(above - cy, dx) * 5 + cx));
                    const float disc = lobe - std::hypot(dx, above - cy);
                    const float trunk = std::min(1.3f - std::abs(dx), cy - above + 1);
                    // The larger distance joins crown and trunk; the trunk reaches a texel past
                    // the crown's centre, so no gap shows.
                    inside = std::max(disc, trunk);
                }
                if (inside <= -0.5f)
                    continue;
                Rgba s = Shade(body, 0.9f + 0.15f * Hash(x, y, t.seed));
                // The last factor lights the left side: full from 0.7 of the crown left of the
                // middle, none from 0.3 right of it.
                s = Blend(s, rim, Smooth(2.0f, 0.3f, inside) * rim.a * Smooth(0.0f, 1.0f, -dx / crown + 0.3f));
                s.a = std::clamp(inside + 0.5f, 0.0f, 1.0f) * body.a;
                c.Over(x, y, s);
            }
        }
    }
}

// Places clumps of 6 to 13 blades around shared roots, each blade a tapering stroke blended over
// those before it.
void Paint_Tufts(Canvas& c, const Scenery_Texture& t)
{
    const Rgba body = From_Argb(t.colours[0]), light = From_Argb(t.colours[1]);
    const float h = float(c.height), w = float(c.width);
    Sequence seq{t.seed * 3u + 7u};
    const int tufts = std::max(2, int(w / 24));
    for (int k = 0; k < tufts; ++k) {
        const float root = seq.Range(0, w);
        const int blades = 6 + int(seq.Range(0, 8));
        for (int b = 0; b < blades; ++b) {
            const float lean = seq.Range(-1.2f, 1.2f), length = h * seq.Range(0.35f, 0.95f);
            const float width = seq.Range(1.2f, 2.6f);
            const float bx = root + seq.Range(-4.0f, 4.0f);
            // A blade is at most 0.95 of the height, so y starts inside the picture, and the loop
            // stops at the foot; At therefore wraps blades sideways but not up or down.
            for (int y = int(h - length); y < int(c.height); ++y) {
                const float along = (h - float(y)) / length; // 0 at the foot, 1 at the tip
                // The square keeps the foot upright and bends the tip most: lean 1 and length 40
                // move the tip by 20 texels, the middle by 5.
                const float cx = bx + lean * along * along * length * 0.5f;
                const float half = width * (1 - along) * 0.5f + 0.3f;
                for (int x = int(cx - half - 1); x <= int(cx + half + 1); ++x) {
                    const float cover = std::clamp(half + 0.5f - std::abs(float(x) + 0.5f - cx), 0.0f, 1.0f);
                    if (cover <= 0)
                        continue;
                    Rgba s = Blend(Shade(body, 0.7f), body, along);
                    s = Blend(s, light, Smooth(0.6f, 1.0f, along) * 0.6f);
                    s.a = cover * body.a;
                    c.Over(x, y, s);
                }
            }
        }
    }
}

// Stones as soft-edged ellipses along the foot. Both radii come from the picture's height, so a
// wider picture gets more stones, not wider ones.
void Paint_Rubble(Canvas& c, const Scenery_Texture& t)
{
    const Rgba body = From_Argb(t.colours[0]), light = From_Argb(t.colours[1]);
    const float h = float(c.height), w = float(c.width);
    Sequence seq{t.seed * 11u + 4u};
    const int stones = std::max(6, int(w / 6));
    for (int k = 0; k < stones; ++k) {
        const float cx = seq.Range(0, w), rx = seq.Range(h * 0.12f, h * 0.35f);
        // The centre lies 0.2 to 0.9 of a radius above the foot, so each stone is cut off by it
        // and looks half sunk.
        const float ry = rx * seq.Range(0.5f, 0.8f), cy = h - ry * seq.Range(0.2f, 0.9f);
        const float tone = seq.Range(0.75f, 1.1f);
        // Without the limit at the foot, At would wrap the sunken part of a stone to the top of
        // the picture.
        for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1 && y < int(c.height); ++y)
            for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
                const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d > 1 || y < 0)
                    continue;
                Rgba s = Shade(body, tone);
                // Light falls where the surface faces up and lies near the rim, which leaves a
                // bright crest along the top.
                s = Blend(s, light, Smooth(0.3f, 0.95f, -dy) * Smooth(0.5f, 1.0f, d) * light.a);
                // Solid out to 0.85 of the radius, then fading to clear at the outline.
                s.a = Smooth(1.0f, 0.85f, d) * body.a;
                c.Over(x, y, s);
            }
    }
}

void Paint_Glow(Canvas& c, const Scenery_Texture& t)
{
    const Rgba colour = From_Argb(t.colours[0]);
    for (u32 y = 0; y < c.height; ++y)
        for (u32 x = 0; x < c.width; ++x) {
            // Texel centres mapped to -1..1 from the middle, so the glow is an ellipse in a
            // picture that is not square. Corners lie beyond 1 and the clamp below leaves them
            // clear.
            const float dx = (float(x) + 0.5f) / float(c.width) * 2 - 1, dy = (float(y) + 0.5f) / float(c.height) * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            Rgba s = colour;
            // Falls faster than a straight line: halfway out, 0.5^1.8 leaves about 0.29 of the
            // colour's alpha.
            s.a = colour.a * std::pow(std::clamp(1 - d, 0.0f, 1.0f), 1.8f);
            c.At(int(x), int(y)) = s;
        }
}

// A solid core out to 0.42 of the radius, its edge a few texels soft, over a halo whose alpha
// falls with the square of the distance left to the rim (squares and roots only: both builds paint
// it alike).
void Paint_Sun(Canvas& c, const Scenery_Texture& t)
{
    const Rgba core = From_Argb(t.colours[0]), halo = From_Argb(t.colours[1]);
    constexpr float Core = 0.42f, Edge = 0.04f;
    for (u32 y = 0; y < c.height; ++y)
        for (u32 x = 0; x < c.width; ++x) {
            const float dx = (float(x) + 0.5f) / float(c.width) * 2 - 1, dy = (float(y) + 0.5f) / float(c.height) * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            // 1 up to d = 0.38, 0.5 at 0.40 and 0 from 0.42 on. The same weight mixes colour and
            // alpha, so core and halo meet without a ring.
            const float inner = std::clamp((Core - d) / Edge, 0.0f, 1.0f);
            const float rest = std::clamp(1 - d, 0.0f, 1.0f);
            const float halo_alpha = halo.a * rest * rest;
            Rgba s;
            s.r = core.r * inner + halo.r * (1 - inner);
            s.g = core.g * inner + halo.g * (1 - inner);
            s.b = core.b * inner + halo.b * (1 - inner);
            s.a = core.a * inner + halo_alpha * (1 - inner);
            c.At(int(x), int(y)) = s;
        }
}

} // namespace Scenery_Texels

// Runs the painter for the texture's kind on a clear canvas, then packs the floats into bytes. A
// kind without a case would come out fully clear. Sky, Soil, Bricks and Lip read three colours,
// Glow and Flat one, the others two.
Picture Paint_Scenery_Texture(const Scenery_Texture& texture)
{
    using namespace Scenery_Texels;
    Canvas c(texture.width, texture.height);
    switch (texture.kind) {
    case Scenery_Kind::Sky: Paint_Sky(c, texture); break;
    case Scenery_Kind::Soil: Paint_Soil(c, texture); break;
    case Scenery_Kind::Bricks: Paint_Bricks(c, texture); break;
    case Scenery_Kind::Lip: Paint_Lip(c, texture); break;
    case Scenery_Kind::Hills: Paint_Hills(c, texture); break;
    case Scenery_Kind::Crags: Paint_Crags(c, texture); break;
    case Scenery_Kind::Ruins: Paint_Ruins(c, texture); break;
    case Scenery_Kind::Trees: Paint_Trees(c, texture); break;
    case Scenery_Kind::Tufts: Paint_Tufts(c, texture); break;
    case Scenery_Kind::Rubble: Paint_Rubble(c, texture); break;
    case Scenery_Kind::Glow: Paint_Glow(c, texture); break;
    case Scenery_Kind::Sun: Paint_Sun(c, texture); break;
    case Scenery_Kind::Flat:
        for (Rgba& t : c.texels)
            t = From_Argb(texture.colours[0]);
        break;
    }
    Picture p;
    p.width = c.width;
    p.height = c.height;
    p.texels.resize(c.texels.size() * 4);
    for (size_t i = 0; i < c.texels.size(); ++i) {
        const Rgba& t = c.texels[i];
        // Clear texels keep their neighbours' colour out of the filtered edge: stored as black.
        const float a = std::clamp(t.a, 0.0f, 1.0f);
        const float k = a > 0 ? 1.0f : 0.0f;
        // Bytes go out as blue, green, red, alpha, the order in which Texel in Scenery_View.cpp
        // reads them. The clamp cuts off what Shade raised above 1, and lround rounds to nearest:
        // 0.5 becomes 128.
        p.texels[i * 4 + 0] = u8(std::lround(std::clamp(t.b * k, 0.0f, 1.0f) * 255.0f));
        p.texels[i * 4 + 1] = u8(std::lround(std::clamp(t.g * k, 0.0f, 1.0f) * 255.0f));
        p.texels[i * 4 + 2] = u8(std::lround(std::clamp(t.r * k, 0.0f, 1.0f) * 255.0f));
        p.texels[i * 4 + 3] = u8(std::lround(a * 255.0f));
    }
    return p;
}

} // namespace Picture_Gen
