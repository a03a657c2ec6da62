// Parser of the layer's effect text (format described in the layer's README).
#include "D3D9/Common/Effect_Source.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace JQZ_D3D9 {
namespace {

// Tells Parse_State_Value which spelling a state accepts. A new kind needs a case in that switch,
// or its values are refused.
enum class Value_Kind { Number, Bool, Float, Blend, Blend_Op, Compare, Cull, Fill, Stencil_Op, Address, Filter };

struct Named_Value {
    const char* name;
    DWORD value;
};

// Ties a state's name in the text to its Direct3D number and to the kind of value it takes.
struct State_Name {
    const char* name;
    DWORD state;
    Value_Kind kind;
};

// A render state missing from this table is refused by Parse_Pass_Line as unknown. Names match
// without case, so the spelling here matters just for error messages, which quote it.
const State_Name k_render_states[] = {
    {"ZEnable", D3DRS_ZENABLE, Value_Kind::Bool},
    {"FillMode", D3DRS_FILLMODE, Value_Kind::Fill},
    {"ZWriteEnable", D3DRS_ZWRITEENABLE, Value_Kind::Bool},
    {"AlphaTestEnable", D3DRS_ALPHATESTENABLE, Value_Kind::Bool},
    {"SrcBlend", D3DRS_SRCBLEND, Value_Kind::Blend},
    {"DestBlend", D3DRS_DESTBLEND, Value_Kind::Blend},
    {"CullMode", D3DRS_CULLMODE, Value_Kind::Cull},
    {"ZFunc", D3DRS_ZFUNC, Value_Kind::Compare},
    {"AlphaRef", D3DRS_ALPHAREF, Value_Kind::Number},
    {"AlphaFunc", D3DRS_ALPHAFUNC, Value_Kind::Compare},
    {"AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, Value_Kind::Bool},
    {"FogEnable", D3DRS_FOGENABLE, Value_Kind::Bool},
    {"StencilEnable", D3DRS_STENCILENABLE, Value_Kind::Bool},
    {"StencilFail", D3DRS_STENCILFAIL, Value_Kind::Stencil_Op},
    {"StencilZFail", D3DRS_STENCILZFAIL, Value_Kind::Stencil_Op},
    {"StencilPass", D3DRS_STENCILPASS, Value_Kind::Stencil_Op},
    {"StencilFunc", D3DRS_STENCILFUNC, Value_Kind::Compare},
    {"StencilRef", D3DRS_STENCILREF, Value_Kind::Number},
    {"StencilMask", D3DRS_STENCILMASK, Value_Kind::Number},
    {"StencilWriteMask", D3DRS_STENCILWRITEMASK, Value_Kind::Number},
    {"PointSize", D3DRS_POINTSIZE, Value_Kind::Float},
    {"PointSpriteEnable", D3DRS_POINTSPRITEENABLE, Value_Kind::Bool},
    {"ColorWriteEnable", D3DRS_COLORWRITEENABLE, Value_Kind::Number},
    {"ColorWriteEnable1", D3DRS_COLORWRITEENABLE1, Value_Kind::Number},
    {"ColorWriteEnable2", D3DRS_COLORWRITEENABLE2, Value_Kind::Number},
    {"ColorWriteEnable3", D3DRS_COLORWRITEENABLE3, Value_Kind::Number},
    {"BlendOp", D3DRS_BLENDOP, Value_Kind::Blend_Op},
    {"ScissorTestEnable", D3DRS_SCISSORTESTENABLE, Value_Kind::Bool},
    {"SlopeScaleDepthBias", D3DRS_SLOPESCALEDEPTHBIAS, Value_Kind::Float},
    {"TwoSidedStencilMode", D3DRS_TWOSIDEDSTENCILMODE, Value_Kind::Bool},
    {"CCW_StencilFail", D3DRS_CCW_STENCILFAIL, Value_Kind::Stencil_Op},
    {"CCW_StencilZFail", D3DRS_CCW_STENCILZFAIL, Value_Kind::Stencil_Op},
    {"CCW_StencilPass", D3DRS_CCW_STENCILPASS, Value_Kind::Stencil_Op},
    {"CCW_StencilFunc", D3DRS_CCW_STENCILFUNC, Value_Kind::Compare},
    {"BlendFactor", D3DRS_BLENDFACTOR, Value_Kind::Number},
    {"DepthBias", D3DRS_DEPTHBIAS, Value_Kind::Float},
    {"SeparateAlphaBlendEnable", D3DRS_SEPARATEALPHABLENDENABLE, Value_Kind::Bool},
    {"SrcBlendAlpha", D3DRS_SRCBLENDALPHA, Value_Kind::Blend},
    {"DestBlendAlpha", D3DRS_DESTBLENDALPHA, Value_Kind::Blend},
    {"BlendOpAlpha", D3DRS_BLENDOPALPHA, Value_Kind::Blend_Op},
};

// Kept apart from the render states because the two Direct3D enumerations overlap in number; a
// sampler line looks up its states here alone.
const State_Name k_sampler_states[] = {
    {"AddressU", D3DSAMP_ADDRESSU, Value_Kind::Address},
    {"AddressV", D3DSAMP_ADDRESSV, Value_Kind::Address},
    {"AddressW", D3DSAMP_ADDRESSW, Value_Kind::Address},
    {"BorderColor", D3DSAMP_BORDERCOLOR, Value_Kind::Number},
    {"MagFilter", D3DSAMP_MAGFILTER, Value_Kind::Filter},
    {"MinFilter", D3DSAMP_MINFILTER, Value_Kind::Filter},
    {"MipFilter", D3DSAMP_MIPFILTER, Value_Kind::Filter},
    {"MipMapLodBias", D3DSAMP_MIPMAPLODBIAS, Value_Kind::Float},
    {"MaxMipLevel", D3DSAMP_MAXMIPLEVEL, Value_Kind::Number},
    {"MaxAnisotropy", D3DSAMP_MAXANISOTROPY, Value_Kind::Number},
};

const Named_Value k_bools[] = {{"false", 0}, {"true", 1}};
const Named_Value k_blends[] = {
    {"Zero", D3DBLEND_ZERO},           {"One", D3DBLEND_ONE},
    {"SrcColor", D3DBLEND_SRCCOLOR},   {"InvSrcColor", D3DBLEND_INVSRCCOLOR},
    {"SrcAlpha", D3DBLEND_SRCALPHA},   {"InvSrcAlpha", D3DBLEND_INVSRCALPHA},
    {"DestAlpha", D3DBLEND_DESTALPHA}, {"InvDestAlpha", D3DBLEND_INVDESTALPHA},
    {"DestColor", D3DBLEND_DESTCOLOR}, {"InvDestColor", D3DBLEND_INVDESTCOLOR},
    {"SrcAlphaSat", D3DBLEND_SRCALPHASAT}, {"BlendFactor", D3DBLEND_BLENDFACTOR},
    {"InvBlendFactor", D3DBLEND_INVBLENDFACTOR},
};
const Named_Value k_blend_ops[] = {{"Add", D3DBLENDOP_ADD},
                                   {"Subtract", D3DBLENDOP_SUBTRACT},
                                   {"RevSubtract", D3DBLENDOP_REVSUBTRACT},
                                   {"Min", D3DBLENDOP_MIN},
                                   {"Max", D3DBLENDOP_MAX}};
const Named_Value k_compares[] = {{"Never", D3DCMP_NEVER},     {"Less", D3DCMP_LESS},
                                  {"Equal", D3DCMP_EQUAL},     {"LessEqual", D3DCMP_LESSEQUAL},
                                  {"Greater", D3DCMP_GREATER}, {"NotEqual", D3DCMP_NOTEQUAL},
                                  {"GreaterEqual", D3DCMP_GREATEREQUAL}, {"Always", D3DCMP_ALWAYS}};
const Named_Value k_culls[] = {{"None", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}};
const Named_Value k_fills[] = {{"Point", D3DFILL_POINT}, {"Wireframe", D3DFILL_WIREFRAME}, {"Solid", D3DFILL_SOLID}};
const Named_Value k_stencil_ops[] = {{"Keep", D3DSTENCILOP_KEEP},       {"Zero", D3DSTENCILOP_ZERO},
                                     {"Replace", D3DSTENCILOP_REPLACE}, {"IncrSat", D3DSTENCILOP_INCRSAT},
                                     {"DecrSat", D3DSTENCILOP_DECRSAT}, {"Invert", D3DSTENCILOP_INVERT},
                                     {"Incr", D3DSTENCILOP_INCR},       {"Decr", D3DSTENCILOP_DECR}};
const Named_Value k_addresses[] = {{"Wrap", D3DTADDRESS_WRAP},
                                   {"Mirror", D3DTADDRESS_MIRROR},
                                   {"Clamp", D3DTADDRESS_CLAMP},
                                   {"Border", D3DTADDRESS_BORDER},
                                   {"MirrorOnce", D3DTADDRESS_MIRRORONCE}};
const Named_Value k_filters[] = {
    {"None", D3DTEXF_NONE}, {"Point", D3DTEXF_POINT}, {"Linear", D3DTEXF_LINEAR}, {"Anisotropic", D3DTEXF_ANISOTROPIC}};

// The array length is deduced, so rows can be added to a table without updating a count. The value
// is written on a match and otherwise left alone, which lets a caller try another reading next.
template <std::size_t N>
bool Find_Named(const Named_Value (&table)[N], const std::string& word, DWORD& value)
{
    for (const Named_Value& entry : table) {
        if (strcasecmp(entry.name, word.c_str()) == 0) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

bool Parse_Number(const std::string& word, DWORD& value)
{
    // Without this test an empty word would pass as 0, since strtoull stops at once on the
    // terminating zero. "MaxMipLevel=" in a sampler line produces such a word.
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    // Base 0 takes the notation from the prefix: "16" is sixteen, "0x10" is also sixteen, and
    // "010" is eight.
    const unsigned long long parsed = std::strtoull(word.c_str(), &end, 0);
    // The whole word must be used up and fit 32 bits: 0xFFFFFFFF passes and 0x100000000 does not.
    // The minus sign is tested apart because strtoull accepts it and wraps, so a large negative
    // number could land back in range.
    if (*end != '\0' || parsed > 0xFFFFFFFFull || word[0] == '-') {
        return false;
    }
    value = static_cast<DWORD>(parsed);
    return true;
}

bool Parse_Float(const std::string& word, float& value)
{
    if (word.empty()) {
        return false;
    }
    // Trailing characters fail the word, so the GLSL or C spelling "1.5f" is refused. The output
    // is written even on failure, so callers use it after a true result.
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return *end == '\0';
}

bool Parse_State_Value(Value_Kind kind, const std::string& word, DWORD& value)
{
    switch (kind) {
    case Value_Kind::Number: return Parse_Number(word, value);
    // Numbers are taken after the two words fail, which admits states with more than two settings:
    // "ZEnable 2" stores 2.
    case Value_Kind::Bool: return Find_Named(k_bools, word, value) || Parse_Number(word, value);
    case Value_Kind::Float: {
        float f = 0.0f;
        if (!Parse_Float(word, f)) {
            return false;
        }
        // Direct3D 9 takes float states as the raw bits in a DWORD, so "1" is stored as 0x3F800000
        // and not as the integer 1.
        std::memcpy(&value, &f, 4);
        return true;
    }
    case Value_Kind::Blend: return Find_Named(k_blends, word, value);
    case Value_Kind::Blend_Op: return Find_Named(k_blend_ops, word, value);
    case Value_Kind::Compare: return Find_Named(k_compares, word, value);
    case Value_Kind::Cull: return Find_Named(k_culls, word, value);
    case Value_Kind::Fill: return Find_Named(k_fills, word, value);
    case Value_Kind::Stencil_Op: return Find_Named(k_stencil_ops, word, value);
    case Value_Kind::Address: return Find_Named(k_addresses, word, value);
    case Value_Kind::Filter: return Find_Named(k_filters, word, value);
    }
    return false;
}

// The result points into a static table, so it can be kept after the call; null means the name is
// unknown.
template <std::size_t N>
const State_Name* Find_State(const State_Name (&table)[N], const std::string& word)
{
    for (const State_Name& entry : table) {
        if (strcasecmp(entry.name, word.c_str()) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<std::string> Split_Words(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        // The carriage return counts as a blank, so text with CRLF line ends gives the same words
        // as text with LF. No word is ever empty, which lets Run read words[0][0] once it knows
        // the list is not empty.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

bool Is_Identifier(const std::string& word)
{
    // The cast to unsigned char is needed because isalpha and isalnum are undefined for negative
    // values, which bytes above 127 become where char is signed.
    if (word.empty() || !(std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_')) {
        return false;
    }
    for (char c : word) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
            return false;
        }
    }
    // GLSL reserves names beginning with "gl_"; "d3d_" is refused in the same way. Both tests
    // respect case and apply to parameter names, semantics and sampler uniforms alike.
    return word.compare(0, 3, "gl_") != 0 && word.compare(0, 4, "d3d_") != 0;
}

// "float3x4" and friends into class, type, rows and columns.
bool Parse_Type(const std::string& word, Effect_Parameter& p)
{
    struct Texture_Name {
        const char* name;
        D3DXPARAMETER_TYPE type;
    };
    static const Texture_Name textures[] = {{"texture", D3DXPT_TEXTURE},
                                            {"texture2D", D3DXPT_TEXTURE2D},
                                            {"texture3D", D3DXPT_TEXTURE3D},
                                            {"textureCUBE", D3DXPT_TEXTURECUBE}};
    // Textures match as whole words and get no rows or columns. Glsl_Type and the value code tell
    // them apart by the object class.
    for (const Texture_Name& t : textures) {
        if (word == t.name) {
            p.param_class = D3DXPC_OBJECT;
            p.type = t.type;
            p.rows = 0;
            p.columns = 0;
            return true;
        }
    }
    std::string rest;
    // The type is set before the suffix is checked, so p is half filled when this returns false,
    // and Parse_Param then discards it. "interval" starts like "int" but leaves "erval", which
    // fits no suffix below.
    if (word.compare(0, 5, "float") == 0) {
        p.type = D3DXPT_FLOAT;
        rest = word.substr(5);
    } else if (word.compare(0, 3, "int") == 0) {
        p.type = D3DXPT_INT;
        rest = word.substr(3);
    } else if (word.compare(0, 4, "bool") == 0) {
        p.type = D3DXPT_BOOL;
        rest = word.substr(4);
    } else {
        return false;
    }
    if (rest.empty()) {
        p.param_class = D3DXPC_SCALAR;
        p.rows = p.columns = 1;
        return true;
    }
    // A vector is one row: "float3" gives 1 row and 3 columns. "float1" is refused, as a scalar is
    // written without a digit.
    if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '4') {
        p.param_class = D3DXPC_VECTOR;
        p.rows = 1;
        p.columns = static_cast<UINT>(rest[0] - '0');
        return true;
    }
    // Matrices exist for float alone, so "int4x4" is refused. "float3x4" gives 3 rows and 4
    // columns; Glsl_Type subtracts 2 from both to index its table and so depends on the 2 to 4
    // range checked here.
    if (p.type == D3DXPT_FLOAT && rest.size() == 3 && rest[1] == 'x' && rest[0] >= '2' && rest[0] <= '4' &&
        rest[2] >= '2' && rest[2] <= '4') {
        p.param_class = D3DXPC_MATRIX_ROWS;
        p.rows = static_cast<UINT>(rest[0] - '0');
        p.columns = static_cast<UINT>(rest[2] - '0');
        return true;
    }
    return false;
}

// Reads the text in one pass, line by line. Run and Read_Block share the cursor m_index, so a
// block's lines are consumed before Run looks for the next keyword. Results go straight into the
// output as they are read, so after a failure it may hold a partial effect.
class Parser {
public:
    Parser(const char* text, std::size_t length, Effect_Source& out, std::string& error)
        : m_out(out), m_error(error)
    {
        // The text may end with a terminating zero (effects are often stored with one).
        std::size_t start = 0;
        // The index runs one past the last character so that a final line without a newline is
        // stored too. The test for the end comes first, so text[length] is not read. "a\nb" gives
        // two lines, and empty text gives one empty line.
        for (std::size_t i = 0; i <= length; ++i) {
            if (i == length || text[i] == '\n' || text[i] == '\0') {
                m_lines.emplace_back(text + start, i - start);
                // The zero ends the text even when length goes further; what follows it is
                // ignored.
                if (i < length && text[i] == '\0') {
                    break;
                }
                start = i + 1;
            }
        }
    }

    bool Run()
    {
        bool have_header = false;
        Effect_Pass* pass = nullptr;
        while (m_index < m_lines.size()) {
            const int line_number = static_cast<int>(m_index) + 1;
            // The cursor moves on before the line is handled, so a block read from here starts at
            // the next line. The reference stays good because m_lines does not grow after
            // construction.
            const std::string& line = m_lines[m_index++];
            std::vector<std::string> words = Split_Words(line);
            // A comment must start its line; a remark after a statement would count as extra
            // words. Inside a block Read_Block takes lines unchanged, so "#version" and "//" reach
            // the shader text.
            if (words.empty() || words[0][0] == '#' || words[0].compare(0, 2, "//") == 0) {
                continue;
            }
            if (!have_header) {
                if (words.size() != 2 || words[0] != "effect" || words[1] != "1") {
                    return Fail(line_number, "the text must begin with \"effect 1\"");
                }
                have_header = true;
                continue;
            }
            const std::string& key = words[0];
            if (key == "param") {
                // Keeping parameters ahead of the passes means that a sampler line can look up its
                // texture at once, and that the parameter list is complete when the first pass
                // begins.
                if (pass) {
                    return Fail(line_number, "parameters come before the first pass");
                }
                if (!Parse_Param(line, line_number)) {
                    return false;
                }
            } else if (key == "shared") {
                if (pass || words.size() != 1) {
                    return Fail(line_number, "\"shared\" stands alone before the first pass");
                }
                if (!Read_Block(m_out.shared, m_out.shared_line)) {
                    return Fail(line_number, "block without \"end\"");
                }
            } else if (key == "pass") {
                DWORD number = 0;
                // The number must equal the count of passes so far: the first is 0, the next 1.
                // Gaps, repeats and reordering fail, so a pass's number is also its index.
                if (words.size() != 2 || !Parse_Number(words[1], number) || number != m_out.passes.size()) {
                    return Fail(line_number, "passes are numbered 0, 1, 2... in order");
                }
                m_out.passes.emplace_back();
                // Taken afresh after each addition, because growing the list can move the passes
                // and leave an earlier pointer dangling.
                pass = &m_out.passes.back();
            } else if (key == "state" || key == "sampler" || key == "vertex" || key == "fragment") {
                if (!pass) {
                    return Fail(line_number, "\"" + key + "\" belongs inside a pass");
                }
                if (!Parse_Pass_Line(*pass, words, line_number)) {
                    return false;
                }
            } else {
                return Fail(line_number, "unknown word \"" + key + "\"");
            }
        }
        if (!have_header) {
            return Fail(1, "the text must begin with \"effect 1\"");
        }
        if (m_out.passes.empty()) {
            return Fail(static_cast<int>(m_lines.size()), "the effect has no pass");
        }
        // This waits for the end of the text because the two blocks may come in either order,
        // among the state and sampler lines. No single line is at fault, so the error names the
        // pass.
        for (std::size_t i = 0; i < m_out.passes.size(); ++i) {
            if (m_out.passes[i].vertex.empty() || m_out.passes[i].fragment.empty()) {
                m_error = "pass " + std::to_string(i) + ": a pass needs a vertex and a fragment block";
                return false;
            }
        }
        return true;
    }

private:
    // Returns false so that a caller can record the message and leave in one statement.
    bool Fail(int line, const std::string& message)
    {
        m_error = "line " + std::to_string(line) + ": " + message;
        return false;
    }

    bool Read_Block(std::string& out, int& first_line)
    {
        first_line = static_cast<int>(m_index) + 1;
        out.clear();
        while (m_index < m_lines.size()) {
            const std::string& line = m_lines[m_index++];
            std::vector<std::string> words = Split_Words(line);
            // "end" must be the one word on its line, with blanks around it allowed. A longer line
            // such as "end = 1;" stays in the block. Reaching the end of the text first is a
            // failure, which callers report at the line that opened the block.
            if (words.size() == 1 && words[0] == "end") {
                return true;
            }
            out += line;
            out += '\n';
        }
        return false;
    }

    // param <type> <name>[<n>] [: <semantic>] [= values...]
    bool Parse_Param(const std::string& line, int line_number)
    {
        // Blanks are put around the punctuation so that tight and loose spelling split alike:
        // "Tint[2]:COLOR={1,0}" becomes Tint [ 2 ] : COLOR = { 1 , 0 }. This is why the raw line
        // is passed in instead of Run's words.
        std::string spaced;
        for (char c : line) {
            if (c == ':' || c == '=' || c == '[' || c == ']' || c == ',' || c == '{' || c == '}' || c == ';') {
                spaced += ' ';
                spaced += c;
                spaced += ' ';
            } else {
                spaced += c;
            }
        }
        std::vector<std::string> w = Split_Words(spaced);
        Effect_Parameter p;
        if (w.size() < 3 || !Parse_Type(w[1], p)) {
            return Fail(line_number, "a parameter needs a known type and a name");
        }
        p.name = w[2];
        if (!Is_Identifier(p.name)) {
            return Fail(line_number, "bad parameter name \"" + p.name + "\"");
        }
        // Effect_Base and the sampler lines find parameters by name, so two with the same name
        // could not be told apart. Names that differ in case are distinct.
        for (const Effect_Parameter& other : m_out.parameters) {
            if (other.name == p.name) {
                return Fail(line_number, "parameter \"" + p.name + "\" is declared twice");
            }
        }
        // From here i walks the optional parts in a fixed order: array size, semantic, defaults. A
        // part out of order is left over and refused at the end.
        std::size_t i = 3;
        if (i < w.size() && w[i] == "[") {
            DWORD count = 0;
            // The length test comes first, so the words behind it exist when they are read. Zero
            // is refused because elements of 0 means "not an array", while "[1]" is an array of
            // one. The upper limit keeps the byte count small: a float4x4 array of 4096 takes
            // 262144 bytes.
            if (i + 2 >= w.size() || !Parse_Number(w[i + 1], count) || w[i + 2] != "]" || count == 0 ||
                count > 4096 || p.param_class == D3DXPC_OBJECT) {
                return Fail(line_number, "bad array size");
            }
            p.elements = count;
            i += 3;
        }
        if (i < w.size() && w[i] == ":") {
            if (i + 1 >= w.size() || !Is_Identifier(w[i + 1])) {
                return Fail(line_number, "bad semantic");
            }
            p.semantic = w[i + 1];
            p.has_semantic = true;
            i += 2;
        }
        const UINT count = p.elements ? p.elements : 1;
        // Values are packed with 4 bytes per component and no padding, bool included: float3 takes
        // 12 bytes and float3x4[2] takes 3 * 4 * 4 * 2 = 96.
        p.bytes = p.param_class == D3DXPC_OBJECT ? 4 : p.rows * p.columns * 4 * count;
        // Components without a default stay zero, so "float4 Tint = 1" starts as 1, 0, 0, 0.
        p.initial.assign(p.bytes, 0);
        if (i < w.size() && w[i] == "=") {
            if (p.param_class == D3DXPC_OBJECT) {
                return Fail(line_number, "a texture parameter has no default value");
            }
            std::size_t n = 0;
            // Commas, braces and semicolons are skipped wherever they stand, so "{1, 2}" and "1 2"
            // mean the same and nesting has no effect. The values fill the components in order,
            // with n counting them.
            for (++i; i < w.size(); ++i) {
                if (w[i] == "," || w[i] == "{" || w[i] == "}" || w[i] == ";") {
                    continue;
                }
                // Tested before the write, so nothing lands beyond the buffer. A float2 has 8
                // bytes; at the third value n is 2, and 2 * 4 reaches 8.
                if (n * 4 >= p.bytes) {
                    return Fail(line_number, "too many default values");
                }
                if (p.type == D3DXPT_FLOAT) {
                    float f = 0.0f;
                    if (!Parse_Float(w[i], f)) {
                        return Fail(line_number, "bad number \"" + w[i] + "\"");
                    }
                    std::memcpy(&p.initial[n * 4], &f, 4);
                } else {
                    char* end = nullptr;
                    // Where long has 64 bits, "0xFFFFFFFF" reads as 4294967295 and is then held at
                    // 2147483647; it does not become -1.
                    long v = std::strtol(w[i].c_str(), &end, 0);
                    // The two words are tested before the end pointer, since strtol stops at their
                    // first letter and they would otherwise fail as bad numbers. Int parameters
                    // accept them as well as bool ones.
                    if (w[i] == "true") {
                        v = 1;
                    } else if (w[i] == "false") {
                        v = 0;
                    } else if (*end != '\0') {
                        return Fail(line_number, "bad number \"" + w[i] + "\"");
                    }
                    // Held inside the 32-bit range as a 32-bit long would hold it.
                    const std::int32_t v32 = static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
                    std::memcpy(&p.initial[n * 4], &v32, 4);
                }
                ++n;
            }
        } else if (i < w.size()) {
            // Catches a value without "=", as in "param float Scale 2", and parts given in the
            // wrong order.
            return Fail(line_number, "unexpected \"" + w[i] + "\"");
        }
        // The position in this list is the parameter's index, which samplers store and Effect_Base
        // uses for its handles and value slots.
        m_out.parameters.push_back(std::move(p));
        return true;
    }

    bool Parse_Pass_Line(Effect_Pass& pass, const std::vector<std::string>& words, int line_number)
    {
        const std::string& key = words[0];
        if (key == "vertex" || key == "fragment") {
            std::string& code = key == "vertex" ? pass.vertex : pass.fragment;
            int& first = key == "vertex" ? pass.vertex_line : pass.fragment_line;
            // A block already read is recognised by its text not being empty. That holds because a
            // block of nothing but blanks is refused below.
            if (words.size() != 1 || !code.empty()) {
                return Fail(line_number, "one \"" + key + "\" block per pass, on a line of its own");
            }
            if (!Read_Block(code, first)) {
                return Fail(line_number, "block without \"end\"");
            }
            // An empty block gives an empty string and a blank line gives "\n"; both are refused
            // here, so Run's final check can treat any text as a block that was given.
            if (code.find_first_not_of(" \t\r\n") == std::string::npos) {
                return Fail(line_number, "empty \"" + key + "\" block");
            }
            return true;
        }
        if (key == "state") {
            // The word count is checked before words[1] is used. A line with too few or too many
            // words therefore gets the same message as an unknown name.
            const State_Name* state = words.size() == 3 ? Find_State(k_render_states, words[1]) : nullptr;
            DWORD value = 0;
            if (!state) {
                return Fail(line_number, "unknown render state");
            }
            if (!Parse_State_Value(state->kind, words[2], value)) {
                return Fail(line_number, "bad value \"" + words[2] + "\" for " + state->name);
            }
            // Kept in the order of the text, with a state that appears twice stored twice.
            pass.render_states.emplace_back(state->state, value);
            return true;
        }
        // sampler <uniform> <texture parameter> [State=Value ...]
        if (words.size() < 3 || !Is_Identifier(words[1])) {
            return Fail(line_number, "a sampler needs a name and a texture parameter");
        }
        Effect_Sampler sampler;
        sampler.uniform = words[1];
        // Stores the index, not the name. Parameter names are unique, so at most one matches; a
        // name that belongs to a number or vector is passed over. The check after the loop relies
        // on a new Effect_Sampler starting with a negative index.
        for (std::size_t i = 0; i < m_out.parameters.size(); ++i) {
            if (m_out.parameters[i].name == words[2] && m_out.parameters[i].param_class == D3DXPC_OBJECT) {
                sampler.parameter = static_cast<int>(i);
            }
        }
        if (sampler.parameter < 0) {
            return Fail(line_number, "\"" + words[2] + "\" is not a texture parameter");
        }
        // Just the uniform must be unique within the pass; two samplers may share one texture
        // parameter, for instance with different filters.
        for (const Effect_Sampler& other : pass.samplers) {
            if (other.uniform == sampler.uniform) {
                return Fail(line_number, "sampler \"" + sampler.uniform + "\" is declared twice");
            }
        }
        // Tested before the sampler is added, so the sixteenth is accepted and the seventeenth
        // refused.
        if (pass.samplers.size() >= 16) {
            return Fail(line_number, "a pass has at most 16 samplers");
        }
        for (std::size_t i = 3; i < words.size(); ++i) {
            const std::size_t eq = words[i].find('=');
            // Name and value must form one word: "MinFilter=Linear" works, while "MinFilter =
            // Linear" splits into three words and fails at the first. A word without "=" leaves
            // state null, and the test below then stops before cutting out a value.
            const State_Name* state = eq == std::string::npos ? nullptr
                                                                : Find_State(k_sampler_states, words[i].substr(0, eq));
            DWORD value = 0;
            if (!state || !Parse_State_Value(state->kind, words[i].substr(eq + 1), value)) {
                return Fail(line_number, "bad sampler state \"" + words[i] + "\"");
            }
            sampler.states.emplace_back(state->state, value);
        }
        pass.samplers.push_back(std::move(sampler));
        return true;
    }

    // Both references belong to the caller of Parse_Effect and must outlive the parser.
    Effect_Source& m_out;
    std::string& m_error;
    std::vector<std::string> m_lines;
    // Index from 0 of the next unread line; error messages count from 1.
    std::size_t m_index = 0;
};

} // namespace

// Clears the output and the error first, so nothing from an earlier parse remains. The text needs
// no terminating zero, as length bounds it. On false, error says which line or pass failed and the
// output should not be used.
bool Parse_Effect(const char* text, std::size_t length, Effect_Source& out, std::string& error)
{
    out = Effect_Source{};
    error.clear();
    if (!text) {
        error = "line 1: no effect text";
        return false;
    }
    Parser parser(text, length, out, error);
    return parser.Run();
}

// Gives the GLSL type of one element: the array size is left out, so float4[8] yields "vec4". The
// strings are static and must not be freed. A plain "texture" falls to the default and is sampled
// as 2D.
const char* Glsl_Type(const Effect_Parameter& p)
{
    if (p.param_class == D3DXPC_OBJECT) {
        switch (p.type) {
        case D3DXPT_TEXTURE3D: return "sampler3D";
        case D3DXPT_TEXTURECUBE: return "samplerCube";
        default: return "sampler2D";
        }
    }
    static const char* const floats[] = {"float", "vec2", "vec3", "vec4"};
    static const char* const ints[] = {"int", "ivec2", "ivec3", "ivec4"};
    static const char* const bools[] = {"bool", "bvec2", "bvec3", "bvec4"};
    // Indexed by rows and columns, both less 2: float3x4 reads matrices[1][2], "mat3x4".
    static const char* const matrices[3][3] = {
        {"mat2", "mat2x3", "mat2x4"}, {"mat3x2", "mat3", "mat3x4"}, {"mat4x2", "mat4x3", "mat4"}};
    if (p.param_class == D3DXPC_MATRIX_ROWS) {
        // A row-major R x C matrix read as column-major is GLSL's R-column, C-row matrix.
        return matrices[p.rows - 2][p.columns - 2];
    }
    // Scalars have 1 column and vectors 2 to 4, so the index stays within 0 to 3: int3 reads
    // ints[2], "ivec3".
    switch (p.type) {
    case D3DXPT_INT: return ints[p.columns - 1];
    case D3DXPT_BOOL: return bools[p.columns - 1];
    default: return floats[p.columns - 1];
    }
}

} // namespace JQZ_D3D9
