// Key_Chart: the keyboard's picture on the controls page, a grid of cells in the rows of the page's
// label boxes; each cell shows one pad button's pictures in both label styles and the keys that give
// that button, leaving room on its right for the label box's text.
#pragma once

#include "Picture_Painter.h"

#include <string>
#include <vector>

namespace Picture_Gen {

/// One cell: the label box it stands beside, the button's font pictures (style 1, style 0) and
/// the names of its keys as the game names them ("Space", "Right Ctrl", "Up").
struct Key_Chart_Row {
    std::string name;
    JQZ_ORVO::u32 glyph_1 = 0;
    JQZ_ORVO::u32 glyph_0 = 0;
    std::vector<std::string> keys;
    /// A cell of the menus' own keys: the menu sign stands where a button's label would.
    bool menu = false;
};

/// The picture's size, its grid (cells fill each column top down, then the next column) and where
/// in a cell, as a share of its width, the keys and the label's text begin.
struct Key_Chart {
    JQZ_ORVO::u32 width = 0;
    JQZ_ORVO::u32 height = 0;
    JQZ_ORVO::u32 columns = 0;
    JQZ_ORVO::u32 rows = 0;
    float keys_at = 0.0f;
    std::vector<Key_Chart_Row> cells;
};

/// Reads the chart's description:
///   chart WIDTH HEIGHT COLUMNS ROWS KEYS_AT   the picture's texels (64 to 2048), its grid and the
///                                             share of a cell's width left of its keys (0 to 1)
///   row NAME GLYPH_1 GLYPH_0 KEY...           the next cell: its label box, its button's font
///                                             pictures (0 to 114) and one to four keys, "_" for a
///                                             space in a key's name
/// On a fault returns false with error ("line N: ...").
bool Parse_Key_Chart(const std::string& text, Key_Chart& out, std::string& error);

/// What a key's cap shows for its name: an arrow for the arrow keys, "R Ctrl" for "Right Ctrl",
/// else the name.
std::string Key_Cap_Text(const std::string& name);

/// True when the font draws pictures a and b alike (a cell shows one for both).
bool Same_Button_Picture(JQZ_ORVO::u32 a, JQZ_ORVO::u32 b);

/// The chart painted with the text font at font_path (key names and the letters of the button
/// pictures) on a clear picture; false with error when the font cannot be read.
bool Paint_Key_Chart(const Key_Chart& chart, const std::string& font_path, Picture& out, std::string& error);

} // namespace Picture_Gen
