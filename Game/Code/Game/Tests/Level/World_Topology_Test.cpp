// Tests of the world topology: the topology script read through the scripting service, the
// queries by level id, the script's errors and the fixed room of its tables.
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Game/World/World_Topology.h"
#include "Installed_Texts.h"
#include "Scripting/Scripting_Impl.h"
#include "System/Game_Resources.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Feeds small Lua scripts to a world topology and checks its answers by level id, then checks the
// group and picture tables directly. Load stores a text in the scripting service as the topology
// script, runs the topology's load under a log capture and hands back the lines that mention LUA,
// so an empty list means that the script ran through. Names become ids by the same MiniMD5 hash
// that the queries expect. The last test needs no scripting service, since it defines its levels
// through the C++ methods.
u32 Topology_Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

// Googletest builds a new fixture for each test, so tests share nothing, but several loads inside
// one test go to the same topology object.
class World_Topology_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Create_Scripting(m_scripting);
        Create_World_Topology(m_topology);
    }
    // Released in the reverse order of creation, so that the topology is gone before the scripting
    // service it loads from.
    void TearDown() override
    {
        m_topology.Reset();
        m_scripting.Reset();
    }
    // Loads the topology with text as the world's topology script; returns the Lua errors logged.
    std::vector<std::string> Load(const std::string& text)
    {
        // The text is stored under the resource that the topology asks for, which lets a test
        // supply a script without a file. This must come before the load below.
        static_cast<Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Get_Game_Resource(15), static_cast<u32>(text.size()), text.c_str());
        // The capture is opened just before the load and ends with this function, so messages of
        // an earlier load can't be counted again.
        JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                         JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines);
        m_topology->Load(nullptr);
        std::vector<std::string> errors;
        // Other log lines are allowed; a caller that wants a clean run checks that no line with
        // LUA came back.
        for (const auto& line : log->Lines())
            if (line.m_text.find("LUA") != std::string::npos)
                errors.push_back(line.m_text);
        return errors;
    }

    Owner_Ptr<Scripting> m_scripting;
    Ref_Ptr<World_Topology> m_topology;
};

// The world is laid out for the edge cases: levels.other stands between two levels of chapter1,
// one portal leads to a level that is not defined, the start-up level is named before its
// definition, and some co-op rooms and arcade chapters stay unset.
const char* const Small_World = R"(
set_startup_level("levels.ch0_hub2")
game_levels_begin()
define_level("levels.ch0_hub2", "hub", 500, "bright")
define_level("levels.ch1_a", "chapter1", 501)
define_level("levels.other")
define_level("levels.ch1_b", "chapter1")
define_level("levels.ch1_c", "chapter1")
game_levels_end()
define_connection("levels.ch0_hub2", "portal_east", "levels.ch1_a", "entry_west")
define_connection("levels.ch0_hub2", "portal_secret", "levels.never", "entry")
define_connection("levels.ch0_hub2", "portal_north", "levels.ch1_b", "entry_south")
set_coop_room_level(2, "levels.ch1_b", 7, 90.5)
set_arcade_chapter_level(0, "levels.ch1_a", 300)
set_arcade_chapter_level(3, "levels.ch1_c", 120)
disable_check("levels.other")
)";

