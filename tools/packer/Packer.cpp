// The stream file packer: parses block descriptions, lays blocks on 64-byte units and writes them.
#include "Packer.h"

#include "Collision_Mesh_Writer.h"
#include "Core/MiniMD5.h"
#include "Level_Map_Writer.h"
#include "World_Map_Ways_Writer.h"
#include "Text_Block_Writer.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace JQZ_Packer {

using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u64;
using JQZ_ORVO::u8;

namespace {

// Turns description text into one file of blocks that refer to each other by position. Parse_Text
// collects a Block_Spec for each block, Parse adds the generated map blocks and writes the
// material and collision payloads, and Build turns a spec into header and stored bytes. A block's
// id is its starting unit, which depends on the sizes before it, so Pack_Description builds the
// whole set repeatedly until the ids agree, then refuses dependency cycles and joins the bytes.
// Errors travel as Pack_Error up to Pack_Description. List_Stream_File reads the same header
// layout back.
constexpr u32 Unit = 64;
constexpr u32 Manifest_Categories = 14; // tables for categories 0 to 13
// Word 0, word 1 and one table pointer per category: 8 + 4 * 14 = 64 bytes, so the first table
// starts at payload offset 64.
constexpr u32 Manifest_Header_Bytes = 8 + 4 * Manifest_Categories;

// Build keeps the zlib result when it is smaller than the payload. When it is not, Auto falls back
// to the raw bytes and Yes fails; No skips zlib altogether.
enum class Compress_Mode { No, Yes, Auto };

// A reference to a block as written in the description. Names are looked up in Build, after
// parsing has ended, so a block may refer to one that is defined later; m_line lets that late
// failure still point at the right line.
struct Block_Ref {
    std::string m_name; // empty for a literal id
    u32 m_literal = 0;
    int m_line = 0;
};

// A payload field that holds an offset within the same payload. Both forms, label and plain
// number, get a relocation entry in the block's header when Build writes the value.
struct Pointer_Field {
    u32 m_offset;
    std::string m_label; // empty: m_value is the stored offset as given
    u32 m_value;
    int m_line;
};

// Serves two kinds of field. For a link the payload word stays 0 and the header carries the id
// with this offset; for a block id the resolved id itself is written into the payload.
struct Ref_Field {
    u32 m_offset;
    Block_Ref m_ref;
};

// m_value goes into the header, paired with the offset; the payload holds the separate stored
// value at that place.
struct Patch_Field {
    u32 m_offset;
    u32 m_value;
};

// m_id is the asset's id, already hashed or given as a number; m_ref becomes the block id stored
// beside it. Build groups the entries by m_category and sorts them by m_id.
struct Manifest_Entry {
    u32 m_category;
    u32 m_id;
    Block_Ref m_ref;
    int m_line;
};

// A u32 that receives the distance between two labels of its block.
struct Size_Field {
    u32 m_offset;
    std::string m_from;
    std::string m_to;
    int m_line;
};

// A material record written whole from its directives.
struct Material_Spec {
    struct Texture {
        u32 m_semantic;
        u32 m_type;
        Block_Ref m_block;
    };
    // One constant: its semantic hash and its floats. Write_Material puts the floats of all values
    // together after the last value entry, and the entry points to its own.
    struct Value {
        u32 m_semantic;
        std::vector<float> m_floats;
    };
    Block_Ref m_shader;
    u32 m_slot = 0;
    std::vector<Texture> m_textures;
    std::vector<Value> m_values;
};

// One block as parsed, before any id is known. The offsets in the pointer, link, block id, patch
// and size lists count from the start of m_bytes, and the fields they name have their four bytes
// reserved there. While m_collision or m_material is set, m_bytes stays empty until Parse writes
// the whole payload. Build reads a spec without changing it, because it runs again for the same
// spec in each layout round.
struct Block_Spec {
    std::string m_name;
    u32 m_tag = 0;
    bool m_has_key = false;
    u32 m_key = 0;
    Compress_Mode m_compress = Compress_Mode::No;
    int m_level = 9;
    int m_line = 0;
    bool m_manifest = false;
    u32 m_word1 = 0;
    std::vector<Manifest_Entry> m_entries;
    std::vector<u8> m_bytes;
    // Label name to payload offset. Labels belong to their block: pointer and size fields of
    // another block cannot see them.
    std::map<std::string, u32> m_labels;
    std::map<u32, int> m_text_ids; // text entry id -> line of its first entry
    std::vector<Block_Ref> m_depends;
    std::vector<Pointer_Field> m_pointers;
    std::vector<Ref_Field> m_links;
    std::vector<Ref_Field> m_block_ids;
    std::vector<Patch_Field> m_patches;
    std::vector<Size_Field> m_sizes;
    std::optional<Collision_Mesh_Writer> m_collision; // set: the payload is a collision mesh
    std::optional<Material_Spec> m_material;          // set: the payload is a material record
};

// Carries a finished message. It is caught at an include line and around generated text, where a
// prefix is added and it is thrown again, and at last in Pack_Description.
struct Pack_Error {
    std::string m_text;
};

[[noreturn]] void Fail(int line, const std::string& text)
{
    throw Pack_Error{"line " + std::to_string(line) + ": " + text};
}

// Splits a line at blanks. A quoted token keeps its opening quote and loses the closing one, so
// the line text "a b" gives the tokens text and "a b, and later code can still tell a quoted word
// from a bare one. A # starts a comment where a token would begin; inside a token, as in a#b, it
// is an ordinary character. A blank or comment line gives no tokens.
std::vector<std::string> Tokenize(const std::string& line, int line_no)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size() || line[i] == '#')
            break;
        std::string token;
        if (line[i] == '"') {
            token.push_back('"'); // marks a quoted token
            ++i;
            for (;;) {
                if (i >= line.size())
                    Fail(line_no, "unterminated text");
                char c = line[i++];
                if (c == '"')
                    break;
                // An escape takes the next character here, after the test for the closing quote,
                // so an escaped quote lands in the default case and does not end the text.
                if (c == '\\') {
                    if (i >= line.size())
                        Fail(line_no, "unterminated text");
                    c = line[i++];
                    switch (c) {
                    case 'n': token.push_back('\n'); break;
                    case 't': token.push_back('\t'); break;
                    case 'r': token.push_back('\r'); break;
                    case '0': token.push_back('\0'); break;
                    case 'x': {
                        // Both digits are checked before std::stoi sees them, so it cannot throw,
                        // and the first test keeps the reads inside the line.
                        if (i + 2 > line.size() || !std::isxdigit(static_cast<unsigned char>(line[i])) ||
                            !std::isxdigit(static_cast<unsigned char>(line[i + 1])))
                            Fail(line_no, "bad \\x escape");
                        token.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
                        i += 2;
                        break;
                    }
                    // Any other character stands for itself, which is how an escaped backslash or
                    // quote gets through.
                    default: token.push_back(c); break;
                    }
                } else {
                    token.push_back(c);
                }
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                token.push_back(line[i++]);
        }
        tokens.push_back(token);
    }
    return tokens;
}

bool Is_Quoted(const std::string& token) { return !token.empty() && token[0] == '"'; }
// A bare token never begins with a quote, since Tokenize would have read it as quoted, so bare
// words pass unchanged.
std::string Unquote(const std::string& token) { return Is_Quoted(token) ? token.substr(1) : token; }

// Base 0 lets strtoll read the prefix: 0x10 is 16, 10 is 10 and 010 is octal 8. The whole text
// must be used up, so 12abc fails. Callers that accept a negative lower bound cast the result, so
// -1 becomes 0xFFFFFFFF in a u32.
long long Parse_Integer(const std::string& text, int line, long long lo, long long hi)
{
    const std::string t = Unquote(text);
    if (t.empty())
        Fail(line, "number expected");
    // strtoll sets errno on overflow but does not clear it on success, so an old value would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 0);
    if (errno || *end || v < lo || v > hi)
        Fail(line, "bad number '" + t + "'");
    return v;
}

// The first character goes into the highest byte: "TEX " becomes 0x54455820. Build writes the tag
// low byte first like the other words, so the bytes lie reversed in the file; Tag_Text turns the
// number back into text.
u32 Parse_Tag(const std::string& token, int line)
{
    const std::string t = Unquote(token);
    if (t.size() != 4)
        Fail(line, "a tag has four characters (quote it when it ends with a blank): '" + t + "'");
    return (u32(u8(t[0])) << 24) | (u32(u8(t[1])) << 16) | (u32(u8(t[2])) << 8) | u32(u8(t[3]));
}

// The @ form works for bare tokens, because a quoted token begins with its quote mark; a block
// whose name starts with @ can therefore be named in quotes. Whether a named block exists is
// checked later, in Resolve.
Block_Ref Parse_Ref(const std::string& token, int line)
{
    Block_Ref r;
    r.m_line = line;
    if (!token.empty() && token[0] == '@')
        r.m_literal = static_cast<u32>(Parse_Integer(token.substr(1), line, 0, 0xFFFFFFFFll));
    else
        r.m_name = Unquote(token);
    return r;
}

void Put_U32(std::vector<u8>& b, u32 v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<u8>(v >> (8 * i)));
}

// Overwrites four bytes in place and does not grow b, so the field must have been reserved
// beforehand, as the payload directives do by appending a zero word.
void Set_U32(std::vector<u8>& b, u32 offset, u32 v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<u8>(v >> (8 * i));
}

