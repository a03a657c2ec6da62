// Font pictures: each is an outer shape, an optional smaller shape inside it and an optional short
// label from the text font, sampled 4 x 4 per texel so that edges are smooth.
#include "Symbol_Glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Font_Gen {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

enum class Shape : u8 {
    None, Dot, Ring, Disc, Box, Square, Diamond, Diamond_Outline, Triangle_Up, Triangle_Down, Triangle_Right,
    Arrow_Up, Arrow_Down, Arrow_Left, Arrow_Right, Plus, Cross, Heart, Star, Bars_1, Bars_2, Bars_3,
    Bar_Empty_First, Bar_Empty_Middle, Bar_Empty_Last, Bar_Full_First, Bar_Full_Middle, Bar_Full_Last,
    Bar_Vertical, Bar_Vertical_Outline, Bar_Horizontal, Bar_Horizontal_Outline, Lock, Key,
};

struct Symbol {
    Shape outer;
    Shape inner;
    const char* label; ///< drawn over the shapes, or cut out of them when cut is set
    bool cut;
};

// Pictures not listed below are a small dot, so that a text never shows a blank for them.
Symbol Symbol_Of(u32 n)
{
    switch (n) {
    case 0: return {Shape::Lock, Shape::None, nullptr, false};
    // Buttons as the first label style shows them: lettered face buttons, boxed shoulders and
    // triggers, arrows for the pad's directions.
    case 22: return {Shape::Ring, Shape::None, "A", false};
    case 23: return {Shape::Ring, Shape::None, "B", false};
    case 41: return {Shape::Ring, Shape::None, "X", false};
    case 42: return {Shape::Ring, Shape::None, "Y", false};
    case 24: return {Shape::Box, Shape::None, "<", false};
    case 37: return {Shape::Box, Shape::None, ">", false};
    case 26: return {Shape::Box, Shape::None, "LB", false};
    case 32: return {Shape::Box, Shape::None, "RB", false};
    case 30: return {Shape::Box, Shape::None, "LT", false};
    case 35: return {Shape::Box, Shape::None, "RT", false};
    case 29: case 31: return {Shape::Ring, Shape::None, "L", false};
    case 34: case 36: return {Shape::Ring, Shape::None, "R", false};
    // The cross; 28 is the cross's left and right (the prompts' "Change"), drawn as the cross.
    case 40: case 28: return {Shape::Plus, Shape::None, nullptr, false};
    case 38: return {Shape::Arrow_Up, Shape::None, nullptr, false};
    case 25: return {Shape::Arrow_Down, Shape::None, nullptr, false};
    case 27: return {Shape::Arrow_Left, Shape::None, nullptr, false};
    case 33: return {Shape::Arrow_Right, Shape::None, nullptr, false};
    case 39: return {Shape::Ring, Shape::Plus, nullptr, false};
    // The second label style: face buttons with shapes inside, numbered shoulders and triggers.
    case 43: case 46: return {Shape::Ring, Shape::Cross, nullptr, false};
    case 57: return {Shape::Ring, Shape::Ring, nullptr, false};
    case 56: return {Shape::Ring, Shape::Box, nullptr, false};
    case 59: return {Shape::Ring, Shape::Triangle_Up, nullptr, false};
    case 45: return {Shape::Box, Shape::Triangle_Right, nullptr, false};
    case 60: return {Shape::Box, Shape::Square, nullptr, false};
    // The shoulders, boxed as the triggers are; the sticks' buttons (55 and 58) are rings, as the
    // sticks are, numbered after the shoulders and triggers.
    case 48: return {Shape::Box, Shape::None, "L1", false};
    case 51: return {Shape::Box, Shape::None, "R1", false};
    case 55: return {Shape::Ring, Shape::None, "L3", false};
    case 58: return {Shape::Ring, Shape::None, "R3", false};
    case 44: return {Shape::Box, Shape::None, "L2", false};
    case 61: return {Shape::Box, Shape::None, "R2", false};
    case 50: return {Shape::Ring, Shape::None, "R", false};
    // 49 and 53 are the stick's left and right, up and down (the prompts' "Change" and moves).
    case 54: case 49: case 53: return {Shape::Ring, Shape::Plus, nullptr, false};
    case 52: return {Shape::Arrow_Up, Shape::None, nullptr, false};
    case 47: return {Shape::Arrow_Down, Shape::None, nullptr, false};
    // Symbols of the texts: health, flow, doubloons, the boss key.
    case 63: return {Shape::Heart, Shape::None, nullptr, false};
    case 64: return {Shape::Diamond, Shape::None, nullptr, false};
    case 65: return {Shape::Ring, Shape::Disc, nullptr, false};
    case 66: return {Shape::Key, Shape::None, nullptr, false};
    // Connection quality, good to poor.
    case 67: return {Shape::Bars_3, Shape::None, nullptr, false};
    case 68: return {Shape::Bars_2, Shape::None, nullptr, false};
    case 69: return {Shape::Bars_1, Shape::None, nullptr, false};
    // The volume bar's pieces.
    case 70: return {Shape::Bar_Empty_First, Shape::None, nullptr, false};
    case 71: return {Shape::Bar_Full_First, Shape::None, nullptr, false};
    case 72: return {Shape::Bar_Empty_Middle, Shape::None, nullptr, false};
    case 73: return {Shape::Bar_Full_Middle, Shape::None, nullptr, false};
    case 74: return {Shape::Bar_Empty_Last, Shape::None, nullptr, false};
    case 75: return {Shape::Bar_Full_Last, Shape::None, nullptr, false};
    // The level map's markers.
    case 76: return {Shape::Diamond, Shape::None, nullptr, false};
    case 77: return {Shape::Diamond_Outline, Shape::None, nullptr, false};
    case 78: return {Shape::Diamond_Outline, Shape::Diamond, nullptr, false};
    case 79: return {Shape::Heart, Shape::None, nullptr, false};
    case 80: return {Shape::Box, Shape::Cross, nullptr, false};
    case 81: case 92: return {Shape::Bar_Vertical, Shape::None, nullptr, false};
    case 82: case 91: return {Shape::Bar_Vertical_Outline, Shape::None, nullptr, false};
    case 94: case 96: return {Shape::Bar_Horizontal, Shape::None, nullptr, false};
    case 93: case 95: return {Shape::Bar_Horizontal_Outline, Shape::None, nullptr, false};
    case 83: case 97: return {Shape::Star, Shape::None, nullptr, false};
    case 84: return {Shape::Disc, Shape::None, "1", true};
    case 85: return {Shape::Disc, Shape::None, "2", true};
    case 86: return {Shape::Ring, Shape::Ring, nullptr, false};
    case 87: return {Shape::Arrow_Right, Shape::None, nullptr, false};
    case 88: return {Shape::Box, Shape::Arrow_Up, nullptr, false};
    case 89: return {Shape::Box, Shape::Plus, nullptr, false};
    case 90: return {Shape::Ring, Shape::Disc, nullptr, false};
    case 100: return {Shape::Ring, Shape::Star, nullptr, false};
    // List arrows.
    case 101: return {Shape::Triangle_Up, Shape::None, nullptr, false};
    case 102: return {Shape::Triangle_Down, Shape::None, nullptr, false};
    // Logos and the credits' pictures: numbered boxes.
    case 103: return {Shape::Box, Shape::None, "1", false};
    case 104: return {Shape::Box, Shape::None, "2", false};
    case 105: return {Shape::Box, Shape::None, "3", false};
    case 106: return {Shape::Box, Shape::None, "4", false};
    case 107: return {Shape::Square, Shape::None, "1", true};
    case 108: return {Shape::Square, Shape::None, "2", true};
    case 109: return {Shape::Square, Shape::None, "3", true};
    case 110: return {Shape::Square, Shape::None, "4", true};
    case 111: return {Shape::Square, Shape::None, "5", true};
    case 112: return {Shape::Square, Shape::None, "6", true};
    case 113: return {Shape::Square, Shape::None, "7", true};
    case 114: return {Shape::Square, Shape::None, "8", true};
    default: return {Shape::Dot, Shape::None, nullptr, false};
    }
}