TEST_F(World_Topology_Test, A_Small_World_Is_Read_And_Answers_Its_Queries)
{
    ASSERT_TRUE(Load(Small_World).empty());
    const u32 hub = Topology_Id("levels.ch0_hub2");
    const u32 a = Topology_Id("levels.ch1_a");
    const u32 b = Topology_Id("levels.ch1_b");
    const u32 c = Topology_Id("levels.ch1_c");
    const u32 other = Topology_Id("levels.other");

    EXPECT_EQ(m_topology->Get_Startup_Level(), hub);
    EXPECT_TRUE(m_topology->Is_Level_Defined(c));
    EXPECT_FALSE(m_topology->Is_Level_Defined(Topology_Id("levels.never")));
    EXPECT_EQ(m_topology->Get_Level_Text_Id(hub), 500);
    EXPECT_EQ(m_topology->Get_Level_Extra_Id(hub), Topology_Id("bright"));
    EXPECT_EQ(m_topology->Get_Level_Group_Id(a), Topology_Id("chapter1"));
    EXPECT_STREQ(m_topology->Get_Level_Name(b), "levels.ch1_b");
    EXPECT_EQ(m_topology->Get_Level_Name(Topology_Id("levels.never")), nullptr);

    // Defaults of a level given by name only.
    EXPECT_EQ(m_topology->Get_Level_Text_Id(other), 414);
    EXPECT_EQ(m_topology->Get_Level_Group_Id(other), Topology_Id("<ungrouped>"));
    // Index 8 is the answer for a group that is not one of the known ones, so the text id that
    // follows is the one for index 8, not one of the level's own.
    EXPECT_EQ(World_Topology::Get_Group_Index(m_topology->Get_Level_Group_Id(other)), 8);
    EXPECT_EQ(m_topology->Get_Group_Text_Id_Of_Level(other), 36);
    EXPECT_EQ(m_topology->Get_Level_Extra_Id(other), 0xB5C8395Bu);

    // The third level of a group counts two before it, whatever lies between.
    EXPECT_EQ(m_topology->Get_Index_In_Group(a), 0u);
    // chapter1 holds ch1_a, ch1_b and ch1_c in script order; levels.other is defined after ch1_a
    // but belongs elsewhere, so ch1_c is at 2, not 3.
    EXPECT_EQ(m_topology->Get_Index_In_Group(c), 2u);

    // Connections: an undefined target is kept but not listed as a connected level.
    u32 connected[World_Topology::Max_Connections];
    // The hub has three connections and two are listed. The array has room for the largest number
    // a level can have, and the gap left by portal_secret is closed, so ch1_b is at 1.
    ASSERT_EQ(m_topology->Get_Connected_Levels(hub, connected), 2u);
    EXPECT_EQ(connected[0], a);
    EXPECT_EQ(connected[1], b);
    // 11 and 12 are markers that no lookup here would give. They show below that an unknown portal
    // leaves both outputs as they were.
    u32 level = 11, entry = 12;
    m_topology->Get_Connection(hub, Topology_Id("portal_secret"), level, entry);
    EXPECT_EQ(level, Topology_Id("levels.never"));
    EXPECT_EQ(entry, Topology_Id("entry"));
    // Set again, or the values of portal_secret would still be there and the check of the unknown
    // portal would fail.
    level = 11;
    entry = 12;
    m_topology->Get_Connection(hub, Topology_Id("portal_west"), level, entry);
    EXPECT_EQ(level, 11u);
    EXPECT_EQ(entry, 12u);
    EXPECT_TRUE(m_topology->Has_Connection(hub, Topology_Id("portal_north")));
    // A connection belongs to the level it is defined on; it gives the target no way back.
    EXPECT_FALSE(m_topology->Has_Connection(a, Topology_Id("portal_north")));

    // Rooms.
    EXPECT_TRUE(m_topology->Is_Coop_Room(b));
    EXPECT_EQ(m_topology->Get_Coop_Room_Index(b), 2);
    EXPECT_EQ(m_topology->Get_Coop_Room_Value(b), 7);
    // -1 means that the level is no co-op room. ch1_a is an arcade chapter, and that does not
    // count as a room here.
    EXPECT_EQ(m_topology->Get_Coop_Room_Index(a), -1);
    EXPECT_EQ(m_topology->Get_Coop_Room_Value(a), -1);
    EXPECT_FLOAT_EQ(m_topology->Get_Room_Entry(b).m_time_limit, 90.5f);
    // ch1_c is arcade chapter 3. Its entry carries the level and the time limit from the script,
    // and -1 for the value, since an arcade chapter is set without one.
    const Room_Entry chapter = m_topology->Get_Room_Entry(c);
    EXPECT_EQ(chapter.m_level_id, c);
    EXPECT_FLOAT_EQ(chapter.m_time_limit, 120.0f);
    EXPECT_EQ(chapter.m_value, -1);
    EXPECT_EQ(m_topology->Get_Room_Entry(hub).m_level_id, a); // neither: arcade chapter 0
    const Room_Entry* begin;
    const Room_Entry* end;
    // The range covers all six slots whether set or not. The script sets just slot 2, so slot 0
    // must still hold the id 0xFFFFFFFF and the value -1, and a reader of the range has to skip
    // such slots.
    m_topology->Get_Coop_Rooms(begin, end);
    ASSERT_EQ(end - begin, 6);
    EXPECT_EQ(begin[0].m_level_id, 0xFFFFFFFFu);
    EXPECT_EQ(begin[0].m_value, -1);

    // The level list, with and without the disabled levels.
    Vector<Level_List_Item> all, enabled;
    // With true, levels named by disable_check are left out. Without levels.other five levels
    // become four, and ch1_b moves from index 3 to index 2.
    m_topology->Get_Level_List(all, false);
    m_topology->Get_Level_List(enabled, true);
    ASSERT_EQ(all.Size(), 5u);
    EXPECT_STREQ(all[2].m_name.C_Str(), "levels.other");
    EXPECT_STREQ(all[1].m_group_name.C_Str(), "chapter1");
    ASSERT_EQ(enabled.Size(), 4u);
    EXPECT_EQ(enabled[2].m_level_id, b);
}

