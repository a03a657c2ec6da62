// The font's private pictures (button glyphs, symbols, logos) as one-character UTF-8 texts.
#pragma once

#include "Base/Types.h"

namespace Font_Images {

/// Number of font images, numbered 0 to font_image_count - 1.
constexpr JQZ_ORVO::s32 font_image_count = 115;
/// No glyph (as -1, no image): the empty text.
constexpr JQZ_ORVO::s32 No_Glyph = 115;

/// Image n as the character U+FF00 + n in UTF-8; -1, 115 and any other value give "".
const char* Get_Image_Text(JQZ_ORVO::s32 image);

} // namespace Font_Images
