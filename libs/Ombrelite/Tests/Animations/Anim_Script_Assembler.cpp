// Test helper: the listing assembler for animation sets and their compiled scripts.
#include "Anim_Script_Assembler.h"

#include "Core/MiniMD5.h"
#include "Mem/Stream_Arena.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::s32;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace Anim_Test {

// The image owns its block, which Assemble takes from the stream arena, so it has to go back there
// and not to the heap.
Anim_Set_Image::~Anim_Set_Image() { JQZ_ORVO::Stream_Arena_Free(m_data); }

// Takes the float apart with frexp and rebuilds it with a 10-bit mantissa and an exponent bias of
// 15. For 1.5 frexp gives 0.75 x 2^1, so the mantissa is 0.5 x 1024 = 512, the exponent 15 and the
// result 0x3E00.
u16 Float_To_Half(float f)
{
    u32 bits;
    std::memcpy(&bits, &f, 4);
    const u16 sign = static_cast<u16>((bits >> 16) & 0x8000);
    const float a = std::fabs(f);
    // The negated comparison is deliberate in effect: a NaN fails every comparison, so it lands
    // here along with the tiny values and becomes a signed zero.
    if (!(a >= 6.103515625e-05f)) // below the smallest normal half (or NaN): zero
        return sign;
    // 65504 is the largest finite half, 0x7BFF. Larger values and infinities are held at it, so no
    // infinity gets into the frame data.
    if (a >= 65504.0f)
        return static_cast<u16>(sign | 0x7BFF);
    int e = 0;
    const float m = std::frexp(a, &e); // a = m x 2^e, m in [0.5, 1)
    u32 mantissa = static_cast<u32>(std::lround((m * 2.0f - 1.0f) * 1024.0f));
    int exponent = e - 1 + 15;
    // Rounding can fill the mantissa completely. For 1.9999 the product rounds to 1024, which does
    // not fit in 10 bits, so the value becomes mantissa 0 with the next exponent, that is 2.0.
    if (mantissa == 1024) {
        mantissa = 0;
        ++exponent;
    }
    if (exponent >= 31)
        return static_cast<u16>(sign | 0x7BFF);
    return static_cast<u16>(sign | (exponent << 10) | mantissa);
}

// Stores the three smaller components in 15 bits each and leaves out the largest, which a reader
// can rebuild from the unit length of the quaternion. Three bits remain for its index and sign, 48
// in all. The input must therefore be normalised.
void Pack_Quat48(const JQZ_ORVO::Quat& q, u16 out[3])
{
    const float c[4] = {q.x, q.y, q.z, q.w};
    // The strict comparison keeps the first of equal components. For a 90 degree turn about z,
    // where z and w are equal, z is left out and w is stored.
    u32 largest = 0;
    for (u32 i = 1; i < 4; ++i)
        if (std::fabs(c[i]) > std::fabs(c[largest]))
            largest = i;
    // Bit 0 holds the sign of the component left out, since a square root alone cannot give it
    // back, and bits 1 and 2 hold its index.
    JQZ_ORVO::u64 p = (c[largest] < 0.0f ? 1u : 0u) | (largest << 1);
    const int shifts[3] = {33, 18, 3};
    for (u32 i = 0, k = 0; i < 4; ++i) {
        if (i == largest)
            continue;
        // Maps -1..1 to 0..32767. Zero has no exact code: it becomes 16383.5, rounds to 16384 and
        // reads back as about 0.00003. The clamp on the next line keeps a component slightly
        // outside the range from spilling into its neighbour's bits.
        long n = std::lround((c[i] + 1.0f) * 32767.0f / 2.0f);
        n = n < 0 ? 0 : (n > 32767 ? 32767 : n);
        // k advances only for stored components, so the first one kept takes the highest bits
        // whichever index was left out.
        p |= static_cast<JQZ_ORVO::u64>(n) << shifts[k++];
    }
    out[0] = static_cast<u16>(p >> 32);
    out[1] = static_cast<u16>(p >> 16);
    out[2] = static_cast<u16>(p);
}

