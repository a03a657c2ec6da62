// Tests of the levels' art: every kind paints at its described size, the same each time, opaque or
// clear as its kind is, and without a seam where it repeats; the description's faults are reported
// by line; the written blocks pack; a view paints a level's layers in perspective; the sample
// world's own description is whole, and its views are the menus' gallery and loading pictures.
#include "Scenery_Blocks.h"
#include "Scenery_Description.h"
#include "Scenery_Painter.h"
#include "Scenery_View.h"

#include "Packer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace Picture_Gen;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

const u8* Texel(const Picture& p, u32 x, u32 y)
{
    return &p.texels[(size_t(y) * p.width + x) * 4];
}

// How far apart two columns are, summed over their rows and channels.
double Column_Step(const Picture& p, u32 a, u32 b)
{
    double sum = 0;
    for (u32 y = 0; y < p.height; ++y)
        for (int c = 0; c < 4; ++c)
            sum += std::abs(int(Texel(p, a, y)[c]) - int(Texel(p, b, y)[c]));
    return sum;
}

double Row_Step(const Picture& p, u32 a, u32 b)
{
    double sum = 0;
    for (u32 x = 0; x < p.width; ++x)
        for (int c = 0; c < 4; ++c)
            sum += std::abs(int(Texel(p, x, a)[c]) - int(Texel(p, x, b)[c]));
    return sum;
}

Scenery Parsed(const std::string& text)
{
    Scenery s;
    std::string error;
    EXPECT_TRUE(Parse_Scenery(text, s, error)) << error;
    return s;
}

} // namespace

