// Tests of the world map's ways written from a map scene and the two scripts: a band between two
// places a gate or a connection line joins, none between places nothing joins, and the scripts the
// writer refuses.
#include "Packed_Mesh.h"
#include "Packer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using JQZ_Packer::Pack_Description;
using JQZ_Packer::Pack_Result;
using JQZ_Packer::Packed_Block;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;
using Packed_Mesh_Test::Find;

namespace {

// A scene of four places at the corners of a square (a, b on top; c, d below), the way the game's
// map is written: a sheet node, then one node per place with its parameter block.
std::string Map_Text(const std::string& topology, const std::string& connections)
{
    std::string text = "block mat \"MAT \"\n  zero 68\n"
                       "block sheet_geom GEOM\n  u32 0\n"
                       "block map SCNE\n  pointer root\n  label root\n  u16 0 6\n  u32 0\n"
                       "  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n  u32 2\n  pointer sheet\n"
                       "  u32 2\n  pointer a\n  u32 2\n  pointer b\n  u32 2\n  pointer c\n  u32 2\n  pointer d\n"
                       "  label sheet\n  u16 0 2\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"
                       "  u32 200\n  blockid sheet_geom\n";
    const struct {
        const char* node;
        const char* x_y;
    } places[] = {{"a", "-4 2"}, {"b", "4 2"}, {"c", "-4 -2"}, {"d", "4 -2"}};
    for (const auto& p : places)
        text += std::string("  label ") + p.node + "\n  u16 0 2\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  " + p.x_y +
                " 0 1\n  u32 50\n  blockid " + p.node + "_params\n";
    for (const auto& p : places)
        text += std::string("block ") + p.node +
                "_params CLDB\n  u32 0 0\n  pointer end\n  pointer end\n  pointer entries\n  pointer end\n"
                "  label entries\n  u32 0\n  minimd5 \"map_type\"\n  u32 1\n  minimd5 \"teleport\"\n"
                "  u32 0\n  minimd5 \"map_target\"\n  u32 1\n  minimd5 \"levels." + p.node + "\"\n  label end\n";
    text += "world_map_ways ways mat 0xFF8C4A28 0.5 map " + topology + " " + connections + "\n";
    return text;
}

class World_Map_Ways_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/world_map_ways_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        m_dir = dir;
    }
    void TearDown() override
    {
        for (const std::string& f : m_files)
            std::remove((m_dir + "/" + f).c_str());
        rmdir(m_dir.c_str());
    }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_dir + "/" + name) << text;
        m_files.push_back(name);
    }
    bool Pack(const std::string& topology, const std::string& connections, Pack_Result& r)
    {
        Write("topology.lua", topology);
        Write("connections.lua", connections);
        return Pack_Description(Map_Text("topology.lua", "connections.lua"), m_dir, r);
    }

    std::string m_dir;
    std::vector<std::string> m_files;
};

/// The packed ways read back: corners and triangles.
struct Ways : Packed_Mesh_Test::Packed_Mesh {
    explicit Ways(const Pack_Result& r)
    {
        if (Find(r, "ways_mesh") && Find(r, "ways_triangles"))
            Read(r, "ways");
    }
};

} // namespace

TEST_F(World_Map_Ways_Test, A_Way_Joins_Places_A_Gate_Or_A_Connection_Line_Joins_And_None_Else)
{
    // a and b by a gate (both ways, and a connection line too: one way), b and d by a connection
    // line only; the gate from c leads to a level the map has no place for; a commented-out gate
    // joins nothing.
    Pack_Result r;
    ASSERT_TRUE(Pack(R"(game_levels_begin()
define_connection("levels.a", "portal_east", "levels.b", "portal_west")
define_connection("levels.b", "portal_west", "levels.a", "portal_east")
define_connection("levels.c", "portal_east", "levels.elsewhere", "portal_west")
-- define_connection("levels.a", "portal_south", "levels.c", "portal_north")
game_levels_end()
)",
                     R"(set_map_node_connection{ level = "levels.a", connection_right = "levels.b" }
set_map_node_connection{ level = "levels.b", connection_left = "levels.a",
                         connection_down = "levels.d" }
)",
                     r))
        << r.m_error;
    const Ways ways(r);
    ASSERT_EQ(8u, ways.corners.size()) << "two ways, four corners each";
    ASSERT_EQ(12u, ways.indices.size());
    for (const Ways::Corner& c : ways.corners)
        EXPECT_EQ(0xFF8C4A28u, c.colour);
    const struct {
        const char* what;
        double x, y;
        bool covered;
    } cases[] = {
        {"between a and b", 1, 2.1, true},
        {"near a on its way to b", -3.5, 2.2, true},
        {"beside the way from a to b, past its half width", 0, 2.3, false},
        {"between b and d", 4.1, 0.5, true},
        {"between a and c (a gate commented out)", -4, 0, false},
        {"between c and d (nothing joins them)", 0, -2, false},
        {"between a and d (across)", 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.covered, ways.Covers(c.x, c.y)) << c.what;
}

TEST_F(World_Map_Ways_Test, Scripts_The_Writer_Cannot_Read_And_Maps_Without_Ways_Are_Refused)
{
    const struct {
        const char* what;
        const char* topology;
        const char* connections;
        const char* error;
    } cases[] = {
        {"a gate named by a variable", "define_connection(from, \"p\", \"levels.b\", \"q\")\n", "",
         "a gate not written as define_connection"},
        {"a connection line with an unknown key",
         "", "set_map_node_connection{ level = \"levels.a\", connection_sideways = \"levels.b\" }\n",
         "connection_sideways"},
        {"a connection line named by a variable", "", "set_map_node_connection{ level = here }\n",
         "a connection's field not written as key = \"name\""},
        {"nothing joined", "define_connection(\"levels.a\", \"p\", \"levels.nowhere\", \"q\")\n", "",
         "the scripts join no two places of the map"},
    };
    for (const auto& c : cases) {
        Pack_Result r;
        EXPECT_FALSE(Pack(c.topology, c.connections, r)) << c.what;
        EXPECT_NE(std::string::npos, r.m_error.find("world_map_ways ways")) << c.what << ": " << r.m_error;
        EXPECT_NE(std::string::npos, r.m_error.find(c.error)) << c.what << ": " << r.m_error;
    }
}