namespace {

// One listing line without its comment, split at white space. The number goes with it so that
// errors found during code emission can still name the line.
struct Line {
    int m_number;
    std::vector<std::string> m_tokens;
};

// Kind 0 is a symbol input with a list of allowed names, kind 1 a number with a default. The kind
// keyword stores any other number as given, which lets a listing describe an input that is
// neither.
struct Input_Def {
    std::string m_name;
    u32 m_kind = 1;
    float m_default = 0.0f;
    std::vector<std::string> m_symbols;
};

// Names stay as text here and are looked up in Build_Script, because a trigger may name a function
// that the listing defines further down.
struct Trigger_Def {
    std::string m_input, m_from, m_to, m_function;
    int m_line;
};

struct Key_Def {
    float m_time;
    // For each bone x, y, z of the translation, then x, y, z, w of the rotation.
    std::vector<float> m_values; // 7 per bone
};

// An entry read from "anim none" has m_present false. It still takes an index, so the animations
// after it keep their numbers, and its word in the animation table stays 0.
struct Anim_Def {
    bool m_present = true;
    u32 m_type = Data_Raw;
    float m_length = 0.0f;
    std::vector<Key_Def> m_keys;
    std::vector<Anim_Event_Key> m_events;
};

// m_duration is the index of the local that holds the state's duration, as in playing, where entry
// code sets local 1; -1 means that none was given. m_has_entry separates a missing entry block
// from one that is present but empty.
struct Function_Def {
    std::string m_name;
    u32 m_params = 0, m_locals = 0, m_mask = 0;
    int m_duration = -1;
    bool m_private = false;
    bool m_has_entry = false;
    std::vector<Line> m_entry, m_body;
    u32 m_record = 0;
};

struct Program {
    u32 m_version = 15, m_slot_words = 8, m_bones = 0;
    std::vector<u32> m_parents, m_nodes;
    std::vector<std::vector<u8>> m_masks;
    std::vector<std::pair<u8, u8>> m_layers;
    std::vector<Input_Def> m_inputs;
    std::vector<std::pair<std::string, float>> m_variables;
    std::vector<Trigger_Def> m_triggers;
    std::string m_main;
    std::vector<Anim_Def> m_anims;
    std::vector<Function_Def> m_functions;
};

// Carries an assembly error up to Assemble, which turns it into the error text and a false result.
struct Failure {
    std::string m_text;
};

// Being noreturn lets functions such as Index_Of end in a Fail call without a return value.
[[noreturn]] void Fail(int line, const std::string& what)
{
    throw Failure{"line " + std::to_string(line) + ": " + what};
}

// Accepts a token only if the number uses all of it, so "10abc" is a name. Callers depend on this
// to tell numbers from names. A double holds every 32-bit integer exactly, so ids and hex words
// pass through without loss.
bool Parse_Number(const std::string& s, double& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    if (s.size() > 2 && (s[0] == '0') && (s[1] == 'x' || s[1] == 'X'))
        out = static_cast<double>(std::strtoull(s.c_str(), &end, 16));
    else
        out = std::strtod(s.c_str(), &end);
    return end && *end == 0;
}

double Number(const Line& l, size_t i)
{
    double v = 0;
    if (i >= l.m_tokens.size() || !Parse_Number(l.m_tokens[i], v))
        Fail(l.m_number, "number expected");
    return v;
}

const std::string& Word(const Line& l, size_t i)
{
    if (i >= l.m_tokens.size())
        Fail(l.m_number, "operand expected");
    return l.m_tokens[i];
}

// A number, or a name standing for its minimd5 id (node ids and event ids).
u32 Id(const Line& l, size_t i)
{
    double v = 0;
    const std::string& token = Word(l, i);
    if (Parse_Number(token, v))
        return static_cast<u32>(v);
    return JQZ_Core_Dec_2005::Generate_MiniMD5(token.c_str());
}

// Reads the listing in two modes: directives fill the Program, and after an entry or body line the
// following lines are collected as instructions. Instructions are checked only when they are
// emitted, but directives fail here at once.
Program Parse(const std::string& listing)
{
    Program p;
    std::istringstream in(listing);
    std::string text;
    int number = 0;
    // These point into vectors that grow. Each is set again straight after the emplace_back that
    // could move the elements, and an older element is not reached through them later.
    Anim_Def* anim = nullptr;
    Function_Def* function = nullptr;
    std::vector<Line>* code = nullptr;
    while (std::getline(in, text)) {
        ++number;
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        Line l{number, {}};
        std::istringstream words(text);
        std::string w;
        // A lone bar is skipped, so a listing can use it to set the bones of a key apart without
        // changing the number of values.
        while (words >> w)
            if (w != "|")
                l.m_tokens.push_back(w);
        if (l.m_tokens.empty())
            continue;
        const std::string& d = l.m_tokens[0];
        // Only function, entry and body end a block of code. A directive such as anim written
        // after a body would be collected as an instruction, so the directives belong before the
        // functions.
        if (code && d != "function" && d != "entry" && d != "body") {
            code->push_back(l);
            continue;
        }
        if (d == "version") p.m_version = static_cast<u32>(Number(l, 1));
        else if (d == "slot_words") p.m_slot_words = static_cast<u32>(Number(l, 1));
        else if (d == "bones") p.m_bones = static_cast<u32>(Number(l, 1));
        else if (d == "parents") { for (size_t i = 1; i < l.m_tokens.size(); ++i) p.m_parents.push_back(static_cast<u32>(Number(l, i))); }
        else if (d == "nodes") { for (size_t i = 1; i < l.m_tokens.size(); ++i) p.m_nodes.push_back(Id(l, i)); }
        else if (d == "mask") {
            std::vector<u8> m;
            for (size_t i = 1; i < l.m_tokens.size(); ++i) m.push_back(static_cast<u8>(Number(l, i)));
            p.m_masks.push_back(m);
        } else if (d == "layer") {
            const u8 mode = Word(l, 1) == "additive" ? 1 : Word(l, 1) == "replace" ? 0 : static_cast<u8>(Number(l, 1));
            // 255 marks a layer without a mask; other values index the masks in listing order.
            u8 mask = 255;
            if (l.m_tokens.size() > 3 && l.m_tokens[2] == "mask") mask = static_cast<u8>(Number(l, 3));
            p.m_layers.push_back({mode, mask});
        } else if (d == "input") {
            Input_Def def;
            def.m_name = Word(l, 1);
            // Word has already made sure that a third token exists, so begin() + 3 is at most
            // end(). An empty symbol list is accepted.
            if (Word(l, 2) == "symbol") { def.m_kind = 0; def.m_symbols.assign(l.m_tokens.begin() + 3, l.m_tokens.end()); }
            else if (Word(l, 2) == "number") { def.m_kind = 1; def.m_default = static_cast<float>(Number(l, 3)); }
            else if (Word(l, 2) == "kind") def.m_kind = static_cast<u32>(Number(l, 3));
            else Fail(number, "input kind expected");
            p.m_inputs.push_back(def);
        } else if (d == "variable") p.m_variables.push_back({Word(l, 1), static_cast<float>(Number(l, 2))});
        else if (d == "trigger") p.m_triggers.push_back({Word(l, 1), Word(l, 2), Word(l, 3), Word(l, 4), number});
        else if (d == "main") p.m_main = Word(l, 1);
        else if (d == "anim") {
            p.m_anims.emplace_back();
            anim = &p.m_anims.back();
            // anim now points at the absent entry, so stray keys after it are attached there and
            // not to the animation before.
            if (Word(l, 1) == "none") { anim->m_present = false; continue; }
            const std::string& type = Word(l, 2);
            anim->m_type = type == "raw" ? Data_Raw : type == "scaleless" ? Data_Scaleless : type == "packed" ? Data_Packed : static_cast<u32>(Number(l, 2));
            anim->m_length = static_cast<float>(Number(l, 3));
        } else if (d == "key") {
            if (!anim) Fail(number, "key outside an animation");
            Key_Def k{static_cast<float>(Number(l, 1)), {}};
            for (size_t i = 2; i < l.m_tokens.size(); ++i) k.m_values.push_back(static_cast<float>(Number(l, i)));
            // The check uses the bone count read so far, so the bones line has to come before the
            // first key.
            if (k.m_values.size() != 7 * p.m_bones) Fail(number, "7 numbers per bone expected");
            anim->m_keys.push_back(k);
        } else if (d == "event") {
            if (!anim) Fail(number, "event outside an animation");
            anim->m_events.push_back({static_cast<float>(Number(l, 1)), Id(l, 2)});
        } else if (d == "function") {
            p.m_functions.emplace_back();
            function = &p.m_functions.back();
            function->m_name = Word(l, 1);
            for (size_t i = 2; i < l.m_tokens.size(); ++i) {
                const std::string& k = l.m_tokens[i];
                if (k == "private") function->m_private = true;
                else if (k == "params") function->m_params = static_cast<u32>(Number(l, ++i));
                else if (k == "locals") function->m_locals = static_cast<u32>(Number(l, ++i));
                else if (k == "mask") function->m_mask = static_cast<u32>(Number(l, ++i));
                else if (k == "duration") function->m_duration = static_cast<int>(Number(l, ++i));
                else Fail(number, "unknown function attribute " + k);
            }
            // Until entry or body follows, lines are read as directives again, so an instruction
            // placed directly after the function line is reported as unknown.
            code = nullptr;
        } else if (d == "entry" || d == "body") {
            if (!function) Fail(number, "code outside a function");
            if (d == "entry") function->m_has_entry = true;
            code = d == "entry" ? &function->m_entry : &function->m_body;
        } else Fail(number, "unknown directive " + d);
    }
    return p;
}

// Byte writer with little-endian helpers.
struct Writer {
    // The size of this vector doubles as the write position. Build_Script fills the front with
    // padding, so that Size gives an offset from the start of the script.
    std::vector<u8> m_bytes;
    void U8(u32 v) { m_bytes.push_back(static_cast<u8>(v)); }
    void U16(u32 v) { U8(v); U8(v >> 8); }
    void U32(u32 v) { U16(v); U16(v >> 16); }
    void F32(float f) { u32 v; std::memcpy(&v, &f, 4); U32(v); }
    void Align(u32 n) { while (m_bytes.size() % n) U8(0); }
    // Overwrites two bytes that are already there; it does not grow the vector, so the place must
    // have been reserved before.
    void Put_U16(u32 at, u32 v) { m_bytes[at] = static_cast<u8>(v); m_bytes[at + 1] = static_cast<u8>(v >> 8); }
    u32 Size() const { return static_cast<u32>(m_bytes.size()); }
};

const std::map<std::string, u32>& Builtins()
{
    // The numbers are the byte that follows opcode 51. 81 is left out because that call is
    // followed by a 4-byte event id and so has its own mnemonic, emit.
    static const std::map<std::string, u32> table = {
        {"add", 0}, {"sub", 1}, {"mul", 2}, {"div", 3}, {"fmod", 4}, {"neg", 5}, {"eq", 10}, {"lt", 11},
        {"gt", 12}, {"le", 13}, {"ge", 14}, {"not", 15}, {"or", 16}, {"and", 17}, {"abs", 20}, {"sqrt", 21},
        {"sin", 22}, {"cos", 23}, {"tan", 24}, {"asin", 25}, {"acos", 26}, {"atan", 27}, {"atan2", 28},
        {"floor", 29}, {"ceil", 30}, {"round", 31}, {"min", 32}, {"max", 33}, {"pow", 34}, {"rad", 35},
        {"deg", 36}, {"rand_int", 50}, {"rand_range", 51}, {"lerp", 52}, {"clamp", 53}, {"wrap", 54},
        {"wrap_int", 55}, {"remap", 56}, {"anim_length", 70}, {"ext_pose", 71}, {"bone_distance", 72},
        {"dt", 73}, {"root_identity", 74}, {"play", 75}, {"blend", 76}, {"add_anim", 77}, {"events", 78},
        {"fade_layer", 79}, {"layer_result", 80}, {"always", 82}};
    return table;
}

struct Code_Emitter {
    // Turns parsed instructions into bytecode. m_labels refers to the caller's map, so labels
    // found in the first pass are there for the second, and one map serves the whole script: a
    // label name has to be unique across all functions.
    const Program& m_program;
    std::map<std::string, u32>& m_labels;
    std::map<std::string, u32> m_function_records;
    bool m_final = false;

