// Key_Chart: the keyboard's chart of the controls page, read from its description and painted with
// the font's button pictures and key caps lettered in the text font.
#include "Key_Chart.h"

#include "Description_Lines.h"
#include "Symbol_Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace Picture_Gen {

namespace {

struct Chart_Colour {
    float r, g, b;
};

// The colours of the pad's and the old keyboard's pictures: light caps lettered dark, the buttons
// light on a dark plate.
constexpr Chart_Colour Chart_Light = {0.75f, 0.78f, 0.85f};
constexpr Chart_Colour Chart_Plate = {0.32f, 0.34f, 0.4f};
constexpr Chart_Colour Chart_Dark = {0.12f, 0.13f, 0.16f};
constexpr u32 Chart_Max_Keys = 4;

bool Chart_Number(const std::string& word, float& out)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && end && *end == 0 && std::isfinite(out);
}

bool Chart_Count(const std::string& word, u32 low, u32 high, u32& out)
{
    float value = 0;
    if (!Chart_Number(word, value) || value != std::floor(value) || value < float(low) || value > float(high))
        return false;
    out = u32(value);
    return true;
}

// The picture and the cell being painted: nothing is painted outside the cell.
struct Chart_Canvas {
    Picture& p;
    s32 x0, y0, x1, y1;
};

// Blends colour over texel (x, y) by coverage (0 to 255); outside the cell nothing.
void Chart_Blend(Chart_Canvas& cell, s32 x, s32 y, Chart_Colour colour, u32 coverage)
{
    Picture& p = cell.p;
    if (x < cell.x0 || y < cell.y0 || x >= cell.x1 || y >= cell.y1 || coverage == 0)
        return;
    u8* t = &p.texels[(size_t(y) * p.width + u32(x)) * 4];
    const float a = float(coverage) / 255.0f, under = float(t[3]) / 255.0f;
    const float out_a = a + under * (1.0f - a);
    const float c[3] = {colour.b, colour.g, colour.r};
    for (int i = 0; i < 3; ++i) {
        const float below = float(t[i]) / 255.0f;
        const float mixed = (c[i] * a + below * under * (1.0f - a)) / out_a;
        t[i] = u8(std::lround(std::clamp(mixed, 0.0f, 1.0f) * 255.0f));
    }
    t[3] = u8(std::lround(out_a * 255.0f));
}

void Chart_Fill(Chart_Canvas& p, s32 x0, s32 y0, s32 x1, s32 y1, Chart_Colour colour)
{
    for (s32 y = y0; y < y1; ++y)
        for (s32 x = x0; x < x1; ++x)
            Chart_Blend(p, x, y, colour, 255);
}

// The code points of UTF-8 text (the arrows are three bytes each).
std::vector<u32> Chart_Code_Points(const std::string& text)
{
    std::vector<u32> codes;
    for (size_t i = 0; i < text.size();) {
        const u8 c = u8(text[i]);
        const u32 extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        u32 code = extra == 0 ? c : c & (0x3Fu >> extra);
        for (u32 k = 1; k <= extra && i + k < text.size(); ++k)
            code = code << 6 | (u8(text[i + k]) & 0x3Fu);
        codes.push_back(code);
        i += 1 + extra;
    }
    return codes;
}

// The pen's advance of text at the face's size, in texels.
s32 Chart_Text_Width(FT_Face face, const std::string& text)
{
    s32 width = 0;
    for (u32 code : Chart_Code_Points(text))
        if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0)
            width += s32(face->glyph->advance.x >> 6);
    return width;
}

// Text in colour with its base line at y, from x.
void Chart_Write(Chart_Canvas& p, FT_Face face, const std::string& text, s32 x, s32 y, Chart_Colour colour)
{
    for (u32 code : Chart_Code_Points(text)) {
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        for (u32 row = 0; row < g->bitmap.rows; ++row)
            for (u32 col = 0; col < g->bitmap.width; ++col)
                Chart_Blend(p, x + g->bitmap_left + s32(col), y - g->bitmap_top + s32(row), colour,
                      g->bitmap.buffer[row * u32(std::abs(g->bitmap.pitch)) + col]);
        x += s32(g->advance.x >> 6);
    }
}

// A font picture of size texels with its top-left corner at (x, y).
void Chart_Button(Chart_Canvas& p, FT_Face face, u32 glyph, s32 x, s32 y, u32 size)
{
    const Font_Gen::Image symbol = Font_Gen::Draw_Symbol(glyph, size, face);
    for (u32 py = 0; py < symbol.height; ++py)
        for (u32 px = 0; px < symbol.width; ++px)
            Chart_Blend(p, x + s32(px), y + s32(py), Chart_Light, symbol.Alpha(px, py));
}

} // namespace

