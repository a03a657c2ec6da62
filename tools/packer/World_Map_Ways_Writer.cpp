// World map ways: the pairs of places the scripts join, each drawn as a band between the two.
#include "World_Map_Ways_Writer.h"

#include "Core/MiniMD5.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

namespace JQZ_Packer {

using JQZ_ORVO::u32;

namespace {

constexpr double Way_Grid = 1024.0;

double Way_On_Grid(double v) { return std::nearbyint(v * Way_Grid) / Way_Grid; }

std::string Way_Number(double v)
{
    char s[40];
    std::snprintf(s, sizeof s, "%.17g", v);
    return s;
}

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
            if (c == '\\' && i + 1 < script.size())
                out += script[++i];
            else if (c == quote)
                in_string = false;
        } else if (c == '"' || c == '\'') {
            in_string = true;
            quote = c;
            out += c;
        } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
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

void World_Map_Ways_Writer::Add_Place(u32 level, double x, double y) { m_places.push_back({level, x, y}); }

const World_Map_Ways_Writer::Place* World_Map_Ways_Writer::Find(u32 level) const
{
    for (const Place& p : m_places)
        if (p.level == level)
            return &p;
    return nullptr;
}

void World_Map_Ways_Writer::Join(const std::string& a_name, const std::string& b_name)
{
    if (a_name.empty() || b_name.empty())
        return;
    const u32 a = JQZ_Core_Dec_2005::Generate_MiniMD5(a_name.c_str());
    const u32 b = JQZ_Core_Dec_2005::Generate_MiniMD5(b_name.c_str());
    if (a == b || Find(a) == nullptr || Find(b) == nullptr)
        return;
    const std::pair<u32, u32> pair = {std::min(a, b), std::max(a, b)};
    if (std::find(m_ways.begin(), m_ways.end(), pair) == m_ways.end())
        m_ways.push_back(pair);
}

bool World_Map_Ways_Writer::Read_Gates(const std::string& script, std::string& error)
{
    const std::string text = Way_Script_Without_Comments(script);
    static const std::regex call(R"re(define_connection\s*\(\s*"([^"]*)"\s*,\s*"[^"]*"\s*,\s*"([^"]*)"\s*,\s*"[^"]*"\s*\))re");
    for (size_t at = text.find("define_connection"); at != std::string::npos;
         at = text.find("define_connection", at + 1)) {
        std::smatch m;
        const std::string rest = text.substr(at);
        if (!std::regex_search(rest, m, call, std::regex_constants::match_continuous)) {
            error = "a gate not written as define_connection(\"level\", \"portal\", \"target\", \"entry\"): " +
                    Way_Call_Text(text, at);
            return false;
        }
        Join(m[1].str(), m[2].str());
    }
    return true;
}

bool World_Map_Ways_Writer::Read_Connections(const std::string& script, std::string& error)
{
    const std::string text = Way_Script_Without_Comments(script);
    static const std::regex call(R"re(set_map_node_connection\s*\{([^}]*)\})re");
    static const std::regex field(R"re(^\s*(\w+)\s*=\s*"([^"]*)"\s*$)re");
    for (size_t at = text.find("set_map_node_connection"); at != std::string::npos;
         at = text.find("set_map_node_connection", at + 1)) {
        std::smatch m;
        const std::string rest = text.substr(at);
        if (!std::regex_search(rest, m, call, std::regex_constants::match_continuous)) {
            error = "a connection not written as set_map_node_connection{ level = \"...\", ... }: " +
                    Way_Call_Text(text, at);
            return false;
        }
        // The fields, comma-separated, each a key and a literal name.
        std::string level;
        std::vector<std::string> others;
        const std::string body = m[1].str();
        size_t from = 0;
        for (;;) {
            const size_t comma = body.find(',', from);
            const std::string item = body.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            std::smatch f;
            if (item.find_first_not_of(" \t\r\n") != std::string::npos) {
                if (!std::regex_match(item, f, field)) {
                    error = "a connection's field not written as key = \"name\": " + Way_Call_Text(text, at);
                    return false;
                }
                const std::string key = f[1].str();
                if (key == "level") {
                    level = f[2].str();
                } else if (key == "connection_left" || key == "connection_right" || key == "connection_up" ||
                           key == "connection_down") {
                    others.push_back(f[2].str());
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
        const Place& a = *Find(way.first);
        const Place& b = *Find(way.second);
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0.0))
            continue;
        // Half the width across the way, to its left.
        const double nx = -dy / length * width / 2, ny = dx / length * width / 2;
        const double band[4][2] = {{a.x - nx, a.y - ny}, {b.x - nx, b.y - ny}, {b.x + nx, b.y + ny}, {a.x + nx, a.y + ny}};
        for (const auto& c : band)
            vertices += "  f32 " + Way_Number(Way_On_Grid(c[0])) + " " + Way_Number(Way_On_Grid(c[1])) + " 0\n  u32 " + colour_text + "\n";
        // Counter-clockwise, as the band's corners run.
        indices += "  u16 " + std::to_string(corners) + " " + std::to_string(corners + 1) + " " +
                   std::to_string(corners + 2) + "\n";
        indices += "  u16 " + std::to_string(corners) + " " + std::to_string(corners + 2) + " " +
                   std::to_string(corners + 3) + "\n";
        corners += 4;
        triangles += 2;
    }
    std::string out;
    out += "block " + name + "_mesh MESH\n  u32 0 0 0xDEAF\n  link " + material + "\n  link " + name +
           "_triangles\n  u32 0\n";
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
