// Test fonts: one glyph list, built either in memory or as a packed 'FONT' block description.
#pragma once

#include "Render/Font_Record.h"

#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Font_Test {

using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using namespace JQZ_Ombrelite_Jul_2007;

/// One glyph: texture rectangle, offsets, size, advance and kerning pairs {next, adjustment}.
struct Test_Glyph {
    u32 code;
    float uv[4];
    float x_offset, y_offset, width, height, advance;
    std::vector<std::pair<u16, float>> kerning;
};

/// The font most tests use. Spaces 4 wide with -1 kerning before 'A'; "AV" kerns by -2; 'C' is
/// an entry without a glyph (negative advance); the ideographic characters are 12 wide.
inline std::vector<Test_Glyph> Standard_Glyphs(bool with_question_mark = true)
{
    std::vector<Test_Glyph> glyphs = {
        {32, {0, 0, 0, 0}, 0, 0, 0, 0, 4, {{'A', -1}}},
        {'A', {0, 0, 0.5f, 0.5f}, 1, 0, 8, 12, 10, {{'V', -2}, {'V', -5}}},
        {'B', {0.5f, 0, 1, 0.5f}, 0, -2, 8, 12, 8, {}},
        {'C', {0, 0, 0, 0}, 0, 0, 0, 0, -1, {}},
        {'V', {0, 0.5f, 0.5f, 1}, 0.5f, -1, 9, 12, 10, {}},
        {0x3000, {0, 0, 0, 0}, 0, 0, 0, 0, 12, {}},
        {0x3001, {0, 0, 1, 1}, 0, 0, 12, 12, 12, {}},
        {0x3002, {0, 0, 1, 1}, 0, 0, 12, 12, 12, {}},
        {0x3042, {0, 0, 1, 1}, 0, 0, 12, 12, 12, {}},
        {0x30FB, {0, 0, 1, 1}, 0, 0, 12, 12, 12, {}},
        {0xFF01, {0, 0, 1, 1}, 0, 0, 12, 12, 12, {}},
    };
    if (with_question_mark)
        glyphs.push_back({'?', {0.5f, 0.5f, 1, 1}, 0, 0, 6, 12, 6, {}});
    return glyphs;
}

/// The glyphs as pages of entries (missing entries have advance -1).
inline std::map<u32, std::vector<const Test_Glyph*>> Pages_Of(const std::vector<Test_Glyph>& glyph_list)
{
    std::map<u32, std::vector<const Test_Glyph*>> pages;
    for (const Test_Glyph& g : glyph_list) {
        std::vector<const Test_Glyph*>& page = pages[g.code >> 8];
        if (page.size() <= (g.code & 0xFF))
            page.resize((g.code & 0xFF) + 1, nullptr);
        page[g.code & 0xFF] = &g;
    }
    return pages;
}

/// A font record in memory (no shader or material), in the stream arena as a loaded block is.
class Memory_Font {
public:
    explicit Memory_Font(const std::vector<Test_Glyph>& glyph_list)
    {
        const auto pages = Pages_Of(glyph_list);
        const u32 page_count = pages.empty() ? 0 : pages.rbegin()->first + 1;
        m_glyphs.resize(page_count);
        m_pages.assign(page_count, Glyph_Page{});
        for (const auto& [p, entries] : pages) {
            for (const Test_Glyph* g : entries) {
                Font_Glyph glyph{0, 0, 0, 0, 0, 0, 0, 0, -1, {}, {}};
                if (g) {
                    glyph = {g->uv[0], g->uv[1], g->uv[2], g->uv[3], g->x_offset, g->y_offset, g->width,
                             g->height, g->advance, {}, {}};
                    Arena_Vector<Kerning_Pair>& pairs = m_kerning.emplace_back();
                    for (const auto& [next, adjustment] : g->kerning)
                        pairs.push_back({next, 0, adjustment});
                    glyph.kerning_begin.Set(pairs.data());
                    glyph.kerning_end.Set(pairs.data() + pairs.size());
                }
                m_glyphs[p].push_back(glyph);
            }
            m_pages[p].begin.Set(m_glyphs[p].data());
            m_pages[p].end.Set(m_glyphs[p].data() + m_glyphs[p].size());
        }
        m_record.pages_begin.Set(m_pages.data());
        m_record.pages_end.Set(m_pages.data() + m_pages.size());
    }
    Memory_Font(const Memory_Font&) = delete;
    Memory_Font& operator=(const Memory_Font&) = delete;
    const Font_Record& Record() const { return m_record; }

private:
    template <class T>
    using Arena_Vector = std::vector<T, JQZ_ORVO::Stream_Arena_Allocator<T>>;
    std::vector<Arena_Vector<Font_Glyph>> m_glyphs;
    Arena_Vector<Glyph_Page> m_pages;
    std::deque<Arena_Vector<Kerning_Pair>> m_kerning;
    Font_Record m_record{};
};

/// A packer description of the 'FONT' block name over the glyphs, linking the blocks named shader and
/// material (either may be empty: a null reference).
inline std::string Font_Block(const std::string& name, const std::vector<Test_Glyph>& glyph_list,
                              const std::string& shader, const std::string& material)
{
    std::ostringstream out;
    out << "block " << name << " FONT\n";
    out << (shader.empty() ? "  u32 0\n" : "  link " + shader + "\n");
    out << (material.empty() ? "  u32 0\n" : "  link " + material + "\n");
    const auto pages = Pages_Of(glyph_list);
    const u32 page_count = pages.empty() ? 0 : pages.rbegin()->first + 1;
    out << "  pointer pages\n  pointer pages_end\n  label pages\n";
    for (u32 p = 0; p < page_count; ++p) {
        if (pages.count(p))
            out << "  pointer page" << p << "\n  pointer page" << p << "_end\n";
        else
            out << "  u32 0 0\n";
    }
    out << "  label pages_end\n";
    std::ostringstream kerning;
    for (const auto& [p, entries] : pages) {
        out << "  label page" << p << "\n";
        for (const Test_Glyph* g : entries) {
            if (!g) {
                out << "  f32 0 0 0 0 0 0 0 0 -1\n  u32 0 0\n";
                continue;
            }
            out << "  f32 " << g->uv[0] << ' ' << g->uv[1] << ' ' << g->uv[2] << ' ' << g->uv[3] << ' '
                << g->x_offset << ' ' << g->y_offset << ' ' << g->width << ' ' << g->height << ' ' << g->advance
                << "\n";
            if (g->kerning.empty()) {
                out << "  u32 0 0\n";
                continue;
            }
            const std::string k = "kern" + std::to_string(g->code);
            out << "  pointer " << k << "\n  pointer " << k << "_end\n";
            kerning << "  label " << k << "\n";
            for (const auto& [next, adjustment] : g->kerning)
                kerning << "  u16 " << next << " 0\n  f32 " << adjustment << "\n";
            kerning << "  label " << k << "_end\n";
        }
        out << "  label page" << p << "_end\n";
    }
    out << kerning.str();
    return out.str();
}

/// The text as 16-bit units.
inline std::vector<u16> Units(const std::u16string& text) { return std::vector<u16>(text.begin(), text.end()); }

} // namespace Font_Test
