// Glyph and kerning look-ups, and the check of a font block's addresses.
#include "Render/Font_Record.h"

#include "Mem/Stream_Items.h"

#include <cstdint>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

constexpr u32 Question_Mark = 63;

const Font_Glyph* Usable_Glyph(const Font_Record& font, u32 code)
{
    // The high bits pick the page and the low byte the entry: code 0x0141 is entry 65 of page 1.
    const u32 page = code >> 8, entry = code & 0xFF;
    if (page >= static_cast<u32>(font.pages_end.Get() - font.pages_begin.Get()))
        return nullptr;
    const Glyph_Page& p = font.pages_begin.Get()[page];
    if (entry >= static_cast<u32>(p.end.Get() - p.begin.Get()))
        return nullptr;
    const Font_Glyph* glyph = p.begin.Get() + entry;
    // A negative advance marks an entry that has no glyph.
    return glyph->advance < 0 ? nullptr : glyph;
}

/// True when [first, last) is an array of size-byte entries inside [begin, end) (or empty).
bool Inside(const void* first, const void* last, const u8* begin, const u8* end, u32 size)
{
    JQZ_ORVO::Stream_Items items;
    return JQZ_ORVO::Find_Block_Items(first, last, begin, end, size, 4, items);
}

} // namespace

const Font_Glyph* Find_Glyph(const Font_Record& font, u32 code)
{
    // A no-break space uses the glyph of the plain space.
    if (code == 0xA0)
        code = 32;
    if (const Font_Glyph* glyph = Usable_Glyph(font, code))
        return glyph;
    return Usable_Glyph(font, Question_Mark);
}

// The first matching pair wins. The adjustment is unscaled, so the caller multiplies it by the
// text scale.
float Find_Kerning(const Font_Glyph* glyph, u32 next)
{
    if (!glyph)
        return 0;
    for (const Kerning_Pair* k = glyph->kerning_begin.Get(); k < glyph->kerning_end.Get(); ++k)
        if (k->next_code == next)
            return k->adjustment;
    return 0;
}

bool Check_Font_Record(const u8* begin, const u8* end)
{
    // The signed comparison also refuses an end that lies before begin.
    if (end - begin < static_cast<std::ptrdiff_t>(sizeof(Font_Record)) || reinterpret_cast<uintptr_t>(begin) % 4)
        return false;
    const Font_Record& font = *reinterpret_cast<const Font_Record*>(begin);
    // A reference outside the arena reads as null: such a range is refused unless both ends are.
    const auto inside = [begin, end](const auto& first, const auto& last, u32 size) {
        return (first.Get() || !first.Ref()) && (last.Get() || !last.Ref()) &&
               Inside(first.Get(), last.Get(), begin, end, size);
    };
    if (!inside(font.pages_begin, font.pages_end, sizeof(Glyph_Page)))
        return false;
    for (const Glyph_Page* page = font.pages_begin.Get(); page != font.pages_end.Get(); ++page) {
        if (!inside(page->begin, page->end, sizeof(Font_Glyph)))
            return false;
        for (const Font_Glyph* glyph = page->begin.Get(); glyph != page->end.Get(); ++glyph)
            if (!inside(glyph->kerning_begin, glyph->kerning_end, sizeof(Kerning_Pair)))
                return false;
    }
    return true;
}

} // namespace JQZ_Ombrelite_Jul_2007
