// Tests of the icons: a shape is laid in its colour over its box, outlined, on a clear square; a
// turned shape covers its box turned; later shapes cover earlier ones; faults name their line; and
// the sample world's description paints every icon it lists, the views as square level pictures.
#include "Icon_Picture.h"
#include "Scenery_Description.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace Picture_Gen;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

struct Texel {
    int r, g, b, a;
};

Texel At(const Picture& p, u32 x, u32 y)
{
    const u8* t = &p.texels[(size_t(y) * p.width + x) * 4];
    return {t[2], t[1], t[0], t[3]};
}

Icon Parsed(const std::string& text)
{
    std::vector<Icon> icons;
    std::string error;
    EXPECT_TRUE(Parse_Icons(text, icons, error)) << error;
    return icons.empty() ? Icon() : icons.front();
}

std::string Read(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(Icon_Picture_Test, A_Shape_Lies_In_Its_Colour_Over_Its_Box_In_An_Outline_On_A_Clear_Square)
{
    const Picture p = Paint_Icon(Parsed("icon dot 64\nlook outline=102030 width=0.1 flat=0.5\n"
                                        "shape box -0.5 -0.5 0.5 0.5 C04020\n"));
    ASSERT_EQ(64u, p.width);
    ASSERT_EQ(64u * 64u * 4u, p.texels.size());
    const Texel middle = At(p, 32, 32);
    EXPECT_EQ(255, middle.a);
    EXPECT_NEAR(0xC0, middle.r, 2);
    EXPECT_NEAR(0x40, middle.g, 2);
    EXPECT_NEAR(0x20, middle.b, 2);
    // The outline: a band of its colour just outside the box (its foot at row 48, the band 3 rows).
    const Texel rim = At(p, 32, 49);
    EXPECT_EQ(255, rim.a);
    EXPECT_NEAR(0x10, rim.r, 8);
    EXPECT_NEAR(0x30, rim.b, 8);
    // Lit from above: the top of the shaded band lighter than its foot.
    EXPECT_GT(At(p, 32, 17).r, At(p, 32, 46).r);
    // Clear outside, and a smoothed edge part way.
    EXPECT_EQ(0, At(p, 2, 2).a);
    EXPECT_EQ(0, At(p, 61, 61).a);
    int partial = 0;
    for (u32 x = 0; x < 64; ++x) {
        const int a = At(p, x, 32).a;
        partial += a > 0 && a < 255 ? 1 : 0;
    }
    EXPECT_GE(partial, 2) << "the edges are smoothed";
    EXPECT_EQ(p.texels, Paint_Icon(Parsed("icon dot 64\nlook outline=102030 width=0.1 flat=0.5\n"
                                          "shape box -0.5 -0.5 0.5 0.5 C04020\n"))
                            .texels)
        << "the same each time";
}

TEST(Icon_Picture_Test, A_Turned_Shape_Covers_Its_Box_Turned_And_Later_Shapes_Lie_Over_Earlier_Ones)
{
    // A bar across the picture turned a quarter: it stands up instead.
    const Picture turned = Paint_Icon(Parsed("icon bar 64\nlook width=0\nshape box -0.9 -0.1 0.9 0.1 FFFFFF angle=90\n"));
    EXPECT_EQ(255, At(turned, 32, 6).a) << "the bar's top";
    EXPECT_EQ(0, At(turned, 6, 32).a) << "no bar across";
    // A red square over a blue one: red where they overlap, blue where only the first lies.
    const Picture both = Paint_Icon(Parsed("icon two 64\nlook width=0 flat=0.99\nshape box -0.8 -0.8 0.4 0.4 0000FF\n"
                                           "shape box -0.4 -0.4 0.8 0.8 FF0000\n"));
    EXPECT_GT(At(both, 32, 32).r, 200);
    EXPECT_LT(At(both, 32, 32).b, 40);
    EXPECT_GT(At(both, 12, 52).b, 200);
}

TEST(Icon_Picture_Test, Faults_In_The_Description_Name_Their_Line)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"shape box 0 0 1 1 FFFFFF\n", "line 1: shape comes after an icon line"},
        {"icon a 8\n", "line 1: an icon's size"},
        {"icon a 64\nicon a 64\n", "line 2: icon 'a' given twice"},
        {"icon a 64\nshape star 0 0 1 1 FFFFFF\n", "line 2: a shape is a box"},
        {"icon a 64\nshape box 1 0 0 1 FFFFFF\n", "line 2: a shape's box has its minimum"},
        {"icon a 64\nshape box 0 0 1 1 white\n", "line 2: colour RRGGBB"},
        {"icon a 64\nshape box 0 0 1 1 FFFFFF turn=3\n", "line 2: angle=A"},
        {"icon a 64\nlook width=2\n", "line 2: look"},
        {"icon a 64 view=story_1\nshape box 0 0 1 1 FFFFFF\n", "line 2: an icon that shows a view has no shapes"},
        {"icon a 64\npicture\n", "line 2: unknown line 'picture'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Icon> icons;
        std::string error;
        EXPECT_FALSE(Parse_Icons(c.text, icons, error));
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
}

// Every icon of the world paints at its size: the shapes' icons have a clear corner (they are laid
// on a clear square) and a covered middle, the views are opaque level pictures.
TEST(Icon_Picture_Test, The_Sample_Worlds_Icons_Paint_At_Their_Sizes)
{
    const char* icons_path = std::getenv("TESSERY_ICONS_ART");
    const char* scenery_path = std::getenv("TESSERY_SCENERY_ART");
    ASSERT_NE(nullptr, icons_path);
    ASSERT_NE(nullptr, scenery_path);
    Scenery scenery;
    std::string error;
    ASSERT_TRUE(Parse_Scenery(Read(scenery_path), scenery, error)) << error;
    std::vector<Icon> icons;
    ASSERT_TRUE(Parse_Icons(Read(icons_path), icons, error)) << error;
    ASSERT_FALSE(icons.empty());
    for (const Icon& icon : icons) {
        SCOPED_TRACE(icon.name);
        const Picture p = Paint_Icon(icon, scenery);
        ASSERT_EQ(icon.size, p.width) << "a view the levels' description lacks: " << icon.view;
        ASSERT_EQ(icon.size, p.height);
        const u32 half = icon.size / 2;
        EXPECT_EQ(255, At(p, half, half).a) << "its middle is covered";
        if (icon.view.empty())
            EXPECT_EQ(0, At(p, 0, 0).a) << "laid on a clear square";
        else
            EXPECT_EQ(255, At(p, 0, 0).a) << "a view is opaque";
    }
}