    u32 Label(const Line& l, size_t i)
    {
        double v;
        const std::string& name = Word(l, i);
        if (Parse_Number(name, v))
            return static_cast<u32>(v);
        auto it = m_labels.find(name);
        if (it == m_labels.end()) {
            // In the first pass a forward label is not placed yet and 0 stands in for it. Since a
            // label always takes two bytes, the code has the same size in both passes and the
            // offsets recorded first remain right.
            if (m_final)
                Fail(l.m_number, "unknown label " + name);
            return 0;
        }
        return it->second;
    }
    u32 Function_Ref(const Line& l, size_t i)
    {
        double v;
        const std::string& name = Word(l, i);
        if (Parse_Number(name, v))
            return static_cast<u32>(v);
        // Unlike a label, a missing function fails in either pass, because the record offsets are
        // fixed before any code is emitted.
        auto it = m_function_records.find(name);
        if (it == m_function_records.end())
            Fail(l.m_number, "unknown function " + name);
        return it->second;
    }
    u32 Index_Of(const Line& l, size_t i, bool variable)
    {
        double v;
        const std::string& name = Word(l, i);
        if (Parse_Number(name, v))
            return static_cast<u32>(v);
        // Variables and inputs are numbered in listing order, and the first match wins if a name
        // appears twice.
        if (variable) {
            for (size_t k = 0; k < m_program.m_variables.size(); ++k)
                if (m_program.m_variables[k].first == name) return static_cast<u32>(k);
        } else {
            for (size_t k = 0; k < m_program.m_inputs.size(); ++k)
                if (m_program.m_inputs[k].m_name == name) return static_cast<u32>(k);
        }
        Fail(l.m_number, "unknown name " + name);
    }

