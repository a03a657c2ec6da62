// The book's maps: where level points land on the level map and which markers objects show, the
// legend, the world map's connection script read through the scripting service over a small world,
// and what accepting a world map selection does.
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Game/Entities/Level_Obj_Defs/Breakable_Def.h"
#include "Game/World/World_Topology.h"
#include "K_Olva/Mtx44.h"
#include "Menu/Screens/Ingame/Screen_Book_Level_Map.h"
#include "Menu/Screens/Ingame/Screen_World_Map.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Scripting/Scripting_Impl.h"
#include "System/Game_Resources.h"
#include "System/Localization/Font_Images.h"
#include "System/World_Status.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Checks the two maps of the book without opening their screens. The level map's helpers for
// points, door images, markers and the legend are called directly with tables of inputs. The world
// map's connections come from a script, so a fixture stores a small level list, loads the topology
// from it and then runs connection scripts into fresh tables that the tests query by level id and
// direction. The last tests cover what accepting a selection on the world map does and how place
// titles are put together. Levels are named by the hash of their name, which this helper makes.
u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

} // namespace

TEST(Level_Map_Test, Level_Points_Land_Where_The_Map_Matrix_Puts_Them)
{
    // A matrix with every term in use, so that a row taken for a column shows.
    Mtx44 map = Mtx44::Identity();
    map.m[0] = 0.5f;  // m00
    map.m[1] = 0.25f; // m01
    map.m[4] = -0.125f; // m10
    map.m[5] = 2.0f;  // m11
    map.m[12] = 1.0f; // m30
    map.m[13] = -3.0f; // m31
    // Points are multiplied as rows, with the translation in m[12] and m[13]. For (-8, -4), x is
    // -8 * 0.5 + -4 * -0.125 + 1 = -2.5 and y is -8 * 0.25 + -4 * 2 - 3 = -13.
    struct Case {
        float x, y;
        float map_x, map_y;
    } cases[] = {
        {0, 0, 1.0f, -3.0f},
        {4, 0, 3.0f, -2.0f},
        {0, 8, 0.0f, 13.0f},
        {-8, -4, -2.5f, -13.0f},
    };
    for (const Case& c : cases) {
        const Vec2 p = Map_Point(map, c.x, c.y);
        EXPECT_FLOAT_EQ(c.map_x, p.x) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(c.map_y, p.y) << c.x << ", " << c.y;
        // A marker stands a little left of and above its point.
        const Vec2 m = Map_Marker_Position(map, c.x, c.y);
        // The offset is added after the matrix, so it stays the same however the map scales or
        // turns its points.
        EXPECT_FLOAT_EQ(c.map_x - 0.01f, m.x);
        EXPECT_FLOAT_EQ(c.map_y + 0.03f, m.y);
    }
}

TEST(Level_Map_Test, Doors_Show_Their_Side_And_State)
{
    const float pi = 3.14159265f;
    // Each image pair covers a quarter turn around its direction. Exactly 45 degrees either way
    // still counts as 0, while just past 135 degrees counts as the half turn, and pi and -pi
    // agree. The open image is the higher number in the pair for 0 and the lower one in the
    // others, so one cannot be worked out from the other by a fixed step.
    struct Case {
        float rotation;
        s32 open, closed;
    } cases[] = {
        {0.0f, 82, 81},         {pi / 4, 82, 81},       {-pi / 4, 82, 81},
        {pi / 2, 95, 96},       {-pi / 2, 93, 94},      {pi, 91, 92},
        {-pi, 91, 92},          {3 * pi / 4 + 0.01f, 91, 92},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.open, Map_Door_Image(c.rotation, true)) << c.rotation;
        EXPECT_EQ(c.closed, Map_Door_Image(c.rotation, false)) << c.rotation;
    }
}

