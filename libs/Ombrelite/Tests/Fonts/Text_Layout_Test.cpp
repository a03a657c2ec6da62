// Text layout: words, spaces, line feeds, wrapping (with the ideographic break characters),
// kerning inside words, scale, missing glyphs and the line limit.
#include "Font_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Render/Text_Layout.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Font_Test;

namespace {

// Checks how Text_Layout::Build divides a text into lines and measures them. Each table case
// converts its text to UTF-16 units, builds a freshly reset layout with a font held in memory and
// compares the lines, the widest width, the count of word characters and the stored scales.
// Separate tests cover a font without a question mark, the state after Reset, a text with more
// lines than the record holds and the UTF-8 decoding scratch. A line's first and end are indices
// into the units, with end exclusive, and spaces dropped at a break belong to no line.
struct Line {
    u32 first, end;
    float width;
};

// One text with its settings and the layout expected from it. word_chars leaves out spaces, tabs
// and line feeds but counts a no-break space, so "B", no-break space, "B" gives 3.
struct Layout_Case {
    const char* name;
    std::u16string text;
    float sx, sy, max_width;
    std::vector<Line> lines;
    float widest;
    int word_chars;
};

// Far wider than any text here, so only line feeds start a new line.
const float Any_Width = 999999;

class Text_Layout_Table : public ::testing::TestWithParam<Layout_Case> {};

// Worked example, "scaled_wrap": at scale 2 "AV" is 36 wide, the space 8 and "B" 16, together 60,
// which is over 50. The line ends after "AV", the space at index 2 is dropped and "B" starts the
// next line at index 3. The limit applies to scaled widths; the unscaled 30 would have fitted.
TEST_P(Text_Layout_Table, Lines_Widths_And_Counts)
{
    const Layout_Case& c = GetParam();
    const Memory_Font font(Standard_Glyphs());
    const std::vector<u16> text = Units(c.text);
    Text_Layout layout;
    layout.Reset();
    layout.Build(font.Record(), text.data(), text.data() + text.size(), c.sx, c.sy, c.max_width);

    // A wrong count ends the test before the loop reads lines that Build did not fill. A text of
    // nothing but whitespace still counts as one line, with zero range and width.
    ASSERT_EQ(c.lines.size(), layout.Line_Count());
    for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(c.lines[i].first, layout.lines[i].first) << "line " << i;
        EXPECT_EQ(c.lines[i].end, layout.lines[i].end) << "line " << i;
        EXPECT_FLOAT_EQ(c.lines[i].width, layout.lines[i].width) << "line " << i;
    }
    // The maximum over the lines, not the limit: in "long_word_alone" a word of 54 stays whole
    // although the limit is 20.
    EXPECT_FLOAT_EQ(c.widest, layout.widest_width);
    EXPECT_EQ(c.word_chars, layout.word_chars);
    EXPECT_EQ(c.sx, layout.scale_x);
    EXPECT_EQ(c.sy, layout.scale_y);
}

// Widths in font units: A 10, B 8, V 10, space 4, "?" 6, ideographs 12; "AV" kerns by -2
// inside a word (its first pair for 'V'); the space's kerning before 'A' is not measured.
const Layout_Case k_cases[] = {
    {"kerned_word", u"AV", 1, 1, Any_Width, {{0, 2, 18}}, 18, 2},
    {"words_and_space", u"AV B", 1, 1, Any_Width, {{0, 4, 30}}, 30, 3},
    {"space_kerning_not_measured", u"B A", 1, 1, Any_Width, {{0, 3, 22}}, 22, 2},
    {"wrap_drops_spaces", u"AV  B", 1, 1, 25, {{0, 2, 18}, {4, 5, 8}}, 18, 3},
    {"fits_exactly", u"AV B", 1, 1, 30, {{0, 4, 30}}, 30, 3},
    {"long_word_alone", u"B AVAVAV B", 1, 1, 20, {{0, 1, 8}, {2, 8, 54}, {9, 10, 8}}, 54, 8},
    {"leading_whitespace", u" \t\n B", 1, 1, Any_Width, {{4, 5, 8}}, 8, 1},
    {"empty", u"", 1, 1, Any_Width, {{0, 0, 0}}, 0, 0},
    {"whitespace_only", u"  \x3000 ", 1, 1, Any_Width, {{0, 0, 0}}, 0, 0},
    {"line_feed_at_end", u"B\n", 1, 1, Any_Width, {{0, 1, 8}, {2, 2, 0}}, 8, 1},
    {"empty_lines", u"B\n\nB", 1, 1, Any_Width, {{0, 1, 8}, {2, 2, 0}, {3, 4, 8}}, 8, 2},
    {"spaces_after_line_feed", u"B\n  B", 1, 1, Any_Width, {{0, 1, 8}, {4, 5, 8}}, 8, 2},
    {"spaces_before_line_feed_dropped", u"B  \nB", 1, 1, Any_Width, {{0, 1, 8}, {4, 5, 8}}, 8, 2},
    {"tab_measured_as_question_mark", u"B\tB", 1, 1, Any_Width, {{0, 3, 22}}, 22, 2},
    {"missing_glyph_is_question_mark", u"CC", 1, 1, Any_Width, {{0, 2, 12}}, 12, 2},
    {"no_break_space_joins", u"B\x00A0" u"B", 1, 1, 10, {{0, 3, 20}}, 20, 3},
    {"ideographic_space_breaks", u"\x3042\x3000\x3042", 1, 1, 30, {{0, 1, 12}, {2, 3, 12}}, 12, 2},
    {"ideographic_space_width", u"\x3042\x3000\x3042", 1, 1, Any_Width, {{0, 3, 36}}, 36, 2},
    {"break_after_comma_and_stop", u"\x3042\x3001\x3042\x3002\x3042", 1, 1, 30, {{0, 2, 24}, {2, 4, 24}, {4, 5, 12}},
     24, 5},
    {"break_after_dot_and_exclamation", u"\x3042\x30FB\x3042\xFF01\x3042\x3042", 1, 1, 40,
     {{0, 2, 24}, {2, 4, 24}, {4, 6, 24}}, 24, 6},
    {"no_break_inside_ideographs", u"\x3042\x3042\x3042\x3042", 1, 1, 30, {{0, 4, 48}}, 48, 4},
    {"ideographs_unwrapped", u"\x3042\x3001\x3042\x3002\x3042", 1, 1, Any_Width, {{0, 5, 60}}, 60, 5},
    {"scaled_words", u"AV B", 2, 2, Any_Width, {{0, 4, 60}}, 60, 3},
    {"scaled_wrap", u"AV B", 2, 2, 50, {{0, 2, 36}, {3, 4, 16}}, 36, 3},
    {"scaled_ideographs", u"\x3042\x3001\x3042", 2, 2, 60, {{0, 2, 48}, {2, 3, 24}}, 48, 3},
};