    // Short forms op_k + i for i < 6, else op_w with a u16 (or op_b with a u8 when given).
    void Indexed(Writer& w, const Line& l, u32 index, int op_k, int op_b, int op_w, bool wide)
    {
        // A negative opcode means that the form does not exist. Local 5 becomes the single byte 25
        // + 5 = 30, while local 6 becomes opcode 24 and two index bytes. Variable 6 has no short
        // form and takes opcode 32 with one byte.
        if (!wide && op_k >= 0 && index < 6) { w.U8(op_k + index); return; }
        if (!wide && op_b >= 0 && index < 256) { w.U8(op_b); w.U8(index); return; }
        (void)l;
        w.U8(op_w);
        w.U16(index);
    }

    void Emit(Writer& w, const std::vector<Line>& code)
    {
        for (const Line& l : code) {
            std::string m = l.m_tokens[0];
            // A label emits nothing and records the current offset. A jump needs no adjustment at
            // run time beyond that, since the offset already counts from the start of the script.
            if (m.back() == ':') {
                m_labels[m.substr(0, m.size() - 1)] = w.Size();
                continue;
            }
            // The suffix forces the two-byte index even where a shorter form fits, so tests can
            // reach the wide opcodes with small indices.
            const bool wide = m.size() > 2 && m.compare(m.size() - 2, 2, ".w") == 0;
            if (wide)
                m.resize(m.size() - 2);
            if (m == "nop") w.U8(0);
            else if (m == "push") {
                const double v = Number(l, 1);
                // Picks the smallest encoding: -2 to 7 are the single opcodes 4 to 13, 100 becomes
                // opcode 2 and a byte, 1000 opcode 3 and two bytes, and 0.25 or 40000 a full
                // float. The cast goes through int because converting a negative double straight
                // to unsigned is undefined.
                if (v == std::floor(v) && v >= -2 && v <= 7) w.U8(static_cast<u32>(static_cast<int>(v) + 6));
                else if (v == std::floor(v) && v >= -128 && v <= 127) { w.U8(2); w.U8(static_cast<u32>(static_cast<int>(v))); }
                else if (v == std::floor(v) && v >= -32768 && v <= 32767) { w.U8(3); w.U16(static_cast<u32>(static_cast<int>(v))); }
                else { w.U8(1); w.F32(static_cast<float>(v)); }
            }
            else if (m == "push.b") { w.U8(2); w.U8(static_cast<u32>(static_cast<int>(Number(l, 1)))); }
            else if (m == "push.s") { w.U8(3); w.U16(static_cast<u32>(static_cast<int>(Number(l, 1)))); }
            else if (m == "push.f") { w.U8(1); w.F32(static_cast<float>(Number(l, 1))); }
            else if (m == "push.key") { w.U8(1); w.F32(Anim_Script_Name_Key(Word(l, 1).c_str())); }
            else if (m == "true") w.U8(14);
            else if (m == "false") w.U8(15);
            else if (m == "void") w.U8(16);
            else if (m == "param") Indexed(w, l, static_cast<u32>(Number(l, 1)), 18, -1, 17, wide);
            else if (m == "local") Indexed(w, l, static_cast<u32>(Number(l, 1)), 25, -1, 24, wide);
            else if (m == "var") Indexed(w, l, Index_Of(l, 1, true), -1, 32, 31, wide);
            else if (m == "word") Indexed(w, l, static_cast<u32>(Number(l, 1)), -1, 34, 33, wide);
            else if (m == "input") Indexed(w, l, Index_Of(l, 1, false), -1, 34, 33, wide);
            else if (m == "drop") w.U8(35);
            else if (m == "set_local") Indexed(w, l, static_cast<u32>(Number(l, 1)), 37, -1, 36, wide);
            else if (m == "set_var") Indexed(w, l, Index_Of(l, 1, true), -1, 44, 43, wide);
            else if (m == "set_word") Indexed(w, l, static_cast<u32>(Number(l, 1)), -1, 46, 45, wide);
            else if (m == "jmp" || m == "jf" || m == "jfv") { w.U8(m == "jmp" ? 47 : m == "jf" ? 48 : 49); w.U16(Label(l, 1)); }
            else if (m == "switch") {
                // Layout: opcode, number of pairs, one label, then a 16-bit value and a label for
                // each pair. The count leaves out the mnemonic and that first label, so "switch a
                // 1:b 2:c" writes 2.
                w.U8(50);
                w.U16(static_cast<u32>(l.m_tokens.size() - 2));
                w.U16(Label(l, 1));
                for (size_t i = 2; i < l.m_tokens.size(); ++i) {
                    const std::string& t = l.m_tokens[i];
                    const size_t colon = t.find(':');
                    if (colon == std::string::npos) Fail(l.m_number, "VALUE:LABEL expected");
                    // A small line of its own lets Number and Label read the two halves of a pair
                    // and report errors under the original line number.
                    Line part{l.m_number, {t.substr(0, colon), t.substr(colon + 1)}};
                    w.U16(static_cast<u32>(static_cast<int>(Number(part, 0))));
                    w.U16(Label(part, 1));
                }
            }
            else if (m == "fn") {
                w.U8(51);
                auto it = Builtins().find(Word(l, 1));
                // A name missing from the table has to be a number, so a test can also call a
                // built-in id that has no name.
                w.U8(it != Builtins().end() ? it->second : static_cast<u32>(Number(l, 1)));
            }
            else if (m == "emit") { w.U8(51); w.U8(81); w.U32(Id(l, 1)); }
            else if (m == "call") { w.U8(52); w.U16(Function_Ref(l, 1)); }
            else if (m == "enter") { w.U8(53); w.U16(Function_Ref(l, 1)); }
            else if (m == "ret") w.U8(54);
            else if (m == "op" || m == ".byte") w.U8(static_cast<u32>(Number(l, 1)));
            else if (m == ".u16" || m == ".s16") w.U16(static_cast<u32>(static_cast<long long>(Number(l, 1))));
            else if (m == ".u32") w.U32(static_cast<u32>(static_cast<long long>(Number(l, 1))));
            else if (m == ".f32") w.F32(static_cast<float>(Number(l, 1)));
            else Fail(l.m_number, "unknown instruction " + m);
        }
    }
};

// Names go through the same key function as the symbol lists, which is what makes a trigger's from
// and to match the values of a symbol input.
float Symbol_Or_Number(const std::string& s)
{
    double v;
    return Parse_Number(s, v) ? static_cast<float>(v) : Anim_Script_Name_Key(s.c_str());
}

std::vector<u8> Build_Script(const Program& p, std::map<std::string, u32>& functions, std::map<std::string, u32>& labels)
{
    // Lays out a 32-byte header, the layer, input, variable, trigger and function tables, then the
    // code, all addressed by 16-bit offsets from the script's start. For the skeleton of the
    // update tests the layers lie at 32, inputs at 36, symbols at 48, variables at 56, triggers at
    // 80 and functions at 92.
    Writer w;
    w.m_bytes.assign(32, 0);
    const u32 layer_table = w.Size();
    for (auto& l : p.m_layers) { w.U8(l.first); w.U8(l.second); }
    // A layer takes two bytes, so an odd number of layers would leave the tables of floats and
    // 32-bit words after it misaligned.
    w.Align(4);
    const u32 input_table = w.Size();
    // Twelve bytes per input are reserved now and filled below, once the offsets of the symbol
    // lists behind the table are known.
    w.m_bytes.resize(w.Size() + 12 * p.m_inputs.size());
    std::vector<u32> symbol_lists;
    for (auto& in : p.m_inputs) {
        symbol_lists.push_back(w.Size());
        for (auto& s : in.m_symbols) w.F32(Anim_Script_Name_Key(s.c_str()));
    }
    const u32 variable_table = w.Size();
    for (auto& v : p.m_variables) { w.F32(Anim_Script_Name_Key(v.first.c_str())); w.F32(v.second); }
    const u32 trigger_table = w.Size();
    w.m_bytes.resize(w.Size() + 12 * p.m_triggers.size());
    // Public records first (the function table), then private ones.
    u32 public_count = 0;
    for (auto& f : p.m_functions) public_count += f.m_private ? 0 : 1;
    const u32 function_table = w.Size();
    // With two public functions the private records start 40 bytes into the table. The header
    // counts only the public ones; private records are reached through the offsets in triggers,
    // calls and the main field.
    u32 next_public = function_table, next_private = function_table + 20 * public_count;
    for (auto& f : p.m_functions) {
        functions[f.m_name] = f.m_private ? next_private : next_public;
        (f.m_private ? next_private : next_public) += 20;
    }
    w.m_bytes.resize(next_private);
    const u32 code_start = w.Size();

    // Code twice: the first pass places the labels, the second resolves them.
    std::vector<std::pair<u32, u32>> entry_body(p.m_functions.size());
    Writer code;
    for (int pass = 0; pass < 2; ++pass) {
        code = Writer{};
        // Padding up to code_start makes the writer's size equal to the offset within the finished
        // script. Only the part behind the padding is copied out afterwards.
        code.m_bytes.assign(code_start, 0);
        Code_Emitter e{p, labels, functions, pass == 1};
        for (size_t i = 0; i < p.m_functions.size(); ++i) {
            const Function_Def& f = p.m_functions[i];
            entry_body[i].first = code.Size();
            // A function without entry code gets two bytes that push 0 and return, so its record
            // has a valid entry offset like the others.
            if (f.m_has_entry) e.Emit(code, f.m_entry);
            else { code.U8(6); code.U8(54); } // push 0, ret
            entry_body[i].second = code.Size();
            e.Emit(code, f.m_body);
        }
    }
    // Offsets are stored in 16 bits, so the last byte may lie at 0xFFFF at most. Beyond that,
    // labels and records would silently wrap round.
    if (code.Size() > 0x10000)
        throw Failure{"script larger than 64 KiB"};
    std::copy(code.m_bytes.begin() + code_start, code.m_bytes.end(), std::back_inserter(w.m_bytes));

    auto input_index = [&](const Trigger_Def& t) -> u32 {
        for (size_t k = 0; k < p.m_inputs.size(); ++k)
            if (p.m_inputs[k].m_name == t.m_input) return static_cast<u32>(k);
        Fail(t.m_line, "unknown input " + t.m_input);
    };
    w.Put_U16(0, p.m_version);
    w.Put_U16(2, p.m_slot_words);
    w.Put_U16(4, static_cast<u32>(p.m_layers.size()));
    w.Put_U16(6, layer_table);
    w.Put_U16(8, static_cast<u32>(p.m_inputs.size()));
    w.Put_U16(10, input_table);
    w.Put_U16(12, static_cast<u32>(p.m_variables.size()));
    w.Put_U16(14, variable_table);
    w.Put_U16(16, static_cast<u32>(p.m_triggers.size()));
    w.Put_U16(18, trigger_table);
    w.Put_U16(20, public_count);
    w.Put_U16(22, function_table);
    // The lookup covers private functions too, so main need not be in the public table.
    auto main = functions.find(p.m_main);
    if (main == functions.end())
        throw Failure{"no main function"};
    w.Put_U16(28, main->second);
    for (size_t i = 0; i < p.m_inputs.size(); ++i) {
        const Input_Def& in = p.m_inputs[i];
        // The pointer into the byte vector stays valid because nothing is appended from here on.
        u8* e = &w.m_bytes[input_table + 12 * i];
        const float key = Anim_Script_Name_Key(in.m_name.c_str());
        std::memcpy(e, &key, 4);
        std::memcpy(e + 4, &in.m_kind, 4);
        // The last four bytes of an input entry have two meanings: count and offset of the symbol
        // list for kind 0, the default value for the other kinds.
        if (in.m_kind == 0) {
            const u16 count = static_cast<u16>(in.m_symbols.size()), at = static_cast<u16>(symbol_lists[i]);
            std::memcpy(e + 8, &count, 2);
            std::memcpy(e + 10, &at, 2);
        } else {
            std::memcpy(e + 8, &in.m_default, 4);
        }
    }
    // A trigger takes 12 bytes: input index, offset of the function record, and the from and to
    // values as floats.
    for (size_t i = 0; i < p.m_triggers.size(); ++i) {
        const Trigger_Def& t = p.m_triggers[i];
        u8* e = &w.m_bytes[trigger_table + 12 * i];
        auto fn = functions.find(t.m_function);
        if (fn == functions.end()) Fail(t.m_line, "unknown function " + t.m_function);
        const u16 index = static_cast<u16>(input_index(t)), record = static_cast<u16>(fn->second);
        const float from = Symbol_Or_Number(t.m_from), to = Symbol_Or_Number(t.m_to);
        std::memcpy(e, &index, 2);
        std::memcpy(e + 2, &record, 2);
        std::memcpy(e + 4, &from, 4);
        std::memcpy(e + 8, &to, 4);
    }
    for (size_t i = 0; i < p.m_functions.size(); ++i) {
        const Function_Def& f = p.m_functions[i];
        u8* e = &w.m_bytes[functions[f.m_name]];
        const float key = Anim_Script_Name_Key(f.m_name.c_str());
        const u16 params = static_cast<u16>(f.m_params), locals = static_cast<u16>(f.m_locals);
        const JQZ_ORVO::s16 duration = static_cast<JQZ_ORVO::s16>(f.m_duration);
        // Entry and body are stored as offsets from the script's start. The fields fill 18 of the
        // record's 20 bytes; the last two stay 0.
        const u16 entry = static_cast<u16>(entry_body[i].first), body = static_cast<u16>(entry_body[i].second);
        std::memcpy(e, &key, 4);
        std::memcpy(e + 4, &params, 2);
        std::memcpy(e + 6, &locals, 2);
        std::memcpy(e + 8, &f.m_mask, 4);
        std::memcpy(e + 12, &duration, 2);
        std::memcpy(e + 14, &entry, 2);
        std::memcpy(e + 16, &body, 2);
    }
    return w.m_bytes;
}

// Frame records of one animation, key-major.
std::vector<u8> Build_Frames(const Program& p, const Anim_Def& a)
{
    Writer w;
    for (size_t k = 0; k < a.m_keys.size(); ++k) {
        const float time = a.m_keys[k].m_time;
        // Storing the reciprocal of the interval lets a reader get the blend factor with a
        // multiplication: for late, (1.0 - 0.5) x 1 = 0.5. The last key has no successor and gets
        // 0. Neighbouring keys need different times, or this divides by zero.
        const float inv = k + 1 < a.m_keys.size() ? 1.0f / (a.m_keys[k + 1].m_time - time) : 0.0f;
        for (u32 b = 0; b < p.m_bones; ++b) {
            const float* v = &a.m_keys[k].m_values[7 * b];
            if (a.m_type == Data_Packed) {
                for (int i = 0; i < 3; ++i) w.U16(Float_To_Half(v[i]));
                w.U16(Float_To_Half(time));
                u16 q[3];
                Pack_Quat48({v[3], v[4], v[5], v[6]}, q);
                for (int i = 0; i < 3; ++i) w.U16(q[i]);
                w.U16(Float_To_Half(inv));
            } else if (a.m_type == Data_Scaleless) {
                for (int i = 0; i < 3; ++i) w.F32(v[i]);
                w.U16(Float_To_Half(time));
                w.U16(Float_To_Half(inv));
                for (int i = 3; i < 7; ++i) w.F32(v[i]);
            } else {
                for (int i = 0; i < 3; ++i) w.F32(v[i]);
                w.F32(time);
                for (int i = 3; i < 7; ++i) w.F32(v[i]);
                w.F32(0); w.F32(0); w.F32(0);
                w.F32(inv);
            }
        }
    }
    return w.m_bytes;
}

// memcpy that accepts the null data of an empty vector.
void Copy(void* to, const void* from, size_t n)
{
    if (n)
        std::memcpy(to, from, n);
}

} // namespace

