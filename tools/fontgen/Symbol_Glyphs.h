// The font's pictures (button glyphs, map markers, bars, symbols) drawn from simple shapes of our
// own, written into the font as the private characters U+FF00 + n.
#pragma once

#include "Font_Atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Font_Gen {

/// Pictures 0 to Symbol_Count - 1; picture n is the character Symbol_First_Code + n.
constexpr JQZ_ORVO::u32 Symbol_Count = 115;
constexpr JQZ_ORVO::u32 Symbol_First_Code = 0xFF00;

/// Picture n as a coverage image of size x size texels (white, coverage in alpha); a letter or two
/// inside come from face, whose pixel size this changes. n at or past Symbol_Count: all clear.
Image Draw_Symbol(JQZ_ORVO::u32 n, JQZ_ORVO::u32 size, FT_Face face);

/// True when pictures a and b are drawn alike (one picture may stand for several numbers).
bool Symbols_Look_Alike(JQZ_ORVO::u32 a, JQZ_ORVO::u32 b);

/// True for the pieces of the volume bar, which advance by their width so that they join.
bool Symbol_Joins(JQZ_ORVO::u32 n);

} // namespace Font_Gen
