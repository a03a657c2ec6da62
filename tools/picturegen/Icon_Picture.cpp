// Icon_Picture: the icons' description read line by line, and their shapes laid into a picture by
// filling the shaded shapes' triangles on a finer grid, then averaging it down.
#include "Icon_Picture.h"

#include "Description_Lines.h"
#include "Scenery_View.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace Picture_Gen {

namespace {

/// Samples per texel across and down.
constexpr u32 Icon_Samples = 4;

// The whole word must be a number: "12px" leaves text behind and fails, and "inf" and "nan" parse
// but are refused as not finite. The value is written to out even on failure.
bool Icon_Number(const std::string& word, float& out)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && *end == '\0' && std::isfinite(out);
}

// The sign is refused because strtoul accepts one and would wrap a negative value. FF8000 gives
// 0xFF8000: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
bool Icon_Rgb(const std::string& word, unsigned& out)
{
    if (word.size() != 6)
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 16);
    if (*end != '\0' || word[0] == '-' || word[0] == '+')
        return false;
    out = unsigned(v);
    return true;
}

// The look line's options, over the look in force; false on a word it does not know.
bool Icon_Look(const std::vector<std::string>& words, Anim_Gen::Figure_Look& look)
{
    for (size_t k = 1; k < words.size(); ++k) {
        const std::string& w = words[k];
        const size_t eq = w.find('=');
        if (eq == std::string::npos)
            return false;
        const std::string key = w.substr(0, eq), value = w.substr(eq + 1);
        float number = 0.0f;
        // The outline is tested first because its value is hexadecimal; the values of the other
        // keys must pass as numbers before the key itself is looked at.
        if (key == "outline") {
            if (!Icon_Rgb(value, look.m_outline))
                return false;
        } else if (!Icon_Number(value, number)) {
            return false;
        } else if (key == "width" && number >= 0.0f && number <= 1.0f) {
            look.m_width = number;
        } else if (key == "shade" && number >= 0.0f && number <= 1.0f) {
            look.m_shade = number;
        } else if (key == "flat" && number >= 0.0f && number < 1.0f) {
            look.m_flat = number;
        } else {
            return false;
        }
    }
    return true;
}

// The flag tells a sample that was never painted from one painted black.
struct Icon_Sample {
    float r = 0, g = 0, b = 0;
    bool set = false;
};

// Cosine and sine of a turn in degrees by their series, with no library call: the native and the
// 32-bit builds paint the same texels (both packs of the stream must agree byte for byte).
void Icon_Turn(float degrees, float& cosine, float& sine)
{
    // Brought within -180 to 180 degrees, where twelve steps of the series leave an error far
    // below a float's precision; 270 becomes -90.
    double d = static_cast<double>(degrees);
    while (d > 180.0)
        d -= 360.0;
    while (d < -180.0)
        d += 360.0;
    const double r = d * 3.14159265358979323846 / 180.0, r2 = r * r;
    double c = 1.0, s = r, term_c = 1.0, term_s = r;
    for (int k = 1; k <= 12; ++k) {
        // Each term comes from the one before: the first step makes -r²/2 for the cosine and -r³/6
        // for the sine.
        term_c *= -r2 / static_cast<double>((2 * k - 1) * (2 * k));
        term_s *= -r2 / static_cast<double>((2 * k) * (2 * k + 1));
        c += term_c;
        s += term_s;
    }
    cosine = static_cast<float>(c);
    sine = static_cast<float>(s);
}