bool In_Rect(float x, float y, float half_w, float half_h) { return std::fabs(x) <= half_w && std::fabs(y) <= half_h; }

bool In_Triangle_Up(float x, float y) { return y >= -0.75f && y <= 0.9f && std::fabs(x) <= (0.9f - y) * (0.95f / 1.65f); }

bool In_Arrow_Up(float x, float y)
{
    return (y >= 0.0f && y <= 0.95f && std::fabs(x) <= 0.95f - y) || (y < 0.0f && y >= -0.95f && std::fabs(x) <= 0.3f);
}

bool In_Plus(float x, float y) { return In_Rect(x, y, 0.3f, 0.95f) || In_Rect(x, y, 0.95f, 0.3f); }

// A piece of the volume bar: top and bottom edges across the whole cell, an end edge on the first
// and last pieces, and a filled inside when the piece is full.
bool In_Bar_Piece(float x, float y, bool first, bool last, bool full)
{
    const bool edges = std::fabs(y) <= 0.55f && std::fabs(y) >= 0.4f;
    const bool left = first && x <= -0.85f && std::fabs(y) <= 0.55f;
    const bool right = last && x >= 0.85f && std::fabs(y) <= 0.55f;
    const bool inside = full && In_Rect(x, y, 0.75f, 0.25f);
    return edges || left || right || inside;
}

