// Tests of level maps written from collision meshes: the blocks, where their triangles lie (moved,
// clipped and rounded), and the descriptions the packer refuses.
#include "Packed_Mesh.h"
#include "Packer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using JQZ_Packer::Pack_Description;
using JQZ_Packer::Pack_Result;
using JQZ_Packer::Packed_Block;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;
using Packed_Mesh_Test::Find;

namespace {

u32 Word(const std::vector<u8>& p, size_t at)
{
    u32 v;
    std::memcpy(&v, p.data() + at, 4);
    return v;
}

float Float(const std::vector<u8>& p, size_t at)
{
    float f;
    std::memcpy(&f, p.data() + at, 4);
    return f;
}

/// A packed map read back: its corners (x, y, colour) and triangles.
struct Map : Packed_Mesh_Test::Packed_Mesh {
    float bounds[4] = {};
    u32 triangle_count = 0, corner_count = 0;

    explicit Map(const Pack_Result& r, const std::string& name = "m")
    {
        const Packed_Block* geometry = Find(r, name + "_triangles");
        const Packed_Block* geom = Find(r, name + "_geom");
        if (!Find(r, name + "_vertices") || !Find(r, name + "_indices") || !geometry || !geom ||
            !Find(r, name + "_scene") || !Find(r, name + "_mesh"))
            return;
        Read(r, name);
        triangle_count = Word(geometry->m_payload, 4);
        corner_count = Word(geometry->m_payload, 12);
        bounds[0] = Float(geom->m_payload, 0), bounds[1] = Float(geom->m_payload, 4);
        bounds[2] = Float(geom->m_payload, 12), bounds[3] = Float(geom->m_payload, 16);
    }

    double Area() const
    {
        double area = 0;
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const Corner& a = corners.at(indices[i]);
            const Corner& b = corners.at(indices[i + 1]);
            const Corner& c = corners.at(indices[i + 2]);
            area += ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)) / 2;
        }
        return area;
    }
};

const char* Material = "block mat \"MAT \"\n  zero 68\n";

} // namespace

TEST(Level_Map_Test, The_Map_Shows_The_Solid_Shape_Moved_And_Clipped_In_One_Colour)
{
    // A ground that runs on past the clip at both ends, a wall standing in the air at the west end,
    // and a ledge on a second mesh that the level's scene moves east and up. The collision blocks
    // come after the map: the map reads them once everything is read.
    const std::string text = std::string(Material) +
                             "level_map m mat 0xFFE0C890 ground ledges@10,-6 clip=-40,-30,40,20\n"
                             "block ground OBBT\n"
                             "  collision_mesh\n"
                             "  collision_box -48 -30 48 -6\n"
                             "  collision_box -40 -2 -38 20\n"
                             "block ledges OBBT\n"
                             "  collision_mesh\n"
                             "  collision_box 0 0 6 2\n"
                             "  collision_box 40 0 60 2\n";
    Pack_Result r;
    ASSERT_TRUE(Pack_Description(text, ".", r)) << r.m_error;
    const Map map(r);
    ASSERT_FALSE(map.corners.empty());
    EXPECT_EQ(map.indices.size(), 3u * map.triangle_count);
    EXPECT_EQ(map.corners.size(), map.corner_count);
    for (const Map::Corner& c : map.corners)
        EXPECT_EQ(0xFFE0C890u, c.colour);
    // The ground cut to 80 wide, the wall whole, the ledge whole, the far ledge gone past the clip.
    EXPECT_DOUBLE_EQ(80.0 * 24 + 2 * 22 + 6 * 2, map.Area());
    EXPECT_FLOAT_EQ(-40, map.bounds[0]);
    EXPECT_FLOAT_EQ(-30, map.bounds[1]);
    EXPECT_FLOAT_EQ(40, map.bounds[2]);
    EXPECT_FLOAT_EQ(20, map.bounds[3]);
    const struct {
        const char* what;
        double x, y;
        bool covered;
    } points[] = {
        {"ground", 0, -20, true},          {"ground's top edge", 30, -6.1, true},
        {"above the ground", 0, -5, false}, {"under the wall", -39, -4, false},
        {"wall", -39, 10, true},           {"ledge, moved", 12, -4.5, true},
        {"where the ledge was", 3, 1, false}, {"past the clip", 44, -20, false},
    };
    for (const auto& p : points)
        EXPECT_EQ(p.covered, map.Covers(p.x, p.y)) << p.what;
    // The scene's root node names the geometry (kind 200), which names its one mesh.
    const Packed_Block* scene = Find(r, "m_scene");
    const Packed_Block* geom = Find(r, "m_geom");
    const Packed_Block* mesh = Find(r, "m_mesh");
    ASSERT_TRUE(scene && geom && mesh);
    EXPECT_EQ(0x53434E45u, scene->m_tag); // SCNE
    const u32 root = 60; // after the root pointer, the bounds and eight zero words
    EXPECT_EQ(200u, Word(scene->m_payload, root + 72));
    EXPECT_EQ(geom->m_id, Word(scene->m_payload, root + 76));
    EXPECT_EQ(1u, Word(geom->m_payload, 24));
    EXPECT_EQ(mesh->m_id, Word(geom->m_payload, 28));
}