// Twice the signed area of the triangle a, b, p: zero when p lies on the line through a and b,
// with the sign telling its side.
float Icon_Edge(float ax, float ay, float bx, float by, float px, float py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

float Icon_Channel(unsigned argb, int shift)
{
    return float((argb >> shift) & 0xFFu) / 255.0f;
}

// One triangle filled into the fine grid, its corners' colours blended across it.
void Icon_Triangle(std::vector<Icon_Sample>& grid, u32 side, const float (&x)[3], const float (&y)[3], const unsigned (&argb)[3])
{
    // The area keeps its sign, which depends on the corners' winding. A triangle without area is
    // left out, as the weights below divide by it.
    const float area = Icon_Edge(x[0], y[0], x[1], y[1], x[2], y[2]);
    if (area == 0.0f)
        return;
    const float lo_x = std::min({x[0], x[1], x[2]}), hi_x = std::max({x[0], x[1], x[2]});
    const float lo_y = std::min({y[0], y[1], y[2]}), hi_y = std::max({y[0], y[1], y[2]});
    // Clamping to the grid cuts off shapes that reach outside the picture and keeps the sample
    // index in range.
    const int x0 = std::max(0, int(std::floor(lo_x))), x1 = std::min(int(side) - 1, int(std::ceil(hi_x)));
    const int y0 = std::max(0, int(std::floor(lo_y))), y1 = std::min(int(side) - 1, int(std::ceil(hi_y)));
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) {
            const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
            // Dividing by the signed area makes the weights of an inside point positive for either
            // winding. For corners (0, 0), (4, 0), (0, 4) the area is 16, and the sample at (0.5,
            // 0.5) gets 0.75, 0.125 and 0.125.
            const float w0 = Icon_Edge(x[1], y[1], x[2], y[2], cx, cy) / area;
            const float w1 = Icon_Edge(x[2], y[2], x[0], y[0], cx, cy) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
                continue;
            // A sample is overwritten, not blended, so the later shape covers the earlier one. The
            // alpha byte of the corners' colours is not used.
            Icon_Sample& s = grid[size_t(py) * side + size_t(px)];
            s.r = w0 * Icon_Channel(argb[0], 16) + w1 * Icon_Channel(argb[1], 16) + w2 * Icon_Channel(argb[2], 16);
            s.g = w0 * Icon_Channel(argb[0], 8) + w1 * Icon_Channel(argb[1], 8) + w2 * Icon_Channel(argb[2], 8);
            s.b = w0 * Icon_Channel(argb[0], 0) + w1 * Icon_Channel(argb[1], 0) + w2 * Icon_Channel(argb[2], 0);
            s.set = true;
        }
}

} // namespace

// Each icon line opens a new entry at the back of out, and the look and shape lines after it act
// on that entry. On a fault, out still holds the icons read so far.
bool Parse_Icons(const std::string& text, std::vector<Icon>& out, std::string& error)
{
    out.clear();
    std::set<std::string> names;
    Anim_Gen::Figure_Look look;
    Description_Lines lines(text);
    auto fail = [&](const std::string& why) { return lines.Fail(why, error); };
    std::vector<std::string> w;
    while (lines.Next(w)) {
        if (w[0] == "icon") {
            if (w.size() != 3 && w.size() != 4)
                return fail("icon NAME SIZE [view=VIEW]");
            if (!names.insert(w[1]).second)
                return fail("icon '" + w[1] + "' given twice");
            float size = 0.0f;
            // The range is checked before the conversion to u32, and it bounds the fine grid: 256
            // texels need 1024 by 1024 samples.
            if (!Icon_Number(w[2], size) || size < 16.0f || size > 256.0f || size != std::floor(size))
                return fail("an icon's size is a whole number of texels from 16 to 256");
            Icon icon;
            icon.name = w[1];
            icon.size = u32(size);
            if (w.size() == 4) {
                // rfind from position 0 tests only whether the word starts with "view="; a length
                // of 5 means that no name follows.
                if (w[3].rfind("view=", 0) != 0 || w[3].size() == 5)
                    return fail("view=VIEW names a view of the levels' art");
                icon.view = w[3].substr(5);
            }
            out.push_back(icon);
            // Each icon starts from the default look, so nothing carries over from the icon
            // before.
            look = Anim_Gen::Figure_Look();
        } else if (w[0] == "look") {
            if (out.empty())
                return fail("look comes after an icon line");
            if (!Icon_Look(w, look))
                return fail("look [outline=RRGGBB] [width=W] [shade=S] [flat=F], W and S from 0 to 1, F below 1");
        } else if (w[0] == "shape") {
            if (out.empty())
                return fail("shape comes after an icon line");
            if (!out.back().view.empty())
                return fail("an icon that shows a view has no shapes");
            if (w.size() != 7 && w.size() != 8)
                return fail("shape KIND X0 Y0 X1 Y1 RRGGBB [angle=A]");
            Icon_Shape shape;
            if (!Anim_Gen::Parse_Part_Shape(w[1], shape.part.m_shape))
                return fail("a shape is a box, round, oval or diamond");
            float c[4];
            for (int k = 0; k < 4; ++k)
                if (!Icon_Number(w[size_t(k) + 2], c[k]))
                    return fail("number expected, not '" + w[size_t(k) + 2] + "'");
            if (!(c[0] < c[2] && c[1] < c[3]))
                return fail("a shape's box has its minimum below its maximum");
            shape.part.m_min[0] = c[0];
            shape.part.m_min[1] = c[1];
            shape.part.m_max[0] = c[2];
            shape.part.m_max[1] = c[3];
            if (!Icon_Rgb(w[6], shape.part.m_colour))
                return fail("colour RRGGBB expected");
            // Without this word the angle keeps its default of zero.
            if (w.size() == 8 && (w[7].rfind("angle=", 0) != 0 || !Icon_Number(w[7].substr(6), shape.angle)))
                return fail("angle=A turns the shape by A degrees");
            // The shape takes a copy, so a later look line changes only the shapes after it.
            shape.look = look;
            out.back().shapes.push_back(shape);
        } else {
            return fail("unknown line '" + w[0] + "'");
        }
    }
    return true;
}

