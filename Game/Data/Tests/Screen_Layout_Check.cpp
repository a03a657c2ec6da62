// The texts of a step read back from their nodes, and the layout checks: see Screen_Layout_Check.h.
#include "Screen_Layout_Check.h"

#include "Game/Overlay/Menu_Font_Cache.h"
#include "K_Olva/Mtx44.h"
#include "Menu/Menu_Background.h"
#include "Menu/Menu_Manager.h"
#include "Render/Genmesh_Font_Writer.h"
#include "Resources/Resource_Set.h"
#include "Scenery/Generated_Mesh.h"
#include "Scripting/Support/Menu_Layout.h"
#include "System/Game_Resources.h"

#include <algorithm>
#include <cstdio>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace Layout_Check {

namespace {

/// The picture's edges in menu units.
constexpr float Half_Width = 16.0f / 9.0f;
/// What a glyph may stick out of an edge, or into another text's glyph, before it counts: a
/// hundredth of a line of the smallest menu text.
constexpr float Slack = 0.0008f;
/// The menus' font in the initial set.
constexpr u32 Menu_Font_Resource = 4;
/// Below this alpha a glyph is faded out.
constexpr float Visible_Alpha = 0.05f;
/// The character codes of the symbols' page (its glyphs stand for font images).
constexpr u32 Symbol_Page = 255;

void Append_Utf8(std::string& out, u32 code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

std::string Describe(const Rect& r)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%.3f, %.3f)-(%.3f, %.3f)", double(r.x0), double(r.y0), double(r.x1),
                  double(r.y1));
    return text;
}

std::string Quote(const Drawn_Text& t) { return "\"" + t.text + "\" " + Describe(t.bounds); }

bool Overlap(const Rect& a, const Rect& b)
{
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > Slack && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > Slack;
}

/// Two glyphs of one line closer than a narrow space: read as one word. Glyphs share a line when
/// most of the smaller one's height lies beside the other.
bool Run_Together(const Rect& a, const Rect& b)
{
    const float height = std::max(a.y1 - a.y0, b.y1 - b.y0);
    const float beside = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    const float gap = std::max(a.x0, b.x0) - std::min(a.x1, b.x1);
    return beside > 0.5f * std::min(a.y1 - a.y0, b.y1 - b.y0) && gap < 0.15f * height;
}

/// Glyphs of the two texts that cover each other or run together; null when none do.
const char* Clash(const Drawn_Text& first, const Drawn_Text& second)
{
    const Rect& a = first.bounds;
    const Rect& b = second.bounds;
    const float reach = 0.2f * std::max(a.y1 - a.y0, b.y1 - b.y0);
    if (std::min(a.x1, b.x1) - std::max(a.x0, b.x0) < -reach || std::min(a.y1, b.y1) - std::max(a.y0, b.y0) < 0)
        return nullptr;
    const char* found = nullptr;
    for (const Rect& g : first.glyphs)
        for (const Rect& h : second.glyphs) {
            if (Overlap(g, h))
                return "cover each other";
            if (!found && Run_Together(g, h))
                found = "run together";
        }
    return found;
}

/// The last line's word when a prompt line (keys in brackets and their words, starting or ending
/// with a key) wrapped and left it alone on its line; empty otherwise. Lines and words are told
/// apart as the reading does.
std::string Lone_Last_Word(const Drawn_Text& t)
{
    if (t.glyphs.empty() || t.text.empty() || (t.text.front() != '[' && t.text.back() != ']'))
        return {};
    size_t last_line = 0;
    float height = 0;
    for (size_t i = 1; i < t.glyphs.size(); ++i)
        if (t.glyphs[i].y1 < t.glyphs[i - 1].y0)
            last_line = i;
    if (last_line == 0)
        return {};
    for (const Rect& g : t.glyphs)
        height = std::max(height, g.y1 - g.y0);
    for (size_t i = last_line + 1; i < t.glyphs.size(); ++i)
        if (t.glyphs[i].x0 - t.glyphs[i - 1].x1 > height / 3)
            return {};
    // The reading put one space where the line broke: the word is what follows the last space.
    const size_t space = t.text.find_last_of(' ');
    return space == std::string::npos ? t.text : t.text.substr(space + 1);
}

} // namespace

Built_Font::Built_Font() = default;
Built_Font::~Built_Font() = default;

bool Built_Font::Load()
{
    JQZ_ORVO::Ref_Ptr<Resource_Set> set = Get_Initial_Resource_Set();
    if (!set)
        return false;
    set->Find_Font_By_Index(m_handle, Menu_Font_Resource);
    m_record = static_cast<const Font_Record*>(m_handle.Value());
    if (m_record == nullptr)
        return false;
    const u32 pages = u32(m_record->pages_end.Get() - m_record->pages_begin.Get());
    for (u32 p = 0; p < pages; ++p) {
        const Glyph_Page& page = m_record->pages_begin.Get()[p];
        const u32 count = u32(page.end.Get() - page.begin.Get());
        for (u32 i = 0; i < count; ++i) {
            const Font_Glyph& g = page.begin.Get()[i];
            if (g.advance >= 0 && g.width > 0)
                m_codes.emplace(std::make_pair(g.left_u, g.top_v), p * 256 + i);
        }
    }
    return true;
}

std::string Built_Font::Character_At(float u, float v) const
{
    const auto it = m_codes.find({u, v});
    if (it == m_codes.end())
        return "?";
    std::string out;
    if (it->second >> 8 == Symbol_Page) {
        char image[16];
        std::snprintf(image, sizeof(image), "{%u}", it->second & 0xFF);
        return image;
    }
    Append_Utf8(out, it->second);
    return out;
}