// (x, y) in [-1, 1] x [-1, 1], y up.
bool Inside(Shape shape, float x, float y)
{
    const float r = std::sqrt(x * x + y * y);
    switch (shape) {
    case Shape::None: return false;
    case Shape::Dot: return r <= 0.3f;
    case Shape::Ring: return r <= 1.0f && r >= 0.8f;
    case Shape::Disc: return r <= 1.0f;
    case Shape::Box: return In_Rect(x, y, 1.0f, 0.85f) && !In_Rect(x, y, 0.82f, 0.67f);
    case Shape::Square: return In_Rect(x, y, 0.9f, 0.9f);
    case Shape::Diamond: return std::fabs(x) + std::fabs(y) <= 1.0f;
    case Shape::Diamond_Outline: return std::fabs(x) + std::fabs(y) <= 1.0f && std::fabs(x) + std::fabs(y) >= 0.72f;
    case Shape::Triangle_Up: return In_Triangle_Up(x, y);
    case Shape::Triangle_Down: return In_Triangle_Up(x, -y);
    case Shape::Triangle_Right: return In_Triangle_Up(-y, x);
    case Shape::Arrow_Up: return In_Arrow_Up(x, y);
    case Shape::Arrow_Down: return In_Arrow_Up(x, -y);
    case Shape::Arrow_Left: return In_Arrow_Up(y, -x);
    case Shape::Arrow_Right: return In_Arrow_Up(-y, x);
    case Shape::Plus: return In_Plus(x, y);
    case Shape::Cross: return In_Plus((x + y) * 0.7071f, (x - y) * 0.7071f);
    case Shape::Heart: {
        const float hx = x * 1.15f, hy = y * 1.2f + 0.15f;
        const float a = hx * hx + hy * hy - 1.0f;
        return a * a * a - hx * hx * hy * hy * hy <= 0.0f;
    }
    case Shape::Star: {
        // Five points: the radius runs from 1 at a point to 0.45 between two points.
        constexpr float pi = 3.14159265f;
        const float angle = std::atan2(x, y); // 0 straight up
        const float sector = 2.0f * pi / 5.0f;
        float t = std::fmod(std::fabs(angle), sector) / sector; // 0 at a point, 0.5 between
        t = std::min(t, 1.0f - t) * 2.0f;
        return r <= 1.0f - 0.55f * t;
    }
    case Shape::Bars_1:
    case Shape::Bars_2:
    case Shape::Bars_3: {
        const s32 bars = shape == Shape::Bars_1 ? 1 : shape == Shape::Bars_2 ? 2 : 3;
        for (s32 i = 0; i < bars; ++i) {
            const float centre = -0.66f + 0.66f * float(i);
            const float top = -0.3f + 0.6f * float(i);
            if (std::fabs(x - centre) <= 0.2f && y >= -0.9f && y <= top)
                return true;
        }
        return false;
    }
    case Shape::Bar_Empty_First: return In_Bar_Piece(x, y, true, false, false);
    case Shape::Bar_Empty_Middle: return In_Bar_Piece(x, y, false, false, false);
    case Shape::Bar_Empty_Last: return In_Bar_Piece(x, y, false, true, false);
    case Shape::Bar_Full_First: return In_Bar_Piece(x, y, true, false, true);
    case Shape::Bar_Full_Middle: return In_Bar_Piece(x, y, false, false, true);
    case Shape::Bar_Full_Last: return In_Bar_Piece(x, y, false, true, true);
    case Shape::Bar_Vertical: return In_Rect(x, y, 0.32f, 0.95f);
    case Shape::Bar_Vertical_Outline: return In_Rect(x, y, 0.32f, 0.95f) && !In_Rect(x, y, 0.14f, 0.77f);
    case Shape::Bar_Horizontal: return In_Rect(x, y, 0.95f, 0.32f);
    case Shape::Bar_Horizontal_Outline: return In_Rect(x, y, 0.95f, 0.32f) && !In_Rect(x, y, 0.77f, 0.14f);
    case Shape::Lock: {
        const float sr = std::sqrt(x * x + (y - 0.3f) * (y - 0.3f));
        return (In_Rect(x, y + 0.45f, 0.75f, 0.5f)) || (y >= 0.05f && sr <= 0.6f && sr >= 0.38f);
    }
    case Shape::Key: {
        const float kr = std::sqrt((x + 0.5f) * (x + 0.5f) + y * y);
        return (kr <= 0.45f && kr >= 0.22f) || (x >= -0.1f && x <= 0.95f && std::fabs(y) <= 0.12f) ||
               (x >= 0.55f && x <= 0.75f && y <= 0.0f && y >= -0.45f);
    }
    }
    return false;
}