// Put together byte by byte, so the result does not depend on the machine's byte order and p needs
// no alignment.
u32 Get_U32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
u16 Get_U16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

// Compressible test data: words, runs, noise and repeats from a seeded generator.
void Append_Mixed(std::vector<u8>& b, u32 n, u32 seed)
{
    const size_t start = b.size();
    u32 state = seed;
    // A linear congruential step in wrapping 32-bit arithmetic; the result is bits 16 to 30, a
    // value from 0 to 32767. The same seed has to give the same bytes, so changing the constants
    // or the calls to next changes the output of existing descriptions.
    auto next = [&] { state = state * 214013u + 2531011u; return (state >> 16) & 0x7FFF; };
    static const char* words[] = {"stream ", "block ", "unit ", "manifest ", "relocation ", "the ", "of "};
    while (b.size() - start < n) {
        const u32 kind = next() % 4;
        if (kind == 0) {
            const char* w = words[next() % 7];
            b.insert(b.end(), w, w + std::strlen(w));
        } else if (kind == 1) {
            b.insert(b.end(), next() % 40, static_cast<u8>(next()));
        } else if (kind == 2) {
            for (u32 k = next() % 64; k > 0; --k)
                b.push_back(static_cast<u8>(next()));
        } else if (b.size() - start > 300) {
            // The copy starts 1 to 300 bytes before the end. More than 300 bytes of this run exist
            // at this point, so it never reaches into what b held before the call.
            const size_t from = b.size() - 1 - next() % 300;
            // The remainder is taken by the current distance to the end, which grows with each
            // push, so the index stays below b.size() even when the copy is longer than its
            // source.
            for (u32 k = 3 + next() % 200; k > 0; --k)
                b.push_back(b[from + k % (b.size() - from)]);
        }
    }
    // The last piece usually runs past n; cutting it off here gives exactly n new bytes.
    b.resize(start + n);
}

// Reads name=value tokens from position from onwards, split at the first equals sign. word1 is
// accepted when spec.m_manifest is already set, so the caller has to set that flag before calling.
void Parse_Options(Block_Spec& spec, const std::vector<std::string>& t, size_t from, int line)
{
    for (size_t i = from; i < t.size(); ++i) {
        const std::string& o = t[i];
        const size_t eq = o.find('=');
        if (eq == std::string::npos)
            Fail(line, "option name=value expected: '" + o + "'");
        const std::string name = o.substr(0, eq), value = o.substr(eq + 1);
        if (name == "key") {
            spec.m_has_key = true;
            spec.m_key = static_cast<u32>(Parse_Integer(value, line, 0, 0xFFFFFFFFll));
        } else if (name == "compress") {
            if (value == "no")
                spec.m_compress = Compress_Mode::No;
            else if (value == "yes")
                spec.m_compress = Compress_Mode::Yes;
            else if (value == "auto")
                spec.m_compress = Compress_Mode::Auto;
            else
                Fail(line, "compress is no, yes or auto");
        } else if (name == "level") {
            // Passed to zlib as it is. Level 0 means zlib stores without compressing, which never
            // makes a payload smaller: auto then keeps the raw bytes and yes fails.
            spec.m_level = static_cast<int>(Parse_Integer(value, line, 0, 9));
        } else if (name == "word1" && spec.m_manifest) {
            spec.m_word1 = static_cast<u32>(Parse_Integer(value, line, -0x80000000ll, 0xFFFFFFFFll));
        } else {
            Fail(line, "unknown option '" + name + "'");
        }
    }
}

// Opens a file a description names: beside the description, then in each search folder (generated
// files live outside the description's folder). path receives the last place tried.
bool Open_Named_File(const std::string& name, const std::string& base_dir, const std::vector<std::string>& search_dirs,
                     std::ifstream& f, std::string& path)
{
    path = name;
    if (!name.empty() && name[0] != '/' && !base_dir.empty())
        path = base_dir + "/" + name;
    // An absolute name is tried once. For a relative one the loop below goes on to the search
    // folders in order, and the first file that opens wins.
    f.open(path, std::ios::binary);
    for (size_t d = 0; !f && !name.empty() && name[0] != '/' && d < search_dirs.size(); ++d) {
        path = search_dirs[d] + "/" + name;
        // The failed open left the stream's fail state set; it is reset before the next try.
        f.clear();
        f.open(path, std::ios::binary);
    }
    return static_cast<bool>(f);
}

// Refuses nan and infinity, also when they come from a number too large for a float. The range
// tests on boxes, clips and widths rely on getting finite values from here.
float Parse_Float(const std::string& text, int line)
{
    const std::string t = Unquote(text);
    char* end = nullptr;
    const float f = std::strtof(t.c_str(), &end);
    if (t.empty() || *end || !std::isfinite(f))
        Fail(line, "bad number '" + t + "'");
    return f;
}

// The directives of a collision mesh block: its payload is written whole from them when parsing
// ends, so nothing else may add bytes to it.
void Parse_Collision_Line(Block_Spec& b, const std::vector<std::string>& t, int line)
{
    // Parse_Text sends a line here when it starts with a collision word, and sends every payload
    // line here once the block has become a collision mesh. A stray directive such as u32 then
    // fails in this function and is not appended to the payload.
    const std::string& word = t[0];
    if (word == "collision_mesh") {
        // Pointer and byte directives leave something in m_bytes, so an empty payload shows that
        // nothing has been written before the mesh.
        if (b.m_manifest || b.m_collision || !b.m_bytes.empty() || !b.m_pointers.empty())
            Fail(line, "collision_mesh starts a block's payload and comes once");
        u32 surface = 0;
        for (size_t i = 1; i < t.size(); ++i) {
            if (t[i].rfind("surface=", 0) != 0)
                Fail(line, "collision_mesh [surface=N]");
            surface = static_cast<u32>(Parse_Integer(t[i].substr(8), line, -0x80000000ll, 0xFFFFFFFFll));
        }
        b.m_collision.emplace(surface);
        return;
    }
    if (!b.m_collision) {
        if (word == "collision_box" || word == "collision_polygon")
            Fail(line, "'" + word + "' outside a collision mesh (start one with collision_mesh)");
        return;
    }
    std::vector<Collision_Corner> corners;
    if (word == "collision_box") {
        if (t.size() != 5)
            Fail(line, "collision_box <min x> <min y> <max x> <max y>");
        const float x0 = Parse_Float(t[1], line), y0 = Parse_Float(t[2], line);
        const float x1 = Parse_Float(t[3], line), y1 = Parse_Float(t[4], line);
        if (!(x0 < x1 && y0 < y1))
            Fail(line, "collision_box needs min x < max x and min y < max y");
        // Counter-clockwise from the lower left, the winding Add_Polygon demands: the box 0 0 2 1
        // becomes (0,0), (2,0), (2,1), (0,1).
        corners = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    } else if (word == "collision_polygon") {
        // The word itself and at least six numbers make 7 tokens; an odd count of numbers would
        // leave a corner without its y.
        if (t.size() < 7 || (t.size() - 1) % 2)
            Fail(line, "collision_polygon <x y> <x y> <x y>... (at least 3 corners, counter-clockwise)");
        for (size_t i = 1; i < t.size(); i += 2)
            corners.push_back({Parse_Float(t[i], line), Parse_Float(t[i + 1], line)});
    } else {
        Fail(line, "a collision mesh block holds only collision_box and collision_polygon lines, not '" + word + "'");
    }
    std::string error;
    // The writer knows nothing of lines, so the directive's name and the line are put in front of
    // its message here.
    if (!b.m_collision->Add_Polygon(corners, error))
        Fail(line, word + ": " + error);
}

// The directives of a material block: its payload is written whole from them when parsing ends,
// so nothing else may add bytes to it.
void Parse_Material_Line(Block_Spec& b, const std::vector<std::string>& t, int line)
{
    // Works like Parse_Collision_Line: the first line starts the record, the next ones add to it,
    // and any other payload directive fails. The bytes are written later because the place of the
    // value entries depends on how many textures come before them.
    const std::string& word = t[0];
    if (word == "material") {
        if (b.m_manifest || b.m_material || !b.m_bytes.empty() || !b.m_pointers.empty())
            Fail(line, "material starts a block's payload and comes once");
        if (b.m_tag != Parse_Tag("MAT ", line))
            Fail(line, "material belongs in a block tagged \"MAT \"");
        if (t.size() < 2 || t.size() > 3)
            Fail(line, "material <shader block> [slot=N]");
        // The spec is filled completely before it is handed to the block, so the block never holds
        // a half-read material.
        Material_Spec m;
        m.m_shader = Parse_Ref(t[1], line);
        if (t.size() == 3) {
            if (t[2].rfind("slot=", 0) != 0)
                Fail(line, "material <shader block> [slot=N]");
            // The range fits the single byte that Write_Material stores.
            m.m_slot = static_cast<u32>(Parse_Integer(t[2].substr(5), line, 0, 255));
        }
        b.m_material = m;
        return;
    }
    if (!b.m_material)
        Fail(line, "'" + word + "' outside a material (start one with material)");
    if (word == "material_texture") {
        if (t.size() < 3 || t.size() > 4)
            Fail(line, "material_texture \"<semantic>\" <texture block> [type=5-9]");
        u32 type = 7;
        if (t.size() == 4) {
            if (t[3].rfind("type=", 0) != 0)
                Fail(line, "material_texture \"<semantic>\" <texture block> [type=5-9]");
            type = static_cast<u32>(Parse_Integer(t[3].substr(5), line, 5, 9));
        }
        // The semantic is kept as its hash; the name itself does not reach the payload.
        b.m_material->m_textures.push_back(
            {JQZ_Core_Dec_2005::Generate_MiniMD5(Unquote(t[1]).c_str()), type, Parse_Ref(t[2], line)});
    } else if (word == "material_value") {
        // The word and the semantic take two tokens, and the 64 floats are counted after them.
        if (t.size() < 3 || t.size() > 2 + 64)
            Fail(line, "material_value \"<semantic>\" <1 to 64 floats>");
        Material_Spec::Value v{JQZ_Core_Dec_2005::Generate_MiniMD5(Unquote(t[1]).c_str()), {}};
        for (size_t i = 2; i < t.size(); ++i)
            v.m_floats.push_back(Parse_Float(t[i], line));
        b.m_material->m_values.push_back(v);
    } else {
        Fail(line, "a material block holds only material_texture and material_value lines, not '" + word + "'");
    }
}