// A vase is marked only for a player who holds the vase map; other breakables never are.
TEST(Level_Map_Test, Vases_Are_Marked_Only_With_The_Vase_Map)
{
    // An image of -1 means no marker. The rows vary the reward and the map separately, to show
    // that both are needed.
    const struct Case {
        float reward;
        bool vase_map;
        s32 image;
    } cases[] = {
        {float(Breakable_Def::reward_vase_goodies_drop), true, Map_Image_Money_Vase},
        {float(Breakable_Def::reward_vase_goodies_drop), false, -1},
        {1.0f, true, -1}, // a wall that drops coins
        {float(Breakable_Def::reward_none), true, -1},
    };
    for (const Case& c : cases) {
        Breakable_Def breakable(1, JQZ_ORVO::Vec2{0.0f, 0.0f}, 0.0f);
        // Attributes are set by the hash of their name, as a number. The assert stops a refused
        // attribute from leaving the case to test a default reward.
        ASSERT_TRUE(breakable.Set_Attribute(JQZ_Core_Dec_2005::Generate_MiniMD5("reward"),
                                            Lua_Attribute_Value::Number(c.reward)));
        EXPECT_EQ(c.image, Map_Marker_For_Entity(Breakable_Def::type_plain, breakable, c.vase_map))
            << "reward " << c.reward << (c.vase_map ? " with" : " without") << " the vase map";
    }
}

TEST(Level_Map_Test, Legend_Lists_The_Second_Player_And_Gamer_Names_Only_In_Coop)
{
    char legend[1024];
    const std::string player_2 = Font_Images::Get_Image_Text(Map_Image_Player_2);
    const std::string vase = Font_Images::Get_Image_Text(Map_Image_Money_Vase);
    // 91 is one of the door images from the door test above.
    const std::string door = Font_Images::Get_Image_Text(91);

    // Kept as a string because the next call writes its legend into the same buffer.
    std::string alone = Build_Map_Legend(legend, sizeof(legend), false, nullptr, nullptr);
    EXPECT_NE(std::string::npos, alone.find(Font_Images::Get_Image_Text(Map_Image_Player_1)));
    EXPECT_NE(std::string::npos, alone.find(Font_Images::Get_Image_Text(Map_Image_Coop_Portal)));
    EXPECT_EQ(std::string::npos, alone.find(player_2));
    EXPECT_EQ(std::string::npos, alone.find(vase));
    // Markers without a legend text stay out of it.
    EXPECT_EQ(std::string::npos, alone.find(door));

    std::string coop = Build_Map_Legend(legend, sizeof(legend), true, "Hostess", "Guest");
    // An entry is the marker's image text, a space, the name and a line end. The first name passed
    // goes to player 1 and the second to player 2.
    EXPECT_NE(std::string::npos, coop.find(player_2 + " Guest\n"));
    EXPECT_NE(std::string::npos, coop.find(" Hostess\n"));
    // The vase entry was absent from the legend for one player, so it comes in along with the
    // second player's.
    EXPECT_NE(std::string::npos, coop.find(vase));

    // A small buffer holds what fits and stays terminated.
    char small[8];
    Build_Map_Legend(small, sizeof(small), true, "Hostess", "Guest");
    // At most seven characters fit beside the terminator.
    EXPECT_LT(std::strlen(small), sizeof(small));
}

namespace {

// Level definitions must stand between the begin and end calls. Only levels.a passes the third
// argument, so the other two also cover leaving it out.
const char* const Three_Levels = R"(
game_levels_begin()
define_level("levels.a", "chapter1", 501)
define_level("levels.b", "chapter1")
define_level("levels.c", "chapter1")
game_levels_end()
)";

