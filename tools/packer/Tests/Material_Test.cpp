// The packer's material directives: a misplaced or malformed line is refused with its line.
// (What the lines write is read back by the game's material loader in its own tests.)
#include "Packer.h"

#include <gtest/gtest.h>

#include <string>

using JQZ_Packer::Pack_Description;
using JQZ_Packer::Pack_Result;

TEST(Material_Test, Misplaced_And_Malformed_Lines_Are_Refused_By_Line)
{
    const std::string shader = "block s SHDR\n  u32 0\n";
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"block m \"MAT \"\n  material_value \"TINT\" 1\n", "line 4: 'material_value' outside a material"},
        {"block m RAWD\n  material s\n", "line 4: material belongs in a block tagged \"MAT \""},
        {"block m \"MAT \"\n  u32 1\n  material s\n", "line 5: material starts a block's payload"},
        {"block m \"MAT \"\n  material s\n  u32 1\n", "line 5: a material block holds only"},
        {"block m \"MAT \"\n  material s colour=3\n", "line 4: material <shader block> [slot=N]"},
        {"block m \"MAT \"\n  material s slot=256\n", "line 4: bad number '256'"},
        {"block m \"MAT \"\n  material s\n  material_value \"TINT\"\n", "line 5: material_value \"<semantic>\""},
        {"block m \"MAT \"\n  material s\n  material_value \"TINT\" 1 x\n", "line 5: bad number 'x'"},
        {"block m \"MAT \"\n  material s\n  material_texture \"MAP\" s type=4\n", "line 5: bad number '4'"},
    };
    for (const auto& c : cases) {
        Pack_Result r;
        EXPECT_FALSE(Pack_Description(shader + c.text, ".", r)) << c.text;
        EXPECT_NE(std::string::npos, r.m_error.find(c.error)) << c.text << "\n" << r.m_error;
    }
    // A material whose lines are right packs.
    Pack_Result r;
    EXPECT_TRUE(Pack_Description(shader + "block m \"MAT \"\n  material s slot=2\n  material_texture \"MAP\" s type=9\n"
                                          "  material_value \"TINT\" 1 0.5\n", ".", r)) << r.m_error;
}