/// The payload of a material: {zero 36, link shader, u32 0 0, values, values end, u8 slot, zero 3,
/// textures, textures end}, then the texture entries {semantic, 4, type, link texture}, the value
/// entries {semantic, bytes, 0, pointer value} and the values' floats.
void Write_Material(Block_Spec& b)
{
    // Works in two steps: the places of the three parts are computed from the counts, then the
    // parts are appended in that same order. The order must match the sums, since the pointers are
    // taken from the sums and not from where the bytes land.
    const Material_Spec& m = *b.m_material;
    std::vector<u8>& bytes = b.m_bytes;
    // 36 zero bytes, the link (4), two words (8), the value pointers (8), slot and padding (4) and
    // the texture pointers (8) make 68. That puts the value pointers at 48, the slot at 56 and the
    // texture pointers at 60.
    bytes.assign(68, 0);
    b.m_links.push_back({36, m.m_shader});
    bytes[56] = static_cast<u8>(m.m_slot);
    const u32 textures = 68;
    const u32 values = textures + 16 * static_cast<u32>(m.m_textures.size());
    // Two textures and one value of four floats give textures 68, values 68 + 32 = 100, data 100 +
    // 16 = 116 and a payload of 132 bytes.
    u32 data = values + 16 * static_cast<u32>(m.m_values.size());
    // Registers a first and end pair as pointer fields. Build writes the offsets and their
    // relocations; an empty list is not registered, so its two words stay 0 and are not relocated.
    auto list = [&](u32 at, u32 first, u32 end) {
        b.m_pointers.push_back({at, "", first, b.m_line});
        b.m_pointers.push_back({at + 4, "", end, b.m_line});
    };
    if (!m.m_textures.empty())
        list(60, textures, values);
    // Has to come before the loop that advances data: at this point data still marks the end of
    // the value entries.
    if (!m.m_values.empty())
        list(48, values, data);
    for (const Material_Spec::Texture& t : m.m_textures) {
        Put_U32(bytes, t.m_semantic);
        Put_U32(bytes, 4);
        Put_U32(bytes, t.m_type);
        b.m_links.push_back({static_cast<u32>(bytes.size()), t.m_block});
        Put_U32(bytes, 0);
    }
    for (const Material_Spec::Value& v : m.m_values) {
        Put_U32(bytes, v.m_semantic);
        Put_U32(bytes, 4 * static_cast<u32>(v.m_floats.size()));
        Put_U32(bytes, 0);
        // data is where this value's floats will start. It advances by the size of each value, in
        // the order in which the last loop appends the floats.
        b.m_pointers.push_back({static_cast<u32>(bytes.size()), "", data, b.m_line});
        Put_U32(bytes, 0);
        data += 4 * static_cast<u32>(v.m_floats.size());
    }
    for (const Material_Spec::Value& v : m.m_values)
        for (float f : v.m_floats) {
            u32 w;
            std::memcpy(&w, &f, 4);
            Put_U32(bytes, w);
        }
}

// A level map to be written from collision meshes once every block is read.
struct Level_Map_Spec {
    // A mesh to draw and the distance it is moved. The same block may be listed several times with
    // different shifts, as in wall@0,0 wall@10,0.
    struct Source {
        std::string m_block;
        double m_dx = 0, m_dy = 0;
    };
    std::string m_name;
    std::string m_material;
    u32 m_colour = 0;
    std::vector<Source> m_sources;
    std::optional<Map_Clip> m_clip;
    int m_line = 0;
};

// The ways of a world map, written once every block is read.
struct World_Map_Ways_Spec {
    std::string m_name;
    std::string m_material;
    u32 m_colour = 0;
    double m_width = 0;
    std::string m_scene;
    std::string m_gates;       ///< the topology script's text
    std::string m_connections; ///< the connection script's text
    int m_line = 0;
};

// What the parser carries across included files: the nested Parse_Text calls fill this same
// object, so blocks from any depth share one list and one manifest.
struct Parse_State {
    std::vector<Block_Spec> m_blocks;
    std::vector<Level_Map_Spec> m_maps;
    std::vector<World_Map_Ways_Spec> m_ways;
    // Place of the manifest in m_blocks, -1 until a manifest line is met. Parse moves the manifest
    // to the front later, after which this index no longer applies.
    int m_manifest_index = -1;
    int m_current = -1; ///< the block the next directives fill, -1 for none
};

// level_map <name> <material> <colour> <collision block>[@dx,dy]... [clip=x0,y0,x1,y1]
Level_Map_Spec Parse_Level_Map(const std::vector<std::string>& t, int line)
{
    const char* usage = "level_map <name> <material block> <colour> <collision block>[@dx,dy]... [clip=x0,y0,x1,y1]";
    // The directive, the name, the material, the colour and at least one collision block make five
    // tokens.
    if (t.size() < 5)
        Fail(line, usage);
    Level_Map_Spec map;
    map.m_name = Unquote(t[1]);
    map.m_material = Unquote(t[2]);
    map.m_colour = static_cast<u32>(Parse_Integer(t[3], line, 0, 0xFFFFFFFFll));
    map.m_line = line;
    // Comma-separated numbers, exactly count of them.
    auto numbers = [&](const std::string& text, size_t count) {
        // The text 1,2.5 gives {1, 2.5}. A missing number, as in 1, or ,2, reaches Parse_Float as
        // empty text and fails there.
        std::vector<double> out;
        size_t from = 0;
        for (;;) {
            const size_t comma = text.find(',', from);
            out.push_back(Parse_Float(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), line));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        if (out.size() != count)
            Fail(line, usage);
        return out;
    };
    for (size_t i = 4; i < t.size(); ++i) {
        const std::string token = Unquote(t[i]);
        if (token.rfind("clip=", 0) == 0) {
            const std::vector<double> c = numbers(token.substr(5), 4);
            if (!(c[0] < c[2] && c[1] < c[3]))
                Fail(line, "a map's clip needs x0 < x1 and y0 < y1");
            map.m_clip = Map_Clip{c[0], c[1], c[2], c[3]};
            continue;
        }
        Level_Map_Spec::Source source;
        const size_t at = token.find('@');
        // Without an @ the position is npos and substr takes the whole token, so the shift stays
        // at its default of 0, 0.
        source.m_block = token.substr(0, at);
        if (at != std::string::npos) {
            const std::vector<double> d = numbers(token.substr(at + 1), 2);
            source.m_dx = d[0];
            source.m_dy = d[1];
        }
        if (source.m_block.empty())
            Fail(line, usage);
        map.m_sources.push_back(source);
    }
    // A clip alone satisfies the token count above but names nothing to draw.
    if (map.m_sources.empty())
        Fail(line, usage);
    return map;
}

// The description text of a level map's blocks, from the collision meshes it names.
std::string Level_Map_Text(const Level_Map_Spec& map, const std::vector<Block_Spec>& blocks)
{
    // Fails here, at the level_map line, and not later in Resolve with a line number of the
    // generated text.
    if (std::none_of(blocks.begin(), blocks.end(), [&](const Block_Spec& b) { return b.m_name == map.m_material; }))
        Fail(map.m_line, "level_map " + map.m_name + ": no material block named '" + map.m_material + "'");
    Level_Map_Writer writer(map.m_clip);
    for (const Level_Map_Spec::Source& source : map.m_sources) {
        const auto block = std::find_if(blocks.begin(), blocks.end(),
                                        [&](const Block_Spec& b) { return b.m_name == source.m_block; });
        // A collision mesh is recognised by m_collision, not by its tag. Its polygons are read
        // from the writer, because the block's bytes are not written until Parse has finished the
        // maps.
        if (block == blocks.end() || !block->m_collision)
            Fail(map.m_line, "level_map " + map.m_name + ": no collision mesh block named '" + source.m_block + "'");
        for (const std::vector<Collision_Corner>& polygon : block->m_collision->Polygons()) {
            std::string error;
            if (!writer.Add_Polygon(polygon, source.m_dx, source.m_dy, error))
                Fail(map.m_line, "level_map " + map.m_name + ": " + error);
        }
    }
    // Description starts from the first corner it holds, so an empty map has to be stopped here.
    if (writer.Triangle_Count() == 0)
        Fail(map.m_line, "level_map " + map.m_name + ": nothing solid lies inside the map");
    return writer.Description(map.m_name, map.m_material, map.m_colour);
}

