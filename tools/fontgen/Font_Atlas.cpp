// Font atlases: FreeType renders each glyph into an 8-bit coverage bitmap, copied into the atlas.
#include "Font_Atlas.h"

#include "Symbol_Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

namespace Font_Gen {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Builds font atlases in memory with FreeType and turns the results into file bytes. Pack_Font
// places glyphs and pictures on shelves and records their rectangles and metrics, while Grid_Font
// gives each code a fixed cell. Both open the font through a local Face, whose destructor releases
// the FreeType handles on every return path. DDS_File and Glyph_Page_Bytes then serialise an atlas
// and a glyph table without needing the font.
struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face()
    {
        // The face goes first: FT_Done_FreeType also frees the faces its library still holds, so
        // the other order would free it twice.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// A failure can leave out partly filled; the caller's Face still releases whatever was opened.
bool Open(const std::string& path, u32 pixel_size, Face& out, std::string& error)
{
    if (FT_Init_FreeType(&out.library) != 0) {
        error = "FreeType does not start";
        return false;
    }
    if (FT_New_Face(out.library, path.c_str(), 0, &out.face) != 0) {
        error = "cannot read the font '" + path + "'";
        return false;
    }
    if (FT_Set_Pixel_Sizes(out.face, 0, pixel_size) != 0) {
        error = "the font has no size " + std::to_string(pixel_size);
        return false;
    }
    return true;
}

void Blank(Image& image, u32 width, u32 height)
{
    image.width = width;
    image.height = height;
    image.texels.assign(static_cast<size_t>(width) * height * 4, 0);
}

// White texels whose alpha is the coverage; bitmap rows outside the image are left out.
void Blit(Image& image, const FT_Bitmap& bitmap, s32 x, s32 y)
{
    for (u32 row = 0; row < bitmap.rows; ++row)
        for (u32 col = 0; col < bitmap.width; ++col) {
            // Signed, because Grid_Font can pass a negative position, for instance for a glyph
            // whose bitmap_left is -1; unsigned values would wrap.
            const s32 px = x + static_cast<s32>(col), py = y + static_cast<s32>(row);
            if (px < 0 || py < 0 || px >= static_cast<s32>(image.width) || py >= static_cast<s32>(image.height))
                continue;
            u8* t = &image.texels[(static_cast<size_t>(py) * image.width + px) * 4];
            t[0] = t[1] = t[2] = 255;
            t[3] = bitmap.buffer[row * bitmap.pitch + col];
        }
}

bool Drawn_Code(u32 code)
{
    return (code >= 32 && code <= 126) || (code >= 160 && code <= 255) || (code >= 0x100 && code <= 0x17F);
}

void Put_U32(std::vector<u8>& out, size_t at, u32 v) { std::memcpy(&out[at], &v, 4); }

} // namespace

bool Pack_Font(const std::string& font_path, u32 pixel_size, u32 width, u32 height, Packed_Font& out, std::string& error)
{
    Face face;
    if (!Open(font_path, pixel_size, face, error))
        return false;
    Blank(out.atlas, width, height);
    out.glyphs.assign(256, Glyph_Entry{0, 0, 0, 0, 0, 0, 0, 0, -1});
    out.extended.assign(Extended_Count, Glyph_Entry{0, 0, 0, 0, 0, 0, 0, 0, -1});
    // Metrics are in font units: one unit is one line (ascender to descender), which the writer
    // scales by the line height it is given; y runs up from the line's bottom.
    const float ascender = static_cast<float>(face.face->size->metrics.ascender) / 64.0f;
    const float descender = static_cast<float>(face.face->size->metrics.descender) / 64.0f;
    const float line = ascender - descender;
    // The metrics below are divided by line, so zero must stop here.
    if (!(line > 0)) {
        error = "the font has no line height at size " + std::to_string(pixel_size);
        return false;
    }
    out.line_pixels = line;
    // Shelves left to right, a texel of space around every glyph against bleeding.
    u32 x = 1, y = 1, shelf = 0;
    for (u32 code = 0; code < 256 + Extended_Count; ++code) {
        if (!Drawn_Code(code))
            continue;
        // A code the font lacks does not fail here: FreeType renders the font's missing-glyph
        // picture for it instead.
        if (FT_Load_Char(face.face, code, FT_LOAD_RENDER) != 0) {
            error = "the font cannot draw code " + std::to_string(code);
            return false;
        }
        const FT_GlyphSlot slot = face.face->glyph;
        // The slot belongs to the face and the next load overwrites it, so the glyph is measured
        // and copied within this pass.
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph_Entry& g = code < 256 ? out.glyphs[code] : out.extended[code - 256];
        // FreeType's advance is in 1/64 pixels: 640 is 10 pixels, or 0.5 with a line of 20. It is
        // set before the empty-bitmap test so that a space still moves the pen.
        g.advance = static_cast<float>(slot->advance.x) / 64.0f / line;
        if (bitmap.width == 0 || bitmap.rows == 0)
            continue;
        // With an atlas 256 wide and x at 250, a glyph 8 wide needs 259 and starts a new shelf,
        // below the tallest glyph of the current one.
        if (x + bitmap.width + 1 > width) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        if (y + bitmap.rows + 1 > height) {
            error = "the glyphs do not fit into " + std::to_string(width) + " x " + std::to_string(height);
            return false;
        }
        Blit(out.atlas, bitmap, static_cast<s32>(x), static_cast<s32>(y));
        g.left_u = static_cast<float>(x) / width;
        g.top_v = static_cast<float>(y) / height;
        g.right_u = static_cast<float>(x + bitmap.width) / width;
        g.bottom_v = static_cast<float>(y + bitmap.rows) / height;
        g.x_offset = static_cast<float>(slot->bitmap_left) / line;
        g.y_offset = (static_cast<float>(slot->bitmap_top) - static_cast<float>(bitmap.rows) - descender) / line;
        g.width = static_cast<float>(bitmap.width) / line;
        g.height = static_cast<float>(bitmap.rows) / line;
        x += bitmap.width + 1;
        shelf = std::max(shelf, bitmap.rows);
    }
    // The pictures: squares a little smaller than the size, centred on the capitals' middle.
    const u32 size = pixel_size > 2 ? pixel_size - 2 : pixel_size;
    // For pixel_size 32 and descender -8, size is 30 and bottom is 8 + 11.52 - 15 = 4.52 pixels.
    const float bottom = -descender + 0.36f * static_cast<float>(pixel_size) - 0.5f * static_cast<float>(size);
    out.symbols.assign(Symbol_Count, Glyph_Entry{0, 0, 0, 0, 0, 0, 0, 0, -1});
    // The pictures must come after the text glyphs: Draw_Symbol sets the face to a smaller pixel
    // size for labels and does not restore it. The metrics used here were read before that.
    for (u32 n = 0; n < Symbol_Count; ++n) {
        const Image picture = Draw_Symbol(n, size, face.face);
        if (x + size + 1 > width) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        if (y + size + 1 > height) {
            error = "the glyphs do not fit into " + std::to_string(width) + " x " + std::to_string(height);
            return false;
        }
        for (u32 row = 0; row < size; ++row)
            std::memcpy(&out.atlas.texels[((static_cast<size_t>(y) + row) * width + x) * 4],
                        &picture.texels[static_cast<size_t>(row) * size * 4], static_cast<size_t>(size) * 4);
        Glyph_Entry& g = out.symbols[n];
        g.left_u = static_cast<float>(x) / width;
        g.top_v = static_cast<float>(y) / height;
        g.right_u = static_cast<float>(x + size) / width;
        g.bottom_v = static_cast<float>(y + size) / height;
        // Joining pieces advance by exactly their width, so neighbours touch. Other pictures get a
        // pixel on each side: size 30 advances 32.
        const bool joins = Symbol_Joins(n);
        g.x_offset = joins ? 0.0f : 1.0f / line;
        g.y_offset = bottom / line;
        g.width = g.height = static_cast<float>(size) / line;
        g.advance = static_cast<float>(joins ? size : size + 2) / line;
        x += size + 1;
        shelf = std::max(shelf, size);
    }
    return true;
}

bool Grid_Font(const std::string& font_path, u32 cell, Image& out, std::string& error)
{
    // Three quarters of the cell above the base line, the rest for descenders.
    Face face;
    if (!Open(font_path, cell, face, error))
        return false;
    Blank(out, 16 * cell, 8 * cell);
    const s32 base = static_cast<s32>(cell * 3 / 4);
    for (u32 i = 0; i < 128; ++i) {
        const u32 code = 32 + i;
        // With cell 16, code 65 has i = 33, which is column 1 of row 2: left 16, top 32.
        const s32 left = static_cast<s32>((i % 16) * cell), top = static_cast<s32>((i / 16) * cell);
        if (code == 32) {
            for (u32 yy = 0; yy < cell; ++yy)
                for (u32 xx = 0; xx < cell; ++xx)
                    std::memset(&out.texels[((top + yy) * out.width + left + xx) * 4], 255, 4);
            continue;
        }
        // Codes from 127 on, and glyphs that fail to load, leave their cell transparent instead of
        // failing the atlas as in Pack_Font.
        if (code > 126 || FT_Load_Char(face.face, code, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face.face->glyph;
        // Clipped to its own cell.
        Image glyph;
        Blank(glyph, cell, cell);
        Blit(glyph, slot->bitmap, slot->bitmap_left, base - slot->bitmap_top);
        for (u32 yy = 0; yy < cell; ++yy)
            std::memcpy(&out.texels[((top + yy) * out.width + left) * 4], &glyph.texels[yy * cell * 4], cell * 4);
    }
    return true;
}

std::vector<u8> DDS_File(const Image& image)
{
    // The 4-byte magic and the 124-byte header come before the texels; header fields not set below
    // stay zero.
    std::vector<u8> out(128 + image.texels.size(), 0);
    std::memcpy(out.data(), "DDS ", 4);
    Put_U32(out, 4, 124);
    Put_U32(out, 8, 0x1007);
    Put_U32(out, 12, image.height);
    Put_U32(out, 16, image.width);
    Put_U32(out, 76, 32);
    Put_U32(out, 80, 0x41); // RGB with alpha
    Put_U32(out, 88, 32);
    // The masks apply to a little-endian 32-bit texel, so blue is its first byte, matching Image's
    // B, G, R, A order.
    Put_U32(out, 92, 0xFF0000);
    Put_U32(out, 96, 0xFF00);
    Put_U32(out, 100, 0xFF);
    Put_U32(out, 104, 0xFF000000);
    Put_U32(out, 108, 0x1000); // a texture
    if (!image.texels.empty())
        std::memcpy(&out[128], image.texels.data(), image.texels.size());
    return out;
}

std::vector<u8> Glyph_Page_Bytes(const std::vector<Glyph_Entry>& glyphs)
{
    // Nine floats take 36 bytes, and the remaining 8 of each entry are the kerning range.
    std::vector<u8> out(glyphs.size() * 44, 0);
    for (size_t i = 0; i < glyphs.size(); ++i)
        std::memcpy(&out[i * 44], &glyphs[i], sizeof(Glyph_Entry)); // the kerning range stays {0, 0}
    return out;
}

} // namespace Font_Gen