class World_Map_Script_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scripting comes first because the topology reads its level list through it, and TearDown
        // drops them the other way round.
        Create_Scripting(m_scripting);
        Create_World_Topology(m_topology);
        // The level list has to be stored before Load, which reads it from this resource.
        Store(15, Three_Levels);
        m_topology->Load(nullptr);
        m_tables = std::make_unique<World_Map_Tables>();
    }
    void TearDown() override
    {
        m_topology.Reset();
        m_scripting.Reset();
    }
    void Store(u32 resource, const std::string& text)
    {
        // Store_Script is reached through the implementation class. The cast is unchecked, so it
        // relies on Create_Scripting having made a Scripting_Impl.
        static_cast<Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Get_Game_Resource(resource), static_cast<u32>(text.size()), text.c_str());
    }
    // Runs text as the connection script; the log lines it wrote.
    std::unique_ptr<JQZ_Core_Dec_2005::Scoped_Log_Capture> Run(const std::string& text)
    {
        Store(16, text);
        // The capture starts after the topology was loaded, so it holds only what the connection
        // script logs. It is returned to the caller, who must keep it for as long as the lines are
        // read.
        auto log = std::make_unique<JQZ_Core_Dec_2005::Scoped_Log_Capture>(
            9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time | JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines);
        // The script object ends with this function; the connections stay in m_tables, which it
        // fills by reference.
        World_Map_Script script(*m_tables, m_topology.Get());
        script.Run();
        return log;
    }

    Owner_Ptr<Scripting> m_scripting;
    Ref_Ptr<World_Topology> m_topology;
    std::unique_ptr<World_Map_Tables> m_tables;
};

} // namespace

TEST_F(World_Map_Script_Test, Records_Connect_Levels_By_Direction)
{
    auto log = Run(R"(
set_map_node_connection{ level = "levels.a", connection_right = "levels.b", connection_down = "levels.c" }
set_map_node_connection{ level = "levels.b", connection_left = "levels.a", connection_up = "" }
)");
    EXPECT_TRUE((*log)->Contains("Added level 'levels.a'"));
    EXPECT_TRUE((*log)->Contains("Added level 'levels.b'"));
    const u32 a = Id("levels.a"), b = Id("levels.b"), c = Id("levels.c");
    // An x of 1 asks to the right and a y of 1 asks downwards, so levels.c is found from levels.a
    // at (0, 1). The answer is 0 both for a direction without a connection and for levels.c, which
    // is only a target and has no record of its own.
    struct Case {
        u32 from;
        float x, y;
        u32 to;
    } cases[] = {
        {a, 1, 0, b}, {a, 0, 1, c}, {a, -1, 0, 0}, {a, 0, -1, 0}, {b, -1, 0, a}, {b, 0, -1, 0}, {c, 1, 0, 0},
        // Diagonal: the horizontal part answers.
        {a, 0.7f, 0.7f, b},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.to, m_tables->Find_Connection(k.from, k.x, k.y)) << k.from << " " << k.x << ", " << k.y;
}

TEST_F(World_Map_Script_Test, Unknown_Levels_Drop_Their_Record_And_Bad_Types_Stop_The_Script)
{
    // An unknown level name costs only its own record and the script runs on, while a value of the
    // wrong type ends the script, so the record after it is never reached.
    struct Case {
        const char* script;
        const char* error;
        bool later_record_kept;
    } cases[] = {
        {"set_map_node_connection{ level = 'levels.a', connection_up = 'levels.nowhere' }",
         "No such level exists 'levels.nowhere' (while parsing world_map_connections.lua: '.connection_up')", true},
        {"set_map_node_connection{ level = 'levels.gone', connection_left = 'levels.b' }",
         "No such level exists 'levels.gone' (while parsing world_map_connections.lua: '.level')", true},
        {"set_map_node_connection{ level = 'levels.a', connection_left = 3 }",
         "Member 'connection_left' is of type", false},
    };
    for (const Case& c : cases) {
        // Fresh tables for each case, or the levels.c record kept by an earlier case would hide
        // that the last script stopped.
        m_tables = std::make_unique<World_Map_Tables>();
        auto log = Run(std::string(c.script) +
                       "\nset_map_node_connection{ level = 'levels.c', connection_right = 'levels.a' }\n");
        EXPECT_TRUE((*log)->Contains(c.error)) << c.script;
        // The bad record is never kept.
        EXPECT_EQ(0u, m_tables->Find_Connection(Id("levels.a"), 0, -1)) << c.script;
        // Each of these three lookups is aimed at the bad record of one case, here the second; for
        // the other cases it finds nothing anyway.
        EXPECT_EQ(0u, m_tables->Find_Connection(Id("levels.gone"), -1, 0)) << c.script;
        EXPECT_EQ(0u, m_tables->Find_Connection(Id("levels.a"), -1, 0)) << c.script;
        EXPECT_EQ(c.later_record_kept ? Id("levels.a") : 0u, m_tables->Find_Connection(Id("levels.c"), 1, 0))
            << c.script;
    }
}

