// The keyboard's chart: its description's reader refuses what it cannot paint, and the painter puts
// each cell's button pictures left and its key caps right, under where the label's text goes.
#include "Key_Chart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Picture_Gen;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Four cells of 100 by 50 texels, of which the two rows fill only the first column. The buttons'
// part ends at 0.4 of a cell, 40 texels in, and the tests below count on these numbers.
const char* const Two_Cells = "chart 200 100 2 2 0.4\n"
                              "row First 46 22 Space Right_Ctrl Enter\n"
                              "row Second 54 40 Up Left Down Right\n";

// Whether any texel of the rectangle is painted (its alpha not zero).
bool Painted(const Picture& p, u32 x0, u32 y0, u32 x1, u32 y1)
{
    // The far edges x1 and y1 are left out, so neighbouring rectangles share no texel. A texel is
    // four bytes with its alpha last, hence the + 3.
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
            if (p.texels[(size_t(y) * p.width + x) * 4 + 3] != 0)
                return true;
    return false;
}

} // namespace

TEST(Key_Chart_Test, Reads_The_Grid_And_Each_Cells_Button_And_Keys)
{
    Key_Chart chart;
    std::string error;
    ASSERT_TRUE(Parse_Key_Chart(std::string("# a comment\n") + Two_Cells, chart, error)) << error;
    EXPECT_EQ(200u, chart.width);
    EXPECT_EQ(100u, chart.height);
    EXPECT_EQ(2u, chart.columns);
    EXPECT_EQ(2u, chart.rows);
    EXPECT_FLOAT_EQ(0.4f, chart.keys_at);
    ASSERT_EQ(2u, chart.cells.size());
    EXPECT_EQ("First", chart.cells[0].name);
    EXPECT_EQ(46u, chart.cells[0].glyph_1);
    EXPECT_EQ(22u, chart.cells[0].glyph_0);
    // An underscore in the description stands for a space: words are split at spaces, so
    // Right_Ctrl is how a key's name of two words stays one key.
    EXPECT_EQ((std::vector<std::string>{"Space", "Right Ctrl", "Enter"}), chart.cells[0].keys);
    EXPECT_EQ(4u, chart.cells[1].keys.size());
}

