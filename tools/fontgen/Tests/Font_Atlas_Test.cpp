// Tests of the font atlases made from Debian's fonts: where each glyph's texels lie, and the grid.
#include "Font_Atlas.h"
#include "Symbol_Glyphs.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using Font_Gen::Glyph_Entry;
using Font_Gen::Image;
using JQZ_ORVO::u32;

namespace {

// The greatest alpha over a rectangle of texels [x0, x1) x [y0, y1).
int Max_Alpha(const Image& image, u32 x0, u32 y0, u32 x1, u32 y1)
{
    int best = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
            best = std::max(best, static_cast<int>(image.Alpha(x, y)));
    return best;
}

} // namespace

TEST(Font_Atlas_Test, Every_Drawn_Glyph_Has_Its_Own_Inked_Rectangle_And_The_Others_Are_Marked_Missing)
{
    Font_Gen::Packed_Font font;
    std::string error;
    ASSERT_TRUE(Font_Gen::Pack_Font(TESSERY_TEXT_FONT, 24, 512, 512, font, error)) << error;
    ASSERT_EQ(256u, font.glyphs.size());
    ASSERT_EQ(Font_Gen::Extended_Count, font.extended.size());
    const struct {
        u32 code;
        bool drawn;
        bool inked;
    } cases[] = {
        {0, false, false}, {31, false, false}, {' ', true, false}, {'A', true, true}, {'g', true, true},
        {'~', true, true}, {127, false, false}, {159, false, false}, {0xE9, true, true}, {0xFF, true, true},
        // The Latin Extended-A letters of the second page: the French "œ" and "Œ", the Czech "ř".
        {0x153, true, true}, {0x152, true, true}, {0x159, true, true}, {0x17F, true, true},
    };
    for (const auto& c : cases) {
        const Glyph_Entry& g = c.code < 256 ? font.glyphs[c.code] : font.extended[c.code - 256];
        if (!c.drawn) {
            EXPECT_EQ(-1.0f, g.advance) << c.code;
            continue;
        }
        EXPECT_GT(g.advance, 0.0f) << c.code;
        if (!c.inked) {
            EXPECT_EQ(0.0f, g.width) << c.code;
            continue;
        }
        // The rectangle is the glyph's size in lines times the line's texels, inside the atlas, and
        // holds ink; no glyph is taller than a line or far wider.
        ASSERT_GT(g.width, 0.0f) << c.code;
        EXPECT_FLOAT_EQ(g.width * font.line_pixels, (g.right_u - g.left_u) * 512) << c.code;
        EXPECT_FLOAT_EQ(g.height * font.line_pixels, (g.bottom_v - g.top_v) * 512) << c.code;
        EXPECT_LE(g.y_offset + g.height, 1.0f) << c.code;
        EXPECT_LT(g.width, 1.5f) << c.code;
        ASSERT_LE(g.right_u, 1.0f);
        ASSERT_LE(g.bottom_v, 1.0f);
        EXPECT_GT(Max_Alpha(font.atlas, static_cast<u32>(g.left_u * 512), static_cast<u32>(g.top_v * 512),
                            static_cast<u32>(g.right_u * 512), static_cast<u32>(g.bottom_v * 512)),
                  128)
            << c.code;
    }
    // One line at 24 pixels is a little more than 24 texels. Offsets run up from the line's bottom:
    // capitals stand on the base line above it, a descender reaches below the base line but stays
    // in the line, and a capital's top is near the line's top.
    EXPECT_GT(font.line_pixels, 24.0f);
    EXPECT_LT(font.line_pixels, 36.0f);
    EXPECT_FLOAT_EQ(font.glyphs['A'].y_offset, font.glyphs['B'].y_offset);
    EXPECT_GT(font.glyphs['A'].y_offset, 0.1f);
    EXPECT_LT(font.glyphs['g'].y_offset, font.glyphs['A'].y_offset);
    EXPECT_GE(font.glyphs['g'].y_offset, 0.0f);
    EXPECT_GT(font.glyphs['A'].y_offset + font.glyphs['A'].height, 0.7f);
    // Glyph rectangles do not overlap.
    const Glyph_Entry& a = font.glyphs['A'];
    const Glyph_Entry& b = font.glyphs['B'];
    EXPECT_TRUE(a.right_u <= b.left_u || b.right_u <= a.left_u || a.bottom_v <= b.top_v || b.bottom_v <= a.top_v);

    // Too small an atlas is refused, not overrun.
    EXPECT_FALSE(Font_Gen::Pack_Font(TESSERY_TEXT_FONT, 24, 64, 64, font, error));
    EXPECT_NE(std::string::npos, error.find("do not fit")) << error;
    EXPECT_FALSE(Font_Gen::Pack_Font("/no/such/font.ttf", 24, 512, 256, font, error));
}