// Parses the listing, builds the script, then makes one block with the set header, its arrays and
// the script. If assembly fails, error is set and out keeps its previous image; on success error
// is not touched.
bool Assemble(const std::string& listing, Anim_Set_Image& out, std::string& error)
{
    try {
        const Program p = Parse(listing);
        std::map<std::string, u32> functions, labels;
        const std::vector<u8> script = Build_Script(p, functions, labels);

        // Layout: set header, tables, masks, records with their arrays, then the script.
        u32 size = 32;
        // Hands out offsets in steps of 16 so that each array starts aligned. With six animations
        // and one mask the animation table lies at 32, the mask table at 64 and the first mask at
        // 80. A size of 0 does not advance, so an empty array shares its offset with whatever
        // follows.
        auto take = [&size](u32 bytes) { const u32 at = size; size += (bytes + 15) & ~15u; return at; };
        const u32 anim_table = take(4 * static_cast<u32>(p.m_anims.size()));
        const u32 mask_table = take(4 * static_cast<u32>(p.m_masks.size()));
        std::vector<u32> masks;
        for (auto& m : p.m_masks) masks.push_back(take(static_cast<u32>(m.size())));
        // Offsets of one animation's pieces, with the frame bytes kept from the sizing step for
        // the copy later. For an absent animation everything stays 0.
        struct Placed { u32 record, parents, nodes, events, times, frames; std::vector<u8> data; };
        std::vector<Placed> placed;
        for (auto& a : p.m_anims) {
            Placed pl{};
            if (a.m_present) {
                pl.data = Build_Frames(p, a);
                pl.record = take(sizeof(Bone_Animation_Record));
                pl.parents = take(4 * static_cast<u32>(p.m_parents.size()));
                pl.nodes = take(4 * static_cast<u32>(p.m_nodes.size()));
                pl.events = take(8 * static_cast<u32>(a.m_events.size()));
                pl.times = take(4 * static_cast<u32>(a.m_keys.size()));
                pl.frames = take(static_cast<u32>(pl.data.size()));
            }
            placed.push_back(std::move(pl));
        }
        const u32 script_at = take(0);
        // The script's length is not rounded up, so the total size need not be a multiple of four;
        // Packer_Payload_Lines handles the bytes left over.
        size = script_at + static_cast<u32>(script.size());

        // The streamer leaves payloads in the stream arena, where every word is a stream reference.
        u8* data = static_cast<u8*>(JQZ_ORVO::Stream_Arena_Allocate(size, 16));
        if (!data)
            throw Failure{"the stream arena is full"};
        // The gaps between arrays and the table words of absent animations are not written later,
        // so they have to be 0 from the start.
        std::memset(data, 0, size);
        // The reference of byte at of the block (0 for none).
        auto ref = [data](u32 at) { return JQZ_ORVO::Stream_Ref_Of(data + at); };
        auto set_ptr = [data, ref](u32 at, u32 to) { const JQZ_ORVO::Stream_Ref r = ref(to); std::memcpy(data + at, &r, 4); };
        auto ptr = [data](u32 at) { return data + at; };
        Anim_Stm_Data set{};
        set.m_animation_count = static_cast<s32>(p.m_anims.size());
        // An empty table gets the null reference rather than the offset of whatever lies there.
        set.m_animations.m_ref = p.m_anims.empty() ? 0 : ref(anim_table);
        set.m_mask_count = static_cast<s32>(p.m_masks.size());
        set.m_masks.m_ref = p.m_masks.empty() ? 0 : ref(mask_table);
        set.bone_count = static_cast<s32>(p.m_bones);
        set.m_script.m_ref = ref(script_at);
        // The header has to fit in the 32 bytes that the layout starts with, or it would overwrite
        // the animation table.
        std::memcpy(data, &set, sizeof(set));
        for (size_t i = 0; i < p.m_masks.size(); ++i) {
            Copy(ptr(masks[i]), p.m_masks[i].data(), p.m_masks[i].size());
            set_ptr(mask_table + 4 * static_cast<u32>(i), masks[i]);
        }
        for (size_t i = 0; i < p.m_anims.size(); ++i) {
            const Anim_Def& a = p.m_anims[i];
            const Placed& pl = placed[i];
            if (!a.m_present)
                continue; // its table word stays 0
            Bone_Animation_Record r{};
            r.m_length = a.m_length;
            r.m_bones = static_cast<s32>(p.m_bones);
            r.m_keys = static_cast<s32>(a.m_keys.size());
            r.m_frame_data_type = a.m_type;
            Copy(ptr(pl.parents), p.m_parents.data(), 4 * p.m_parents.size());
            r.m_parents_begin.m_ref = ref(pl.parents);
            // Ends point one past the last byte, and references advance in bytes. An empty array
            // therefore has equal begin and end references, neither of them null.
            r.m_parents_end.m_ref = ref(pl.parents) + 4 * static_cast<u32>(p.m_parents.size());
            Copy(ptr(pl.nodes), p.m_nodes.data(), 4 * p.m_nodes.size());
            r.m_node_ids_begin.m_ref = ref(pl.nodes);
            r.m_node_ids_end.m_ref = ref(pl.nodes) + 4 * static_cast<u32>(p.m_nodes.size());
            // The layout counts 8 bytes per event, a float time and a 32-bit id, so Anim_Event_Key
            // has to keep exactly that size.
            Copy(ptr(pl.events), a.m_events.data(), 8 * a.m_events.size());
            r.m_events_begin.m_ref = ref(pl.events);
            r.m_events_end.m_ref = ref(pl.events) + 8 * static_cast<u32>(a.m_events.size());
            for (size_t k = 0; k < a.m_keys.size(); ++k)
                std::memcpy(ptr(pl.times + 4 * static_cast<u32>(k)), &a.m_keys[k].m_time, 4);
            r.m_key_times_begin.m_ref = ref(pl.times);
            r.m_key_times_end.m_ref = ref(pl.times) + 4 * static_cast<u32>(a.m_keys.size());
            Copy(ptr(pl.frames), pl.data.data(), pl.data.size());
            r.m_frame_data_raw_start.m_ref = ref(pl.frames);
            r.m_frame_data_raw_end.m_ref = ref(pl.frames) + static_cast<u32>(pl.data.size());
            std::memcpy(ptr(pl.record), &r, sizeof(r));
            set_ptr(anim_table + 4 * static_cast<u32>(i), pl.record);
        }
        std::memcpy(ptr(script_at), script.data(), script.size());

        // The old block is released only now, after the last step that can report a failure. The
        // arena has to hold both blocks for a moment when an image is assembled again.
        JQZ_ORVO::Stream_Arena_Free(out.m_data);
        out.m_data = data;
        out.m_size = size;
        out.m_script_offset = script_at;
        out.m_functions = functions;
        out.m_labels = labels;
        return true;
    } catch (const Failure& f) {
        error = f.m_text;
        return false;
    }
}

