// Scenery_Description: reads the levels' art description, line by line.
#include "Scenery_Description.h"

#include "Description_Lines.h"

#include <algorithm>
#include <cstdlib>
#include <set>

using JQZ_ORVO::u32;

namespace Picture_Gen {

namespace {

// One row per texture kind: the word that names it in the description and the exact number of
// colours its line must give.
struct Kind_Name {
    const char* name;
    Scenery_Kind kind;
    size_t colours;
};

// A new Scenery_Kind needs a row here: without it no texture line can name the kind, and
// Scenery_Colour_Count returns 0 for it.
const Kind_Name Scenery_Kind_Names[] = {
    {"sky", Scenery_Kind::Sky, 3},       {"soil", Scenery_Kind::Soil, 3},   {"bricks", Scenery_Kind::Bricks, 3},
    {"lip", Scenery_Kind::Lip, 3},       {"hills", Scenery_Kind::Hills, 2}, {"crags", Scenery_Kind::Crags, 2},
    {"ruins", Scenery_Kind::Ruins, 2},   {"trees", Scenery_Kind::Trees, 2}, {"tufts", Scenery_Kind::Tufts, 2},
    {"rubble", Scenery_Kind::Rubble, 2}, {"glow", Scenery_Kind::Glow, 1},   {"flat", Scenery_Kind::Flat, 1},
    {"sun", Scenery_Kind::Sun, 2},
};

// Six hex digits (opaque) or eight (alpha first).
bool Read_Argb(const std::string& word, Argb& out)
{
    // The length is checked first because it decides the meaning: FF8000 becomes 0xFFFF8000, while
    // 80FF8000 is kept as it stands, alpha 0x80. Eight digits also fill a u32 exactly.
    if (word.size() != 6 && word.size() != 8)
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 16);
    if (*end != '\0')
        return false;
    out = word.size() == 6 ? (0xFF000000u | u32(v)) : u32(v);
    return true;
}

bool Read_Float(const std::string& word, float& out)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    // An empty word needs its own test, since strtof then stops at the terminator just as it does
    // after a whole number. The output is written even on failure, so callers must drop it then.
    return !word.empty() && *end == '\0';
}

bool Read_Count(const std::string& word, u32 low, u32 high, u32& out)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 10);
    // The range is tested before the value is narrowed to u32: 4294967300 is refused for a
    // texture's side, where narrowing first would have made it 4. On failure out keeps its old
    // value.
    if (word.empty() || *end != '\0' || v < low || v > high)
        return false;
    out = u32(v);
    return true;
}

} // namespace

size_t Scenery_Colour_Count(Scenery_Kind kind)
{
    for (const Kind_Name& k : Scenery_Kind_Names)
        if (k.kind == kind)
            return k.colours;
    return 0;
}