// The label's coverage, centred in an image of size x size.
Image Label(const char* text, u32 size, FT_Face face)
{
    Image out;
    out.width = out.height = size;
    out.texels.assign(static_cast<size_t>(size) * size * 4, 0);
    const size_t length = std::strlen(text);
    const u32 pixels = std::max<u32>(6, size * (length == 1 ? 11u : 8u) / 16u);
    if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0)
        return out;
    // First the ink's width, then the glyphs, standing on a base line that centres capitals.
    s32 width = 0;
    for (size_t i = 0; i < length; ++i)
        if (FT_Load_Char(face, static_cast<u8>(text[i]), FT_LOAD_DEFAULT) == 0)
            width += static_cast<s32>(face->glyph->advance.x / 64);
    s32 pen = (static_cast<s32>(size) - width) / 2;
    const s32 base = static_cast<s32>(size) / 2 + static_cast<s32>(pixels * 36 / 100);
    for (size_t i = 0; i < length; ++i) {
        if (FT_Load_Char(face, static_cast<u8>(text[i]), FT_LOAD_RENDER) != 0)
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (u32 row = 0; row < bitmap.rows; ++row)
            for (u32 col = 0; col < bitmap.width; ++col) {
                const s32 px = pen + face->glyph->bitmap_left + static_cast<s32>(col);
                const s32 py = base - face->glyph->bitmap_top + static_cast<s32>(row);
                if (px < 0 || py < 0 || px >= static_cast<s32>(size) || py >= static_cast<s32>(size))
                    continue;
                u8& a = out.texels[(static_cast<size_t>(py) * size + px) * 4 + 3];
                a = std::max(a, bitmap.buffer[row * bitmap.pitch + col]);
            }
        pen += static_cast<s32>(face->glyph->advance.x / 64);
    }
    return out;
}

} // namespace

bool Symbols_Look_Alike(u32 a, u32 b)
{
    if (a >= Symbol_Count || b >= Symbol_Count)
        return a == b;
    const Symbol x = Symbol_Of(a), y = Symbol_Of(b);
    const bool same_label = x.label == y.label || (x.label && y.label && std::strcmp(x.label, y.label) == 0);
    return x.outer == y.outer && x.inner == y.inner && same_label && x.cut == y.cut;
}

bool Symbol_Joins(u32 n) { return n >= 70 && n <= 75; }

Image Draw_Symbol(u32 n, u32 size, FT_Face face)
{
    Image out;
    out.width = out.height = size;
    out.texels.assign(static_cast<size_t>(size) * size * 4, 0);
    if (n >= Symbol_Count || size == 0)
        return out;
    const Symbol symbol = Symbol_Of(n);
    // A texel of margin keeps neighbours in the atlas apart; the joining pieces fill the width.
    const float outer = Symbol_Joins(n) ? 1.0f : 1.0f - 2.0f / static_cast<float>(size);
    constexpr float Inner = 0.45f;
    constexpr u32 Samples = 4;
    const Image label = symbol.label ? Label(symbol.label, size, face) : Image{};
    for (u32 py = 0; py < size; ++py)
        for (u32 px = 0; px < size; ++px) {
            u32 hits = 0;
            for (u32 sy = 0; sy < Samples; ++sy)
                for (u32 sx = 0; sx < Samples; ++sx) {
                    const float x = ((static_cast<float>(px) + (sx + 0.5f) / Samples) / size) * 2.0f - 1.0f;
                    const float y = 1.0f - ((static_cast<float>(py) + (sy + 0.5f) / Samples) / size) * 2.0f;
                    if (Inside(symbol.outer, x / outer, y / outer) || Inside(symbol.inner, x / Inner, y / Inner))
                        ++hits;
                }
            s32 alpha = static_cast<s32>(hits * 255 / (Samples * Samples));
            if (symbol.label) {
                const s32 ink = label.Alpha(px, py);
                alpha = symbol.cut ? std::max(0, alpha - ink) : std::max(alpha, ink);
            }
            u8* t = &out.texels[(static_cast<size_t>(py) * size + px) * 4];
            t[0] = t[1] = t[2] = 255;
            t[3] = static_cast<u8>(alpha);
        }
    return out;
}

} // namespace Font_Gen
