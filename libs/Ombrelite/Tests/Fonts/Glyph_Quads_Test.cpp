// Glyph placement: quad corners from offsets, sizes, advances and kerning (spaces included),
// block and line alignment, line spacing, the clip band, modifiers and a full writer.
#include "Font_Test_Support.h"

#include "Render/Font_Object.h"
#include "Render/Text_Layout.h"

#include <gtest/gtest.h>

using namespace Font_Test;
using JQZ_ORVO::Vec2;

namespace {

// Checks where Write_Glyph_Quads puts each glyph of a laid-out text. Place turns a text into
// UTF-16 units, builds a Text_Layout from them and hands both to Write_Glyph_Quads, which sends
// its quads to a Quad_Recorder. The layout must be reset and built from the same text and font
// before any quad is written. The table cases compare the recorded corners with hand-worked ones;
// the tests after it cover clipping, a modifier, a full writer and a layout that doesn't fit its
// text. A quad is kept as two opposite corners, the low one first, with y growing upwards.
struct Quad {
    float x0, y0, x1, y1;
};

/// Keeps every quad; full after capacity quads.
class Quad_Recorder : public Character_Writer {
public:
    explicit Quad_Recorder(u32 capacity = 100000) : m_capacity(capacity) {}
    // Follows the writer's contract: true means full and the quad was not taken, false means it
    // was stored. Corners 0 and 3 are diagonal, so they are enough to describe an upright
    // rectangle.
    bool Write_Quad(const float[4], const Vec2 corners[4], const Font_Glyph& glyph) override
    {
        if (quads.size() >= m_capacity)
            return true;
        quads.push_back({corners[0].x, corners[0].y, corners[3].x, corners[3].y});
        glyphs.push_back(&glyph);
        return false;
    }
    std::vector<Quad> quads;
    std::vector<const Font_Glyph*> glyphs;

private:
    u32 m_capacity;
};

// What a case varies besides the position. The scale and maximum width go to the layout; the rest
// goes to the placement.
struct Placement {
    std::u16string text;
    Vec2 scale;
    float max_width;
    // The first two move the whole block against the position, line_align moves each line inside
    // the widest one. 0, 1 and 2 mean factors of 0, a half and 1; a value out of range counts as
    // 0.
    u32 horizontal, vertical, line_align;
    float line_spacing;
};

const float White[4] = {1, 1, 1, 1};

// The default clip band is far wider than any position used here, so lines drop out only in tests
// that pass their own band.
std::vector<Quad> Place(const Memory_Font& font, const Placement& p, Vec2 position, float clip_min = -10000,
                        float clip_max = 10000, Character_Modifier* modifier = nullptr)
{
    const std::vector<u16> text = Units(p.text);
    Text_Layout layout;
    layout.Reset();
    // Only Build is given the scale; Write_Glyph_Quads has no parameter for it and depends on what
    // the layout recorded.
    layout.Build(font.Record(), text.data(), text.data() + text.size(), p.scale.x, p.scale.y, p.max_width);
    Quad_Recorder recorder;
    Write_Glyph_Quads(font.Record(), recorder, text.data(), text.data() + text.size(), layout, position, White,
                      p.horizontal, p.vertical, p.line_align, p.line_spacing, modifier, clip_min, clip_max);
    return recorder.quads;
}

void Expect_Quads(const std::vector<Quad>& expected, const std::vector<Quad>& actual, const char* what)
{
    // Stops here on a different count, since the loop indexes both vectors by the expected size.
    // The ASSERT leaves only this function, so the calling test goes on.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(expected[i].x0, actual[i].x0) << what << " quad " << i;
        EXPECT_FLOAT_EQ(expected[i].y0, actual[i].y0) << what << " quad " << i;
        EXPECT_FLOAT_EQ(expected[i].x1, actual[i].x1) << what << " quad " << i;
        EXPECT_FLOAT_EQ(expected[i].y1, actual[i].y1) << what << " quad " << i;
    }
}

struct Placement_Case {
    const char* name;
    Placement placement;
    std::vector<Quad> quads; ///< at position (100, 50)
};

class Glyph_Quads_Table : public ::testing::TestWithParam<Placement_Case> {};

// Worked example, "centred_block": "AV B" is 18 + 4 + 8 = 30 wide, so the block starts at 100 - 15
// = 85. A stands at 85 + 1 = 86, V at 85 + 10 - 2 + 0.5 = 93.5 and B at 85 + 22 = 107. The line's
// y is 50 - 1 = 49, which puts B, 2 lower, at 47.
TEST_P(Glyph_Quads_Table, Corners)
{
    const Memory_Font font(Standard_Glyphs());
    Expect_Quads(GetParam().quads, Place(font, GetParam().placement, {100, 50}), GetParam().name);
}