TEST(World_Map_Teleport_Test, Accepting_Returns_Teleports_Or_Does_Nothing)
{
    const Savepoint* begin = nullptr;
    const Savepoint* end = nullptr;
    Get_Savepoint_Table(begin, end);
    // Entries 0 to 2 are read next, so a shorter table has to end the test here.
    ASSERT_GE(end - begin, 3);
    const u32 active = begin[1].m_level_id, inactive = begin[2].m_level_id, current = begin[0].m_level_id;
    World_Status status;
    // The flag is written for every entry, on or off. The current level's teleporter is on too, so
    // its case shows that returning to the game wins over teleporting.
    for (World_Status::Entry& e : status.m_entries)
        e.m_teleport_active = e.m_level_id == active || e.m_level_id == current ? 1 : 0;
    struct Case {
        const char* what;
        u32 selected;
        World_Map_Accept result;
        u32 destination;
    } cases[] = {
        {"the level being played", current, World_Map_Accept::Return_To_Game, 0},
        {"an active teleporter", active, World_Map_Accept::Teleport, begin[1].m_locator_id},
        {"an inactive teleporter", inactive, World_Map_Accept::Nothing, 0},
        {"a level without a savepoint", Id("levels.nowhere"), World_Map_Accept::Nothing, 0},
    };
    for (const Case& c : cases) {
        // A start value that no case expects shows that the destination is written every time, as
        // 0 when there is no teleport.
        u32 destination = 0xDEAD;
        EXPECT_EQ(c.result, Resolve_World_Map_Accept(c.selected, current, status, destination)) << c.what;
        EXPECT_EQ(c.destination, destination) << c.what;
    }
}

// The maps' titles name a level's chapter only when it has one of the seven chapters; a room of no
// chapter, or a boss room asked for its place alone, shows its place without a chapter before it.
TEST_F(World_Map_Script_Test, Place_Titles_Name_A_Chapter_Only_For_Chapter_Levels)
{
    // This list takes the place of the fixture's three levels, but the topology knows it only
    // after the second Load.
    Store(15, R"(
game_levels_begin()
define_level("levels.fields", minimd5_from_hex("0x3A692C8C"), 404)
define_level("levels.room", "<ungrouped>", 376)
game_levels_end()
)");
    m_topology->Load(nullptr);
    // The chapter was given as a hash and not by name. The assert makes sure it was recognised as
    // group 1, whose text is fetched below as the chapter.
    ASSERT_EQ(1, m_topology->Get_Level_Group_Index(Id("levels.fields")));
    const char* const place = Menu_Text(m_topology->Get_Level_Text_Id(Id("levels.fields")));
    const char* const chapter = Menu_Text(World_Topology::Get_Group_Text_Id(1));
    struct Case {
        const char* level;
        bool place_only;
        bool chapter_shown;
    } cases[] = {{"levels.fields", false, true}, {"levels.fields", true, false}, {"levels.room", false, false}};
    for (const Case& k : cases) {
        char title[256];
        Menu_Place_Title(title, sizeof(title), *m_topology, Id(k.level), k.place_only);
        // The expected title is built from the same text lookups the game uses, so the test
        // depends on the ": " between chapter and place and not on the wording of the texts.
        const std::string expected = k.chapter_shown ? std::string(chapter) + ": " + place
                                                     : Menu_Text(m_topology->Get_Level_Text_Id(Id(k.level)));
        EXPECT_EQ(expected, title) << k.level << " " << k.place_only;
    }
}