TEST(Level_Map_Test, Slopes_Are_Cut_Where_They_Cross_The_Clip_And_Rounded_To_The_Grid)
{
    // A slope from (0, 0) up to (30, 10): the clip at x = 10 cuts it at y = 10/3, which the map
    // keeps rounded to 1/1024, the same in every build.
    const std::string text = std::string(Material) +
                             "block slope OBBT\n"
                             "  collision_mesh\n"
                             "  collision_polygon 0 0  30 0  30 10\n"
                             "level_map m mat 0xFF000000 slope clip=-5,-5,10,20\n";
    Pack_Result r;
    ASSERT_TRUE(Pack_Description(text, ".", r)) << r.m_error;
    const Map map(r);
    const float cut = float(std::nearbyint(10.0 / 3 * 1024) / 1024);
    bool found = false;
    for (const Map::Corner& c : map.corners)
        found = found || (c.x == 10.0f && c.y == cut);
    EXPECT_TRUE(found) << "the cut corner (10, " << cut << ")";
    EXPECT_NEAR(10.0 * (10.0 / 3) / 2, map.Area(), 0.01);
    EXPECT_FLOAT_EQ(cut, map.bounds[3]);
}

TEST(Level_Map_Test, Bad_Maps_Are_Refused_Naming_Their_Line)
{
    const std::string mesh = "block ground OBBT\n  collision_mesh\n  collision_box -4 -2 4 0\n";
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"level_map m mat 0xFF000000 nowhere", "line 6: level_map m: no collision mesh block named 'nowhere'"},
        {"level_map m mat 0xFF000000 mat", "line 6: level_map m: no collision mesh block named 'mat'"},
        {"level_map m mat 0xFF000000 ground clip=10,10,20,20", "line 6: level_map m: nothing solid lies inside"},
        {"level_map m mat 0xFF000000 ground clip=10,10,0,20", "line 6: a map's clip needs x0 < x1"},
        {"level_map m mat 0xFF000000 ground clip=1,2,3", "line 6: level_map <name>"},
        {"level_map m mat 0xFF000000 ground@1", "line 6: level_map <name>"},
        {"level_map m mat 0xFF000000", "line 6: level_map <name>"},
        {"level_map m nomaterial 0xFF000000 ground", "line 6: level_map m: no material block named 'nomaterial'"},
        {"level_map ground mat 0xFF000000 ground\nblock ground_scene SCNE\n",
         "line 6: level_map ground: line 1: block name 'ground_scene' used twice"},
    };
    for (const auto& c : cases) {
        Pack_Result r;
        const std::string text = std::string(Material) + mesh + c.line + "\n";
        EXPECT_FALSE(Pack_Description(text, ".", r)) << c.line;
        EXPECT_NE(std::string::npos, r.m_error.find(c.error)) << c.line << "\n" << r.m_error;
    }
}