// world_map_ways <name> <material> <colour> <width> <scene block> <topology script> <connection script>
World_Map_Ways_Spec Parse_World_Map_Ways(const std::vector<std::string>& t, int line, const std::string& base_dir,
                                         const std::vector<std::string>& search_dirs)
{
    // The seven arguments are all required, so the count is exact.
    if (t.size() != 8)
        Fail(line, "world_map_ways <name> <material block> <colour> <width> <scene block> <topology script> "
                   "<connection script>");
    World_Map_Ways_Spec ways;
    ways.m_name = Unquote(t[1]);
    ways.m_material = Unquote(t[2]);
    ways.m_colour = static_cast<u32>(Parse_Integer(t[3], line, 0, 0xFFFFFFFFll));
    ways.m_width = Parse_Float(t[4], line);
    if (!(ways.m_width > 0))
        Fail(line, "a way's width must be above 0");
    ways.m_scene = Unquote(t[5]);
    ways.m_line = line;
    // The scripts are opened now, because the folder of the file being parsed is known here and
    // relative names are looked up from it. The later step that writes the ways needs just their
    // text.
    for (int i : {6, 7}) {
        std::ifstream f;
        std::string path;
        if (!Open_Named_File(Unquote(t[size_t(i)]), base_dir, search_dirs, f, path))
            Fail(line, "cannot read '" + path + "'");
        (i == 6 ? ways.m_gates : ways.m_connections)
            .assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return ways;
}

// The description text of a world map's ways: the places are the scene's nodes whose parameter
// block names a map_target level, each at its node's translation; the scripts join them.
std::string World_Map_Ways_Text(const World_Map_Ways_Spec& ways, const std::vector<Block_Spec>& blocks)
{
    const std::string what = "world_map_ways " + ways.m_name + ": ";
    // Returns a pointer into blocks, or null for an unknown name. It stays valid because nothing
    // is added to blocks while this function runs.
    auto find = [&](const std::string& name) {
        const auto b = std::find_if(blocks.begin(), blocks.end(), [&](const Block_Spec& s) { return s.m_name == name; });
        return b == blocks.end() ? nullptr : &*b;
    };
    if (find(ways.m_material) == nullptr)
        Fail(ways.m_line, what + "no material block named '" + ways.m_material + "'");
    const Block_Spec* scene = find(ways.m_scene);
    if (scene == nullptr || scene->m_tag != Parse_Tag("SCNE", ways.m_line))
        Fail(ways.m_line, what + "no scene block named '" + ways.m_scene + "'");
    const u32 map_target = JQZ_Core_Dec_2005::Generate_MiniMD5("map_target");
    World_Map_Ways_Writer writer;
    // A node: its matrix (16 floats), the entry kind 50 (a parameter block), then the block's id.
    const u32 matrix_bytes = 64, parameters_kind = 50;
    // Each blockid field of the scene is tested for being the parameter block of a node. The
    // offset must leave room for a matrix and a kind word before it, which also keeps the reads
    // below inside the payload.
    for (const Ref_Field& id : scene->m_block_ids) {
        if (id.m_offset < matrix_bytes + 4 || Get_U32(&scene->m_bytes[id.m_offset - 4]) != parameters_kind)
            continue;
        // A literal id has no name to look up, so only nodes that refer to their parameter block
        // by name can become places.
        const Block_Spec* parameters = find(id.m_ref.m_name);
        if (parameters == nullptr)
            continue;
        // The parameter entries {0, key, kind, value} after the block's 24-byte head.
        const std::vector<u8>& p = parameters->m_bytes;
        // Stops when fewer than 16 bytes are left, so a short tail is not read as an entry.
        for (size_t at = 24; at + 16 <= p.size(); at += 16) {
            if (Get_U32(&p[at + 4]) != map_target)
                continue;
            float xy[2];
            // With the id at offset 132 the kind lies at 128, the matrix at 64 and the two floats
            // at 64 + 48 = 112: the 13th and 14th of the 16, the x and y of the translation.
            std::memcpy(xy, &scene->m_bytes[id.m_offset - 4 - matrix_bytes + 48], sizeof xy);
            writer.Add_Place(Get_U32(&p[at + 12]), xy[0], xy[1]);
            // The first matching entry decides, so a node gives at most one place.
            break;
        }
    }
    std::string error;
    if (!writer.Read_Gates(ways.m_gates, error) || !writer.Read_Connections(ways.m_connections, error))
        Fail(ways.m_line, what + error);
    // Without a way there would be no triangles to describe, so the directive fails and no empty
    // mesh is written.
    if (writer.Ways().empty())
        Fail(ways.m_line, what + "the scripts join no two places of the map");
    return writer.Description(ways.m_name, ways.m_material, ways.m_colour, ways.m_width);
}

// The main description is depth 0 and each include adds 1, so a file at depth 16 may not include
// another. A file that includes itself ends with an error here and not with an exhausted stack.
const int Max_Include_Depth = 16;

// Reads one directive per line. The words that start or end a block are handled first and jump to
// the next line; what is left needs a current block and adds to its payload or its lists.
// Generated map text goes through here too, so it obeys the same rules as written text.
void Parse_Text(const std::string& text, const std::string& base_dir, const std::vector<std::string>& search_dirs,
                Parse_State& state, int depth)
{
    std::vector<Block_Spec>& blocks = state.m_blocks;
    int& manifest_index = state.m_manifest_index;
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        const std::vector<std::string> t = Tokenize(line, line_no);
        if (t.empty())
            continue;
        const std::string& word = t[0];
        // Counts the arguments without the directive itself, so need(1) asks for two tokens.
        auto need = [&](size_t n) {
            if (t.size() != n + 1)
                Fail(line_no, "'" + word + "' takes " + std::to_string(n) + " argument(s)");
        };
        if (word == "block") {
            if (t.size() < 3)
                Fail(line_no, "block <name> <tag> [options]");
            Block_Spec spec;
            spec.m_name = Unquote(t[1]);
            spec.m_tag = Parse_Tag(t[2], line_no);
            spec.m_line = line_no;
            Parse_Options(spec, t, 3, line_no);
            // References are resolved by name, so a second block of the same name would make them
            // ambiguous.
            for (const Block_Spec& b : blocks)
                if (b.m_name == spec.m_name)
                    Fail(line_no, "block name '" + spec.m_name + "' used twice");
            blocks.push_back(std::move(spec));
            // An index and not a pointer, because adding further blocks can move the whole vector.
            state.m_current = static_cast<int>(blocks.size()) - 1;
            continue;
        }
        if (word == "include") {
            need(1);
            if (depth >= Max_Include_Depth)
                Fail(line_no, "includes nest deeper than " + std::to_string(Max_Include_Depth) + " (a cycle?)");
            const std::string name = Unquote(t[1]);
            std::ifstream f;
            std::string path;
            if (!Open_Named_File(name, base_dir, search_dirs, f, path))
                Fail(line_no, "cannot read '" + path + "'");
            const std::string included((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            // Names inside the included file are looked up from its own folder, taken from the
            // path that really opened, which may lie in a search folder. A path without a slash
            // means the current folder.
            const size_t slash = path.rfind('/');
            try {
                Parse_Text(included, slash == std::string::npos ? std::string(".") : path.substr(0, slash),
                           search_dirs, state, depth + 1);
            } catch (const Pack_Error& e) {
                Fail(line_no, "in '" + name + "': " + e.m_text);
            }
            // A block never runs on past the end of its file.
            state.m_current = -1;
            continue;
        }
        if (word == "level_map") {
            // Noted and not written yet, since the meshes it names may come further down or in
            // another file.
            state.m_maps.push_back(Parse_Level_Map(t, line_no));
            state.m_current = -1;
            continue;
        }
        if (word == "world_map_ways") {
            state.m_ways.push_back(Parse_World_Map_Ways(t, line_no, base_dir, search_dirs));
            state.m_current = -1;
            continue;
        }
        if (word == "manifest") {
            // A manifest already exists, perhaps from another file, so this line makes it the
            // current block again.
            if (manifest_index >= 0) {
                // The manifest may go on in several places (each level's file adds its entries).
                if (t.size() > 1)
                    Fail(line_no, "manifest options belong on its first line");
                state.m_current = manifest_index;
                continue;
            }
            Block_Spec spec;
            spec.m_name = "manifest";
            spec.m_tag = Parse_Tag("MFST", line_no);
            // Set before Parse_Options, which accepts word1 just for a manifest.
            spec.m_manifest = true;
            spec.m_line = line_no;
            Parse_Options(spec, t, 1, line_no);
            manifest_index = static_cast<int>(blocks.size());
            blocks.push_back(std::move(spec));
            state.m_current = manifest_index;
            continue;
        }
        if (state.m_current < 0)
            Fail(line_no, "'" + word + "' outside a block");
        // The reference holds for this line because no payload directive adds a block.
        Block_Spec& b = blocks[static_cast<size_t>(state.m_current)];
        std::vector<u8>& bytes = b.m_bytes;
        // The offset before this line adds anything; labels and fields recorded below refer to it.
        const u32 here = static_cast<u32>(bytes.size());
        // The collision and material tests come before the ordinary directives, so that a block of
        // either kind also receives lines such as u32 or label and refuses them.
        if (word == "collision_mesh" || word == "collision_box" || word == "collision_polygon" || b.m_collision) {
            Parse_Collision_Line(b, t, line_no);
        } else if (word == "material" || word == "material_texture" || word == "material_value" || b.m_material) {
            Parse_Material_Line(b, t, line_no);
        } else if (b.m_manifest) {
            if (word != "entry")
                Fail(line_no, "a manifest holds only entries");
            need(3);
            Manifest_Entry e;
            // The range keeps the category a valid index into the tables that Build makes.
            e.m_category = static_cast<u32>(Parse_Integer(t[1], line_no, 0, Manifest_Categories - 1));
            const std::string asset = Unquote(t[2]);
            // The number form needs a bare token: id:5 is the number 5, while "id:5" in quotes is
            // hashed as a name.
            if (!Is_Quoted(t[2]) && asset.rfind("id:", 0) == 0)
                e.m_id = static_cast<u32>(Parse_Integer(asset.substr(3), line_no, 0, 0xFFFFFFFFll));
            else
                e.m_id = JQZ_Core_Dec_2005::Generate_MiniMD5(asset.c_str());
            e.m_ref = Parse_Ref(t[3], line_no);
            e.m_line = line_no;
            b.m_entries.push_back(e);
        } else if (word == "u8" || word == "u16" || word == "u32" || word == "s32" || word == "f32") {
            if (t.size() < 2)
                Fail(line_no, "values expected");
            for (size_t i = 1; i < t.size(); ++i) {
                if (word == "f32") {
                    char* end = nullptr;
                    // Unlike Parse_Float this takes what strtof takes, including inf and nan, and
                    // copies the bits unchanged.
                    const float f = std::strtof(t[i].c_str(), &end);
                    if (*end)
                        Fail(line_no, "bad number '" + t[i] + "'");
                    u32 v;
                    std::memcpy(&v, &f, 4);
                    Put_U32(bytes, v);
                } else if (word == "u8") {
                    // Accepts the signed and the unsigned spelling of a byte: -1 and 255 both give
                    // 0xFF.
                    bytes.push_back(static_cast<u8>(Parse_Integer(t[i], line_no, -128, 255)));
                } else if (word == "u16") {
                    const u32 v = static_cast<u32>(Parse_Integer(t[i], line_no, -32768, 65535));
                    bytes.push_back(static_cast<u8>(v));
                    bytes.push_back(static_cast<u8>(v >> 8));
                } else {
                    // s32 and u32 share this path; a negative value wraps to its two's complement,
                    // so -2 is stored as 0xFFFFFFFE.
                    Put_U32(bytes, static_cast<u32>(Parse_Integer(t[i], line_no, -0x80000000ll, 0xFFFFFFFFll)));
                }
            }
        } else if (word == "text" || word == "textz") {
            need(1);
            // Zero bytes written as an escape are kept, because the string is copied by its
            // length.
            const std::string s = Unquote(t[1]);
            bytes.insert(bytes.end(), s.begin(), s.end());
            if (word == "textz")
                bytes.push_back(0);
        } else if (word == "minimd5") {
            need(1);
            Put_U32(bytes, JQZ_Core_Dec_2005::Generate_MiniMD5(Unquote(t[1]).c_str()));
        } else if (word == "text_entry") {
            need(2);
            const std::string key = Unquote(t[1]);
            u32 id;
            if (!Is_Quoted(t[1]) && key.rfind("id:", 0) == 0)
                id = static_cast<u32>(Parse_Integer(key.substr(3), line_no, 0, 0xFFFFFFFFll));
            else
                id = JQZ_Core_Dec_2005::Generate_MiniMD5(key.c_str());
            // The loader keeps one entry per id: a second one would silently shadow the first.
            const auto [first, fresh] = b.m_text_ids.emplace(id, line_no);
            if (!fresh)
                Fail(line_no, "text entry '" + key + "' is already in block '" + b.m_name + "' (line " +
                                  std::to_string(first->second) + ")");
            const std::string entry_text = Unquote(t[2]);
            // Offsets of the markup spans are 16-bit.
            if (entry_text.size() > 0xFFFF)
                Fail(line_no, "a text entry holds at most 65535 bytes");
            Append_Text_Entry(bytes, id, entry_text);
        } else if (word == "hex") {
            // Digits may be grouped by blanks at will: 0A 0B, 0A0B and 0 A0B give the same two
            // bytes, since the tokens are joined before the count is tested.
            std::string digits;
            for (size_t i = 1; i < t.size(); ++i)
                digits += t[i];
            if (digits.size() % 2)
                Fail(line_no, "an even number of hex digits expected");
            for (size_t i = 0; i < digits.size(); i += 2) {
                if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
                    !std::isxdigit(static_cast<unsigned char>(digits[i + 1])))
                    Fail(line_no, "bad hex digit");
                bytes.push_back(static_cast<u8>(std::stoi(digits.substr(i, 2), nullptr, 16)));
            }
        } else if (word == "zero") {
            // The count is limited to 1 GiB before anything is allocated; the check at the end of
            // the loop limits the sum of several directives.
            need(1);
            bytes.insert(bytes.end(), static_cast<size_t>(Parse_Integer(t[1], line_no, 0, 1ll << 30)), 0);
        } else if (word == "fill") {
            need(2);
            bytes.insert(bytes.end(), static_cast<size_t>(Parse_Integer(t[1], line_no, 0, 1ll << 30)),
                         static_cast<u8>(Parse_Integer(t[2], line_no, 0, 255)));
        } else if (word == "random") {
            need(2);
            u32 state = static_cast<u32>(Parse_Integer(t[2], line_no, 0, 0xFFFFFFFFll));
            // The count is read once, then one byte is taken from bits 16 to 23 of the state per
            // step. This state is a local number and hides the parser's state inside the branch.
            for (long long n = Parse_Integer(t[1], line_no, 0, 1ll << 30); n > 0; --n) {
                state = state * 214013u + 2531011u;
                bytes.push_back(static_cast<u8>(state >> 16));
            }
        } else if (word == "mixed") {
            need(2);
            Append_Mixed(bytes, static_cast<u32>(Parse_Integer(t[1], line_no, 0, 1ll << 30)),
                         static_cast<u32>(Parse_Integer(t[2], line_no, 0, 0xFFFFFFFFll)));
        } else if (word == "file") {
            need(1);
            const std::string name = Unquote(t[1]);
            std::ifstream f;
            std::string path;
            if (!Open_Named_File(name, base_dir, search_dirs, f, path))
                Fail(line_no, "cannot read '" + path + "'");
            bytes.insert(bytes.end(), std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        } else if (word == "align") {
            need(1);
            // Counts from the start of the payload, not of the file, where the header comes first.
            // A size already at a multiple adds nothing.
            const u32 a = static_cast<u32>(Parse_Integer(t[1], line_no, 1, 4096));
            while (bytes.size() % a)
                bytes.push_back(0);
        } else if (word == "label") {
            need(1);
            // A label marks the place where the next directive will write, so one at the end of
            // the block is a valid end marker for size.
            if (!b.m_labels.emplace(Unquote(t[1]), here).second)
                Fail(line_no, "label '" + Unquote(t[1]) + "' used twice");
        } else if (word == "pointer") {
            need(1);
            Pointer_Field p{here, "", 0, line_no};
            // A bare token starting with a digit is an offset; a label that starts with a digit
            // has to be quoted here.
            if (!t[1].empty() && (std::isdigit(static_cast<unsigned char>(t[1][0]))))
                p.m_value = static_cast<u32>(Parse_Integer(t[1], line_no, 0, 0xFFFFFFFFll));
            else
                p.m_label = Unquote(t[1]);
            b.m_pointers.push_back(p);
            // Reserves the field; Build fills it once the labels are known, so a pointer may name
            // a label further down.
            Put_U32(bytes, 0);
        } else if (word == "size") {
            need(2);
            // Both labels are looked up in Build, so either may follow this line.
            b.m_sizes.push_back({here, Unquote(t[1]), Unquote(t[2]), line_no});
            Put_U32(bytes, 0);
        } else if (word == "link") {
            need(1);
            // The block becomes a dependency in Build. Its id goes into the header beside this
            // offset and not into the payload word.
            b.m_links.push_back({here, Parse_Ref(t[1], line_no)});
            Put_U32(bytes, 0);
        } else if (word == "blockid") {
            need(1);
            // Stores the id without making the block a dependency, so two blocks may name each
            // other this way where links would form a cycle.
            b.m_block_ids.push_back({here, Parse_Ref(t[1], line_no)});
            Put_U32(bytes, 0);
        } else if (word == "depends") {
            need(1);
            // Adds nothing to the payload, just an id to the header's list.
            b.m_depends.push_back(Parse_Ref(t[1], line_no));
        } else if (word == "patch") {
            if (t.size() != 2 && t.size() != 3)
                Fail(line_no, "patch <value> [stored=<value>]");
            u32 stored = 0;
            if (t.size() == 3) {
                if (t[2].rfind("stored=", 0) != 0)
                    Fail(line_no, "patch <value> [stored=<value>]");
                stored = static_cast<u32>(Parse_Integer(t[2].substr(7), line_no, -0x80000000ll, 0xFFFFFFFFll));
            }
            // The value and the offset go into the header. The payload gets the stored number,
            // which is what the file holds until the loader applies the patch.
            b.m_patches.push_back({here, static_cast<u32>(Parse_Integer(t[1], line_no, -0x80000000ll, 0xFFFFFFFFll))});
            Put_U32(bytes, stored);
        } else {
            Fail(line_no, "unknown directive '" + word + "'");
        }
        // Tested after each line, which keeps payload offsets well inside 32 bits.
        if (bytes.size() > 0x40000000u)
            Fail(line_no, "payload too large");
    }
}

// Runs the steps that need the whole description: level maps, ways, moving the manifest, then the
// payloads of materials and collision meshes. What it returns is in file order, with every payload
// written apart from the fields that Build resolves.
std::vector<Block_Spec> Parse(const std::string& text, const std::string& base_dir,
                              const std::vector<std::string>& search_dirs)
{
    Parse_State state;
    Parse_Text(text, base_dir, search_dirs, state, 0);
    // The maps read collision meshes from anywhere in the description, so they are written last.
    const std::vector<Level_Map_Spec> maps = std::move(state.m_maps);
    for (const Level_Map_Spec& map : maps) {
        try {
            Parse_Text(Level_Map_Text(map, state.m_blocks), base_dir, search_dirs, state, 0);
        } catch (const Pack_Error& e) {
            // Level_Map_Text reports with the directive's own line and name, so such an error
            // passes unchanged. Anything else comes from parsing the generated text, whose line
            // numbers mean nothing to the reader, and gets the directive's line in front.
            if (e.m_text.rfind("line " + std::to_string(map.m_line) + ": level_map", 0) == 0)
                throw;
            Fail(map.m_line, "level_map " + map.m_name + ": " + e.m_text);
        }
    }
    // The world maps' ways read their scenes and parameter blocks from anywhere as well.
    const std::vector<World_Map_Ways_Spec> ways = std::move(state.m_ways);
    // Runs after the level maps and appends its blocks behind theirs.
    for (const World_Map_Ways_Spec& w : ways) {
        try {
            Parse_Text(World_Map_Ways_Text(w, state.m_blocks), base_dir, search_dirs, state, 0);
        } catch (const Pack_Error& e) {
            // The same distinction as for the level maps: a message that already names this
            // directive is not wrapped again.
            if (e.m_text.rfind("line " + std::to_string(w.m_line) + ": world_map_ways", 0) == 0)
                throw;
            Fail(w.m_line, "world_map_ways " + w.m_name + ": " + e.m_text);
        }
    }
    std::vector<Block_Spec>& blocks = state.m_blocks;
    const int manifest_index = state.m_manifest_index;
    // Moves the manifest to the front and keeps the order of the others: with the manifest third,
    // a b M c becomes M a b c. An index of 0 is already in place and -1 means there is none. It
    // comes after the generated text is parsed, because until then the parser addresses blocks by
    // index.
    if (manifest_index > 0)
        std::rotate(blocks.begin(), blocks.begin() + manifest_index, blocks.begin() + manifest_index + 1);
    for (Block_Spec& b : blocks) {
        if (b.m_material)
            Write_Material(b);
        if (!b.m_collision)
            continue;
        std::vector<u32> references;
        b.m_collision->Write(b.m_bytes, references);
        for (u32 at : references) {
            // The writer already stored the offset; it is read back as the pointer's value, so
            // Build writes the same number again and adds the relocation.
            b.m_pointers.push_back({at, "", Get_U32(&b.m_bytes[at]), b.m_line});
        }
    }
    return std::move(blocks);
}

struct Layout {
    std::vector<u32> m_ids;
};

// Gives the id of the current layout round, which is not final until the rounds settle. A literal
// id is passed on without being compared with the blocks of this file.
u32 Resolve(const Block_Ref& r, const std::map<std::string, size_t>& index, const std::vector<u32>& ids)
{
    if (r.m_name.empty())
        return r.m_literal;
    const auto it = index.find(r.m_name);
    if (it == index.end())
        Fail(r.m_line, "no block named '" + r.m_name + "'");
    return ids[it->second];
}

// One block as it will stand in the file. m_stored is what is written, compressed or raw;
// m_payload keeps the uncompressed bytes for the result, and m_deps serves the search for cycles.
struct Built_Block {
    std::vector<u8> m_header;
    std::vector<u8> m_stored;
    u32 m_unpacked = 0;
    u32 m_units = 0;
    std::vector<u8> m_payload;
    std::vector<u32> m_deps;
};

// Makes header and stored bytes for one block from the ids of the current round. It works on a
// copy of the payload, so a later round with other ids starts from the same spec. index_in_file is
// used as the key when the spec gives none.
Built_Block Build(Block_Spec& spec, u32 index_in_file, const std::map<std::string, size_t>& index,
                  const std::vector<u32>& ids)
{
    std::vector<u8> payload;
    std::vector<u32> relocations;
    if (spec.m_manifest) {
        std::vector<std::vector<std::pair<u32, u32>>> tables(Manifest_Categories);
        for (const Manifest_Entry& e : spec.m_entries)
            tables[e.m_category].push_back({e.m_id, Resolve(e.m_ref, index, ids)});
        Put_U32(payload, 0);
        Put_U32(payload, spec.m_word1);
        // Fills up to 64 bytes, reserving the 14 pointers that are set as each table starts.
        payload.resize(Manifest_Header_Bytes);
        for (u32 c = 0; c < Manifest_Categories; ++c) {
            auto& table = tables[c];
            // Sorting by id puts equal ids side by side, so comparing neighbours is enough to find
            // a repeat. The same id in two categories is allowed, as the tables are checked one at
            // a time.
            std::sort(table.begin(), table.end());
            for (size_t i = 1; i < table.size(); ++i)
                if (table[i].first == table[i - 1].first)
                    Fail(spec.m_line, "manifest category " + std::to_string(c) + " names an id twice");
            // An empty category still gets its table, a lone count of 0: with categories 0 and 1
            // empty the pointers read 64, 68 and 72.
            Set_U32(payload, 8 + 4 * c, static_cast<u32>(payload.size()));
            relocations.push_back(8 + 4 * c);
            Put_U32(payload, static_cast<u32>(table.size()));
            for (const auto& [id, value] : table) {
                Put_U32(payload, id);
                Put_U32(payload, value);
            }
        }
    } else {
        payload = spec.m_bytes;
        for (const Pointer_Field& p : spec.m_pointers) {
            u32 value = p.m_value;
            if (!p.m_label.empty()) {
                const auto it = spec.m_labels.find(p.m_label);
                if (it == spec.m_labels.end())
                    Fail(p.m_line, "no label '" + p.m_label + "' in block '" + spec.m_name + "'");
                value = it->second;
            }
            // Label and plain offsets are treated alike from here: the value is written and its
            // place is listed for relocation.
            Set_U32(payload, p.m_offset, value);
            relocations.push_back(p.m_offset);
        }
        for (const Ref_Field& f : spec.m_block_ids)
            Set_U32(payload, f.m_offset, Resolve(f.m_ref, index, ids));
        for (const Size_Field& f : spec.m_sizes) {
            const auto from = spec.m_labels.find(f.m_from);
            const auto to = spec.m_labels.find(f.m_to);
            if (from == spec.m_labels.end() || to == spec.m_labels.end())
                Fail(f.m_line, "no label '" + (from == spec.m_labels.end() ? f.m_from : f.m_to) + "' in block '" +
                                   spec.m_name + "'");
            // The difference is unsigned, so labels in the wrong order would wrap to a huge size.
            // Two labels at the same place give 0.
            if (to->second < from->second)
                Fail(f.m_line, "label '" + f.m_to + "' lies before '" + f.m_from + "'");
            Set_U32(payload, f.m_offset, to->second - from->second);
        }
    }

    std::vector<u32> deps;
    for (const Block_Ref& r : spec.m_depends)
        deps.push_back(Resolve(r, index, ids));
    std::vector<std::pair<u32, u32>> links;
    for (const Ref_Field& f : spec.m_links) {
        const u32 id = Resolve(f.m_ref, index, ids);
        // Blocks linked several times, or also named by depends, are listed once. The test
        // compares ids, so the list, and with it the header's size, can change from one round to
        // the next.
        if (std::find(deps.begin(), deps.end(), id) == deps.end())
            deps.push_back(id);
        links.push_back({id, f.m_offset});
    }
    // These three counts are stored in 16 bits each; the number of patches has a full word.
    if (deps.size() > 0xFFFF || relocations.size() > 0xFFFF || links.size() > 0xFFFF)
        Fail(spec.m_line, "more than 65535 dependencies, relocations or links");

    Built_Block out;
    out.m_unpacked = static_cast<u32>(payload.size());
    out.m_stored = payload;
    if (spec.m_compress != Compress_Mode::No && !payload.empty()) {
        // compressBound gives zlib's worst case, so the buffer is large enough for any payload.
        // compress2 then replaces size with the length actually used.
        uLongf size = compressBound(static_cast<uLong>(payload.size()));
        std::vector<u8> packed(size);
        if (compress2(packed.data(), &size, payload.data(), static_cast<uLong>(payload.size()), spec.m_level) != Z_OK)
            Fail(spec.m_line, "zlib failed to compress block '" + spec.m_name + "'");
        packed.resize(size);
        // Compressed data must be smaller: it is inflated in place from the end of its buffer,
        // and a stored size equal to the unpacked size means "stored".
        if (packed.size() < payload.size())
            out.m_stored = std::move(packed);
        else if (spec.m_compress == Compress_Mode::Yes)
            Fail(spec.m_line, "block '" + spec.m_name + "' does not get smaller when compressed");
    }
    // A packed result is kept when it is smaller, so differing sizes mean compressed.
    // List_Stream_File uses the same test on the stored numbers.
    const bool compressed = out.m_stored.size() != payload.size();
    if (!spec.m_patches.empty() && !compressed)
        std::fprintf(stderr, "tessery_pack: line %d: patches of stored block '%s' are never applied\n", spec.m_line,
                     spec.m_name.c_str());

    std::vector<u8>& h = out.m_header;
    // Ten words, 4 bytes per dependency and relocation, 8 per link and patch. One dependency, two
    // relocations and one link make 40 + 12 + 8 = 60; with 100 stored bytes that is 160 bytes,
    // rounded up to 3 units. This sum must match what is appended to h below, or the units would
    // not fit the block.
    const u64 header_size = 40 + 4 * (deps.size() + relocations.size()) + 8 * (links.size() + spec.m_patches.size());
    const u64 units = (header_size + out.m_stored.size() + Unit - 1) / Unit;
    // The fixed part of the header, read back by offset in List_Stream_File: key 0, stored size 4,
    // unpacked size 8, units 12, tag 20, then the counts from 24 on.
    Put_U32(h, spec.m_has_key ? spec.m_key : index_in_file);
    Put_U32(h, static_cast<u32>(out.m_stored.size()));
    Put_U32(h, out.m_unpacked);
    Put_U32(h, static_cast<u32>(units));
    Put_U32(h, 0);
    Put_U32(h, spec.m_tag);
    // The dependency count sits in the upper half of its word, at byte 26; relocations and links
    // follow as the lower and upper half of the next word, at 28 and 30.
    Put_U32(h, static_cast<u32>(deps.size()) << 16);
    Put_U32(h, static_cast<u32>(relocations.size()) | (static_cast<u32>(links.size()) << 16));
    Put_U32(h, static_cast<u32>(spec.m_patches.size()));
    Put_U32(h, 0);
    // The lists follow in the order of the counts: dependencies, relocations, links, patches. They
    // have no markers between them, so a reader finds each one from the counts before it.
    for (u32 d : deps)
        Put_U32(h, d);
    for (u32 r : relocations)
        Put_U32(h, r);
    for (const auto& [id, offset] : links) {
        Put_U32(h, id);
        Put_U32(h, offset);
    }
    // A patch is written as value then offset, as a link is written as id then offset.
    for (const Patch_Field& p : spec.m_patches) {
        Put_U32(h, p.m_value);
        Put_U32(h, p.m_offset);
    }
    out.m_units = static_cast<u32>(units);
    // payload and deps are moved out last, after the stored copy, the sizes and the header have
    // been made from them.
    out.m_payload = std::move(payload);
    out.m_deps = std::move(deps);
    return out;
}

// The loader refuses blocks that depend on each other, directly or through others (they would
// wait for each other for ever): fails with the first cycle found, named block by block.
void Refuse_Dependency_Cycles(const std::vector<Block_Spec>& specs, const std::vector<Built_Block>& built,
                              const std::vector<u32>& ids)
{
    // Dependencies are stored as ids, so this finds the block behind each. Blocks take at least
    // one unit, so no two share an id.
    std::map<u32, size_t> block_at;
    for (size_t i = 0; i < ids.size(); ++i)
        block_at[ids[i]] = i;
    // Unseen blocks have not been reached, Open ones lie on the current path, Done ones are known
    // to lead to no cycle. Reaching an Open block again is the sign of a cycle.
    enum : u8 { Unseen, Open, Done };
    std::vector<u8> state(specs.size(), Unseen);
    // A depth-first search with its own stack, so a long chain of dependencies does not use up the
    // call stack. m_next_dep remembers where to go on when the search comes back to a block.
    struct Frame {
        size_t m_block;
        size_t m_next_dep;
    };
    std::vector<Frame> path; // the open blocks, each depending on the next
    for (size_t start = 0; start < specs.size(); ++start) {
        if (state[start] != Unseen)
            continue;
        path.push_back({start, 0});
        state[start] = Open;
        while (!path.empty()) {
            // Pushing onto path can move its elements, so f must not be used after a push; both
            // the push and the pop go straight back to the top of the loop.
            Frame& f = path.back();
            const std::vector<u32>& deps = built[f.m_block].m_deps;
            if (f.m_next_dep == deps.size()) {
                state[f.m_block] = Done;
                path.pop_back();
                continue;
            }
            // The counter moves on before a deeper block is pushed, so the search continues with
            // the next dependency on its return. An id that starts no block of this file is
            // skipped.
            const auto it = block_at.find(deps[f.m_next_dep++]);
            if (it == block_at.end() || state[it->second] == Done) // a literal id between blocks
                continue;
            if (state[it->second] == Unseen) {
                state[it->second] = Open;
                path.push_back({it->second, 0});
                continue;
            }
            // The block is Open, so it is on the path and the walk backwards finds it. With a -> b
            // -> c -> b the path is a, b, c and the message names 'b' -> 'c' -> 'b'; a block that
            // depends on itself reads 'a' -> 'a'.
            size_t first = path.size() - 1;
            while (path[first].m_block != it->second)
                --first;
            std::string names;
            for (size_t k = first; k < path.size(); ++k)
                names += "'" + specs[path[k].m_block].m_name + "' -> ";
            names += "'" + specs[it->second].m_name + "'";
            Fail(specs[it->second].m_line, "blocks depend on each other in a cycle: " + names);
        }
    }
}

// The reverse of Parse_Tag: 0x54455820 gives "TEX ". Bytes that do not print become ?, so a
// damaged file cannot put control characters into the listing.
std::string Tag_Text(u32 tag)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(tag >> shift);
        s.push_back(std::isprint(static_cast<unsigned char>(c)) ? c : '?');
    }
    return s;
}

} // namespace

