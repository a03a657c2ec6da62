// Text layout: a text broken into lines by words for a font, a scale and a wrap width.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct Font_Record;

/// One laid-out line: characters [first, end) of the text.
struct Text_Line {
    float width;            ///< scaled units, spaces between its words included
    JQZ_ORVO::u16 first;
    JQZ_ORVO::u16 end;
};

/// The most lines a layout holds; the text of further lines is dropped (and logged).
constexpr JQZ_ORVO::u32 Text_Layout_Max_Lines = 512;

/// A laid-out text. Words are never split: a word wider than the wrap width stands alone.
struct Text_Layout {
    float widest_width;         ///< the widest line's width
    JQZ_ORVO::s32 last_line;    ///< the number of lines minus one
    Text_Line lines[Text_Layout_Max_Lines];
    float scale_x, scale_y;     ///< the scale the text was laid out with
    JQZ_ORVO::s32 word_chars;   ///< non-whitespace characters laid out

    /// Every field 0, the scales -1.
    void Reset();
    /// Lays [begin, end) out for font at scale (sx, sy), breaking lines wider than max_width.
    /// Leading whitespace and the spaces at a break are neither measured nor kept; a line feed
    /// opens a line. Texts past 65,535 units are laid out up to there.
    void Build(const Font_Record& font, const JQZ_ORVO::u16* begin, const JQZ_ORVO::u16* end, float sx, float sy,
               float max_width);
    /// The number of lines (at least 1).
    JQZ_ORVO::u32 Line_Count() const { return static_cast<JQZ_ORVO::u32>(last_line) + 1; }
};

static_assert(sizeof(Text_Layout) == 4116, "the layout record is 4116 bytes");

/// The layout shared by measuring and writing (main thread only; not reentrant).
Text_Layout& Get_Shared_Text_Layout();

/// Decodes UTF-8 text into the shared 16-bit buffer (emptied first; it grows as needed and is
/// reused) and gives the buffer's range. Main thread only; the range lasts until the next call.
void Text_To_UTF16_Scratch(const char* text, const JQZ_ORVO::u16*& begin, const JQZ_ORVO::u16*& end);

} // namespace JQZ_Ombrelite_Jul_2007