// Turns each shape's mesh about its box's middle, fills its triangles into a grid of four by four
// samples a texel, then averages each texel's samples. A shape's place in the list decides what
// covers what.
Picture Paint_Icon(const Icon& icon)
{
    const u32 side = icon.size * Icon_Samples;
    std::vector<Icon_Sample> grid(size_t(side) * side);
    // Units (-1 to 1, y up) to the fine grid's samples (top row first).
    const float scale = float(side) / 2.0f;
    for (const Icon_Shape& shape : icon.shapes) {
        const Anim_Gen::Shaded_Mesh mesh = Anim_Gen::Make_Shaded_Mesh(shape.look, shape.part);
        const float mx = (shape.part.m_min[0] + shape.part.m_max[0]) / 2.0f;
        const float my = (shape.part.m_min[1] + shape.part.m_max[1]) / 2.0f;
        float c = 1.0f, s = 0.0f;
        Icon_Turn(shape.angle, c, s);
        std::vector<float> gx(mesh.m_argb.size()), gy(mesh.m_argb.size());
        for (size_t i = 0; i < mesh.m_argb.size(); ++i) {
            // The turn is made while y still points up, so positive angles run counter-clockwise:
            // at 90 degrees an offset of (1, 0) becomes (0, 1).
            const float dx = mesh.m_xy[2 * i] - mx, dy = mesh.m_xy[2 * i + 1] - my;
            const float ux = mx + dx * c - dy * s, uy = my + dx * s + dy * c;
            // For a 16-texel icon the grid is 64 wide and the scale 32: the unit point (-1, 1)
            // lands on (0, 0) and the middle on (32, 32).
            gx[i] = (ux + 1.0f) * scale;
            gy[i] = (1.0f - uy) * scale;
        }
        for (size_t t = 0; t + 2 < mesh.m_indices.size(); t += 3) {
            const size_t a = mesh.m_indices[t], b = mesh.m_indices[t + 1], d = mesh.m_indices[t + 2];
            const float x[3] = {gx[a], gx[b], gx[d]}, y[3] = {gy[a], gy[b], gy[d]};
            const unsigned argb[3] = {mesh.m_argb[a], mesh.m_argb[b], mesh.m_argb[d]};
            Icon_Triangle(grid, side, x, y, argb);
        }
    }
    Picture p;
    p.width = p.height = icon.size;
    // Texels that no sample covers keep these zeros and stay fully clear.
    p.texels.assign(size_t(icon.size) * icon.size * 4, 0);
    for (u32 y = 0; y < icon.size; ++y)
        for (u32 x = 0; x < icon.size; ++x) {
            float r = 0, g = 0, b = 0;
            u32 covered = 0;
            for (u32 sy = 0; sy < Icon_Samples; ++sy)
                for (u32 sx = 0; sx < Icon_Samples; ++sx) {
                    const Icon_Sample& s = grid[size_t(y * Icon_Samples + sy) * side + x * Icon_Samples + sx];
                    if (!s.set)
                        continue;
                    r += s.r;
                    g += s.g;
                    b += s.b;
                    ++covered;
                }
            if (covered == 0)
                continue;
            // The colour of what covers the texel, its share as the alpha: edges blend into whatever
            // the picture is drawn over.
            u8* t = &p.texels[(size_t(y) * icon.size + x) * 4];
            // The colour is divided by the covered samples, not by all sixteen, so an edge texel
            // keeps its full colour and only its alpha falls. With 4 of 16 covered, the alpha is
            // 63.75, rounded to 64.
            const float n = float(covered);
            // The bytes of a texel run blue, green, red, alpha.
            t[0] = u8(std::lround(std::clamp(b / n, 0.0f, 1.0f) * 255.0f));
            t[1] = u8(std::lround(std::clamp(g / n, 0.0f, 1.0f) * 255.0f));
            t[2] = u8(std::lround(std::clamp(r / n, 0.0f, 1.0f) * 255.0f));
            t[3] = u8(std::lround(n / float(Icon_Samples * Icon_Samples) * 255.0f));
        }
    return p;
}

// A view takes precedence over shapes; Parse_Icons refuses shapes on an icon that has one.
Picture Paint_Icon(const Icon& icon, const Scenery& scenery)
{
    if (icon.view.empty())
        return Paint_Icon(icon);
    return Paint_Scenery_View(scenery, icon.view, icon.size, icon.size);
}

} // namespace Picture_Gen