// Resets out first and fills it as a whole: on failure it returns false with m_error set, and with
// the file and the blocks empty.
bool Pack_Description(const std::string& text, const std::string& base_dir, Pack_Result& out,
                      const std::vector<std::string>& search_dirs)
{
    out = Pack_Result();
    try {
        std::vector<Block_Spec> specs = Parse(text, base_dir, search_dirs);
        if (specs.empty())
            throw Pack_Error{"no blocks"};
        // Maps a name to the block's place in specs; ids uses the same places, so Resolve can go
        // from a name to an id.
        std::map<std::string, size_t> index;
        for (size_t i = 0; i < specs.size(); ++i)
            index[specs[i].m_name] = i;

        // Ids depend on sizes, and block ids written into payloads can change compressed sizes:
        // lay out until the ids stand still.
        std::vector<u32> ids(specs.size(), 0);
        std::vector<Built_Block> built;
        // In round 0 every named block still has id 0, so links to different blocks fall together
        // into one dependency and headers may come out too short. Later rounds correct this. A
        // round whose own layout gives back the ids it was built with ends the loop, so built then
        // already holds the right ids.
        for (int round = 0;; ++round) {
            // Compressed sizes can swing back and forth as the ids inside them change, so the
            // number of rounds has a limit and the packer cannot hang.
            if (round == 32)
                throw Pack_Error{"block ids do not settle (compressed sizes keep changing)"};
            built.clear();
            std::vector<u32> next_ids(specs.size());
            u64 unit = 0;
            for (size_t i = 0; i < specs.size(); ++i) {
                // The id is the number of units before the block: after blocks of 3 and 2 units
                // the third one gets id 5 and starts at byte 320.
                next_ids[i] = static_cast<u32>(unit);
                built.push_back(Build(specs[i], static_cast<u32>(i), index, ids));
                unit += built.back().m_units;
                // 0xFFFFFFC0 is the last multiple of 64 below 4 GB, which keeps byte positions
                // within 32 bits. unit is 64 bits wide, so the product itself cannot overflow.
                if (unit * Unit > 0xFFFFFFC0ull)
                    throw Pack_Error{"the stream file would pass 4 GB"};
            }
            if (next_ids == ids)
                break;
            ids = next_ids;
        }
        // Waits for the final ids, since in the early rounds different blocks can share an id and
        // would look like a cycle.
        Refuse_Dependency_Cycles(specs, built, ids);
        for (size_t i = 0; i < specs.size(); ++i) {
            const Built_Block& b = built[i];
            Packed_Block pb;
            pb.m_name = specs[i].m_name;
            pb.m_id = ids[i];
            pb.m_tag = specs[i].m_tag;
            // Taken from the header, because Build has already chosen there between the given key
            // and the position.
            pb.m_key = Get_U32(b.m_header.data());
            pb.m_header_size = static_cast<u32>(b.m_header.size());
            pb.m_stored_size = static_cast<u32>(b.m_stored.size());
            pb.m_units = b.m_units;
            pb.m_payload = b.m_payload;
            out.m_blocks.push_back(std::move(pb));
            out.m_file.insert(out.m_file.end(), b.m_header.begin(), b.m_header.end());
            out.m_file.insert(out.m_file.end(), b.m_stored.begin(), b.m_stored.end());
            // Fills the last unit with zero bytes, so the next block starts at its id times 64.
            // The file was at a multiple of 64 before this block, so the padding agrees with the
            // units counted in Build.
            out.m_file.resize((out.m_file.size() + Unit - 1) / Unit * Unit, 0);
        }
        return true;
    } catch (const Pack_Error& e) {
        // Most of these messages already begin with their line. The handler below takes library
        // errors such as failed allocations, which have none.
        out.m_error = e.m_text;
    } catch (const std::exception& e) {
        out.m_error = e.what();
    }
    // Bytes and blocks gathered before the failure are dropped, so a caller never sees part of a
    // file.
    out.m_file.clear();
    out.m_blocks.clear();
    return false;
}