// One texture of each kind, as the sample world describes them.
TEST(Scenery_Test, Every_Kind_Paints_Its_Size_Deterministically_Opaque_Or_Clear_And_Repeats_Without_A_Seam)
{
    enum Cover { Opaque, Partly_Clear };
    const struct {
        const char* line;
        Cover cover;
        bool wraps_down;
    } cases[] = {
        {"texture t sky 32 128 11 4F86D0 BFDCE6 C0FFFFFF", Opaque, false},
        {"texture t soil 64 64 15 6E4A2A 9A7450 3A2614", Opaque, true},
        {"texture t bricks 64 64 17 B0A48C E4DCC4 4E4236", Opaque, true},
        {"texture t lip 64 24 16 B4E068 4C8C2E 2C4A18", Partly_Clear, false},
        {"texture t hills 256 64 13 5E9450 8CC070", Partly_Clear, false},
        {"texture t crags 256 96 23 8A6A54 B08C6C", Partly_Clear, false},
        {"texture t ruins 256 96 33 262436 4A4660", Partly_Clear, false},
        {"texture t trees 256 96 14 2F5E34 4E8A48", Partly_Clear, false},
        {"texture t tufts 256 48 18 1E3E16 5E9A3A", Partly_Clear, false},
        {"texture t rubble 256 32 27 3A3430 907E6A", Partly_Clear, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Scenery s = Parsed(c.line);
        ASSERT_EQ(1u, s.textures.size());
        const Scenery_Texture& t = s.textures[0];
        const Picture p = Paint_Scenery_Texture(t);
        ASSERT_EQ(t.width, p.width);
        ASSERT_EQ(t.height, p.height);
        ASSERT_EQ(size_t(p.width) * p.height * 4, p.texels.size());
        EXPECT_EQ(p.texels, Paint_Scenery_Texture(t).texels);
        Scenery_Texture reseeded = t;
        reseeded.seed += 1;
        EXPECT_NE(p.texels, Paint_Scenery_Texture(reseeded).texels) << "the seed is ignored";

        std::set<u32> colours;
        size_t clear = 0, opaque = 0;
        for (u32 y = 0; y < p.height; ++y)
            for (u32 x = 0; x < p.width; ++x) {
                const u8* texel = Texel(p, x, y);
                clear += texel[3] == 0;
                opaque += texel[3] == 255;
                if (texel[3] == 255)
                    colours.insert(u32(texel[0]) | u32(texel[1]) << 8 | u32(texel[2]) << 16);
            }
        // Shaded art, not a flat fill.
        EXPECT_GT(colours.size(), 16u);
        if (c.cover == Opaque) {
            EXPECT_EQ(size_t(p.width) * p.height, opaque);
        } else {
            // Something stands, and sky shows through around it.
            EXPECT_GT(opaque, p.texels.size() / 4 / 20);
            EXPECT_GT(clear, p.texels.size() / 4 / 20);
            // Silhouettes and details stand on the picture's foot: its bottom row is mostly
            // covered, the top row mostly clear.
            size_t top_clear = 0;
            for (u32 x = 0; x < p.width; ++x)
                top_clear += Texel(p, x, 0)[3] == 0;
            EXPECT_GT(top_clear, p.width / 2) << "the top row is covered";
        }
        // Where the picture meets its own start, the step is like any step inside it.
        double inside = 0;
        for (u32 x = 1; x < p.width; ++x)
            inside = std::max(inside, Column_Step(p, x - 1, x));
        EXPECT_LE(Column_Step(p, p.width - 1, 0), inside * 1.05 + 1) << "a seam across";
        if (c.wraps_down) {
            double down = 0;
            for (u32 y = 1; y < p.height; ++y)
                down = std::max(down, Row_Step(p, y - 1, y));
            EXPECT_LE(Row_Step(p, p.height - 1, 0), down * 1.05 + 1) << "a seam down";
        }
    }
}

TEST(Scenery_Test, Faults_In_The_Description_Are_Reported_With_Their_Line)
{
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"texture a moss 8 8 1 FFFFFF", "line 1: unknown texture kind 'moss'"},
        {"texture a hills 8 8 1 FFFFFF", "line 1: a hills texture takes 2 colours"},
        {"texture a flat 2 8 1 FFFFFF", "line 1: a texture's sides are 4 to 512 texels"},
        {"texture a flat 1024 8 1 FFFFFF", "line 1: a texture's sides are 4 to 512 texels"},
        {"texture a flat 8 8 1 FFFFFG", "line 1: bad colour 'FFFFFG'"},
        {"texture a flat 8 8 1 FFFFFF\ntexture a flat 8 8 1 FFFFFF", "line 2: texture 'a' named twice"},
        {"# only a comment\nlayer 1", "line 2: a layer outside a level"},
        {"level l\nlayer 6", "line 2: layer 1..5 [collision BLOCK] [bounds X0 Y0 X1 Y1]"},
        {"level l\nlayer 3 bounds 0 0 -1 1", "line 2: layer 1..5 [collision BLOCK] [bounds X0 Y0 X1 Y1]"},
        {"level l\nlayer 3 collision c collision d", "line 2: layer 1..5 [collision BLOCK] [bounds X0 Y0 X1 Y1]"},
        {"level l\nlayer 1\nlayer 1", "line 3: layer 1 described twice"},
        {"level l\nquad a 0 0 1 1 0 0 0", "line 2: a quad outside a layer"},
        {"level l\nlayer 1\nquad a 0 0 1 1 0 0 0", "line 3: unknown texture 'a'"},
        {"texture a flat 8 8 1 FFFFFF\nlevel l\nlayer 1\nquad a 1 0 0 1 0 0 0",
         "line 4: a quad's corners run from its lower left to its upper right"},
        {"texture a flat 8 8 1 FFFFFF\nlevel l\nlayer 1\nquad a 0 0 1 1 0 -2 0", "line 4: a repeat is a length, or 0 for once across"},
        {"texture a flat 8 8 1 FFFFFF\nlevel l\nlayer 1\nquad a 0 0 1 x 0 0 0", "line 4: bad number 'x'"},
        {"texture a flat 8 8 1 FFFFFF\nlevel l\nlayer 1\nlayer 2\nquad a 0 0 1 1 0 0 0", "l layer 1: no quads"},
        {"paint a", "line 1: unknown word 'paint'"},
        {"view v nowhere 0 0 10", "line 1: view of undescribed level 'nowhere'"},
        {"level l\nview v l 0 0", "line 2: view NAME LEVEL X Y WIDTH"},
        {"level l\nview v l 0 0 0", "line 2: a view's width is more than 0"},
        {"level l\nview v l 0 0 1\nview v l 1 1 1", "line 3: view 'v' named twice"},
        {"level l\nview v l 0 0 1\njoin j v", "line 3: join NAME LEFT_VIEW RIGHT_VIEW"},
        {"level l\nview v l 0 0 1\njoin j v w", "line 3: join of undescribed view 'w'"},
        {"level l\nview v l 0 0 1\njoin v v v", "line 3: view 'v' named twice"},
    };
    for (const auto& c : cases) {
        Scenery s;
        std::string error;
        EXPECT_FALSE(Parse_Scenery(c.text, s, error)) << c.text;
        EXPECT_EQ(c.says, error) << c.text;
    }
}