// Writes the block as text in which references appear as offsets within the image, so the text
// does not depend on where the arena placed it. The places of references are found by walking the
// structures, because a plain number could have the same value as one.
std::string Packer_Payload_Lines(const Anim_Set_Image& image)
{
    const u8* base = image.m_data;
    const u32 size = image.m_size;
    auto word = [base](u32 at) { u32 v; std::memcpy(&v, base + at, 4); return v; };
    std::vector<bool> reference(size / 4 + 1, false);
    // Null references are not marked and come out as ordinary zeros. Positions are kept per 4-byte
    // word, which works because the layout aligns the structures to 16.
    auto mark = [&](u32 at) { if (at + 4 <= size && word(at) != 0) reference[at / 4] = true; };
    auto offset_of = [&](u32 at) { return image.Offset_Of(word(at)); };
    const Anim_Stm_Data* set = image.Set();
    mark(offsetof(Anim_Stm_Data, m_animations));
    mark(offsetof(Anim_Stm_Data, m_masks));
    mark(offsetof(Anim_Stm_Data, m_script));
    for (s32 i = 0; set->m_animations && i < set->m_animation_count; ++i) {
        const u32 entry = offset_of(offsetof(Anim_Stm_Data, m_animations)) + 4 * static_cast<u32>(i);
        mark(entry);
        // An absent animation has no record to walk. For the others each word from m_parents_begin
        // to the end of the record counts as a reference, so a plain field added there would be
        // taken for one.
        if (word(entry) != 0)
            for (u32 f = offsetof(Bone_Animation_Record, m_parents_begin); f < sizeof(Bone_Animation_Record); f += 4)
                mark(offset_of(entry) + f);
    }
    for (s32 i = 0; set->m_masks && i < set->m_mask_count; ++i)
        mark(offset_of(offsetof(Anim_Stm_Data, m_masks)) + 4 * static_cast<u32>(i));

    std::string lines, run;
    int in_run = 0;
    // Plain words are gathered into lines of at most eight. The run has to be written out before a
    // pointer line, or the payload would lose its order.
    auto flush = [&] { if (in_run) lines += "  u32" + run + "\n"; run.clear(); in_run = 0; };
    u32 at = 0;
    for (; at + 4 <= size; at += 4) {
        if (reference[at / 4]) {
            flush();
            lines += "  pointer " + std::to_string(offset_of(at)) + "\n";
            continue;
        }
        run += " " + std::to_string(word(at));
        if (++in_run == 8)
            flush();
    }
    flush();
    // The script can end off a word boundary. For a size of 1003 the loop above stops at 1000 and
    // this one writes the last three bytes singly.
    for (; at < size; ++at)
        lines += "  u8 " + std::to_string(base[at]) + "\n";
    return lines;
}

} // namespace Anim_Test