// Two resets are checked. The second load drops the whole first world, including its start-up
// level, and reset_level_list drops what the same script had defined above it, including the co-op
// room, so that levels.new alone is left.
TEST_F(World_Topology_Test, Every_Load_Starts_From_The_Reset)
{
    ASSERT_TRUE(Load(Small_World).empty());
    ASSERT_TRUE(Load("define_level('levels.old')\nset_coop_room_level(0, 'levels.old', 1, 5)\n"
                     "reset_level_list()\ndefine_level('levels.new')\n")
                    .empty());
    EXPECT_FALSE(m_topology->Is_Level_Defined(Topology_Id("levels.old")));
    EXPECT_FALSE(m_topology->Is_Level_Defined(Topology_Id("levels.ch0_hub2")));
    EXPECT_TRUE(m_topology->Is_Level_Defined(Topology_Id("levels.new")));
    EXPECT_EQ(m_topology->Get_Startup_Level(), 0u);
    EXPECT_FALSE(m_topology->Is_Coop_Room(Topology_Id("levels.old")));
    // levels.new is neither a co-op room nor an arcade chapter, so the query falls back to arcade
    // chapter 0. That is unset after the reset, and the caller gets an entry with id 0xFFFFFFFF
    // and no time.
    const Room_Entry unset = m_topology->Get_Room_Entry(Topology_Id("levels.new"));
    EXPECT_EQ(unset.m_level_id, 0xFFFFFFFFu);
    EXPECT_EQ(unset.m_time_limit, 0.0f);
}