TEST(Key_Chart_Test, Refuses_A_Description_It_Cannot_Paint)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "no chart"},
        {"row A 1 2 K\n", "line 1: a row before the chart"},
        {"chart 200 100 2 2 0.4\nchart 200 100 2 2 0.4\n", "line 2: a second chart"},
        {"chart 20 100 2 2 0.4\n", "line 1: chart WIDTH HEIGHT COLUMNS ROWS KEYS_AT"},
        {"chart 200 100 2 2 1.5\n", "line 1: chart WIDTH HEIGHT COLUMNS ROWS KEYS_AT"},
        {"chart 200 100 0 2 0.4\n", "line 1: chart WIDTH HEIGHT COLUMNS ROWS KEYS_AT"},
        {"chart 200 100 2 2 0.4\nrow A 1 2\n", "line 2: row NAME GLYPH_1 GLYPH_0 KEY... (one to four keys)"},
        {"chart 200 100 2 2 0.4\nrow A 1 2 K L M N O\n", "line 2: row NAME GLYPH_1 GLYPH_0 KEY... (one to four keys)"},
        {"chart 200 100 2 2 0.4\nrow A 115 2 K\n", "line 2: row NAME GLYPH_1 GLYPH_0 KEY... (one to four keys)"},
        {"chart 200 100 1 1 0.4\nrow A 1 2 K\nrow B 1 2 K\n", "line 3: more rows than the chart's cells"},
        {"chart 200 100 1 1 0.4\ncell A\n", "line 2: unknown word 'cell'"},
    };
    // The whole message is compared, so a change to the reader's wording has to be made in the
    // table too. Lines count from 1; an empty text has no line to blame and its message names
    // none.
    for (const auto& c : cases) {
        Key_Chart chart;
        std::string error;
        EXPECT_FALSE(Parse_Key_Chart(c.text, chart, error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }
}

TEST(Key_Chart_Test, Caps_Show_Arrows_And_Short_Names)
{
    const struct {
        const char* name;
        const char* cap;
    } rows[] = {
        {"Up", "\xE2\x86\x91"},   {"Down", "\xE2\x86\x93"}, {"Left", "\xE2\x86\x90"}, {"Right", "\xE2\x86\x92"},
        {"Right Ctrl", "R Ctrl"}, {"Left Shift", "L Shift"}, {"Space", "Space"},      {"J", "J"},
    };
    // Names come here as the reader leaves them, with spaces. Right alone becomes an arrow while
    // Right Ctrl keeps its second word, so a side is shortened only when a key follows it.
    for (const auto& r : rows)
        EXPECT_EQ(r.cap, Key_Cap_Text(r.name)) << r.name;
}

TEST(Key_Chart_Test, Each_Cell_Shows_Its_Buttons_Left_And_Its_Keys_Under_The_Label)
{
    Key_Chart chart;
    std::string error;
    ASSERT_TRUE(Parse_Key_Chart(Two_Cells, chart, error)) << error;
    Picture p;
    ASSERT_TRUE(Paint_Key_Chart(chart, TESSERY_TEXT_FONT, p, error)) << error;
    ASSERT_EQ(200u, p.width);
    ASSERT_EQ(100u, p.height);
    ASSERT_EQ(size_t(200) * 100 * 4, p.texels.size());
    // Cells are 100 by 50, filled down the first column: the keys begin 40 texels into a cell.
    for (u32 cell = 0; cell < 2; ++cell) {
        SCOPED_TRACE(cell);
        // Both cells lie in the first column, so only the top moves: 0 for the first cell, 50 for
        // the second.
        const u32 top = cell * 50;
        EXPECT_TRUE(Painted(p, 0, top, 40, top + 50)) << "the button pictures";
        EXPECT_TRUE(Painted(p, 40, top + 25, 100, top + 50)) << "the keys";
        // The check stops at row 20 of the cell's 50, five rows short of where the keys are looked
        // for.
        EXPECT_FALSE(Painted(p, 40, top, 100, top + 20)) << "the label's half stays clear";
    }
    EXPECT_FALSE(Painted(p, 100, 0, 200, 100)) << "the second column has no cells";
    Picture again;
    ASSERT_TRUE(Paint_Key_Chart(chart, TESSERY_TEXT_FONT, again, error));
    EXPECT_EQ(p.texels, again.texels) << "the same each build";
    EXPECT_FALSE(Paint_Key_Chart(chart, "/no/such/font.ttf", again, error));
    EXPECT_EQ("cannot read the font '/no/such/font.ttf'", error);
}

// The world's own chart reads and paints.
TEST(Key_Chart_Test, The_Worlds_Chart_Reads_And_Paints)
{
    const char* path = std::getenv("TESSERY_KEY_CHART_ART");
    ASSERT_NE(nullptr, path);
    FILE* file = std::fopen(path, "rb");
    ASSERT_NE(nullptr, file) << path;
    std::string text;
    char buffer[4096];
    // A read of no bytes ends the loop, and a last short block is appended by its own length n.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    Key_Chart chart;
    std::string error;
    ASSERT_TRUE(Parse_Key_Chart(text, chart, error)) << error;
    // The columns fill from the top; only the last column may end early.
    EXPECT_GT(chart.cells.size(), (chart.columns - 1) * chart.rows) << "every column but the last full";
    Picture p;
    ASSERT_TRUE(Paint_Key_Chart(chart, TESSERY_TEXT_FONT, p, error)) << error;
    EXPECT_EQ(chart.width, p.width);

    // The left stick's button is drawn as a stick's, not as the left shoulder beside it: the first
    // picture of its cell (the left part of the cell's buttons) differs from the shoulder's cell's.
    const auto cell_of = [&](const std::string& name) {
        for (size_t i = 0; i < chart.cells.size(); ++i)
            if (chart.cells[i].name == name)
                return i;
        // An assertion that returns cannot stand in a lambda with a result, so a missing name is
        // recorded as a failure and the first cell is used to carry on.
        ADD_FAILURE() << "no cell " << name;
        return size_t(0);
    };
    const u32 cell_w = chart.width / chart.columns, cell_h = chart.height / chart.rows;
    // Just under half of the buttons' part, to keep the second picture out of the comparison. A
    // cell 100 wide with keys at 0.4 gives about 18 texels.
    const u32 first_w = u32(chart.keys_at * float(cell_w) * 0.45f);
    const auto first_picture = [&](size_t cell) {
        std::vector<u8> texels;
        // Cells are numbered down the columns: with 2 rows, cell 3 is in column 1, row 1.
        const u32 x0 = u32(cell / chart.rows) * cell_w, y0 = u32(cell % chart.rows) * cell_h;
        for (u32 y = y0; y < y0 + cell_h; ++y)
            for (u32 x = x0; x < x0 + first_w; ++x)
                for (u32 k = 0; k < 4; ++k)
                    texels.push_back(p.texels[(size_t(y) * p.width + x) * 4 + k]);
        return texels;
    };
    const std::vector<u8> thumb = first_picture(cell_of("KeysLeftThumb"));
    const std::vector<u8> shoulder = first_picture(cell_of("PS3LeftShoulder"));
    // The loop below indexes both by thumb's size.
    ASSERT_EQ(thumb.size(), shoulder.size());
    size_t differing = 0;
    // A texel counts once, when its alpha or its green is more than 64 levels apart; slight
    // differences in shade or smoothing do not count.
    for (size_t i = 0; i < thumb.size(); i += 4)
        differing += std::abs(int(thumb[i + 3]) - int(shoulder[i + 3])) > 64 ||
                     std::abs(int(thumb[i + 1]) - int(shoulder[i + 1])) > 64;
    // Bytes by 4 are texels, and a twentieth of those must differ: more than 45 for a part of 18
    // by 50.
    EXPECT_GT(differing, thumb.size() / 4 / 20) << "the stick's button and the shoulder look alike";
}
