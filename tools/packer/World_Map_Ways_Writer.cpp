// World map ways: the pairs of places the scripts join, each drawn as a band between the two.
#include "World_Map_Ways_Writer.h"

#include "Core/MiniMD5.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace JQZ_Packer {

using JQZ_ORVO::u32;

namespace {

// Turns a map's places and its scripts into a text description of one triangle mesh. Read_Gates
// and Read_Connections strip the comments from a script, step through each call with a Way_Cursor
// and hand the names to Join, which hashes them and keeps a pair only if both ids already have a
// place. Description then looks the places up again and writes four corners and two triangles for
// each pair that has a length. A script read before its places loses its pairs without an error,
// so the order of calls matters.
constexpr double Way_Grid = 1024.0;

// Rounds to the nearest 1/1024, so that last-bit differences in the arithmetic seldom reach the
// output: 0.3 becomes 307.2, then 307, then 0.2998046875. The division is by a power of two and
// adds no rounding of its own.
double Way_On_Grid(double v) { return std::nearbyint(v * Way_Grid) / Way_Grid; }

// Seventeen significant digits are enough to read back the same double. The longest result, with
// sign, point and exponent, is about 24 characters, well within the buffer.
std::string Way_Number(double v)
{
    char s[40];
    std::snprintf(s, sizeof s, "%.17g", v);
    return s;
}

// Reads a call's text token by token: words, punctuation and string literals (no escapes, as the
// world's scripts write names), each after any white space.
class Way_Cursor {
public:
    // The cursor keeps a reference, so the text must outlive it. The start must not lie beyond the
    // text's end, or the compare in Take would throw.
    Way_Cursor(const std::string& text, size_t at) : m_text(text), m_at(at) {}
    // Matches a prefix, not a whole word: a longer name passes here and fails at the punctuation
    // expected next. On a mismatch the white space stays skipped, but the token is not consumed.
    bool Take(const char* token)
    {
        Skip_Space();
        const size_t n = std::char_traits<char>::length(token);
        if (m_text.compare(m_at, n, token) != 0)
            return false;
        m_at += n;
        return true;
    }
    // Sets out only on success. An empty literal counts as a success and gives an empty name,
    // which Join later ignores.
    bool Take_String(std::string& out)
    {
        Skip_Space();
        if (m_at >= m_text.size() || m_text[m_at] != '"')
            return false;
        const size_t end = m_text.find('"', m_at + 1);
        if (end == std::string::npos)
            return false;
        out = m_text.substr(m_at + 1, end - m_at - 1);
        m_at = end + 1;
        return true;
    }
    // Unlike Take_String, this overwrites out even on failure, with an empty name.
    bool Take_Name(std::string& out)
    {
        Skip_Space();
        const size_t from = m_at;
        while (m_at < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '_'))
            ++m_at;
        out = m_text.substr(from, m_at - from);
        return m_at > from;
    }
    /// The text up to the next `c` (which it passes); false where there is none.
    bool Take_Until(char c, std::string& out)
    {
        const size_t end = m_text.find(c, m_at);
        if (end == std::string::npos)
            return false;
        out = m_text.substr(m_at, end - m_at);
        m_at = end + 1;
        return true;
    }
    // Lets a caller refuse text left over after a field's value, such as a second literal.
    bool At_End()
    {
        Skip_Space();
        return m_at == m_text.size();
    }

private:
    void Skip_Space()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    const std::string& m_text;
    size_t m_at;
};

// The script without its comments ("--" to the end of the line, outside strings).
std::string Way_Script_Without_Comments(const std::string& script)
{
    std::string out;
    bool in_string = false;
    char quote = 0;
    for (size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (in_string) {
            out += c;
            // The character after a backslash is copied along with it, so an escaped quote does
            // not end the string and a later "--" is still judged correctly.
            if (c == '\\' && i + 1 < script.size())
                out += script[++i];
            else if (c == quote)
                in_string = false;
        } else if (c == '"' || c == '\'') {
            in_string = true;
            quote = c;
            out += c;
        } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            // Stops on the line break, which the loop's own step then passes. The break is written
            // back below, so the lines stay apart and Way_Call_Text still ends at the call's own
            // line.
            while (i < script.size() && script[i] != '\n')
                ++i;
            out += '\n';
        } else {
            out += c;
        }
    }
    return out;
}