// A: offset (1, 0), 8 x 12, advance 10; B: (0, -2), 8 x 12, advance 8; V: (0.5, -1), 9 x 12;
// "AV" kerns by -2, a space before 'A' by -1. One line of spacing s at scale sy is sy x s high
// and the first line's y is y + factor x block height - line height.
const Placement_Case k_placements[] = {
    {"kerned_pair", {u"AV", {1, 1}, 999999, 0, 0, 0, 1}, {{101, 49, 109, 61}, {108.5f, 48, 117.5f, 60}}},
    {"kerning_after_space", {u"B A", {1, 1}, 999999, 0, 0, 0, 1}, {{100, 47, 108, 59}, {112, 49, 120, 61}}},
    {"scaled_two", {u"AV", {2, 2}, 999999, 0, 0, 0, 1}, {{102, 48, 118, 72}, {117, 46, 135, 70}}},
    {"centred_block", {u"AV B", {1, 1}, 999999, 1, 0, 0, 1}, {{86, 49, 94, 61}, {93.5f, 48, 102.5f, 60}, {107, 47, 115, 59}}},
    {"right_block_standing", {u"B", {1, 1}, 999999, 2, 2, 0, 1}, {{92, 48, 100, 60}}},
    {"alignment_out_of_range_is_zero", {u"B", {1, 1}, 999999, 7, 0xFFFFFFFF, 3, 1}, {{100, 47, 108, 59}}},
    {"right_aligned_lines", {u"AV B", {1, 1}, 20, 0, 0, 2, 2}, {{101, 48, 109, 60}, {108.5f, 47, 117.5f, 59}, {110, 44, 118, 56}}},
    {"centred_lines_spaced", {u"AV\nB", {1, 1}, 999999, 0, 1, 1, 3}, {{101, 50, 109, 62}, {108.5f, 49, 117.5f, 61}, {105, 45, 113, 57}}},
    {"leading_spaces_not_drawn", {u"  B", {1, 1}, 999999, 0, 0, 0, 1}, {{100, 47, 108, 59}}},
    {"missing_glyph_draws_question_mark", {u"CB", {1, 1}, 999999, 0, 0, 0, 1}, {{100, 49, 106, 61}, {106, 47, 114, 59}}},
    {"no_break_space_draws_space_glyph", {u"B\x00A0" u"B", {1, 1}, 999999, 0, 0, 0, 1},
     {{100, 47, 108, 59}, {108, 49, 108, 49}, {112, 47, 120, 59}}},
    {"empty_lines_keep_their_place", {u"B\n\nB", {1, 1}, 999999, 0, 0, 0, 1}, {{100, 47, 108, 59}, {100, 45, 108, 57}}},
};

// The case name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, Glyph_Quads_Table, ::testing::ValuesIn(k_placements),
                         [](const ::testing::TestParamInfo<Placement_Case>& info) { return std::string(info.param.name); });

TEST(Glyph_Quads, Whitespace_And_Empty_Texts_Write_Nothing)
{
    const Memory_Font font(Standard_Glyphs());
    for (const char16_t* text : {u"", u"   ", u"\n\n", u"\t\x3000"})
        EXPECT_TRUE(Place(font, {text, {1, 1}, 999999, 0, 0, 0, 1}, {0, 0}).empty());
}

// With no "?" to stand in, C gives neither a quad nor an advance: the second B starts at 8, right
// where the first ends.
TEST(Glyph_Quads, Font_Without_Question_Mark_Draws_Nothing_For_Missing_Characters)
{
    const Memory_Font font(Standard_Glyphs(false));
    Expect_Quads({{0, -3, 8, 9}, {8, -3, 16, 9}}, Place(font, {u"BCB", {1, 1}, 999999, 0, 0, 0, 1}, {0, 0}),
                 "missing");
}

TEST(Glyph_Quads, Clip_Band_Skips_Lines_But_Keeps_Their_Place)
{
    const Memory_Font font(Standard_Glyphs());
    // Scale y 10, spacing 3: lines at y 30, 0 and -30; a line is drawn when clip min <= y + 10
    // and y - 10 <= clip max. B stands 2 below the line and is 12 high.
    const Placement p{u"B\nB\nB", {1, 10}, 999999, 0, 0, 0, 3};
    EXPECT_EQ(3u, Place(font, p, {0, 60}).size());
    // The band is tested against the line's y and the scale, not against the glyph. The bottom B
    // spans -50 to 70 and so crosses 0, yet it is skipped because -30 + 10 is below 0.
    Expect_Quads({{0, -20, 8, 100}}, Place(font, p, {0, 60}, 0, 0), "middle line only");
    Expect_Quads({{0, 10, 8, 130}}, Place(font, p, {0, 60}, 40, 10000), "top line at its edge");
    Expect_Quads({{0, -50, 8, 70}}, Place(font, p, {0, 60}, -10000, -40), "bottom line at its edge");
    // Half a unit past the edge: the top line reaches 30 + 10 = 40 only, although its B extends to
    // 130.
    EXPECT_TRUE(Place(font, p, {0, 60}, 40.5f, 10000).empty());
}