INSTANTIATE_TEST_SUITE_P(Texts, Text_Layout_Table, ::testing::ValuesIn(k_cases),
                         [](const ::testing::TestParamInfo<Layout_Case>& info) { return std::string(info.param.name); });

TEST(Text_Layout, Font_Without_Question_Mark_Measures_Missing_Characters_As_Nothing)
{
    const Memory_Font font(Standard_Glyphs(false));
    const std::vector<u16> text = Units(u"BCB C\tB");
    Text_Layout layout;
    layout.Reset();
    layout.Build(font.Record(), text.data(), text.data() + text.size(), 1, 1, Any_Width);
    ASSERT_EQ(1u, layout.Line_Count());
    // "BCB" 16, space 4, "C" 0, tab 0, "B" 8.
    EXPECT_FLOAT_EQ(28, layout.lines[0].width);
    // Characters measured as nothing still belong to the line, so the range covers all seven
    // units.
    EXPECT_EQ(7, layout.lines[0].end);
}

TEST(Text_Layout, Reset_Clears_And_Marks_The_Scales)
{
    Text_Layout layout;
    // Fills the record with a non-zero pattern first, so the zeros checked below can come only
    // from Reset.
    std::memset(&layout, 0x5A, sizeof(layout));
    layout.Reset();
    EXPECT_EQ(0, layout.widest_width);
    EXPECT_EQ(0, layout.last_line);
    // The last of the 512 lines, to show that the whole array is cleared and not just its start.
    EXPECT_EQ(0, layout.lines[511].end);
    EXPECT_EQ(0, layout.word_chars);
    EXPECT_EQ(-1.0f, layout.scale_x);
    EXPECT_EQ(-1.0f, layout.scale_y);
}

// 600 line feeds make 601 lines, the last one empty. The first 512 are kept, so last_line stops at
// 511, and that line is the "B" at unit 511 x 2 = 1022.
TEST(Text_Layout, Lines_Past_The_Record_Are_Dropped_And_Logged)
{
    const Memory_Font font(Standard_Glyphs());
    std::u16string source;
    for (int i = 0; i < 600; ++i)
        source += u"B\n";
    const std::vector<u16> text = Units(source);
    // Must exist before Build runs to catch its warning. Times and line breaks are stripped so
    // that the message can be compared as a whole.
    JQZ_Core_Dec_2005::Scoped_Log_Capture capture(3, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                         JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines);
    Text_Layout layout;
    layout.Reset();
    // Two different scales, both unlike the -1 left by Reset, so a scale that was overwritten or
    // swapped is noticed.
    layout.Build(font.Record(), text.data(), text.data() + text.size(), 3, 5, Any_Width);

    EXPECT_EQ(511, layout.last_line);
    EXPECT_EQ(511 * 2u, layout.lines[511].first);
    EXPECT_EQ(511 * 2u + 1, layout.lines[511].end);
    EXPECT_EQ(3.0f, layout.scale_x) << "a line was written past the record";
    EXPECT_EQ(5.0f, layout.scale_y);
    // Characters on dropped lines are not counted: 512 of the 600.
    EXPECT_EQ(512, layout.word_chars);
    const std::vector<std::string> lines = capture->Texts();
    // One warning for the whole text, however many lines were dropped.
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("Warning: Text of more than 512 lines; the lines after that are dropped.", lines[0]);
}

TEST(Text_Layout, Scratch_Decodes_Utf8_And_Is_Reused)
{
    const u16 *begin, *end;
    // Six bytes become three units: one for "A", E3 81 82 gives 0x3042 and C2 A0 gives 0xA0. The
    // result is copied into a vector and compared before the next call.
    Text_To_UTF16_Scratch("A\xE3\x81\x82\xC2\xA0", begin, end);
    EXPECT_EQ((std::vector<u16>{'A', 0x3042, 0xA0}), std::vector<u16>(begin, end));
    Text_To_UTF16_Scratch("", begin, end);
    EXPECT_EQ(begin, end);
}

} // namespace