bool Parse_Key_Chart(const std::string& text, Key_Chart& out, std::string& error)
{
    out = Key_Chart{};
    Description_Lines lines(text);
    std::vector<std::string> words;
    bool have_chart = false;
    while (lines.Next(words)) {
        if (words[0] == "chart") {
            if (have_chart)
                return lines.Fail("a second chart", error);
            if (words.size() != 6 || !Chart_Count(words[1], 64, 2048, out.width) ||
                !Chart_Count(words[2], 64, 2048, out.height) || !Chart_Count(words[3], 1, 4, out.columns) ||
                !Chart_Count(words[4], 1, 16, out.rows) || !Chart_Number(words[5], out.keys_at) || out.keys_at <= 0.0f ||
                out.keys_at >= 1.0f)
                return lines.Fail("chart WIDTH HEIGHT COLUMNS ROWS KEYS_AT", error);
            have_chart = true;
        } else if (words[0] == "row" || words[0] == "menu") {
            if (!have_chart)
                return lines.Fail("a row before the chart", error);
            Key_Chart_Row row;
            row.menu = words[0] == "menu";
            if (words.size() < 5 || words.size() > 4 + Chart_Max_Keys || !Chart_Count(words[2], 0, 114, row.glyph_1) ||
                !Chart_Count(words[3], 0, 114, row.glyph_0))
                return lines.Fail(words[0] + " NAME GLYPH_1 GLYPH_0 KEY... (one to four keys)", error);
            if (out.cells.size() == size_t(out.columns) * out.rows)
                return lines.Fail("more rows than the chart's cells", error);
            row.name = words[1];
            for (size_t i = 4; i < words.size(); ++i) {
                std::string key = words[i];
                std::replace(key.begin(), key.end(), '_', ' ');
                row.keys.push_back(key);
            }
            out.cells.push_back(row);
        } else {
            return lines.Fail("unknown word '" + words[0] + "'", error);
        }
    }
    if (!have_chart) {
        error = "no chart";
        return false;
    }
    return true;
}

std::string Key_Cap_Text(const std::string& name)
{
    if (name == "Up")
        return "\xE2\x86\x91";
    if (name == "Down")
        return "\xE2\x86\x93";
    if (name == "Left")
        return "\xE2\x86\x90";
    if (name == "Right")
        return "\xE2\x86\x92";
    if (name.rfind("Right ", 0) == 0)
        return "R " + name.substr(6);
    if (name.rfind("Left ", 0) == 0)
        return "L " + name.substr(5);
    return name;
}

bool Same_Button_Picture(u32 a, u32 b) { return Font_Gen::Symbols_Look_Alike(a, b); }

bool Paint_Key_Chart(const Key_Chart& chart, const std::string& font_path, Picture& out, std::string& error)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType does not start";
        return false;
    }
    if (FT_New_Face(library, font_path.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        error = "cannot read the font '" + font_path + "'";
        return false;
    }
    out.width = chart.width;
    out.height = chart.height;
    out.texels.assign(size_t(chart.width) * chart.height * 4, 0);
    const s32 cell_w = s32(chart.width / chart.columns), cell_h = s32(chart.height / chart.rows);
    // The buttons stand left, both styles side by side across the cell's height; the keys take the
    // lower half of the rest, under the label's text.
    const s32 keys_x = s32(std::lround(chart.keys_at * float(cell_w)));
    const s32 cap_h = s32(float(cell_h) * 0.4f), gap = std::max(2, cell_h / 12);
    const u32 button = u32(std::max(1, std::min(s32(float(cell_h) * 0.62f), (keys_x - 5 * gap) / 2)));
    for (size_t i = 0; i < chart.cells.size(); ++i) {
        const Key_Chart_Row& row = chart.cells[i];
        const s32 x0 = s32(i / chart.rows) * cell_w, y0 = s32(i % chart.rows) * cell_h;
        Chart_Canvas buttons = {out, x0, y0, x0 + keys_x, y0 + cell_h};
        Chart_Canvas keys = {out, x0 + keys_x, y0, x0 + cell_w, y0 + cell_h};
        const s32 button_y = y0 + (cell_h - s32(button)) / 2;
        const s32 left = std::max(gap, (keys_x - 2 * s32(button) - 3 * gap) / 2);
        Chart_Fill(buttons, x0 + left - gap, button_y - gap, x0 + left + 2 * s32(button) + 2 * gap,
                   button_y + s32(button) + gap, Chart_Plate);
        Chart_Button(buttons, face, row.glyph_1, x0 + left, button_y, button);
        Chart_Button(buttons, face, row.glyph_0, x0 + left + s32(button) + gap, button_y, button);
        // A menu cell's sign, three bars, stands in the upper half where a button's label would: the
        // same in every language.
        if (row.menu) {
            const s32 bar = std::max(2, cap_h / 6), sign_w = cap_h + cap_h / 2;
            const s32 sign_top = y0 + (cell_h / 2 - 5 * bar) / 2;
            for (s32 b = 0; b < 3; ++b)
                Chart_Fill(keys, x0 + keys_x, sign_top + 2 * b * bar, x0 + keys_x + sign_w, sign_top + (2 * b + 1) * bar,
                           Chart_Light);
        }
        // The caps: a dark edge round a light face, the name in the middle.
        FT_Set_Pixel_Sizes(face, 0, u32(float(cap_h) * 0.62f));
        s32 x = x0 + keys_x;
        const s32 cap_top = y0 + cell_h / 2 + (cell_h / 2 - cap_h) / 2;
        for (const std::string& key : row.keys) {
            const std::string text = Key_Cap_Text(key);
            const s32 text_w = Chart_Text_Width(face, text);
            const s32 cap_w = std::max(cap_h, text_w + cap_h / 2);
            Chart_Fill(keys, x, cap_top, x + cap_w, cap_top + cap_h, Chart_Dark);
            Chart_Fill(keys, x + 2, cap_top + 2, x + cap_w - 2, cap_top + cap_h - 2, Chart_Light);
            const s32 base_line = cap_top + cap_h / 2 + s32(face->size->metrics.ascender >> 6) * 2 / 5;
            Chart_Write(keys, face, text, x + (cap_w - text_w) / 2, base_line, Chart_Dark);
            x += cap_w + gap;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

} // namespace Picture_Gen