/// Hides every second character, lifts the others by 100, and records what it saw.
class Test_Modifier : public Character_Modifier {
public:
    void Modify(u32 code, Vec2 corners[4], float colour[4], u32 index, JQZ_ORVO::s32 word_chars,
                const float r[4]) override
    {
        codes.push_back(code);
        indices.push_back(index);
        // The parameter hides the member of the same name, hence this->. Like rect, it keeps the
        // value of the last call.
        this->word_chars = word_chars;
        std::copy(r, r + 4, rect);
        // An alpha of 0 is what makes the placement leave the quad out; the corners are moved all
        // the same.
        if (index % 2)
            colour[3] = 0;
        for (int i = 0; i < 4; ++i)
            corners[i].y += 100;
    }
    std::vector<u32> codes, indices;
    // Starts at a value no count can have, so a modifier that was never called shows up.
    JQZ_ORVO::s32 word_chars = -1;
    float rect[4] = {};
};

// The index counts visible characters across lines: the space and the line feed take no number, so
// the B on the second line is 3.
TEST(Glyph_Quads, Modifier_Sees_Each_Visible_Character_And_May_Hide_It)
{
    const Memory_Font font(Standard_Glyphs());
    Test_Modifier modifier;
    const std::vector<Quad> quads =
        Place(font, {u"AV B\nB", {1, 2}, 999999, 1, 0, 0, 1}, {100, 50}, -10000, 10000, &modifier);
    EXPECT_EQ((std::vector<u32>{'A', 'V', 'B', 'B'}), modifier.codes);
    EXPECT_EQ((std::vector<u32>{0, 1, 2, 3}), modifier.indices);
    EXPECT_EQ(4, modifier.word_chars);
    // Widest 30, two lines of height 2: left 85, first line's y 48, block height 4.
    EXPECT_FLOAT_EQ(85, modifier.rect[0]);
    EXPECT_FLOAT_EQ(48, modifier.rect[1]);
    EXPECT_FLOAT_EQ(115, modifier.rect[2]);
    EXPECT_FLOAT_EQ(52, modifier.rect[3]);
    // V and the second B have odd indices and are hidden. A's y is 48 + 100 = 148 and its height
    // 12 x 2 = 24; the first B stands 2 x 2 lower, at 144. Their x values still allow for the
    // hidden V.
    Expect_Quads({{86, 148, 94, 172}, {85 + 22, 144, 115, 168}}, quads, "A and the first B");
}

// The recorder takes A and V and answers true to the third quad.
TEST(Glyph_Quads, Full_Writer_Stops_Placement)
{
    const Memory_Font font(Standard_Glyphs());
    const std::vector<u16> text = Units(u"AVB B");
    Text_Layout layout;
    layout.Reset();
    layout.Build(font.Record(), text.data(), text.data() + text.size(), 1, 1, 999999);
    Quad_Recorder recorder(2);
    Write_Glyph_Quads(font.Record(), recorder, text.data(), text.data() + text.size(), layout, {0, 0}, White, 0, 0,
                      0, 1, nullptr, -10000, 10000);
    EXPECT_EQ(2u, recorder.quads.size());
}

// The layout describes three lines, units 0 to 1, 2 to 3 and 4 to 8, but the short text has three
// units. The first two lines fit and give one B each; the third starts past the end and must give
// nothing.
TEST(Glyph_Quads, Layout_Not_Matching_The_Text_Reads_Nothing_Outside_It)
{
    const Memory_Font font(Standard_Glyphs());
    const std::vector<u16> long_text = Units(u"B\nB\nBBBB");
    Text_Layout layout;
    layout.Reset();
    layout.Build(font.Record(), long_text.data(), long_text.data() + long_text.size(), 1, 1, 999999);
    const std::vector<u16> short_text = Units(u"B\nB");
    Quad_Recorder recorder;
    Write_Glyph_Quads(font.Record(), recorder, short_text.data(), short_text.data() + short_text.size(), layout,
                      {0, 0}, White, 0, 0, 0, 1, nullptr, -10000, 10000);
    EXPECT_EQ(2u, recorder.quads.size());
    layout.last_line = 100000; // a caller's damaged record
    // Without this the count below would include the quads of the first run.
    recorder.quads.clear();
    Write_Glyph_Quads(font.Record(), recorder, short_text.data(), short_text.data() + short_text.size(), layout,
                      {0, 0}, White, 0, 0, 0, 1, nullptr, -10000, 10000);
    EXPECT_EQ(2u, recorder.quads.size());
}

} // namespace