// A group known only by its id is given as one; its name is the id written out, and it is the
// known group it names.
TEST_F(World_Topology_Test, A_Group_Given_By_Its_Id_Is_That_Group)
{
    // The id is written once in upper and once in lower case. Both must give the same number, or
    // levels.b would start a group of its own and have index 0 instead of 1.
    ASSERT_TRUE(Load("define_level('levels.a', minimd5_from_hex('0x65CAA379'), 500)\n"
                     "define_level('levels.b', minimd5_from_hex('0x65caa379'))\n"
                     "define_level('levels.c', 'chapter_of_our_own')\n")
                    .empty());
    EXPECT_EQ(m_topology->Get_Level_Group_Id(Topology_Id("levels.a")), 0x65CAA379u);
    EXPECT_EQ(World_Topology::Get_Group_Index(m_topology->Get_Level_Group_Id(Topology_Id("levels.a"))), 2);
    EXPECT_EQ(m_topology->Get_Group_Text_Id_Of_Level(Topology_Id("levels.a")), 44);
    EXPECT_EQ(m_topology->Get_Index_In_Group(Topology_Id("levels.b")), 1u);
    // A group with a name of its own counts as index 8 like an ungrouped level, yet the list below
    // still shows the name it was given.
    EXPECT_EQ(World_Topology::Get_Group_Index(m_topology->Get_Level_Group_Id(Topology_Id("levels.c"))), 8);
    Vector<Level_List_Item> all;
    m_topology->Get_Level_List(all, false);
    ASSERT_EQ(all.Size(), 3u);
    // The name is written in upper case with a 0x prefix, and levels.a gets it although the script
    // never gave a group name.
    EXPECT_STREQ(all[0].m_group_name.C_Str(), "0x65CAA379");
    EXPECT_STREQ(all[2].m_group_name.C_Str(), "chapter_of_our_own");
}

// A listed level's display name is the text of its text id in the current language; a text id
// that the language lacks reads as the database's missing text.
TEST_F(World_Topology_Test, Listed_Levels_Are_Named_In_The_Current_Language)
{
    // Two texts are installed. The second is the one that a level without a text id falls back to;
    // level_name_sky_1 is left out on purpose, so that its id is known but has no text.
    const Installed_Texts texts({{"level_name_grove_1", "The Grove"}, {"level_name_unknown", "Somewhere"}});
    const s32 grove = Localization_Ids::Find_String_Id("level_name_grove_1");
    const s32 sky = Localization_Ids::Find_String_Id("level_name_sky_1");
    // A failed lookup here would turn the cases into others: the sky row is meant to test a known
    // id without a text, and the row with -1 already covers a negative id.
    ASSERT_GE(grove, 0);
    ASSERT_GE(sky, 0);
    struct Case {
        std::string arguments;
        const char* display_name;
    };
    const Case cases[] = {
        {"'levels.grove', 'g', " + std::to_string(grove), "The Grove"},
        {"'levels.plain'", "Somewhere"}, // the default text id
        {"'levels.sky', 'g', " + std::to_string(sky), "MISSING_FROM_DB!"},
        {"'levels.below', 'g', -1", "MISSING_FROM_DB!"},
    };
    std::string script;
    // The script is built from the table, so levels are defined in the order of the cases and the
    // list can be compared index by index.
    for (const Case& c : cases)
        script += "define_level(" + c.arguments + ")\n";
    ASSERT_TRUE(Load(script).empty());
    Vector<Level_List_Item> all;
    m_topology->Get_Level_List(all, false);
    // Must stop the test when it fails, because the loop below uses the list's size to index the
    // cases.
    ASSERT_EQ(all.Size(), std::size(cases));
    for (u32 i = 0; i < all.Size(); ++i)
        EXPECT_STREQ(all[i].m_display_name.C_Str(), cases[i].display_name) << cases[i].arguments;
}