// Walks the file from header to header, adding each block's length to get to the next, and checks
// that length against the sizes and counts in the same header. Lines of blocks read before a bad
// one stay in lines. The payloads are neither inflated nor looked into.
bool List_Stream_File(const std::vector<u8>& file, std::vector<std::string>& lines, std::string& error)
{
    if (file.empty() || file.size() % Unit) {
        error = "the file size is not a non-zero multiple of 64";
        return false;
    }
    const u64 units = file.size() / Unit;
    for (u64 unit = 0; unit < units;) {
        // A unit is 64 bytes and the file is a whole number of units, so the 40 fixed bytes can be
        // read before the length is checked.
        const u8* h = file.data() + unit * Unit;
        const u32 stored = Get_U32(h + 4), unpacked = Get_U32(h + 8), length = Get_U32(h + 12), tag = Get_U32(h + 20);
        const u32 deps = Get_U16(h + 26), relocs = Get_U16(h + 28), links = Get_U16(h + 30), patches = Get_U32(h + 32);
        // The same sum as in Build, in 64 bits, so large counts from a damaged header cannot wrap
        // and pass the check below.
        const u64 header = 40 + 4 * (u64(deps) + relocs) + 8 * (u64(links) + patches);
        char text[256];
        // A length of 0 would keep the walk on the same block for ever. The last test catches a
        // block that runs past the end: at unit 3 of a 4-unit file, a length of 2 fails.
        if (length == 0 || length != (header + stored + Unit - 1) / Unit || unit + length > units) {
            std::snprintf(text, sizeof(text), "block %llu: bad length (%u units for %llu header and %u payload bytes)",
                          static_cast<unsigned long long>(unit), length, static_cast<unsigned long long>(header),
                          stored);
            error = text;
            return false;
        }
        std::snprintf(text, sizeof(text),
                      "%8llu '%s' key=%u units=%u stored=%u unpacked=%u %s deps=%u relocs=%u links=%u patches=%u",
                      static_cast<unsigned long long>(unit), Tag_Text(tag).c_str(), Get_U32(h), length, stored,
                      unpacked, stored != unpacked ? "zlib" : "raw", deps, relocs, links, patches);
        lines.push_back(text);
        unit += length;
    }
    return true;
}