TEST(Font_Atlas_Test, Grid_Holds_Each_Code_In_Its_Cell_With_A_Solid_First_Cell)
{
    Image grid;
    std::string error;
    ASSERT_TRUE(Font_Gen::Grid_Font(TESSERY_MONO_FONT, 16, grid, error)) << error;
    ASSERT_EQ(256u, grid.width);
    ASSERT_EQ(128u, grid.height);
    auto cell = [&](u32 code) {
        const u32 i = code - 32;
        return Max_Alpha(grid, (i % 16) * 16, (i / 16) * 16, (i % 16) * 16 + 16, (i / 16) * 16 + 16);
    };
    EXPECT_EQ(255, grid.Alpha(2, 1)); // the console's solid texel, in the cell of the space
    for (u32 code : {'!', 'A', 'Z', 'a', 'z', '0', '~'})
        EXPECT_GT(cell(code), 128) << code;
    EXPECT_EQ(0, cell(127));
    // 'l' is one narrow stroke: ink in its cell's left part, none at the right edge (the console
    // advances 0.6 of a cell per character).
    const u32 l = 'l' - 32;
    EXPECT_EQ(0, Max_Alpha(grid, (l % 16) * 16 + 11, (l / 16) * 16, (l % 16) * 16 + 16, (l / 16) * 16 + 16));

    const std::vector<JQZ_ORVO::u8> dds = Font_Gen::DDS_File(grid);
    ASSERT_EQ(128u + 256 * 128 * 4, dds.size());
    EXPECT_EQ(0, std::memcmp(dds.data(), "DDS ", 4));
}

// The pictures the texts and the level map draw: each has its own inked square in the atlas,
// clear of every text glyph, and pictures that differ in meaning differ in their texels.
TEST(Font_Atlas_Test, Pictures_Are_Packed_Inked_And_Distinct)
{
    Font_Gen::Packed_Font font;
    std::string error;
    ASSERT_TRUE(Font_Gen::Pack_Font(TESSERY_TEXT_FONT, 24, 512, 512, font, error)) << error;
    ASSERT_EQ(Font_Gen::Symbol_Count, font.symbols.size());
    auto texels = [&](const Glyph_Entry& g) {
        std::vector<int> out;
        for (u32 y = static_cast<u32>(g.top_v * 512); y < static_cast<u32>(g.bottom_v * 512); ++y)
            for (u32 x = static_cast<u32>(g.left_u * 512); x < static_cast<u32>(g.right_u * 512); ++x)
                out.push_back(font.atlas.Alpha(x, y));
        return out;
    };
    auto overlap = [](const Glyph_Entry& a, const Glyph_Entry& b) {
        return a.left_u < b.right_u && b.left_u < a.right_u && a.top_v < b.bottom_v && b.top_v < a.bottom_v;
    };
    // Map markers, button glyphs of both styles, the volume bar, list arrows, symbols of texts.
    const u32 used[] = {0, 22, 23, 24, 37, 41, 42, 43, 46, 56, 57, 59, 63, 64, 66, 70, 75, 76, 77, 80,
                        81, 83, 84, 85, 86, 90, 96, 97, 100, 101, 102};
    for (u32 n : used) {
        const Glyph_Entry& g = font.symbols[n];
        ASSERT_GT(g.advance, 0.0f) << n;
        ASSERT_GT(g.width, 0.0f) << n;
        EXPECT_LE(g.y_offset + g.height, 1.0f) << n;
        EXPECT_GE(g.y_offset, 0.0f) << n;
        const std::vector<int> ink = texels(g);
        EXPECT_GT(*std::max_element(ink.begin(), ink.end()), 200) << n;
        for (u32 code : {u32('A'), u32('g'), u32('W'), 0xFFu})
            EXPECT_FALSE(overlap(g, font.glyphs[code])) << n << " " << code;
    }
    // Pictures that must be told apart on one screen.
    const std::pair<u32, u32> apart[] = {{76, 77}, {81, 82}, {84, 85}, {22, 23}, {41, 42}, {70, 71}, {101, 102},
                                         {86, 90}, {83, 100}};
    for (const auto& [a, b] : apart)
        EXPECT_NE(texels(font.symbols[a]), texels(font.symbols[b])) << a << " " << b;
    // The volume bar's pieces join: they advance by exactly their width.
    EXPECT_FLOAT_EQ(font.symbols[72].width, font.symbols[72].advance);
    EXPECT_GT(font.symbols[22].advance, font.symbols[22].width);
}
