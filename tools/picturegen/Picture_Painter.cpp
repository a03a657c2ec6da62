// Picture_Painter: the menus' backgrounds, emblem and cursor, a padlock, a pad and a keyboard, each
// painted texel by texel into a plain image; and the blocks that put them into the stream.
#include "Picture_Painter.h"

#include "Font_Atlas.h"
#include "Scenery_Painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace Picture_Gen {

namespace {

struct Colour {
    float r, g, b;
};

Colour Mix(Colour a, Colour b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Picture Blank(u32 width, u32 height)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.texels.assign(size_t(width) * height * 4, 0);
    return p;
}

void Put(Picture& p, u32 x, u32 y, Colour c)
{
    if (x >= p.width || y >= p.height)
        return;
    u8* t = &p.texels[(size_t(y) * p.width + x) * 4];
    t[0] = u8(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f));
    t[1] = u8(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f));
    t[2] = u8(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f));
    t[3] = 255;
}

void Fill_Rect(Picture& p, float x0, float y0, float x1, float y1, Colour c)
{
    for (u32 y = u32(std::max(0.0f, y0)); y < p.height && float(y) < y1; ++y)
        for (u32 x = u32(std::max(0.0f, x0)); x < p.width && float(x) < x1; ++x)
            Put(p, x, y, c);
}

void Fill_Disc(Picture& p, float cx, float cy, float radius, Colour c)
{
    for (u32 y = 0; y < p.height; ++y)
        for (u32 x = 0; x < p.width; ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            if (dx * dx + dy * dy <= radius * radius)
                Put(p, x, y, c);
        }
}

// The pictures' own generator (the gameplay's is never touched by build tools).
struct Lcg {
    u32 state;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    }
};

struct Palette {
    Colour sky_top, sky_bottom, sun, far_hills, near_hills, ground;
    bool night;
};

// The menus' dusk, day and night.
const Palette g_palettes[3] = {
    {{0.95f, 0.55f, 0.35f}, {1.0f, 0.85f, 0.6f}, {1.0f, 0.95f, 0.7f}, {0.55f, 0.45f, 0.55f}, {0.3f, 0.4f, 0.3f}, {0.2f, 0.3f, 0.15f}, false},
    {{0.3f, 0.55f, 0.95f}, {0.7f, 0.85f, 1.0f}, {1.0f, 1.0f, 0.85f}, {0.45f, 0.6f, 0.5f}, {0.25f, 0.55f, 0.25f}, {0.2f, 0.45f, 0.15f}, false},
    {{0.1f, 0.1f, 0.25f}, {0.25f, 0.2f, 0.4f}, {0.9f, 0.9f, 0.8f}, {0.2f, 0.2f, 0.3f}, {0.12f, 0.14f, 0.2f}, {0.08f, 0.1f, 0.12f}, true},
};

} // namespace

const u32 Loading_Picture_Ids[Loading_Picture_Count] = {0x62CE7268, 0xB815E22C, 0x2DE00771, 0x6BD1208E, 0x5BA0D3BF,
                                                        0xABB624BB, 0xCF7C449A, 0x0E8676F4, 0x12BC1F67};