// A layer's quads keep their order and their texture coordinates: a repeating texture is anchored
// to the world (neighbours line up), a stretched one spans the quad once, half a texel inside.
TEST(Scenery_Test, Blocks_Pack_With_Runs_Of_One_Texture_A_Mesh_And_World_Anchored_Coordinates)
{
    const std::string text = "texture soil soil 16 16 1 6E4A2A 9A7450 3A2614\n"
                             "texture sky sky 8 32 2 4F86D0 BFDCE6 C0FFFFFF\n"
                             "level lv\n"
                             "layer 1\n"
                             "  quad sky -10 -5 10 5 60 0 0\n"
                             "layer 3 collision lv_collision bounds -10 -30 10 0\n"
                             "  quad soil -8 -4 0 -2 0 4 2 FF808080\n"
                             "  quad soil 0 -4 8 -2 0 4 2\n"
                             "  quad sky -1 0 1 1 0 0 0\n"
                             "  quad soil 2 0 3 1 0 4 2\n";
    const Scenery s = Parsed(text);
    const std::string blocks = Scenery_Stream_Description(s);
    // The gameplay layer: soil, sky, soil: three meshes, in order, and the collision under kind 150.
    const size_t geom = blocks.find("block lv_l3_geom GEOM");
    ASSERT_NE(std::string::npos, geom);
    EXPECT_NE(std::string::npos, blocks.find("  u32 3\n  blockid lv_l3_m0_mesh\n  blockid lv_l3_m1_mesh\n  blockid lv_l3_m2_mesh", geom));
    EXPECT_NE(std::string::npos, blocks.find("link soil_material\n  link lv_l3_m0_quads"));
    EXPECT_NE(std::string::npos, blocks.find("link sky_material\n  link lv_l3_m1_quads"));
    EXPECT_NE(std::string::npos, blocks.find("  u32 150\n  blockid lv_collision"));
    // Its stored bounds are the ones described, not its quads' box; the sky's are its quad's.
    EXPECT_NE(std::string::npos, blocks.find("block lv_l3_scene SCNE\n  pointer root\n  f32 -10 -30 -1  10 0 1\n"));
    EXPECT_NE(std::string::npos, blocks.find("block lv_l1_scene SCNE\n  pointer root\n  f32 -10 -5 59  10 5 61\n"));
    // The soil repeats down as well as across; the sky is a strip that must not.
    EXPECT_NE(std::string::npos, blocks.find("block soil_material \"MAT \"\n  zero 36\n  link scenery_shader\n"));
    EXPECT_NE(std::string::npos, blocks.find("block sky_material \"MAT \"\n  zero 36\n  link scenery_strip_shader\n"));
    EXPECT_NE(std::string::npos, blocks.find("block lv_l3_m0_quads MGEO\n  u32 4 4 24 8"));
    // The first soil quad's top-left corner: x -8 is u -2 at 4 a repeat, y -2 is v 1 at 2 a repeat;
    // the second's starts where the first ends (u 0). Its colour multiplies the texture.
    EXPECT_NE(std::string::npos, blocks.find("  f32 -8 -2 0\n  u32 0xFF808080\n  f32 -2 1\n"));
    EXPECT_NE(std::string::npos, blocks.find("  f32 0 -2 0\n  u32 0xFFFFFFFF\n  f32 0 1\n"));
    // The stretched sky: its corners half a texel inside the 8 x 32 picture.
    EXPECT_NE(std::string::npos, blocks.find("  f32 -10 5 60\n  u32 0xFFFFFFFF\n  f32 0.0625 0.015625\n"));
    EXPECT_NE(std::string::npos, blocks.find("  f32 10 -5 60\n  u32 0xFFFFFFFF\n  f32 0.9375 0.984375\n"));

    char dir_template[] = "/tmp/scenerygen_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir_template));
    const std::string dir = dir_template;
    for (const Scenery_Texture& t : s.textures) {
        const std::vector<u8> bytes = DDS_File(Paint_Scenery_Texture(t));
        std::ofstream(dir + "/" + t.name + ".dds", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string shared =
        "block scenery_shader SHDR\n  u32 0\nblock scenery_strip_shader SHDR\n  u32 0\nblock lv_collision OBBT\n  u32 0\n";
    JQZ_Packer::Pack_Result packed;
    const bool ok = JQZ_Packer::Pack_Description(blocks + shared, dir, packed);
    for (const Scenery_Texture& t : s.textures)
        std::remove((dir + "/" + t.name + ".dds").c_str());
    rmdir(dir.c_str());
    ASSERT_TRUE(ok) << packed.m_error;
    std::set<std::string> names;
    for (const JQZ_Packer::Packed_Block& b : packed.m_blocks)
        names.insert(b.m_name);
    for (const char* expected : {"lv_l1_scene", "lv_l3_scene", "lv_l3_m2_vertices", "soil_texture", "sky_material",
                                 "scenery_quad_indices"})
        EXPECT_EQ(1u, names.count(expected)) << expected;
}

TEST(Scenery_Test, The_Sample_Worlds_Description_Gives_Every_Level_Five_Layers_Of_Small_Textures)
{
    const char* path = std::getenv("TESSERY_SCENERY_ART");
    ASSERT_NE(nullptr, path);
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    Scenery s;
    std::string error;
    ASSERT_TRUE(Parse_Scenery(text.str(), s, error)) << error;
    size_t texels = 0;
    for (const Scenery_Texture& t : s.textures)
        texels += size_t(t.width) * t.height;
    // Small outputs: the whole art stays under four megabytes of texels (the pack compresses it).
    EXPECT_LT(texels * 4, 4u << 20);
    // The levels that stand on another's ground: the hall and the cellar on the golem arena's; the
    // trial's own gameplay scene holds its ground under the painted picture.
    const std::map<std::string, std::string> ground_of = {{"objects_hall", "golem_arena_collision"},
                                                          {"objects_cellar", "golem_arena_collision"},
                                                          {"quarry_trial", ""}};
    std::set<std::string> levels;
    for (const Scenery_Level& level : s.levels) {
        SCOPED_TRACE(level.prefix);
        levels.insert(level.prefix);
        ASSERT_EQ(5u, level.layers.size());
        const auto borrowed = ground_of.find(level.prefix);
        const std::string ground = borrowed != ground_of.end() ? borrowed->second : level.prefix + "_collision";
        for (const Scenery_Layer& layer : level.layers)
            // Only the gameplay layer is solid, and it is (with its level's ground, or the one it stands on).
            EXPECT_EQ(layer.number == 3 ? ground : std::string(), layer.collision) << layer.number;
    }
    for (const char* level : {"meadow_gate", "quarry_steps", "hollow_camp", "golem_arena", "spider_arena",
                              "shaman_arena", "ch0_hub2", "dragon_arena", "chaos_arena", "objects_hall",
                              "objects_cellar", "quarry_trial"})
        EXPECT_EQ(1u, levels.count(level)) << level;
}

// A view through a small level: a flat sky far behind, the ground on the gameplay plane and a bank in
// front. Each lies where the perspective puts it, the nearer over the farther, tinted by its corners.
TEST(Scenery_Test, A_View_Paints_The_Levels_Quads_In_Perspective_Nearest_Last)
{
    const Scenery s = Parsed("texture white flat 4 4 0 FFFFFF\n"
                             "texture blue flat 4 4 0 3050C0\n"
                             "level lv\n"
                             "layer 1\n  quad blue -10 -50 10 50 60 0 0\n"
                             "layer 3\n  quad white -100 -50 100 0 0 2 2 FF806040\n"
                             "layer 5\n  quad white -100 -50 100 -2 -20 0 0 FF000000 FF202020\n"
                             "view far lv 0 0 20\n");
    EXPECT_EQ(0u, Paint_Scenery_View(s, "near", 40, 20).width) << "no such view";
    const Picture p = Paint_Scenery_View(s, "far", 80, 40);
    ASSERT_EQ(80u, p.width);
    ASSERT_EQ(40u, p.height);
    auto colour = [&](u32 x, u32 y) {
        const u8* t = Texel(p, x, y);
        return u32(t[2]) << 16 | u32(t[1]) << 8 | t[0];
    };
    // The sky, 134 units away, spans 20 units: 20 * 74 / 134 of the 20 across at the gameplay plane.
    u32 sky_columns = 0;
    for (u32 x = 0; x < p.width; ++x)
        sky_columns += colour(x, 2) == 0x3050C0;
    EXPECT_NEAR(double(sky_columns), 80.0 * 74.0 / 134.0, 2.0);
    EXPECT_EQ(0u, colour(0, 2)) << "nothing beside the sky";
    // The ground fills the lower half below the sky (white tinted brown); the bank, 54 units away
    // and under 2 units down, covers the bottom rows (its tint runs black to a dark grey).
    EXPECT_EQ(0x806040u, colour(40, 22));
    const u32 bank_top = u32(std::ceil(20.0 + 2.0 / (5.0 * 54.0 / 74.0) * 20.0));
    EXPECT_EQ(0x806040u, colour(40, bank_top - 2));
    EXPECT_LT(colour(40, bank_top + 1) & 0xFF, 0x21u);
    EXPECT_EQ(0u, colour(40, bank_top + 1) >> 8 & 0xFF00u);
    for (size_t t = 3; t < p.texels.size(); t += 4)
        ASSERT_EQ(255, p.texels[t]) << "opaque";
}

// Two places side by side: the left view's colour on the left third, the right view's on the right
// third, and between them a blend that runs from the one to the other.
TEST(Scenery_Test, A_Join_Shows_The_Left_View_Fading_Into_The_Right_One_Across_The_Middle)
{
    const Scenery s = Parsed("texture red flat 4 4 0 C02010\n"
                             "texture green flat 4 4 0 10C020\n"
                             "level a\nlayer 3\n  quad red -100 -100 100 100 0 0 0\n"
                             "level b\nlayer 3\n  quad green -100 -100 100 100 0 0 0\n"
                             "view west a 0 0 10\nview east b 0 0 10\njoin both west east\n");
    const Picture p = Paint_Scenery_View(s, "both", 90, 30);
    ASSERT_EQ(90u, p.width);
    auto red = [&](u32 x) { return int(Texel(p, x, 15)[2]); };
    for (u32 x : {0u, 29u})
        EXPECT_EQ(0xC0, red(x)) << x;
    for (u32 x : {61u, 89u})
        EXPECT_EQ(0x10, red(x)) << x;
    for (u32 x = 1; x < 90; ++x)
        EXPECT_LE(red(x), red(x - 1)) << x;
    EXPECT_NEAR(100, red(45), 3);
    for (size_t t = 3; t < p.texels.size(); t += 4)
        ASSERT_EQ(255, p.texels[t]) << "opaque";
}

// A loading picture is its view, dimmed, with soft edges: clear along its border, whole in its
// middle, and no row or column where its alpha jumps.
TEST(Scenery_Test, A_Loading_Picture_Fades_Out_Towards_Its_Edges)
{
    const Scenery s = Parsed("texture red flat 4 4 0 C02010\n"
                             "level a\nlayer 3\n  quad red -100 -100 100 100 0 0 0\n"
                             "view card a 0 0 10\n");
    const Picture p = Paint_Loading_Picture(s, "card");
    ASSERT_EQ(Loading_Picture_Width, p.width);
    ASSERT_EQ(Loading_Picture_Height, p.height);
    EXPECT_EQ(0u, Paint_Loading_Picture(s, "nowhere").width);
    auto alpha = [&](u32 x, u32 y) { return int(Texel(p, x, y)[3]); };
    const u32 w = p.width, h = p.height;
    for (u32 x = 0; x < w; ++x) {
        EXPECT_LE(alpha(x, 0), 1) << x;
        EXPECT_LE(alpha(x, h - 1), 1) << x;
    }
    for (u32 y = 0; y < h; ++y) {
        EXPECT_LE(alpha(0, y), 1) << y;
        EXPECT_LE(alpha(w - 1, y), 1) << y;
    }
    for (u32 y = u32(h * 0.2f); y < u32(h * 0.8f); ++y)
        for (u32 x = u32(w * 0.13f); x < u32(w * 0.87f); ++x)
            ASSERT_EQ(255, alpha(x, y)) << x << ", " << y;
    // Rising from the border inwards, by small steps.
    for (u32 x = 1; x <= w / 2; ++x) {
        EXPECT_GE(alpha(x, h / 2), alpha(x - 1, h / 2)) << x;
        EXPECT_LE(alpha(x, h / 2) - alpha(x - 1, h / 2), 24) << x;
    }
    for (u32 y = 1; y <= h / 2; ++y) {
        EXPECT_GE(alpha(w / 2, y), alpha(w / 2, y - 1)) << y;
        EXPECT_LE(alpha(w / 2, y) - alpha(w / 2, y - 1), 24) << y;
    }
    // The view's colour, dimmed alike everywhere, under the fade.
    const long red = std::lround(0xC0 * Loading_Picture_Brightness);
    EXPECT_LT(red, 0xA0);
    for (size_t t = 0; t < p.texels.size(); t += 4)
        ASSERT_EQ(red, p.texels[t + 2]);
}

// The menus' gallery pages and loading pictures are the sample world's views: each at its picture's
// size, a picture of many colours rather than a fill, no two alike, the same each build, and
// written whole into its DDS file.
TEST(Scenery_Test, The_Sample_Worlds_Views_Are_The_Gallery_And_Loading_Pictures)
{
    const char* path = std::getenv("TESSERY_SCENERY_ART");
    ASSERT_NE(nullptr, path);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const Scenery s = Parsed(text.str());
    struct Pictures {
        const char* prefix;
        u32 count, width, height;
    };
    const Pictures sets[] = {{"concept_art_", Concept_Art_Count, Concept_Art_Width, Concept_Art_Height},
                             {"loading_", Loading_Picture_Count, Loading_Picture_Width, Loading_Picture_Height}};
    std::set<std::vector<u8>> seen;
    for (const Pictures& set : sets)
        for (u32 i = 1; i <= set.count; ++i) {
            const std::string name = set.prefix + std::to_string(i);
            SCOPED_TRACE(name);
            const Picture p = Paint_Scenery_View(s, name, set.width, set.height);
            ASSERT_EQ(set.width, p.width);
            ASSERT_EQ(set.height, p.height);
            EXPECT_TRUE(seen.insert(p.texels).second) << "repeats another picture";
            std::set<u32> colours;
            for (size_t t = 0; t < p.texels.size(); t += 4) {
                ASSERT_EQ(255, p.texels[t + 3]);
                colours.insert(u32(p.texels[t]) << 16 | u32(p.texels[t + 1]) << 8 | p.texels[t + 2]);
            }
            EXPECT_GT(colours.size(), 64u);
            // The sky above and the ground below: the top and bottom rows' mean colours lie apart.
            int apart = 0;
            for (int c = 0; c < 3; ++c) {
                int top = 0, bottom = 0;
                for (u32 x = 0; x < p.width; ++x)
                    top += Texel(p, x, 1)[c], bottom += Texel(p, x, p.height - 2)[c];
                apart += std::abs(top - bottom) / int(p.width);
            }
            EXPECT_GT(apart, 16);
            if (i == 1) {
                EXPECT_EQ(p.texels, Paint_Scenery_View(s, name, set.width, set.height).texels);
            }
            EXPECT_EQ(128 + p.texels.size(), DDS_File(p).size());
        }
}

// The shaman's pit, where the fight goes on down the shaft, is painted: seen from inside the shaft
// and at its foot, the picture is the cave wall's and the floor's many colours, no flat void.
TEST(Scenery_Test, The_Shamans_Pit_Is_Painted_Down_To_Its_Floor)
{
    const char* path = std::getenv("TESSERY_SCENERY_ART");
    ASSERT_NE(nullptr, path);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const Scenery s = Parsed(text.str() + "view pit_shaft shaman_arena -9 -80 40\nview pit_foot shaman_arena -9 -140 40\n");
    for (const char* view : {"pit_shaft", "pit_foot"}) {
        SCOPED_TRACE(view);
        const Picture p = Paint_Scenery_View(s, view, 160, 90);
        ASSERT_EQ(160u, p.width);
        std::map<u32, int> count;
        for (size_t t = 0; t < p.texels.size(); t += 4)
            ++count[u32(p.texels[t]) << 16 | u32(p.texels[t + 1]) << 8 | p.texels[t + 2]];
        int most = 0;
        for (const auto& c : count)
            most = std::max(most, c.second);
        EXPECT_GT(count.size(), 64u);
        // A flat void would be one colour over the whole picture.
        EXPECT_LT(most, int(p.width * p.height / 10)) << "one colour covers much of the picture";
    }
}