// A script error stops the script there; what was defined before it stays.
TEST_F(World_Topology_Test, Script_Errors_Stop_The_Script_And_Keep_What_Came_Before)
{
    struct Case {
        const char* script;
        const char* error;
    };
    // Each script defines levels.a before it fails, so the loop can check that it stayed. Room and
    // chapter indices run from 0 to 5, so 6 is already refused although the message calls 6 the
    // maximum. A connection may lead to an undefined level but may not start from one, and a
    // portal that is in use is refused even for another target.
    const Case cases[] = {
        {"define_level('levels.a')\ndefine_level('levels.a')",
         "define_level: Level levels.a defined twice in level topology script, failing."},
        {"define_level('levels.a')\ndefine_connection('levels.b', 'p', 'levels.a', 'e')",
         "define_connection: Could not find the given level 'levels.b', failing."},
        {"define_level('levels.a')\ndefine_connection('levels.a', 'p', 'levels.x', 'e')\n"
         "define_connection('levels.a', 'p', 'levels.y', 'e')",
         "define_connection: Level 'levels.a' already has a connection at portal 'p', failing."},
        {"define_level('levels.a')\nset_coop_room_level(6, 'levels.a', 1, 10)",
         "Bad index for coop challenge room level (6, max: 6)"},
        {"define_level('levels.a')\nset_coop_room_level(-1, 'levels.a', 1, 10)",
         "Bad index for coop challenge room level (-1, max: 6)"},
        {"define_level('levels.a')\nset_arcade_chapter_level(9, 'levels.a', 10)", "Bad index for arcade level (9, max: 6)"},
        // Past the fixed room of the tables.
        {"for i = 1, 129 do define_level(i == 1 and 'levels.a' or string.format('levels.a%d', i)) end",
         "define_level: Too many levels in level topology script (max: 128), cannot add levels.a129, failing."},
        {"define_level('levels.a')\nfor i = 1, 9 do define_connection('levels.a', string.format('p%d', i), 'levels.x', 'e') end",
         "define_connection: Level 'levels.a' has too many connections (max: 8), failing."},
        {"define_level('levels.a')\nfor i = 1, 129 do disable_check(string.format('levels.d%d', i)) end",
         "disable_check: Too many disabled levels (max: 128), cannot add levels.d129, failing."},
        {"define_level('levels.a')\ndefine_level({})", "to 'define_level' (string expected, got table)"},
        {"define_level('levels.a')\ndefine_level('levels.b', {})", "to 'define_level' (string expected, got table)"},
    };
    // The cases share one topology. This works because a load starts from an empty world;
    // otherwise levels.a would be a duplicate from the second case on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // levels.after is added as the last line, so it can be defined only if the script ran on
        // past the error.
        const std::vector<std::string> errors = Load(std::string(c.script) + "\ndefine_level('levels.after')\n");
        // One error line is expected, as the script ends at its first error. The assertion also
        // guards the access to errors[0].
        ASSERT_EQ(errors.size(), 1u);
        // Searched for inside the line, because the log and Lua put their own text around the
        // message.
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        EXPECT_TRUE(m_topology->Is_Level_Defined(Topology_Id("levels.a")));
        EXPECT_FALSE(m_topology->Is_Level_Defined(Topology_Id("levels.after")));
    }
}

TEST(World_Topology_Groups, Group_Indices_Texts_Assets_And_Boss_Rooms)
{
    struct Case {
        u32 group_id;
        s32 index;
        s32 text_id;
    };
    // The last row is an id of no known group: it gives index 8, and index 8 gives text id 36, the
    // same as for a level without a group.
    const Case cases[] = {{0xE9C66422, 0, 42}, {0xA4AAD355, 5, 47}, {0xF33B52F0, 6, 48}, {0x12345678, 8, 36}};
    for (const Case& c : cases) {
        EXPECT_EQ(World_Topology::Get_Group_Index(c.group_id), c.index);
        EXPECT_EQ(World_Topology::Get_Group_Text_Id(c.index), c.text_id);
    }
    EXPECT_EQ(World_Topology::Get_Group_Id(3), 0x498D745Cu);
    // The way back from index 8 gives 0, since that index stands for many groups and has no id of
    // its own.
    EXPECT_EQ(World_Topology::Get_Group_Id(8), 0u);
    // The number is found from the level's id alone, without a topology. Any caller should note
    // that 1 is also the answer for the hub, so it does not prove that a level is a boss room.
    EXPECT_EQ(World_Topology::Get_Boss_Room_Number(Topology_Id("levels.boss_room_04")), 4);
    EXPECT_EQ(World_Topology::Get_Boss_Room_Number(Topology_Id("levels.boss_room_01")), 1);
    EXPECT_EQ(World_Topology::Get_Boss_Room_Number(Topology_Id("levels.ch0_hub2")), 1);

}