// The call at the start of the text, up to its line's end: for error messages.
std::string Way_Call_Text(const std::string& text, size_t at)
{
    const size_t end = text.find('\n', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

} // namespace

// A level added twice is stored twice, but Find returns the first, so the earlier position wins.
void World_Map_Ways_Writer::Add_Place(u32 level, double x, double y) { m_places.push_back({level, x, y}); }

// The pointer refers into m_places and holds only until the next Add_Place, which may move the
// elements.
const World_Map_Ways_Writer::Place* World_Map_Ways_Writer::Find(u32 level) const
{
    for (const Place& p : m_places)
        if (p.level == level)
            return &p;
    return nullptr;
}

// Names that are empty, equal or without a place are passed over silently: the scripts may join
// levels that this map does not show.
void World_Map_Ways_Writer::Join(const std::string& a_name, const std::string& b_name)
{
    if (a_name.empty() || b_name.empty())
        return;
    const u32 a = JQZ_Core_Dec_2005::Generate_MiniMD5(a_name.c_str());
    const u32 b = JQZ_Core_Dec_2005::Generate_MiniMD5(b_name.c_str());
    if (a == b || Find(a) == nullptr || Find(b) == nullptr)
        return;
    // Ordering the ids makes a way and its way back the same pair: 9 to 4 and 4 to 9 both become
    // (4, 9), and the search below keeps just one.
    const std::pair<u32, u32> pair = {std::min(a, b), std::max(a, b)};
    if (std::find(m_ways.begin(), m_ways.end(), pair) == m_ways.end())
        m_ways.push_back(pair);
}

// Stops at the first call that does not fit; the pairs joined before it stay in m_ways. The portal
// and the entry are read only to check the call's form.
bool World_Map_Ways_Writer::Read_Gates(const std::string& script, std::string& error)
{
    const std::string text = Way_Script_Without_Comments(script);
    for (size_t at = text.find("define_connection"); at != std::string::npos;
         at = text.find("define_connection", at + 1)) {
        Way_Cursor call(text, at);
        std::string level, portal, target, entry;
        if (!(call.Take("define_connection") && call.Take("(") && call.Take_String(level) && call.Take(",") &&
              call.Take_String(portal) && call.Take(",") && call.Take_String(target) && call.Take(",") &&
              call.Take_String(entry) && call.Take(")"))) {
            error = "a gate not written as define_connection(\"level\", \"portal\", \"target\", \"entry\"): " +
                    Way_Call_Text(text, at);
            return false;
        }
        Join(level, target);
    }
    return true;
}

// Every field must be well formed and known, or reading stops with the earlier calls' pairs
// already joined.
bool World_Map_Ways_Writer::Read_Connections(const std::string& script, std::string& error)
{
    const std::string text = Way_Script_Without_Comments(script);
    for (size_t at = text.find("set_map_node_connection"); at != std::string::npos;
         at = text.find("set_map_node_connection", at + 1)) {
        Way_Cursor call(text, at);
        std::string body;
        if (!(call.Take("set_map_node_connection") && call.Take("{") && call.Take_Until('}', body))) {
            error = "a connection not written as set_map_node_connection{ level = \"...\", ... }: " +
                    Way_Call_Text(text, at);
            return false;
        }
        // The fields, comma-separated, each a key and a literal name.
        std::string level;
        // The names are gathered first and joined after the last field, since level may stand
        // anywhere among them. Without a level, Join receives an empty name and adds nothing.
        std::vector<std::string> others;
        size_t from = 0;
        for (;;) {
            const size_t comma = body.find(',', from);
            const std::string item = body.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            // Blank items are passed over, which allows a comma after the last field.
            if (item.find_first_not_of(" \t\r\n") != std::string::npos) {
                Way_Cursor field(item, 0);
                std::string key, name;
                if (!(field.Take_Name(key) && field.Take("=") && field.Take_String(name) && field.At_End())) {
                    error = "a connection's field not written as key = \"name\": " + Way_Call_Text(text, at);
                    return false;
                }
                if (key == "level") {
                    level = name;
                } else if (key == "connection_left" || key == "connection_right" || key == "connection_up" ||
                           key == "connection_down") {
                    others.push_back(name);
                } else {
                    error = "a connection's field '" + key + "' is none of level and connection_left, _right, "
                            "_up, _down: " + Way_Call_Text(text, at);
                    return false;
                }
            }
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        for (const std::string& other : others)
            Join(level, other);
    }
    return true;
}

std::string World_Map_Ways_Writer::Description(const std::string& name, const std::string& material, u32 colour,
                                               double width) const
{
    char colour_text[16];
    std::snprintf(colour_text, sizeof colour_text, "0x%08X", static_cast<unsigned>(colour));
    std::string vertices, indices;
    u32 corners = 0, triangles = 0;
    for (const std::pair<u32, u32>& way : m_ways) {
        // Find cannot return null here: Join stored the pair only after finding both places, and
        // places are never removed.
        const Place& a = *Find(way.first);
        const Place& b = *Find(way.second);
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // Two places on one spot give no direction to divide by. Skipping before the counters move
        // keeps them in step with the corners written.
        if (!(length > 0.0))
            continue;
        // Half the width across the way, to its left.
        const double nx = -dy / length * width / 2, ny = dx / length * width / 2;
        // With a at (0, 0), b at (4, 0) and width 2, the offset is (0, 1) and the corners are (0,
        // -1), (4, -1), (4, 1), (0, 1).
        const double band[4][2] = {{a.x - nx, a.y - ny}, {b.x - nx, b.y - ny}, {b.x + nx, b.y + ny}, {a.x + nx, a.y + ny}};
        for (const auto& c : band)
            vertices += "  f32 " + Way_Number(Way_On_Grid(c[0])) + " " + Way_Number(Way_On_Grid(c[1])) + " 0\n  u32 " + colour_text + "\n";
        // Counter-clockwise, as the band's corners run.
        indices += "  u16 " + std::to_string(corners) + " " + std::to_string(corners + 1) + " " +
                   std::to_string(corners + 2) + "\n";
        // The second triangle shares the diagonal from the first corner to the third. The second
        // band starts at corner 4 and gets 4 5 6 and 4 6 7.
        indices += "  u16 " + std::to_string(corners) + " " + std::to_string(corners + 2) + " " +
                   std::to_string(corners + 3) + "\n";
        corners += 4;
        triangles += 2;
    }
    std::string out;
    out += "block " + name + "_mesh MESH\n  u32 0 0 0xDEAF\n  link " + material + "\n  link " + name +
           "_triangles\n  u32 0\n";
    // The counts are known only after the loop, so the vertex and index text is collected first
    // and the blocks are put together here.
    out += "block " + name + "_triangles MGEO\n  u32 4 " + std::to_string(triangles) + " 16 " +
           std::to_string(corners) + "\n";
    out += "  pointer elements\n  pointer elements_end\n  zero 16\n  link " + name + "_vertices\n  link " + name +
           "_indices\n  zero 40\n";
    out += "  label elements\n  u32 0 0 2 0 0 0\n  u32 0 12 4 0 10 0\n  u32 255 0 17 0 0 0\n  label elements_end\n";
    out += "block " + name + "_vertices VDAT\n" + vertices;
    out += "block " + name + "_indices IDAT\n" + indices;
    return out;
}

} // namespace JQZ_Packer
