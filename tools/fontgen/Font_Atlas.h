// Font atlases rasterised with FreeType: the glyph table of a 'FONT' block's first page and a
// fixed-grid atlas, both written as files the packer takes in.
#pragma once

#include "Base/Types.h"

#include <string>
#include <vector>

namespace Font_Gen {

/// One glyph entry as the 'FONT' block stores it (nine floats, then the kerning range, here empty).
struct Glyph_Entry {
    float left_u, top_v, right_u, bottom_v;
    /// Sizes are in lines (the face's ascender to descender is 1), so a writer scaled by a line
    /// height draws one line of that height.
    float x_offset, y_offset; ///< from the pen, and up from the bottom of the line
    float width, height;
    float advance;            ///< -1 for a code the font does not draw
};

/// An image of 32-bit texels, stored B, G, R, A (a DDS A8R8G8B8 payload).
struct Image {
    JQZ_ORVO::u32 width = 0;
    JQZ_ORVO::u32 height = 0;
    std::vector<JQZ_ORVO::u8> texels;
    /// The alpha of texel (x, y).
    JQZ_ORVO::u8 Alpha(JQZ_ORVO::u32 x, JQZ_ORVO::u32 y) const { return texels[(y * width + x) * 4 + 3]; }
};

/// Entries of the second glyph page: the Latin Extended-A letters, codes 0x100 to 0x17F (the
/// French "œ" among them).
constexpr JQZ_ORVO::u32 Extended_Count = 0x80;

/// The glyphs of codes 0 to 0x17F and the font's pictures packed into one atlas.
struct Packed_Font {
    std::vector<Glyph_Entry> glyphs;  ///< codes 0 to 255: 256 entries
    std::vector<Glyph_Entry> extended; ///< codes 0x100 to 0x17F: Extended_Count entries
    std::vector<Glyph_Entry> symbols; ///< the pictures, codes 0xFF00 and on (Symbol_Glyphs.h)
    float line_pixels = 0;           ///< texels of one line: a glyph's texel size is its size times this
    Image atlas;
};

/// Rasterises codes 32 to 126, 160 to 255 and 0x100 to 0x17F of the font file at pixel_size, then
/// the font's pictures, into an atlas of width x height texels (white, coverage in alpha); false
/// with error set when the font cannot be read or the glyphs do not fit.
bool Pack_Font(const std::string& font_path, JQZ_ORVO::u32 pixel_size, JQZ_ORVO::u32 width, JQZ_ORVO::u32 height,
               Packed_Font& out, std::string& error);

/// A 16 x 8 grid of square cells of cell pixels: codes 32 to 159 in reading order, each drawn from
/// the cell's top-left; the cell of code 32 is opaque throughout (a solid texel for lines).
bool Grid_Font(const std::string& font_path, JQZ_ORVO::u32 cell, Image& out, std::string& error);

/// The image as a DDS file (A8R8G8B8, one level).
std::vector<JQZ_ORVO::u8> DDS_File(const Image& image);

/// The glyph entries as the bytes of a 'FONT' page (44 bytes each).
std::vector<JQZ_ORVO::u8> Glyph_Page_Bytes(const std::vector<Glyph_Entry>& glyphs);

} // namespace Font_Gen