// Returns a literal, so the caller must not free or change it. The raw text ends at the first
// closing parenthesis followed directly by a double quote, so that pair must not appear inside it.
// Limits such as 1056 triangles or categories 0 to 13 are typed out here and have to be changed
// together with the code that checks them.
const char* Packer_Help_Text()
{
    return R"(tessery_pack: writes stream files of tagged blocks on 64-byte units.

Usage:
  tessery_pack [-I <folder>]... <description.txt> <stream.dat>
                                                pack a description into a stream file
  tessery_pack --list <stream.dat>              one summary line per block of a stream file
  tessery_pack --help                           this text

Description: one directive per line; '#' starts a comment; "quoted" texts take \n \t \r \0 \\ \"
and \xHH escapes; numbers are decimal or 0x hexadecimal.

  include <path>
      Reads another description here (found as "file" finds files; its own files and includes
      are found beside it). Blocks end with the file that starts them.

  manifest [word1=N] [compress=no|yes|auto] [level=0-9]
      The master manifest; always written first, as block 0 with tag MFST. Options go on its
      first "manifest" line; a later bare "manifest" adds further entries. Its payload is
      word 0 (0), word 1, then one relocated pointer per category 0 to 13 to a table
      {u32 count, count x {u32 id, i32 block id}} sorted by id.
    entry <category 0-13> <asset name | id:N> <block>
      The asset's id is the minimd5 id of its name (or N); the value is the block's id.

  block <name> <tag> [key=N] [compress=no|yes|auto] [level=0-9]
      Starts a block. The tag has four characters ("TEX " quoted). The key defaults to the
      block's position in the file. compress=auto keeps the zlib stream when it is smaller,
      yes requires it, no (the default) stores the payload as it is.
    u8 | u16 | u32 | s32 | f32 <values...>   little-endian numbers
    text "..." | textz "..."                 bytes of a text (textz adds a zero byte)
    minimd5 "name"                           u32 minimd5 id of a name
    hex <digits...>                          raw bytes
    zero <n> | fill <n> <byte>               n zero bytes, n copies of a byte
    random <n> <seed> | mixed <n> <seed>     n noise bytes, n compressible test bytes
    file <path>                              a file's bytes (relative to the description, then
                                             to each -I folder in order)
    text_entry <tag name | id:N> "text"      one entry of a language text block: the tag id
                                             (minimd5 of the name, or N), the "<<NAME>>"
                                             markup spans, the text and a zero byte, big-endian
    align <n>                                zero bytes up to a multiple of n
    label <name>                             names the current payload offset
    pointer <label | offset>                 u32 payload offset, relocated when loaded
    size <label> <label>                     u32 bytes from the first label to the second
    link <block>                             u32 0 that receives the block's object when
                                             loaded; the block becomes a dependency
    depends <block>                          a dependency without a link (dependencies
                                             may not form a cycle)
    blockid <block>                          u32 block id of a block
    patch <value> [stored=N]                 u32 N (default 0), set to value after
                                             inflating (compressed blocks only)

    collision_mesh [surface=N]               makes the block's payload a collision mesh
                                             (tag it OBBT) with surface value N (default
                                             0); only the two lines below may follow
    collision_box <min x> <min y> <max x> <max y>
                                             a solid box in the xy plane
    collision_polygon <x y> <x y> <x y>...   a solid convex polygon, corners counter-
                                             clockwise; corners on a straight line
                                             between their neighbours are dropped
      Each polygon becomes a fan of triangles over vertices shared by equal corners (z 0);
      at most 1056 triangles per mesh. A clockwise, non-convex or flat polygon is an error.
      Payload: u32 triangle count, pointer to the triangles (3 x u16 each), u32 vertex count,
      pointer to the vertices (3 x f32 each), u32 surface value, pointer to the box tree
      (0 when empty): u32 node count, nodes {f32 min x, min y, max x, max y; u32 first
      triangle, triangle count}, node 0 around the whole mesh, then one node per polygon.

    material <shader block> [slot=N]         makes the block's payload a material record (tag
                                             it "MAT ") of the shader, drawn in render slot N
                                             (default 0); only the two lines below may follow
    material_texture "<semantic>" <texture block> [type=5-9]
                                             binds a texture block to the effect's texture
                                             parameter of that semantic (type 7, 2-D, unless
                                             given: 5 any, 6 1-D, 8 3-D, 9 cube)
    material_value "<semantic>" <floats...>  sets the effect constant of that semantic (1 to
                                             64 floats); "BLEND_COLOR" (r g b a) is also the
                                             device's blend factor while the material draws
      Payload: zero bytes to 36, link to the shader, u32 0 0, pointers to the values and
      their end, u8 slot and 3 zero bytes, pointers to the textures and their end (both 0 for
      an empty list), then the texture entries {minimd5 semantic, 4, type, link to the
      texture}, the value entries {minimd5 semantic, bytes, 0, pointer to the floats} and the
      floats.

  level_map <name> <material block> <colour> <collision block>[@dx,dy]... [clip=x0,y0,x1,y1]
      A level's map, written from collision mesh blocks anywhere in the description: their
      polygons, each mesh moved by (dx, dy), cut to the clip rectangle when one is given, as a
      triangle list in one colour (0xAARRGGBB) drawn with the material. Corners are rounded to
      1/1024. Writes the blocks <name>_scene (SCNE: a root node naming the geometry, kind 200),
      <name>_geom (GEOM), <name>_mesh (MESH), <name>_triangles (MGEO: positions and a colour,
      16 bytes a corner), <name>_vertices (VDAT) and <name>_indices (IDAT, u16); the scene and
      the geometry carry the bounds of what is drawn. Ends the current block.

  world_map_ways <name> <material block> <colour> <width> <scene block> <topology script>
                 <connection script>
      The ways of a world map: the places are the scene's nodes with a parameter block (entry
      kind 50) that holds a "map_target" level, each at its node's translation; two places are
      joined when a define_connection("level", "portal", "target", "entry") of the topology
      script or a set_map_node_connection{ level = "...", connection_left = "...", ... } of the
      connection script names both (calls read as written, with literal names). Each way is a
      band of the width between its two places, in one colour (0xAARRGGBB) over the material;
      corners are rounded to 1/1024. Writes <name>_mesh (MESH), <name>_triangles (MGEO),
      <name>_vertices (VDAT) and <name>_indices (IDAT, u16), for a geometry block to list.
      Ends the current block.

  <block> is a block's name or @N for the literal block id N.
)";
}

} // namespace JQZ_Packer
