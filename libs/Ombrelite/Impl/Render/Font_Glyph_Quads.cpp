// Glyph placement: laid-out lines aligned in their block, kerning between neighbours, one quad per
// visible character through the writer.
#include "Render/Font_Object.h"
#include "Render/Font_Record.h"
#include "Render/Text_Layout.h"

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::Vec2;

namespace {

// Turns an alignment choice into the share of free space placed before the text, with 0 for
// unknown values. The writer below uses it for the block and again for each line in it, then walks
// the characters with a pen that kerning and advances move along. Each visible character becomes
// four corners, which a modifier may change before the writer takes them.
float Align_Factor(u32 index)
{
    static const float factors[3] = {0.0f, 0.5f, 1.0f};
    return index < 3 ? factors[index] : 0.0f;
}

} // namespace

void Write_Glyph_Quads(const Font_Record& font, Character_Writer& writer, const u16* begin, const u16* end,
                       const Text_Layout& layout, Vec2 position, const float colour[4], u32 horizontal, u32 vertical,
                       u32 line_align, float line_spacing, Character_Modifier* modifier, float clip_min,
                       float clip_max)
{
    const float widest = layout.widest_width, sx = layout.scale_x, sy = layout.scale_y;
    // A caller's record may be anything: its line count and ranges are checked against the text.
    const u32 lines = layout.last_line < 0 ? 1
                      : static_cast<u32>(layout.last_line) < Text_Layout_Max_Lines ? layout.Line_Count()
                                                                                   : Text_Layout_Max_Lines;
    const u32 n = begin < end ? static_cast<u32>(end - begin) : 0;
    const float line_height = sy * line_spacing;
    const float block_height = static_cast<float>(lines) * line_spacing * sy;
    const float left = position.x - Align_Factor(horizontal) * widest;
    // The baseline of the first line; y grows upwards and later lines step down. With y 100, two
    // lines of height 20 and a factor of 0.5, the baselines are 100 and 80.
    float v = position.y + Align_Factor(vertical) * block_height - line_height;
    const float rect[4] = {left, v, left + widest, v + block_height};
    u32 index = 0;

    for (u32 l = 0; l < lines; v -= line_height, ++l) {
        const Text_Line& line = layout.lines[l];
        // Clipping drops whole lines and never cuts a glyph. Written as a negated test, it also
        // skips a line whose position is not a number.
        if (!(clip_min <= v + sy && v - sy <= clip_max) || line.first > line.end || line.end > n)
            continue;
        // With a widest line of 100, a line of 60 and a factor of 0.5, the pen starts 20 to the
        // right of left.
        float pen = left + Align_Factor(line_align) * (widest - line.width);
        const Font_Glyph* previous = nullptr;
        for (u32 k = line.first; k < line.end; ++k) {
            const u32 c = begin[k];
            const Font_Glyph* glyph = Find_Glyph(font, c);
            if (k > line.first)
                pen += Find_Kerning(previous, c) * sx;
            // Stored even when null, so no kerning is applied across a character that has no
            // glyph.
            previous = glyph;
            if (!glyph)
                continue; // the font has nothing to draw for it, not even "?"
            if (!Is_Font_Whitespace(c)) {
                const float x0 = pen + glyph->x_offset * sx, x1 = x0 + glyph->width * sx;
                const float y0 = v + glyph->y_offset * sy, y1 = y0 + glyph->height * sy;
                Vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
                float c_colour[4] = {colour[0], colour[1], colour[2], colour[3]};
                // The index counts visible characters over all lines, including those that end up
                // fully transparent.
                if (modifier)
                    modifier->Modify(c, corners, c_colour, index++, layout.word_chars, rect);
                // A transparent character takes no quad but still advances the pen. A true result
                // means the writer accepts no more, so the rest of the text is dropped.
                if (c_colour[3] > 0 && writer.Write_Quad(c_colour, corners, *glyph))
                    return;
            }
            pen += glyph->advance * sx;
        }
    }
}

} // namespace JQZ_Ombrelite_Jul_2007
