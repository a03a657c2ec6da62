// Text layout: words, pending spaces, line feeds and wrapping into the layout record.
#include "Render/Text_Layout.h"

#include "Containers/Vector.h"
#include "Core/Log.h"
#include "Render/Font_Record.h"
#include "String/String.h"

#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::s32;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;

namespace {

/// Line indices are 16-bit: longer texts are laid out up to here.
constexpr u32 Max_Text_Units = 0xFFFF;

float Advance(const Font_Record& font, u32 code)
{
    const Font_Glyph* glyph = Find_Glyph(font, code);
    return glyph ? glyph->advance : 0;
}

} // namespace

void Text_Layout::Reset()
{
    std::memset(this, 0, sizeof(*this));
    scale_x = scale_y = -1.0f;
}

void Text_Layout::Build(const Font_Record& font, const u16* begin, const u16* end, float sx, float sy,
                        float max_width)
{
    widest_width = 0;
    last_line = 0;
    lines[0] = {0, 0, 0};
    word_chars = 0;
    scale_x = sx;
    scale_y = sy;

    const u32 n = begin < end ? static_cast<u32>(end - begin) < Max_Text_Units ? static_cast<u32>(end - begin)
                                                                                : Max_Text_Units
                              : 0;
    u32 i = 0;
    while (i < n && Is_Font_Whitespace(begin[i]))
        ++i;
    // Opens a line starting at first; false (logged) when the record is full.
    auto open_line = [&](u32 first) {
        if (static_cast<u32>(last_line) + 1 >= Text_Layout_Max_Lines) {
            JQZ_LOG("Warning: Text of more than %u lines; the lines after that are dropped.", Text_Layout_Max_Lines);
            return false;
        }
        lines[++last_line] = {0, static_cast<u16>(first), static_cast<u16>(first)};
        return true;
    };

    float pending = 0;
    while (i < n) {
        // A word: up to whitespace, or up to a character after which words end.
        const u32 start = i;
        const Font_Glyph* glyph = Find_Glyph(font, begin[i]);
        float width = glyph ? glyph->advance : 0;
        for (++i; i < n && !Is_Font_Whitespace(begin[i]) && !Is_Word_Break_After(begin[i - 1]); ++i) {
            width += Find_Kerning(glyph, begin[i]);
            glyph = Find_Glyph(font, begin[i]);
            width += glyph ? glyph->advance : 0;
        }
        width *= sx;
        const u32 length = i - start;

        Text_Line* line = &lines[last_line];
        if (line->width > 0 && max_width < line->width + pending + width) {
            if (!open_line(start))
                return;
            line = &lines[last_line];
        } else if (line->first != line->end) {
            // The spaces since the line's last word join it (also when they measure nothing).
            line->end = static_cast<u16>(start);
            line->width += pending;
        }
        if (line->first == line->end)
            line->first = line->end = static_cast<u16>(start);
        line->end = static_cast<u16>(line->end + length);
        line->width += width;
        if (line->width > widest_width)
            widest_width = line->width;
        word_chars += static_cast<s32>(length);

        // The whitespace after it: spaces wait to be placed; a line feed opens a line and
        // drops the spaces before it (they belong to no line).
        pending = 0;
        bool line_feed = false;
        for (; i < n && Is_Font_Whitespace(begin[i]); ++i) {
            if (begin[i] == 10) {
                if (!open_line(i + 1))
                    return;
                line_feed = true;
                pending = 0;
            } else if (!line_feed) {
                pending += sx * Advance(font, begin[i]);
            }
        }
    }
}

Text_Layout& Get_Shared_Text_Layout()
{
    static Text_Layout layout = [] {
        Text_Layout l;
        l.Reset();
        return l;
    }();
    return layout;
}

void Text_To_UTF16_Scratch(const char* text, const u16*& begin, const u16*& end)
{
    static JQZ_ORVO::Vector<u16> buffer;
    buffer.Clear();
    JQZ_ORVO::Utf8_To_Utf16(text, buffer);
    begin = buffer.Begin();
    end = buffer.End();
}

} // namespace JQZ_Ombrelite_Jul_2007
