// The texts the menus laid out this step, read back from their text nodes as the font writer placed
// their glyphs (in menu units: x from -16/9 to 16/9 across the picture, y from -1 to 1), and the
// checks of a screen's layout over them.
#pragma once

#include "Base/Types.h"
#include "Engine/Scene_Stream.h"
#include "Render/Font_Record.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {
class Font_Object;
}
class Menu_Background;
class Menu_Font_Cache;
class Menu_Manager;

namespace Layout_Check {

/// A rectangle of the picture, named for the messages; a text on it must keep margin clear of its
/// edges (a drawn panel's text that touches its edge looks cut off).
struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string name;
    float margin = 0;
};

/// What a text keeps clear of a drawn panel's edges: three pixels of the smallest picture (640 x
/// 360), where a letter flush on the edge loses its last column against what lies beyond.
constexpr float Panel_Margin = 3.0f * 2.0f / 360.0f;

/// One text node of the step: its glyphs' ink rectangles, their union and the text they spell.
struct Drawn_Text {
    std::string text;
    std::vector<Rect> glyphs;
    /// Each glyph's character as text reads it ("{n}" for a button's picture).
    std::vector<std::string> characters;
    Rect bounds;
    /// The highest alpha its glyphs are drawn with.
    float alpha = 0.0f;
};

/// The menus' font of the built data, with the way back from a glyph's place in the atlas to its
/// character.
class Built_Font {
public:
    Built_Font();
    ~Built_Font();
    /// From the initial resource set (loaded); false when it has no menu font.
    bool Load();
    const JQZ_Ombrelite_Jul_2007::Font_Record* Record() const { return m_record; }
    /// The character of the glyph at (u, v) of the atlas as UTF-8; "?" when none is there.
    std::string Character_At(float u, float v) const;

private:
    JQZ_Ombrelite_Jul_2007::Resource_Handle m_handle;
    const JQZ_Ombrelite_Jul_2007::Font_Record* m_record = nullptr;
    std::map<std::pair<float, float>, JQZ_ORVO::u32> m_codes;
};

/// Every text node the menus' layers took this step, with its visible glyphs (a glyph faded out
/// counts for nothing); nodes without a visible glyph are left out.
std::vector<Drawn_Text> Read_Drawn_Texts(Menu_Manager& menus, const Built_Font& font);
/// The same for the nodes one font cache gave out this step, appended to out.
void Read_Cache_Texts(const Menu_Font_Cache& cache, const Built_Font& font, std::vector<Drawn_Text>& out);

/// The glyphs of one text node written by the font writer; empty for another kind of node.
Drawn_Text Read_Text_Node(JQZ_Ombrelite_Jul_2007::Font_Object& node, const Built_Font& font);

/// The panel the menus' background shows behind the screen into out, with the panel's margin;
/// false when it shows none.
bool Background_Panel(const Menu_Background& background, Rect& out);

/// What is wrong with the texts: a glyph out of the picture (not asked of scrolling texts, which
/// come in and go out at its edges); a text whose middle lies on one of the containers but which
/// runs past its edge or into its margin; a glyph of one text over a glyph of another, or so close
/// beside it in a line that the two read as one word; a prompt line that wraps with one word alone
/// on its last line.
std::vector<std::string> Problems(const std::vector<Drawn_Text>& texts, const std::vector<Rect>& containers,
                                  bool scrolling = false);

} // namespace Layout_Check
