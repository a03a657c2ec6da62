// The font record as a 'FONT' block stores it: glyph pages of 256 codes, glyphs with their kerning
// pairs, and the shader and material that draw the text mesh.
#pragma once

#include "Base/Types.h"
#include "Mem/Stream_Arena.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct Shader_Data;
struct Material_Data;

/// An adjustment of the pen between a glyph and the character that follows it.
struct Kerning_Pair {
    JQZ_ORVO::u16 next_code; ///< the following character
    JQZ_ORVO::u16 padding;
    float adjustment;        ///< font units, added to the pen
};

/// One character's glyph; a negative advance marks a code without a glyph.
struct Font_Glyph {
    float left_u, top_v, right_u, bottom_v; ///< the rectangle in the font texture
    float x_offset, y_offset;               ///< from the pen and from the line's base, font units
    float width, height;                    ///< font units
    float advance;                          ///< pen advance, font units
    JQZ_ORVO::Stream_Ptr<const Kerning_Pair> kerning_begin;
    JQZ_ORVO::Stream_Ptr<const Kerning_Pair> kerning_end;
};

/// The glyphs of codes p x 256 to p x 256 + 255 (a page may hold fewer).
struct Glyph_Page {
    JQZ_ORVO::Stream_Ptr<const Font_Glyph> begin;
    JQZ_ORVO::Stream_Ptr<const Font_Glyph> end;
};

/// A font block's payload once the loader fixed its addresses up.
struct Font_Record {
    JQZ_ORVO::Stream_Ptr<const Shader_Data> shader;     ///< draws the text mesh
    JQZ_ORVO::Stream_Ptr<const Material_Data> material; ///< binds the font texture
    JQZ_ORVO::Stream_Ptr<const Glyph_Page> pages_begin;
    JQZ_ORVO::Stream_Ptr<const Glyph_Page> pages_end;
};

static_assert(sizeof(Kerning_Pair) == 8, "a kerning pair is 8 bytes");
static_assert(sizeof(Font_Glyph) == 44, "a glyph is nine floats and two references");
static_assert(sizeof(Glyph_Page) == 8, "a glyph page is two references");
static_assert(sizeof(Font_Record) == 16, "a font record is four references");

/// The glyph drawn for code: U+00A0 takes the space's; a code without a usable glyph takes the
/// glyph of "?"; null when the font has no usable "?" either (such characters draw nothing).
const Font_Glyph* Find_Glyph(const Font_Record& font, JQZ_ORVO::u32 code);

/// The adjustment of the first of glyph's pairs that names next; 0 when none (or no glyph).
float Find_Kerning(const Font_Glyph* glyph, JQZ_ORVO::u32 next);

/// Whitespace for layout and drawing: 0, tab, line feed, space and the ideographic space.
inline bool Is_Font_Whitespace(JQZ_ORVO::u32 c)
{
    return c == 0 || c == 9 || c == 10 || c == 32 || c == 0x3000;
}

/// Codes after which a word ends even without whitespace (ideographic comma and full stop,
/// katakana middle dot, full-width exclamation mark).
inline bool Is_Word_Break_After(JQZ_ORVO::u32 c)
{
    return c == 0x3001 || c == 0x3002 || c == 0x30FB || c == 0xFF01;
}

/// True when every page, glyph and kerning array of the record at begin lies inside
/// [begin, end), aligned and in order; what a font block must hold before it is used.
bool Check_Font_Record(const JQZ_ORVO::u8* begin, const JQZ_ORVO::u8* end);

} // namespace JQZ_Ombrelite_Jul_2007