TEST(World_Topology_Groups, The_Ten_Loading_Pictures_And_The_Picture_Each_Level_Loads_Under)
{
    // The game screen makes one entry per id, in this order; the first two groups share a picture.
    const u32* begin = nullptr;
    const u32* end = nullptr;
    // Gives a begin and end pair over the table; it is copied so that it can be compared as a
    // whole, with its order and the repeated first id.
    World_Topology::Get_Level_Group_Asset_Ids(begin, end);
    const std::vector<u32> listed(begin, end);
    EXPECT_EQ((std::vector<u32>{0x62CE7268, 0x62CE7268, 0xB815E22C, 0x2DE00771, 0x6BD1208E, 0x5BA0D3BF, 0xABB624BB,
                                0xCF7C449A, 0x0E8676F4, 0x12BC1F67}),
              listed);

    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    String error;
    // The known groups in index order: position 2 here is the group with index 2, and its picture
    // is entry 2 of the list above.
    const u32 groups[7] = {0xE9C66422, 0x3A692C8C, 0x65CAA379, 0x498D745C, 0x4EC2FCE6, 0xA4AAD355, 0xF33B52F0};
    const char* const grouped[7] = {"levels.g0", "levels.g1", "levels.g2", "levels.g3",
                                    "levels.g4", "levels.g5", "levels.g6"};
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(topology->Define_Level_In_Group(grouped[i], groups[i], 500, 0, error)) << error.C_Str();
    // A level of a group of its own (no known group), one of no group, the hub, a co-op room; the
    // co-op room sits in a known group, and its own picture still wins.
    ASSERT_TRUE(topology->Define_Level_In_Group("levels.strange", 0x12345678, 500, 0, error)) << error.C_Str();
    ASSERT_TRUE(topology->Define_Level("levels.loose", "<ungrouped>", 500, 0, error)) << error.C_Str();
    // The hub is put in a known group on purpose. By its group it would get 0x6BD1208E; the table
    // below expects 0xCF7C449A, so the hub's own rule comes before its group.
    ASSERT_TRUE(topology->Define_Level_In_Group("levels.ch0_hub2", groups[4], 500, 0, error)) << error.C_Str();
    ASSERT_TRUE(topology->Define_Level_In_Group("levels.room", groups[2], 500, 0, error)) << error.C_Str();
    ASSERT_TRUE(topology->Set_Coop_Room(0, Room_Entry{Topology_Id("levels.room"), 30.0f, 32}));

    // A picture of 0 means none: for a group that is not known, for no group and for a level that
    // was never defined. The row 0x7481AF23 has a picture without being defined here, so that
    // level is recognised by its id alone.
    const struct {
        u32 level;
        u32 picture;
    } rows[] = {
        {Topology_Id("levels.g0"), 0x62CE7268},      {Topology_Id("levels.g1"), 0x62CE7268},
        {Topology_Id("levels.g2"), 0xB815E22C},      {Topology_Id("levels.g3"), 0x2DE00771},
        {Topology_Id("levels.g4"), 0x6BD1208E},      {Topology_Id("levels.g5"), 0x5BA0D3BF},
        {Topology_Id("levels.g6"), 0xABB624BB},      {Topology_Id("levels.ch0_hub2"), 0xCF7C449A},
        {0x7481AF23, 0x0E8676F4},                    {Topology_Id("levels.room"), 0x12BC1F67},
        {Topology_Id("levels.strange"), 0},          {Topology_Id("levels.loose"), 0},
        {Topology_Id("levels.nowhere"), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        EXPECT_EQ(row.picture, World_Topology::Get_Level_Group_Asset_Id(*topology, row.level));
        // A level loads under its group's picture, never a picture of its own: its id is no picture.
        EXPECT_EQ(listed.end(), std::find(listed.begin(), listed.end(), row.level));
    }
}

} // namespace
