// tessery_fontgen: rasterises the game's fonts into files the packer takes in.
#include "Font_Atlas.h"

#include "Tool_Output.h"

#include <cstdio>
#include <string>

// Turns two font files into five binary files: it checks the arguments, rasterises both fonts in
// memory, then writes the results into the output folder. Writing starts after both fonts have
// succeeded, so a bad font leaves the folder as it was. The exit code tells the outcomes apart: 2
// for wrong usage, 1 for a failed font or write, 0 when the five files are written.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: tessery_fontgen <text font.ttf> <monospaced font.ttf> <output folder>\n"
                   "  writes menu_font_glyphs.bin (codes 0 to 255), menu_font_glyphs_1.bin (0x100 to 0x17F),\n"
                   "  menu_font_symbols.bin, menu_font_atlas.dds (512 x 512, 24 pixels) and\n"
                   "  debug_font_atlas.dds (16 x 8 cells of 16 pixels, codes 32 to 159)\n",
                   stderr);
        return 2;
    }
    const std::string out_dir = argv[3];
    std::string error;
    Font_Gen::Packed_Font menu;
    Font_Gen::Image debug;
    if (!Font_Gen::Pack_Font(argv[1], 24, 512, 512, menu, error) || !Font_Gen::Grid_Font(argv[2], 16, debug, error)) {
        std::fprintf(stderr, "tessery_fontgen: %s\n", error.c_str());
        return 1;
    }
    // The chain stops at the first failed write; files written before it stay in the folder.
    if (!Tool_Output::Write_File(out_dir + "/menu_font_glyphs.bin", Font_Gen::Glyph_Page_Bytes(menu.glyphs)) ||
        !Tool_Output::Write_File(out_dir + "/menu_font_glyphs_1.bin", Font_Gen::Glyph_Page_Bytes(menu.extended)) ||
        !Tool_Output::Write_File(out_dir + "/menu_font_symbols.bin", Font_Gen::Glyph_Page_Bytes(menu.symbols)) ||
        !Tool_Output::Write_File(out_dir + "/menu_font_atlas.dds", Font_Gen::DDS_File(menu.atlas)) ||
        !Tool_Output::Write_File(out_dir + "/debug_font_atlas.dds", Font_Gen::DDS_File(debug))) {
        std::fprintf(stderr, "tessery_fontgen: cannot write into '%s'\n", out_dir.c_str());
        return 1;
    }
    return 0;
}