// One pass over the lines, the first word choosing the branch. Layers attach to the latest level
// and quads to its latest layer, and names must be described before they are used. The first fault
// ends the reading, leaving in out what was read so far.
bool Parse_Scenery(const std::string& text, Scenery& out, std::string& error)
{
    out = Scenery{};
    // Views and joins share view_names, so a join cannot take a view's name.
    std::set<std::string> texture_names, prefixes, view_names;
    Description_Lines lines(text);
    auto fail = [&](const std::string& why) { return lines.Fail(why, error); };
    std::vector<std::string> w;
    while (lines.Next(w)) {
        if (w[0] == "texture") {
            if (w.size() < 6)
                return fail("texture NAME KIND WIDTH HEIGHT SEED COLOURS...");
            Scenery_Texture t;
            t.name = w[1];
            const Kind_Name* kind = nullptr;
            for (const Kind_Name& k : Scenery_Kind_Names)
                if (w[2] == k.name)
                    kind = &k;
            if (!kind)
                return fail("unknown texture kind '" + w[2] + "'");
            t.kind = kind->kind;
            // Small pictures: the stream keeps them whole.
            if (!Read_Count(w[3], 4, 512, t.width) || !Read_Count(w[4], 4, 512, t.height))
                return fail("a texture's sides are 4 to 512 texels");
            if (!Read_Count(w[5], 0, 0xFFFFFFFFu, t.seed))
                return fail("bad seed '" + w[5] + "'");
            // The check for at least six words above keeps this unsigned subtraction from
            // wrapping. A sky line has nine words: six and its three colours.
            if (w.size() - 6 != kind->colours)
                return fail("a " + w[2] + " texture takes " + std::to_string(kind->colours) + " colours");
            for (size_t i = 6; i < w.size(); ++i) {
                Argb c;
                if (!Read_Argb(w[i], c))
                    return fail("bad colour '" + w[i] + "'");
                t.colours.push_back(c);
            }
            if (!texture_names.insert(t.name).second)
                return fail("texture '" + t.name + "' named twice");
            out.textures.push_back(t);
        } else if (w[0] == "level") {
            if (w.size() != 2)
                return fail("level PREFIX");
            if (!prefixes.insert(w[1]).second)
                return fail("level '" + w[1] + "' described twice");
            // The new level starts without layers; the layer lines that follow fill it through
            // levels.back().
            out.levels.push_back({w[1], {}});
        } else if (w[0] == "layer") {
            if (out.levels.empty())
                return fail("a layer outside a level");
            u32 n = 0;
            Scenery_Layer layer;
            bool fits = w.size() >= 2 && Read_Count(w[1], 1, 5, n);
            // The two options may come in either order, each at most once. The index moves past an
            // option's own words: in "layer 2 bounds 0 0 100 50" it goes from 2 to 7, the end of
            // the line.
            for (size_t i = 2; fits && i < w.size();) {
                if (w[i] == "collision" && i + 1 < w.size() && layer.collision.empty()) {
                    layer.collision = w[i + 1];
                    i += 2;
                } else if (w[i] == "bounds" && i + 4 < w.size() && !layer.has_bounds) {
                    for (size_t k = 0; k < 4; ++k)
                        fits = fits && Read_Float(w[i + 1 + k], layer.bounds[k]);
                    // Bounds must have an extent both ways; equal or swapped sides are refused.
                    fits = fits && layer.bounds[0] < layer.bounds[2] && layer.bounds[1] < layer.bounds[3];
                    layer.has_bounds = true;
                    i += 5;
                } else {
                    fits = false;
                }
            }
            if (!fits)
                return fail("layer 1..5 [collision BLOCK] [bounds X0 Y0 X1 Y1]");
            // Numbers need to be unique only within the current level, as the level's prefix is
            // part of the block names.
            for (const Scenery_Layer& l : out.levels.back().layers)
                if (l.number == int(n))
                    return fail("layer " + w[1] + " described twice");
            layer.number = int(n);
            out.levels.back().layers.push_back(layer);
        } else if (w[0] == "quad") {
            if (out.levels.empty() || out.levels.back().layers.empty())
                return fail("a quad outside a layer");
            // Nine words are the keyword, the texture and seven numbers; a tenth gives the top
            // colour and an eleventh the bottom one.
            if (w.size() < 9 || w.size() > 11)
                return fail("quad TEXTURE X0 Y0 X1 Y1 Z REPEAT_U REPEAT_V [TOP [BOTTOM]]");
            Scenery_Quad q;
            q.texture = w[1];
            if (!texture_names.count(q.texture))
                return fail("unknown texture '" + q.texture + "'");
            // The fields stand in the order of the line's words: word 2 + i fills entry i.
            float* const numbers[] = {&q.x0, &q.y0, &q.x1, &q.y1, &q.z, &q.repeat_u, &q.repeat_v};
            for (size_t i = 0; i < 7; ++i)
                if (!Read_Float(w[2 + i], *numbers[i]))
                    return fail("bad number '" + w[2 + i] + "'");
            // Written as negated comparisons so that a NaN, which strtof can read, fails too.
            if (!(q.x0 < q.x1) || !(q.y0 < q.y1))
                return fail("a quad's corners run from its lower left to its upper right");
            if (q.repeat_u < 0 || q.repeat_v < 0)
                return fail("a repeat is a length, or 0 for once across");
            if (w.size() > 9 && !Read_Argb(w[9], q.top))
                return fail("bad colour '" + w[9] + "'");
            // Set before the optional eleventh word is read, so a single colour tints the whole
            // quad and no colour leaves both ends white.
            q.bottom = q.top;
            if (w.size() > 10 && !Read_Argb(w[10], q.bottom))
                return fail("bad colour '" + w[10] + "'");
            out.levels.back().layers.back().quads.push_back(q);
        } else if (w[0] == "view") {
            Scenery_View v;
            // The word count is tested first, so the indexing after it stays within the line.
            if (w.size() != 6 || !Read_Float(w[3], v.x) || !Read_Float(w[4], v.y) || !Read_Float(w[5], v.width))
                return fail("view NAME LEVEL X Y WIDTH");
            if (!(v.width > 0))
                return fail("a view's width is more than 0");
            v.name = w[1];
            v.level = w[2];
            // Only levels already read count, so a view stands after its level's line.
            if (!prefixes.count(v.level))
                return fail("view of undescribed level '" + v.level + "'");
            if (!view_names.insert(v.name).second)
                return fail("view '" + v.name + "' named twice");
            out.views.push_back(v);
        } else if (w[0] == "join") {
            if (w.size() != 4)
                return fail("join NAME LEFT_VIEW RIGHT_VIEW");
            const Scenery_Join j{w[1], w[2], w[3]};
            for (const std::string& part : {j.left, j.right}) {
                // Looks through the views rather than view_names, which also holds joins: a join's
                // sides must be views, not other joins.
                const bool described = std::any_of(out.views.begin(), out.views.end(),
                                                   [&](const Scenery_View& v) { return v.name == part; });
                if (!described)
                    return fail("join of undescribed view '" + part + "'");
            }
            if (!view_names.insert(j.name).second)
                return fail("view '" + j.name + "' named twice");
            out.joins.push_back(j);
        } else {
            return fail("unknown word '" + w[0] + "'");
        }
    }
    // Can only be checked at the end, since a layer's quads follow on later lines; the message
    // names the level and layer instead of a line. Scenery_Stream_Description relies on it for a
    // layer's box. A level without layers passes.
    for (const Scenery_Level& level : out.levels)
        for (const Scenery_Layer& layer : level.layers)
            if (layer.quads.empty()) {
                error = level.prefix + " layer " + std::to_string(layer.number) + ": no quads";
                return false;
            }
    return true;
}

} // namespace Picture_Gen
