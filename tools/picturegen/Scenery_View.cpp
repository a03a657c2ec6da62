// Scenery_View: a described level's quads, far to near, traced through each picture texel; joins of
// two views and the loading pictures made from them.
#include "Scenery_View.h"

#include "Scenery_Painter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace Picture_Gen {

namespace {

struct View_Colour {
    float r = 0, g = 0, b = 0;
};

float Channel(Argb c, int shift) { return float((c >> shift) & 0xFF) / 255.0f; }

// The texture at (u, v), filtered between its four nearest texels as the game's sampler does,
// wrapped as the level's repeating quads wrap it; the alpha in a. Clear texels hold black, so they
// weigh in by their alpha alone.
View_Colour Texel(const Picture& p, float u, float v, float& a)
{
    const float fx = (u - std::floor(u)) * float(p.width) - 0.5f, fy = (v - std::floor(v)) * float(p.height) - 0.5f;
    const float x0 = std::floor(fx), y0 = std::floor(fy), tx = fx - x0, ty = fy - y0;
    View_Colour c;
    a = 0;
    for (int k = 0; k < 4; ++k) {
        const int dx = k & 1, dy = k >> 1;
        const u32 x = u32((int(x0) + dx + int(p.width)) % int(p.width));
        const u32 y = u32((int(y0) + dy + int(p.height)) % int(p.height));
        const float w = (dx ? tx : 1 - tx) * (dy ? ty : 1 - ty);
        const u8* t = &p.texels[(size_t(y) * p.width + x) * 4];
        c.r += w * float(t[2]) / 255.0f, c.g += w * float(t[1]) / 255.0f, c.b += w * float(t[0]) / 255.0f;
        a += w * float(t[3]) / 255.0f;
    }
    // Back to the colour the clear texels left out.
    if (a > 0)
        c.r /= a, c.g /= a, c.b /= a;
    return c;
}

// The quad's texture coordinate along one axis at world w, as the blocks give their corners.
float Coordinate_At(float w, float w0, float w1, float repeat)
{
    return repeat > 0 ? w / repeat : (w - w0) / (w1 - w0);
}

float Smooth_Step(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Picture Paint_One_View(const Scenery& scenery, const std::string& name, u32 width, u32 height);

// The left view's left side, the right view's right side, blended over the middle third.
Picture Paint_Join(const Scenery& scenery, const Scenery_Join& join, u32 width, u32 height)
{
    Picture p = Paint_One_View(scenery, join.left, width, height);
    const Picture right = Paint_One_View(scenery, join.right, width, height);
    if (p.width == 0 || right.width == 0)
        return {};
    for (u32 px = 0; px < width; ++px) {
        const float k = Smooth_Step(1.0f / 3.0f, 2.0f / 3.0f, (float(px) + 0.5f) / float(width));
        for (u32 py = 0; py < height; ++py) {
            const size_t at = (size_t(py) * width + px) * 4;
            for (size_t c = 0; c < 3; ++c)
                p.texels[at + c] = u8(std::lround(float(p.texels[at + c]) * (1 - k) + float(right.texels[at + c]) * k));
        }
    }
    return p;
}

} // namespace

Picture Paint_Scenery_View(const Scenery& scenery, const std::string& name, u32 width, u32 height)
{
    for (const Scenery_Join& join : scenery.joins)
        if (join.name == name)
            return Paint_Join(scenery, join, width, height);
    return Paint_One_View(scenery, name, width, height);
}

Picture Paint_Loading_Picture(const Scenery& scenery, const std::string& name)
{
    Picture p = Paint_Scenery_View(scenery, name, Loading_Picture_Width, Loading_Picture_Height);
    // Soft edges and dimmed colours: the picture comes out of the black of a start-up, and where it
    // lingers over the level (a page opened as a start-up ends) it melts into the scene instead of
    // standing as a box, with the page's text light on it.
    const float border_x = 0.12f, border_y = 0.18f;
    for (u32 py = 0; py < p.height; ++py) {
        const float v = (float(py) + 0.5f) / float(p.height);
        const float fade_y = Smooth_Step(0.0f, border_y, std::min(v, 1.0f - v));
        for (u32 px = 0; px < p.width; ++px) {
            const float u = (float(px) + 0.5f) / float(p.width);
            const float fade = fade_y * Smooth_Step(0.0f, border_x, std::min(u, 1.0f - u));
            u8* t = &p.texels[(size_t(py) * p.width + px) * 4];
            for (int c = 0; c < 3; ++c)
                t[c] = u8(std::lround(float(t[c]) * Loading_Picture_Brightness));
            t[3] = u8(std::lround(float(t[3]) * fade));
        }
    }
    return p;
}

namespace {

Picture Paint_One_View(const Scenery& scenery, const std::string& name, u32 width, u32 height)
{
    const Scenery_View* view = nullptr;
    for (const Scenery_View& v : scenery.views)
        if (v.name == name)
            view = &v;
    const Scenery_Level* level = nullptr;
    for (const Scenery_Level& l : scenery.levels)
        if (view != nullptr && l.prefix == view->level)
            level = &l;
    if (level == nullptr || width == 0 || height == 0)
        return {};

    // Only the level's own textures are painted.
    std::map<std::string, Picture> textures;
    for (const Scenery_Layer& layer : level->layers)
        for (const Scenery_Quad& q : layer.quads)
            textures.emplace(q.texture, Picture{});
    for (const Scenery_Texture& t : scenery.textures)
        if (textures.count(t.name))
            textures[t.name] = Paint_Scenery_Texture(t);
    // Far to near, keeping the description's order at one depth (as each layer draws its quads).
    std::vector<const Scenery_Quad*> quads;
    for (int n = 1; n <= 5; ++n)
        for (const Scenery_Layer& layer : level->layers)
            if (layer.number == n)
                for (const Scenery_Quad& q : layer.quads)
                    if (Scenery_View_Distance + q.z > 0)
                        quads.push_back(&q);
    std::stable_sort(quads.begin(), quads.end(), [](const Scenery_Quad* a, const Scenery_Quad* b) { return a->z > b->z; });

    Picture p;
    p.width = width;
    p.height = height;
    p.texels.assign(size_t(width) * height * 4, 0);
    const float half_w = view->width / 2.0f, half_h = half_w * float(height) / float(width);
    // Four samples a texel, so that a far texture's pattern does not break into noise.
    const float offsets[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for (u32 py = 0; py < height; ++py)
        for (u32 px = 0; px < width; ++px) {
            View_Colour sum;
            for (const auto& o : offsets) {
                const float sx = (float(px) + o[0]) / float(width) * 2.0f - 1.0f;
                const float sy = 1.0f - (float(py) + o[1]) / float(height) * 2.0f;
                View_Colour c;
                for (const Scenery_Quad* q : quads) {
                    const float k = (Scenery_View_Distance + q->z) / Scenery_View_Distance;
                    const float x = view->x + sx * half_w * k, y = view->y + sy * half_h * k;
                    if (x < q->x0 || x >= q->x1 || y < q->y0 || y >= q->y1)
                        continue;
                    const Picture& t = textures.at(q->texture);
                    float a = 0;
                    const View_Colour s = Texel(t, Coordinate_At(x, q->x0, q->x1, q->repeat_u),
                                                Coordinate_At(-y, -q->y1, -q->y0, q->repeat_v), a);
                    // The vertex colours run from the top corners to the bottom ones.
                    const float f = (q->y1 - y) / (q->y1 - q->y0);
                    auto tint = [&](int shift) { return Channel(q->top, shift) * (1 - f) + Channel(q->bottom, shift) * f; };
                    a *= tint(24);
                    c.r += (s.r * tint(16) - c.r) * a;
                    c.g += (s.g * tint(8) - c.g) * a;
                    c.b += (s.b * tint(0) - c.b) * a;
                }
                sum.r += c.r / 4, sum.g += c.g / 4, sum.b += c.b / 4;
            }
            u8* t = &p.texels[(size_t(py) * width + px) * 4];
            t[0] = u8(std::lround(std::clamp(sum.b, 0.0f, 1.0f) * 255.0f));
            t[1] = u8(std::lround(std::clamp(sum.g, 0.0f, 1.0f) * 255.0f));
            t[2] = u8(std::lround(std::clamp(sum.r, 0.0f, 1.0f) * 255.0f));
            t[3] = 255;
        }
    return p;
}

} // namespace

} // namespace Picture_Gen