namespace {
// The menus' palettes: the title's dusk, the main menu's day, the pause's night.
const u32 g_menu_palettes[Menu_Background_Kinds] = {0, 1, 2};

// How bright each scene is painted. The title's dusk and the pause's night lie under texts of their
// own and under the veils over the game, dark enough for any line to read over them. The main
// menus' day is a day: its lines stand on the menus' panels, and its landmarks show as dark shapes
// against its sky.
constexpr float Menu_Brightness[Menu_Background_Kinds] = {0.14f, Menu_Day_Brightness, 0.14f};

void Dim(Picture& p, float brightness)
{
    for (size_t i = 0; i < p.texels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            p.texels[i + c] = u8(std::lround(float(p.texels[i + c]) * brightness));
}

// The menus' layers share the levels' painting: a hazy sky gradient and silhouettes with lit rims.
Argb Menu_Argb(Colour c, float alpha = 1.0f)
{
    auto channel = [](float v) { return u32(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return channel(alpha) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

Colour Lighter(Colour c, float t)
{
    return Mix(c, {1.0f, 1.0f, 1.0f}, t);
}

// A scenery texture laid over the picture's foot, blending by its alpha.
void Lay_At_Foot(Picture& p, const Picture& layer)
{
    const u32 top = p.height - layer.height;
    for (u32 y = 0; y < layer.height; ++y)
        for (u32 x = 0; x < p.width; ++x) {
            const u8* src = &layer.texels[(size_t(y) * layer.width + x % layer.width) * 4];
            u8* dst = &p.texels[(size_t(y + top) * p.width + x) * 4];
            const float a = float(src[3]) / 255.0f;
            for (int c = 0; c < 3; ++c)
                dst[c] = u8(std::lround(float(src[c]) * a + float(dst[c]) * (1.0f - a)));
            dst[3] = u8(std::lround(float(src[3]) + float(dst[3]) * (1.0f - a)));
        }
}
// The far range along the foot of a sky: the landmarks of the journey stand on its crest.
Scenery_Texture Menu_Range(u32 kind)
{
    const Palette& palette = g_palettes[g_menu_palettes[kind % Menu_Background_Kinds]];
    Scenery_Texture range;
    range.kind = Scenery_Kind::Crags;
    range.width = Menu_Background_Width;
    range.height = Menu_Background_Height / 2;
    range.seed = 0xFA00u + kind;
    const Colour far = Mix(palette.far_hills, palette.sky_bottom, 0.3f);
    range.colours = {Menu_Argb(far), Menu_Argb(Lighter(far, 0.35f))};
    return range;
}
} // namespace

Picture Paint_Menu_Sky(u32 kind)
{
    const Palette& palette = g_palettes[g_menu_palettes[kind % Menu_Background_Kinds]];
    Scenery_Texture sky;
    sky.kind = Scenery_Kind::Sky;
    sky.width = Menu_Background_Width;
    sky.height = Menu_Background_Height;
    sky.seed = 0xBACC0000u + kind * 104729u;
    sky.colours = {Menu_Argb(palette.sky_top), Menu_Argb(palette.sky_bottom), Menu_Argb(Lighter(palette.sky_bottom, 0.4f), 0.6f)};
    Picture p = Paint_Scenery_Texture(sky);
    const float w = float(p.width), h = float(p.height);
    Lcg random{sky.seed};
    if (palette.night)
        for (int i = 0; i < 160; ++i)
            Put(p, u32(random.Next() * w), u32(random.Next() * h * 0.6f), {1.0f, 1.0f, 0.95f});
    // The sun stands low, sinking behind the far range: where the sky drifts, it passes behind the
    // menus' panels, never behind the titles and prompts above and beside them.
    Fill_Disc(p, w * 0.3f, h * 0.55f, h * 0.09f, Lighter(palette.sun, 0.3f));
    Fill_Disc(p, w * 0.3f, h * 0.55f, h * 0.08f, palette.sun);
    // The far range belongs to the sky: it moves with it.
    Lay_At_Foot(p, Paint_Scenery_Texture(Menu_Range(kind)));
    Dim(p, Menu_Brightness[kind % Menu_Background_Kinds]);
    return p;
}

Picture Paint_Menu_Hills(u32 kind)
{
    const Palette& palette = g_palettes[g_menu_palettes[kind % Menu_Background_Kinds]];
    Picture p = Blank(Menu_Background_Width, Menu_Background_Height);
    // Rolling hills, and a wood standing on a strip of ground in front of them.
    Scenery_Texture hills;
    hills.kind = Scenery_Kind::Hills;
    hills.width = Menu_Background_Width;
    hills.height = Menu_Background_Height * 2 / 5;
    hills.seed = 0x4EA0u + kind;
    hills.colours = {Menu_Argb(palette.near_hills), Menu_Argb(Lighter(palette.near_hills, 0.3f))};
    Lay_At_Foot(p, Paint_Scenery_Texture(hills));
    Scenery_Texture woods;
    woods.kind = Scenery_Kind::Trees;
    woods.width = Menu_Background_Width;
    woods.height = Menu_Background_Height / 4;
    woods.seed = 0x6A00u + kind;
    woods.colours = {Menu_Argb(palette.ground), Menu_Argb(Lighter(palette.ground, 0.25f))};
    Lay_At_Foot(p, Paint_Scenery_Texture(woods));
    Dim(p, Menu_Brightness[kind % Menu_Background_Kinds]);
    return p;
}

u32 Menu_Ridge_Top(u32 x)
{
    static const std::vector<u32> tops = [] {
        const Picture range = Paint_Scenery_Texture(Menu_Range(1));
        std::vector<u32> out(range.width, Menu_Background_Height);
        for (u32 column = 0; column < range.width; ++column)
            for (u32 y = 0; y < range.height; ++y)
                if (range.texels[(size_t(y) * range.width + column) * 4 + 3] >= 128) {
                    out[column] = y + (Menu_Background_Height - range.height);
                    break;
                }
        return out;
    }();
    return tops[x % tops.size()];
}

namespace {

// Straight alpha over what is there: a clear texel takes the colour alone.
void Blend(Picture& p, int x, int y, Colour c, float alpha)
{
    if (x < 0 || y < 0 || u32(x) >= p.width || u32(y) >= p.height || alpha <= 0.0f)
        return;
    u8* t = &p.texels[(size_t(y) * p.width + u32(x)) * 4];
    alpha = std::min(alpha, 1.0f);
    const float under = float(t[3]) / 255.0f * (1.0f - alpha), out = alpha + under;
    const float source[3] = {c.b, c.g, c.r};
    for (int k = 0; k < 3; ++k)
        t[k] = u8(std::lround(std::clamp((source[k] * alpha + float(t[k]) / 255.0f * under) / out, 0.0f, 1.0f) * 255.0f));
    t[3] = u8(std::lround(out * 255.0f));
}

// A soft light: strongest at its middle, gone at its radius.
void Glow(Picture& p, float cx, float cy, float radius, Colour c, float strength)
{
    for (int y = int(cy - radius); y <= int(cy + radius); ++y)
        for (int x = int(cx - radius); x <= int(cx + radius); ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            const float fall = 1.0f - std::sqrt(dx * dx + dy * dy) / radius;
            if (fall > 0.0f)
                Blend(p, x, y, c, strength * fall * fall);
        }
}

// The landmarks are dark shapes against the day sky, so that they read on the crest; their lights
// glow as bright as the day's sun at most.
const Colour g_landmark = {0.025f, 0.028f, 0.04f};
const Colour g_fire = {0.55f, 0.3f, 0.1f};
const Colour g_warm = {0.5f, 0.3f, 0.12f};
const Colour g_beacon = {0.5f, 0.5f, 0.33f};
const Colour g_gold = {0.52f, 0.42f, 0.17f};

// The lowest a landmark's foot stands: where the range dips lower the landmark stands on a knoll
// of the range's stone, so that it rises well above the hills in front, which drift across it.
constexpr float Lowest_Foot = 98.0f;

// Where a landmark of that half width stands near column `near`: on the highest stretch of the
// crest close by, its foot (the row under it) sunk into the crest under all of it, or on a knoll
// raised from there.
void Stand(Picture& p, const Picture& sky, float near, float half_width, float& cx, float& foot)
{
    u32 best = Menu_Background_Height;
    for (int x = int(near) - 6; x <= int(near) + 6; ++x) {
        u32 lowest = 0;
        for (int dx = -int(half_width); dx <= int(half_width); ++dx)
            lowest = std::max(lowest, Menu_Ridge_Top(u32(x + dx + int(Menu_Background_Width))));
        if (lowest < best) {
            best = lowest;
            cx = float(x) + 0.5f;
        }
    }
    foot = float(best) + 2.0f;
    if (foot <= Lowest_Foot)
        return;
    // The knoll: the stone the sky shows under its crest, widening down to the range.
    for (int y = int(Lowest_Foot) - 1; y < int(foot); ++y) {
        const float spread = half_width + 2.0f + float(y - int(Lowest_Foot)) * 0.9f;
        for (int x = int(cx - spread); x <= int(cx + spread); ++x) {
            const u32 column = u32(x + int(Menu_Background_Width)) % Menu_Background_Width;
            const u32 stone = std::min(Menu_Ridge_Top(column) + 3, Menu_Background_Height - 1);
            if (u32(y) >= stone)
                continue;
            const u8* t = &sky.texels[(size_t(stone) * sky.width + column) * 4];
            Put(p, column, u32(y), {float(t[2]) / 255.0f, float(t[1]) / 255.0f, float(t[0]) / 255.0f});
        }
    }
    foot = Lowest_Foot;
}

void Paint_Fields_Gate(Picture& p, float cx, float foot)
{
    Fill_Rect(p, cx - 7, foot - 15, cx - 4, foot, g_landmark);
    Fill_Rect(p, cx + 4, foot - 15, cx + 7, foot, g_landmark);
    Fill_Rect(p, cx - 9, foot - 18, cx + 9, foot - 15, g_landmark);
    // A pennant over it.
    Fill_Rect(p, cx + 6, foot - 25, cx + 7, foot - 18, g_landmark);
    for (int row = 0; row < 4; ++row)
        Fill_Rect(p, cx + 7, foot - 25 + float(row), cx + 7 + float(4 - row), foot - 24 + float(row), g_warm);
}

void Paint_Hollow_Camp(Picture& p, float cx, float foot)
{
    // A tent with its pole, and its fire beside it, smoke rising from it.
    for (int row = 0; row < 15; ++row)
        Fill_Rect(p, cx - 4 - float(row) * 0.5f, foot - 15 + float(row), cx - 3 + float(row) * 0.5f, foot - 14 + float(row),
                  g_landmark);
    Fill_Rect(p, cx - 4, foot - 18, cx - 3, foot - 15, g_landmark);
    for (int rise = 6; rise < 20; ++rise)
        Blend(p, int(cx + 6.0f + 1.5f * std::sin(float(rise) * 0.5f)), int(foot) - rise, g_landmark,
              0.6f * (1.0f - float(rise) / 20.0f));
    Glow(p, cx + 6, foot - 4, 8.0f, g_warm, 0.7f);
    Fill_Rect(p, cx + 3, foot - 2, cx + 10, foot, g_landmark);
    Fill_Disc(p, cx + 6.5f, foot - 3.5f, 2.2f, g_fire);
}

void Paint_Under_Tower(Picture& p, float cx, float foot)
{
    Fill_Rect(p, cx - 4, foot - 28, cx + 4, foot, g_landmark);
    for (const float at : {-5.0f, -1.0f, 3.0f})
        Fill_Rect(p, cx + at, foot - 32, cx + at + 2, foot - 28, g_landmark);
    Fill_Rect(p, cx - 1, foot - 23, cx + 1, foot - 19, g_fire);
}

void Paint_Heights_Beacon(Picture& p, float cx, float foot)
{
    // A cairn, a mast on it and the beacon's fire at its top.
    for (int row = 0; row < 6; ++row)
        Fill_Rect(p, cx - float(row) - 1, foot - 6 + float(row), cx + float(row) + 1, foot - 5 + float(row), g_landmark);
    Fill_Rect(p, cx - 1, foot - 31, cx + 1, foot - 5, g_landmark);
    Fill_Rect(p, cx - 3, foot - 33, cx + 3, foot - 31, g_landmark);
    Glow(p, cx, foot - 35, 10.0f, g_beacon, 0.75f);
    Fill_Disc(p, cx, foot - 35, 2.2f, g_beacon);
}

void Paint_Last_Gate(Picture& p, float cx, float foot)
{
    // Its light rises to the top of the sky: the journey is over.
    const float arch = foot - 22;
    for (int y = 0; y < int(arch); ++y)
        for (int x = int(cx) - 4; x <= int(cx) + 4; ++x) {
            const float edge = 1.0f - std::fabs(float(x) + 0.5f - cx) / 4.5f;
            Blend(p, x, y, g_beacon, 0.5f * edge * (0.3f + 0.7f * float(y) / arch));
        }
    Glow(p, cx, arch + 4, 12.0f, g_gold, 0.6f);
    // The gate: two posts under a round arch, the opening full of light.
    for (u32 y = 0; y < p.height; ++y)
        for (u32 x = 0; x < p.width; ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - arch;
            const float r = std::sqrt(dx * dx + dy * dy);
            const bool below = float(y) + 0.5f >= arch && float(y) < foot;
            const bool opening = below ? std::fabs(dx) < 6.0f : r < 6.0f;
            const bool stone = below ? std::fabs(dx) >= 6.0f && std::fabs(dx) < 10.0f : r >= 6.0f && r < 10.0f;
            if (opening)
                Put(p, x, y, g_gold);
            else if (stone)
                Put(p, x, y, g_landmark);
        }
}

} // namespace

Picture Paint_Menu_Progress(u32 progress)
{
    Picture p = Blank(Menu_Background_Width, Menu_Background_Height);
    using Painter = void (*)(Picture&, float, float);
    // Where each stands along half the picture (a screen's width). The journey is told twice, half
    // the picture apart, so that however far the sky has drifted the screen shows every landmark
    // reached once; the first two half a screen apart, so that the menu's panel in the middle
    // never hides both.
    const struct {
        float near, half_width;
        Painter paint;
    } landmarks[Menu_Progress_Count] = {
        {0.14f, 9.0f, Paint_Fields_Gate},   {0.64f, 10.0f, Paint_Hollow_Camp},    {0.35f, 5.0f, Paint_Under_Tower},
        {0.85f, 6.0f, Paint_Heights_Beacon}, {0.475f, 10.0f, Paint_Last_Gate},
    };
    const float half = float(Menu_Background_Width) / 2.0f;
    const Picture sky = progress > 0 ? Paint_Menu_Sky(1) : Picture();
    for (u32 i = 0; i < std::min(progress, Menu_Progress_Count); ++i)
        for (const float copy : {0.0f, half}) {
            float cx = 0.0f, foot = 0.0f;
            Stand(p, sky, copy + landmarks[i].near * half, landmarks[i].half_width, cx, foot);
            landmarks[i].paint(p, cx, foot);
        }
    return p;
}

Picture Paint_Menu_Page()
{
    Picture p = Blank(Menu_Page_Width, Menu_Page_Height);
    const float w = float(p.width), h = float(p.height);
    const Colour top = {0.09f, 0.11f, 0.19f}, bottom = {0.04f, 0.05f, 0.1f}, gilt = {0.36f, 0.29f, 0.15f};
    Lcg random{0x9A6E0000u};
    // The sheet: darker towards its foot, with a faint grain so that it reads as paper, not as a fill.
    for (u32 y = 0; y < p.height; ++y)
        for (u32 x = 0; x < p.width; ++x) {
            const float grain = (random.Next() - 0.5f) * 0.02f;
            const Colour c = Mix(top, bottom, float(y) / h);
            Put(p, x, y, {c.r + grain, c.g + grain, c.b + grain});
        }
    // A gilt line along the sheet's edges, clear of the pages' prompts in the corners, a second one
    // down each side, and a small diamond at the middle of each side between them.
    const float edge = 1.0f, side = 7.0f;
    Fill_Rect(p, edge, edge, w - edge, edge + 2.0f, gilt);
    Fill_Rect(p, edge, h - edge - 2.0f, w - edge, h - edge, gilt);
    Fill_Rect(p, edge, edge, edge + 2.0f, h - edge, gilt);
    Fill_Rect(p, w - edge - 2.0f, edge, w - edge, h - edge, gilt);
    Fill_Rect(p, side, edge, side + 1.0f, h - edge, gilt);
    Fill_Rect(p, w - side - 1.0f, edge, w - side, h - edge, gilt);
    for (const float cx : {(edge + side + 1.0f) / 2.0f, w - (edge + side + 1.0f) / 2.0f})
        for (u32 y = 0; y < p.height; ++y)
            for (u32 x = 0; x < p.width; ++x)
                if (std::fabs(float(x) + 0.5f - cx) + std::fabs(float(y) + 0.5f - h / 2.0f) <= 5.0f)
                    Put(p, x, y, gilt);
    return p;
}

Picture Paint_Title_Emblem()
{
    Picture p = Blank(Emblem_Size, Emblem_Size);
    const float c = float(Emblem_Size) / 2.0f;
    const Colour ring = {0.82f, 0.66f, 0.3f}, light = {0.98f, 0.93f, 0.72f}, dark = {0.42f, 0.16f, 0.6f};
    const Colour outline = {0.12f, 0.08f, 0.06f};
    for (u32 y = 0; y < p.height; ++y)
        for (u32 x = 0; x < p.width; ++x) {
            const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Lit from the upper left, as the levels are: -1 facing the light, +1 away from it.
            const float facing = (dx + dy) / (std::max(d, 1.0f) * 1.4142f);
            const float diamond = std::fabs(dx) + std::fabs(dy);
            if (d >= c * 0.82f && d <= c * 0.96f) {
                const bool edge = d < c * 0.84f || d > c * 0.94f;
                Put(p, x, y, edge ? outline : Mix(Lighter(ring, 0.35f), Mix(ring, outline, 0.35f), 0.5f + 0.5f * facing));
            } else if (diamond <= c * 0.62f) {
                const bool edge = diamond > c * 0.58f || std::fabs(dx) < 1.0f;
                const float depth = diamond / (c * 0.62f);
                const Colour face = dx < 0.0f ? Mix(light, Mix(light, ring, 0.45f), depth) : Mix(Lighter(dark, 0.25f), dark, depth);
                Put(p, x, y, edge ? outline : face);
            }
        }
    return p;
}

Picture Paint_Cursor_Arrow()
{
    Picture p = Blank(Cursor_Arrow_Size, Cursor_Arrow_Size);
    const float s = float(Cursor_Arrow_Size);
    const Colour rim = {0.22f, 0.12f, 0.03f}, top = {1.0f, 0.86f, 0.42f}, tip = {0.78f, 0.52f, 0.14f};
    // A head wide at the bottom, its point at the top; the rim is the outer band of the same shape.
    const float tip_y = s * 0.1f, base_y = s * 0.88f, half_width = s * 0.42f, rim_width = s * 0.09f;
    for (u32 y = 0; y < p.height; ++y)
        for (u32 x = 0; x < p.width; ++x) {
            const float fx = float(x) + 0.5f - s / 2.0f, fy = float(y) + 0.5f;
            if (fy < tip_y || fy > base_y)
                continue;
            const float t = (base_y - fy) / (base_y - tip_y);
            const float half = half_width * (1.0f - t);
            const float inside = half - std::fabs(fx);
            if (inside < 0.0f)
                continue;
            const bool edge = inside < rim_width || fy < tip_y + rim_width || fy > base_y - rim_width;
            Put(p, x, y, edge ? rim : Mix(top, tip, t));
        }
    return p;
}

Picture Paint_Gamma_Chart()
{
    Picture p = Blank(Gamma_Chart_Width, Gamma_Chart_Height);
    const float step_width = float(Gamma_Chart_Width) / float(Gamma_Chart_Steps);
    // The disc sits 4 levels off its step: towards grey on the dark steps, away from white on the light ones.
    const float off = 4.0f / 255.0f;
    for (u32 i = 0; i < Gamma_Chart_Steps; ++i) {
        const float grey = float(i) / float(Gamma_Chart_Steps - 1);
        const float disc = grey < 0.5f ? grey + off : grey - off;
        const float x0 = float(i) * step_width;
        Fill_Rect(p, x0, 0.0f, x0 + step_width, float(Gamma_Chart_Height), {grey, grey, grey});
        Fill_Disc(p, x0 + step_width / 2.0f, float(Gamma_Chart_Height) / 2.0f, step_width * 0.3f, {disc, disc, disc});
    }
    return p;
}

std::string Screen_Picture_Description(const std::vector<Screen_Picture_Entry>& entries)
{
    std::string out = "# Screen pictures, written by tessery_picturegen: textured quads of the generated-mesh table.\n";
    char line[768];
    for (const Screen_Picture_Entry& e : entries) {
        const char* n = e.prefix.c_str();
        std::snprintf(line, sizeof line,
                      "block %s_texture \"TEX \" compress=auto\n  file %s\n"
                      "block %s_material \"MAT \"\n"
                      "  zero 36\n  link screen_picture_shader\n  u32 0 0\n  zero 8\n  u8 0\n  zero 3\n"
                      "  pointer textures\n  pointer textures_end\n  label textures\n"
                      "  minimd5 \"DIFFUSE_MAP\"\n  u32 4 7\n  link %s_texture\n  label textures_end\n"
                      "block %s_mesh MESH\n  u32 0 0 0\n  link %s_material\n  u32 0\n  pointer tweak\n"
                      "  label tweak\n  zero 16\n",
                      n, e.file_name.c_str(), n, n, n, n);
        out += line;
    }
    return out;
}

Picture Paint_Locked_Picture()
{
    Picture p = Blank(Concept_Art_Width, Concept_Art_Height);
    const float w = float(p.width), h = float(p.height);
    const Colour frame = {0.3f, 0.3f, 0.34f}, inside = {0.1f, 0.1f, 0.12f}, lock = {0.55f, 0.55f, 0.6f};
    Fill_Rect(p, 0, 0, w, h, frame);
    Fill_Rect(p, 4, 4, w - 4, h - 4, inside);
    // The shackle: a ring whose lower half the body covers.
    const float cx = w / 2, cy = h * 0.42f;
    for (u32 y = 0; y < p.height; ++y)
        for (u32 x = 0; x < p.width; ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d >= 11.0f && d <= 16.0f)
                Put(p, x, y, lock);
        }
    Fill_Rect(p, cx - 22, cy, cx + 22, cy + 32, lock);
    Fill_Disc(p, cx, cy + 13, 4.0f, inside);
    Fill_Rect(p, cx - 1.5f, cy + 13, cx + 1.5f, cy + 24, inside);
    return p;
}

Picture Paint_Controller_Picture(bool pad)
{
    Picture p = Blank(Controller_Width, Controller_Height);
    // Drawn in its own 4:3 area of the clear frame; w and h are the area's, X and Y place a share of them.
    const float w = Controller_Area_Width, h = Controller_Area_Height;
    const auto X = [&](float share) { return Controller_Area_Left + w * share; };
    const auto Y = [&](float share) { return Controller_Area_Top + h * share; };
    const Colour body = {0.32f, 0.34f, 0.4f}, part = {0.12f, 0.13f, 0.16f}, light = {0.75f, 0.78f, 0.85f};
    if (pad) {
        // Two grips and a body between them.
        Fill_Disc(p, X(0.3f), Y(0.55f), h * 0.3f, body);
        Fill_Disc(p, X(0.7f), Y(0.55f), h * 0.3f, body);
        Fill_Rect(p, X(0.3f), Y(0.25f), X(0.7f), Y(0.75f), body);
        // Shoulder buttons, the left stick, the cross, the face buttons and the right stick.
        Fill_Rect(p, X(0.18f), Y(0.18f), X(0.36f), Y(0.24f), light);
        Fill_Rect(p, X(0.64f), Y(0.18f), X(0.82f), Y(0.24f), light);
        Fill_Disc(p, X(0.27f), Y(0.45f), h * 0.08f, part);
        Fill_Rect(p, X(0.36f), Y(0.62f), X(0.44f), Y(0.66f), part);
        Fill_Rect(p, X(0.385f), Y(0.57f), X(0.415f), Y(0.71f), part);
        const float fx = X(0.73f), fy = Y(0.45f), step = h * 0.08f;
        Fill_Disc(p, fx, fy - step, h * 0.035f, {0.9f, 0.8f, 0.2f});
        Fill_Disc(p, fx + step, fy, h * 0.035f, {0.85f, 0.25f, 0.2f});
        Fill_Disc(p, fx, fy + step, h * 0.035f, {0.3f, 0.75f, 0.3f});
        Fill_Disc(p, fx - step, fy, h * 0.035f, {0.25f, 0.45f, 0.9f});
        Fill_Disc(p, X(0.6f), Y(0.66f), h * 0.08f, part);
        Fill_Rect(p, X(0.46f), Y(0.4f), X(0.49f), Y(0.44f), light);
        Fill_Rect(p, X(0.51f), Y(0.4f), X(0.54f), Y(0.44f), light);
        return p;
    }
    // The keyboard: its case and four rows of keys, the space bar and the arrows at the right.
    Fill_Rect(p, X(0.02f), Y(0.25f), X(0.98f), Y(0.8f), body);
    const float key = w * 0.055f, gap = w * 0.012f;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 12; ++column) {
            const float x = X(0.05f) + float(row) * gap * 1.5f + float(column) * (key + gap);
            const float y = Y(0.3f) + float(row) * (key + gap);
            Fill_Rect(p, x, y, x + key, y + key, light);
        }
    Fill_Rect(p, X(0.25f), Y(0.3f) + 4 * (key + gap), X(0.6f), Y(0.3f) + 4 * (key + gap) + key, light);
    const float ax = X(0.82f), ay = Y(0.3f) + 3 * (key + gap);
    Fill_Rect(p, ax, ay, ax + key, ay + key, part);
    Fill_Rect(p, ax - key - gap, ay + key + gap, ax - gap, ay + 2 * key + gap, part);
    Fill_Rect(p, ax, ay + key + gap, ax + key, ay + 2 * key + gap, part);
    Fill_Rect(p, ax + key + gap, ay + key + gap, ax + 2 * key + gap, ay + 2 * key + gap, part);
    return p;
}

std::vector<u8> DDS_File(const Picture& picture)
{
    // The font atlas's file: the same A8R8G8B8 payload, one level.
    Font_Gen::Image image;
    image.width = picture.width;
    image.height = picture.height;
    image.texels = picture.texels;
    return Font_Gen::DDS_File(image);
}

std::string Picture_Description(const std::vector<Picture_Entry>& entries)
{
    std::string out = "# The menus' pictures, written by tessery_picturegen: one textured quad per scene.\n";
    char line[512];
    out += "manifest\n";
    for (const Picture_Entry& e : entries) {
        std::snprintf(line, sizeof line, "  entry 0 %s %s_scene\n", e.manifest_id.c_str(), e.prefix.c_str());
        out += line;
    }
    for (const Picture_Entry& e : entries) {
        const char* n = e.prefix.c_str();
        const float x = e.half_width, y = e.half_height;
        std::snprintf(line, sizeof line,
                      "block %s_texture \"TEX \" compress=auto\n"
                      "  file %s\n",
                      n, e.file_name.c_str());
        out += line;
        std::snprintf(line, sizeof line,
                      "block %s_material \"MAT \"\n"
                      "  zero 36\n  link menu_picture_shader\n  u32 0 0\n  zero 8\n  u8 0\n  zero 3\n"
                      "  pointer textures\n  pointer textures_end\n  label textures\n"
                      "  minimd5 \"DIFFUSE_MAP\"\n  u32 4 7\n  link %s_texture\n  label textures_end\n",
                      n, n);
        out += line;
        std::snprintf(line, sizeof line,
                      "block %s_vertices VDAT\n"
                      "  f32 %g %g 0\n  u32 0xFFFFFFFF\n  f32 0 0\n"
                      "  f32 %g %g 0\n  u32 0xFFFFFFFF\n  f32 1 0\n"
                      "  f32 %g %g 0\n  u32 0xFFFFFFFF\n  f32 0 1\n"
                      "  f32 %g %g 0\n  u32 0xFFFFFFFF\n  f32 1 1\n",
                      n, -x, y, x, y, -x, -y, x, -y);
        out += line;
        std::snprintf(line, sizeof line,
                      "block %s_quad MGEO\n"
                      "  u32 4 2 24 4\n  pointer elements\n  pointer elements_end\n  zero 16\n"
                      "  link %s_vertices\n  link quad_indices\n  zero 40\n  label elements\n"
                      "  u32 0 0 2 0 0 0\n  u32 0 12 4 0 10 0\n  u32 0 16 1 0 5 0\n  u32 255 0 17 0 0 0\n"
                      "  label elements_end\n",
                      n, n);
        out += line;
        // Slot 7: drawn with the menus' quads, below their texts.
        std::snprintf(line, sizeof line,
                      "block %s_mesh MESH\n  u32 0 0 7\n  link %s_material\n  link %s_quad\n  u32 0\n", n, n, n);
        out += line;
        std::snprintf(line, sizeof line,
                      "block %s_geom GEOM\n  f32 %g %g -0.01  %g %g 0.01\n  u32 1\n  blockid %s_mesh\n"
                      "  depends %s_mesh\n",
                      n, -x, -y, x, y, n, n);
        out += line;
        std::snprintf(line, sizeof line,
                      "block %s_scene SCNE\n  pointer root\n  f32 %g %g -0.01  %g %g 0.01\n"
                      "  u32 0 0 0 0 0 0 0 0\n  depends %s_geom\n  label root\n  u16 0 2\n  u32 0\n"
                      "  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n  u32 200\n  blockid %s_geom\n",
                      n, -x, -y, x, y, n, n);
        out += line;
    }
    return out;
}

} // namespace Picture_Gen