Drawn_Text Read_Text_Node(Font_Object& node, const Built_Font& font)
{
    Drawn_Text text;
    auto* writer = dynamic_cast<Genmesh_Font_Writer*>(&node);
    if (writer == nullptr || writer->Get_Mesh() == nullptr)
        return text;
    const JQZ_ORVO::Mtx44& world = node.Get_World_Matrix();
    Generated_Mesh_Lock lock(writer->Get_Mesh());
    const Generated_Mesh_Lock_Data data = lock.Get_Data();
    float line = 0;
    for (u32 i = 0; i < writer->Get_Quad_Count(); ++i) {
        // Of the quad's six vertices the second is its bottom-left corner and the third its
        // top-right one.
        const Generated_Vertex& a = data.begin[i * 6 + 1];
        const Generated_Vertex& b = data.begin[i * 6 + 2];
        if (a.color[3] < Visible_Alpha)
            continue;
        text.alpha = std::max(text.alpha, a.color[3]);
        Rect glyph;
        glyph.x0 = world.m[12] + std::min(a.position.x, b.position.x);
        glyph.x1 = world.m[12] + std::max(a.position.x, b.position.x);
        glyph.y0 = world.m[13] + std::min(a.position.y, b.position.y);
        glyph.y1 = world.m[13] + std::max(a.position.y, b.position.y);
        // A quad without area draws nothing (the no-break space is drawn as a space).
        if (glyph.x1 <= glyph.x0 || glyph.y1 <= glyph.y0)
            continue;
        // A gap wider than a third of the glyphs' height was a space (or a new line).
        if (!text.glyphs.empty()) {
            const Rect& last = text.glyphs.back();
            if (glyph.x0 - last.x1 > line / 3 || glyph.y1 < last.y0)
                text.text += ' ';
        }
        line = std::max(line, glyph.y1 - glyph.y0);
        text.characters.push_back(font.Character_At(a.uv[0], b.uv[1]));
        text.text += text.characters.back();
        text.glyphs.push_back(glyph);
    }
    lock.Set_Vertex_Range(data.first, data.count);
    if (!text.glyphs.empty()) {
        text.bounds = text.glyphs.front();
        for (const Rect& g : text.glyphs) {
            text.bounds.x0 = std::min(text.bounds.x0, g.x0);
            text.bounds.y0 = std::min(text.bounds.y0, g.y0);
            text.bounds.x1 = std::max(text.bounds.x1, g.x1);
            text.bounds.y1 = std::max(text.bounds.y1, g.y1);
        }
    }
    return text;
}

void Read_Cache_Texts(const Menu_Font_Cache& cache, const Built_Font& font, std::vector<Drawn_Text>& out)
{
    for (u32 size_class = 0; size_class < 2; ++size_class)
        for (s32 font_index = 0; font_index < s32(Menu_Font_Cache::Pool_Count); ++font_index)
            for (u32 i = 0; Font_Object* node = cache.Get_Taken(size_class, font_index, i); ++i) {
                Drawn_Text text = Read_Text_Node(*node, font);
                if (!text.glyphs.empty())
                    out.push_back(std::move(text));
            }
}

std::vector<Drawn_Text> Read_Drawn_Texts(Menu_Manager& menus, const Built_Font& font)
{
    std::vector<Drawn_Text> texts;
    for (s32 view = Menu_Manager::First_View; view < Menu_Manager::First_View + Menu_Manager::Layer_Count; ++view)
        if (const Menu_Font_Cache* cache = menus.Get_Font_Cache(view))
            Read_Cache_Texts(*cache, font, texts);
    return texts;
}

bool Background_Panel(const Menu_Background& background, Rect& out)
{
    static const char* const names[4] = {"ListBG", "HugeBG", "LeaderboardBG", "NewGameBG"};
    const s32 box = background.Get_Box();
    if (box < 0 || box >= 4 || background.Get_Box_Alpha(u32(box)) <= 0.0f)
        return false;
    const Menu_Layout_Box* layout = Find_Menu_Layout_Box("BackgroundBoxes", names[box]);
    if (layout == nullptr)
        return false;
    out = {layout->left, layout->bottom, layout->right, layout->top, std::string("the panel ") + names[box],
           Panel_Margin};
    return true;
}

std::vector<std::string> Problems(const std::vector<Drawn_Text>& texts, const std::vector<Rect>& containers,
                                  bool scrolling)
{
    std::vector<std::string> problems;
    for (const Drawn_Text& t : texts) {
        const Rect& b = t.bounds;
        if (!scrolling &&
            (b.x0 < -Half_Width - Slack || b.x1 > Half_Width + Slack || b.y0 < -1.0f - Slack || b.y1 > 1.0f + Slack))
            problems.push_back(Quote(t) + " runs out of the picture");
        const float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
        for (const Rect& c : containers)
            if (cx > c.x0 && cx < c.x1 && cy > c.y0 && cy < c.y1 &&
                (b.x0 < c.x0 + c.margin - Slack || b.x1 > c.x1 - c.margin + Slack || b.y0 < c.y0 + c.margin - Slack ||
                 b.y1 > c.y1 - c.margin + Slack))
                problems.push_back(Quote(t) + (c.margin > 0 ? " runs into the margin of " : " runs out of ") + c.name +
                                   " " + Describe(c));
        const std::string lone = Lone_Last_Word(t);
        if (!lone.empty())
            problems.push_back(Quote(t) + " wraps and leaves \"" + lone + "\" alone on its last line");
    }
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (const char* clash = Clash(texts[i], texts[j]))
                problems.push_back(Quote(texts[i]) + " and " + Quote(texts[j]) + " " + clash);
    return problems;
}

} // namespace Layout_Check
