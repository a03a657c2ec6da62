// Tests of the effect text parser: descriptions, packed sizes, states and error reports.
#include "D3D9/Common/Effect_Source.h"
#include "Test_Effects.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace JQZ_D3D9;

namespace {

// Feeds effect texts to Parse_Effect and checks what it leaves in the Effect_Source and in the
// error string. One shared, valid text is examined twice: first for its parameters and the bytes
// of their default values, then for its passes, render states and samplers. A table of short
// broken texts covers the failure path, where the parser must return false and name the line and
// cause. The parse and the container sizes are asserted before elements are read by index, so a
// failed parse ends a test before it reads past a vector.
TEST(Effect_Source, Describes_Parameters_With_Packed_Sizes)
{
    Effect_Source source;
    std::string error;
    // sizeof counts the closing NUL of the array, while the next test passes strlen, so the parser
    // must accept the text with and without it.
    ASSERT_TRUE(Parse_Effect(k_test_effect, sizeof(k_test_effect), source, error)) << error;
    struct Expected {
        const char* name;
        const char* semantic;
        D3DXPARAMETER_CLASS cls;
        D3DXPARAMETER_TYPE type;
        // An elements value of 0 means "not an array". The bytes are tightly packed 4-byte
        // components with no padding to four columns: BLUR is 1 x 3 x 4 x 13 = 156. A texture has
        // no rows or columns but still takes 4 bytes.
        UINT rows, columns, elements, bytes;
    };
    const Expected expected[] = {
        {"TRANSFORMATION", "Transformation", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 4, 0, 64},
        {"TINT", "CUSTOM_COLOR", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 0, 16},
        {"BLUR", "BLUR_OFFSET_X", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 3, 13, 156},
        {"NORMALS", "", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 3, 3, 0, 36},
        {"FLAG", "FLAG", D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 0, 4},
        {"COUNTS", "COUNTS", D3DXPC_VECTOR, D3DXPT_INT, 1, 2, 0, 8},
        {"DIFFUSE", "DIFFUSE_MAP", D3DXPC_OBJECT, D3DXPT_TEXTURE, 0, 0, 0, 4},
    };
    ASSERT_EQ(std::size(expected), source.parameters.size());
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Effect_Parameter& p = source.parameters[i];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(expected[i].name, p.name);
        EXPECT_EQ(expected[i].semantic, p.semantic);
        EXPECT_EQ(*expected[i].semantic != '\0', p.has_semantic);
        EXPECT_EQ(expected[i].cls, p.param_class);
        EXPECT_EQ(expected[i].type, p.type);
        EXPECT_EQ(expected[i].rows, p.rows);
        EXPECT_EQ(expected[i].columns, p.columns);
        EXPECT_EQ(expected[i].elements, p.elements);
        EXPECT_EQ(expected[i].bytes, p.bytes);
        // The initial bytes must fill the whole parameter, whether or not the text gives a
        // default.
        EXPECT_EQ(p.bytes, p.initial.size());
    }
    float tint[4];
    std::memcpy(tint, source.parameters[1].initial.data(), 16);
    EXPECT_EQ(1.0f, tint[3]);
    // An int parameter keeps its defaults as 32-bit integers, not as floats, so the bytes are
    // copied into integers before comparing.
    std::int32_t counts[2];
    std::memcpy(counts, source.parameters[5].initial.data(), 8);
    EXPECT_EQ(3, counts[0]);
    EXPECT_EQ(4, counts[1]);
    EXPECT_STREQ("mat3", Glsl_Type(source.parameters[3]));
    EXPECT_STREQ("ivec2", Glsl_Type(source.parameters[5]));
}

TEST(Effect_Source, Reads_Passes_States_And_Samplers)
{
    Effect_Source source;
    std::string error;
    ASSERT_TRUE(Parse_Effect(k_test_effect, std::strlen(k_test_effect), source, error)) << error;
    ASSERT_EQ(2u, source.passes.size());
    const Effect_Pass& p1 = source.passes[1];
    const float bias = 0.5f;
    DWORD bias_bits;
    // A float-valued state is stored as the float's bit pattern in a DWORD, so 0.5 is expected as
    // 0x3F000000 and not as a converted integer.
    std::memcpy(&bias_bits, &bias, 4);
    // The same word means different values for different states: Zero is 1 as a blend, 2 as a stencil op.
    const std::vector<std::pair<DWORD, DWORD>> states = {{D3DRS_ALPHABLENDENABLE, 1},
                                                         {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                                         {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                                         {D3DRS_STENCILFAIL, D3DSTENCILOP_ZERO},
                                                         {D3DRS_DEPTHBIAS, bias_bits}};
    // Vector equality also compares order, so the states must stay in the order given here.
    EXPECT_EQ(states, p1.render_states);
    ASSERT_EQ(1u, p1.samplers.size());
    EXPECT_EQ("s_diffuse", p1.samplers[0].uniform);
    // The sampler refers to its texture by position in the parameter list; 6 is DIFFUSE, the last
    // row of the first test's table.
    EXPECT_EQ(6, p1.samplers[0].parameter);
    EXPECT_EQ(4u, p1.samplers[0].states.size());
    EXPECT_NE(std::string::npos, source.shared.find("Tinted"));
    EXPECT_EQ(11, source.shared_line);
    EXPECT_NE(std::string::npos, source.passes[0].fragment.find("COLOR0 = Tinted"));
}

TEST(Effect_Source, Reports_Malformed_Texts_With_Their_Line)
{
    const std::string pass = "pass 0\nvertex\nvoid main() {}\nend\nfragment\nvoid main() {}\nend\n";
    struct Bad {
        std::string text;
        // A fragment that may stand anywhere in the error, so a case can leave out the end of the
        // message.
        const char* message;
    };
    const Bad cases[] = {
        {"", "line 1: the text must begin with \"effect 1\""},
        {"effect 2\n" + pass, "line 1: the text must begin"},
        {"effect 1\nparam float5 X\n" + pass, "line 2: a parameter needs a known type"},
        {"effect 1\nparam float X\nparam float X\n" + pass, "line 3: parameter \"X\" is declared twice"},
        {"effect 1\nparam float X[0]\n" + pass, "line 2: bad array size"},
        {"effect 1\nparam float2 X = 1 2 3\n" + pass, "line 2: too many default values"},
        {"effect 1\nparam texture T = 1\n" + pass, "line 2: a texture parameter has no default value"},
        {"effect 1\n" + pass + "state Bogus 1\n", "line 9: unknown render state"},
        {"effect 1\n" + pass + "state SrcBlend Keep\n", "line 9: bad value \"Keep\" for SrcBlend"},
        {"effect 1\nparam float X\n" + pass + "sampler s X\n", "line 10: \"X\" is not a texture parameter"},
        {"effect 1\npass 1\n", "line 2: passes are numbered"},
        {"effect 1\npass 0\nvertex\nvoid main() {}\n", "line 3: block without \"end\""},
        {"effect 1\npass 0\nvertex\nvoid main() {}\nend\n", "pass 0: a pass needs a vertex and a fragment block"},
        {"effect 1\nstate ZEnable true\n", "line 2: \"state\" belongs inside a pass"},
        {"effect 1\nparam float gl_X\n" + pass, "line 2: bad parameter name"},
        {"effect 1\n", "the effect has no pass"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        Effect_Source source;
        std::string error;
        EXPECT_FALSE(Parse_Effect(c.text.data(), c.text.size(), source, error));
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
    }
}

} // namespace
