// The built data as the screens show it: every level's place name (the save slots, the maps and the
// loading titles show it) and loading picture, the tutorials' keys, and the credits' rows as the
// credits screen lays them out.
#include "Boot_Data_Test.h"
#include "Built_Blocks.h"

#include "Containers/Vector.h"
#include "Core/MiniMD5.h"
#include "Game/Level_Resource_Set.h"
#include "Game/World/World_Topology.h"
#include "Localization/Tag_DB.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Begin.h"
#include "Menu/Screens/Front/Screen_Credits.h"
#include "Network/Rankings/Online_Rankings_Tessery.h"
#include "System/Input/Controller.h"
#include "System/Localization/Font_Images.h"
#include "System/Localization/Game_Tag_DB.h"
#include "System/Localization/Languages.h"
#include "System/Localization/Localization_Ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using L10n::Tag_DB;

namespace {

// The built data with its texts in the text database, as the menus read them.
class World_Screen_Data_Test : public Boot_Data_Test {
protected:
    void SetUp() override
    {
        Boot_Data_Test::SetUp();
        if (HasFatalFailure())
            return;
        const std::vector<JQZ_Packer::Packed_Block> blocks = Built_Blocks::Of_The_Description();
        ASSERT_FALSE(blocks.empty());
        ASSERT_TRUE(Built_Blocks::Load_Language_Texts(blocks));
    }
    void TearDown() override
    {
        m_level.Reset();
        Tag_DB::Reset();
        Boot_Data_Test::TearDown();
    }
    void Step_More() override
    {
        if (m_level)
            m_level->Update();
    }

    Ref_Ptr<Level_Resources> m_level;
};

// The ids the data's description gives its loading pictures in the generated-mesh table: each
// "pointer loading_N_record" line followed by the id's line ("u32 0x..." or "minimd5 \"...\"").
std::set<u32> Described_Loading_Pictures()
{
    std::set<u32> ids;
    const char* folder = std::getenv("TESSERY_DATA_DIR");
    std::ifstream in(std::string(folder ? folder : ".") + "/stream.txt");
    EXPECT_TRUE(in.good()) << "no stream.txt in TESSERY_DATA_DIR";
    std::string line;
    bool next_is_id = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (next_is_id) {
            if (first == "u32")
                ids.insert(u32(std::strtoul(second.c_str(), nullptr, 16)));
            else if (first == "minimd5" && second.size() > 2)
                ids.insert(Generate_MiniMD5(second.substr(1, second.size() - 2).c_str()));
        }
        next_is_id = first == "pointer" && second.rfind("loading_", 0) == 0;
    }
    return ids;
}

} // namespace

TEST_F(World_Screen_Data_Test, Every_Level_Has_A_Place_Name_Of_Its_Own_In_Every_Language)
{
    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    topology->Load(nullptr);
    JQZ_ORVO::Vector<Level_List_Item> levels;
    topology->Get_Level_List(levels, false);
    ASSERT_GT(levels.Size(), 0u);
    const std::string missing = "MISSING_FROM_DB!";
    for (u32 i = 0; i < levels.Size(); ++i) {
        const Level_List_Item& level = levels[i];
        SCOPED_TRACE(level.m_name.C_Str());
        const s32 text = topology->Get_Level_Text_Id(level.m_level_id);
        // The last gate's arena once fell back on the unknown place's name.
        EXPECT_NE(World_Topology::Default_Text_Id, text);
        for (s32 l = 0; l < Languages::Language_Count; ++l) {
            const char* name = Tag_DB::Get_Text_In_Language(Languages::g_language_table[l].key, u32(text), false);
            ASSERT_NE(nullptr, name);
            EXPECT_NE(missing, name) << Built_Blocks::Language_Block_Names[l];
            EXPECT_NE(std::string(), name) << Built_Blocks::Language_Block_Names[l];
        }
    }
}

TEST_F(World_Screen_Data_Test, No_Two_Places_Share_A_Name)
{
    // The objects hall once showed the crowded hall's name, and the benchmark's room the quarry
    // trial's: a name in the menus, the maps or a leaderboard's title named two places.
    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    topology->Load(nullptr);
    JQZ_ORVO::Vector<Level_List_Item> levels;
    topology->Get_Level_List(levels, false);
    ASSERT_GT(levels.Size(), 0u);
    for (s32 l = 0; l < Languages::Language_Count; ++l) {
        std::map<std::string, std::string> named;
        std::map<s32, std::string> by_id;
        for (u32 i = 0; i < levels.Size(); ++i) {
            const std::string level = levels[i].m_name.C_Str();
            const s32 text = topology->Get_Level_Text_Id(levels[i].m_level_id);
            const auto [id_at, fresh_id] = by_id.emplace(text, level);
            EXPECT_TRUE(fresh_id) << level << " has the text of " << id_at->second;
            const char* name = Tag_DB::Get_Text_In_Language(Languages::g_language_table[l].key, u32(text), false);
            ASSERT_NE(nullptr, name);
            const auto [at, fresh] = named.emplace(name, level);
            EXPECT_TRUE(fresh) << Built_Blocks::Language_Block_Names[l] << ": " << level << " is named \"" << name
                               << "\" as " << at->second << " is";
        }
    }
}

TEST_F(World_Screen_Data_Test, Each_Trial_Room_Stands_In_The_Slot_Of_The_Board_Named_After_It)
{
    // A room's result goes to the board of its slot: the board's title must name that room, and the
    // menu's line of the slot must be the one its teleporter unlocks.
    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    topology->Load(nullptr);
    const Room_Entry* begin = nullptr;
    const Room_Entry* end = nullptr;
    topology->Get_Coop_Rooms(begin, end);
    ASSERT_GE(end - begin, 5);
    std::set<s32> descriptions;
    for (s32 slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE(slot);
        const u32 level = begin[slot].m_level_id;
        ASSERT_TRUE(topology->Is_Level_Defined(level)) << "the board of slot " << slot << " names a room no one can play";
        EXPECT_EQ(slot, topology->Get_Coop_Room_Index(level));
        EXPECT_EQ(32 + slot, begin[slot].m_value) << "the unlock bit of the menu's line " << slot;
        EXPECT_GT(begin[slot].m_time_limit, 0.0f);
        const s32 text = topology->Get_Level_Text_Id(level);
        for (s32 l = 0; l < Languages::Language_Count; ++l) {
            const s32 language = Languages::g_language_table[l].key;
            const std::string category =
                Tag_DB::Get_Text_In_Language(language, u32(Localization_Ids::Find_String_Id("leaderboard_name_challenge")), false);
            const std::string room = Tag_DB::Get_Text_In_Language(language, u32(text), false);
            EXPECT_EQ(category + ": " + room, Get_Leaderboard_Title_In_Language(slot, language))
                << Built_Blocks::Language_Block_Names[l] << ": " << topology->Get_Level_Name(level);
        }
        // Each room is described in its own words.
        const s32 description = Get_Challenge_Room_Desc_Text_Id(*topology, level);
        EXPECT_GE(description, 0) << topology->Get_Level_Name(level);
        EXPECT_TRUE(descriptions.insert(description).second) << topology->Get_Level_Name(level);
    }
}

TEST_F(World_Screen_Data_Test, The_Ten_Loading_Pictures_Are_In_The_Data_And_Each_Level_Loads_Under_Its_Groups)
{
    const u32* begin = nullptr;
    const u32* end = nullptr;
    World_Topology::Get_Level_Group_Asset_Ids(begin, end);
    const std::set<u32> listed(begin, end);
    // Each listed picture is a loading picture of the data's generated-mesh table, and the table
    // holds no other: a level never loads under a picture of its own.
    EXPECT_EQ(listed, Described_Loading_Pictures());

    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    topology->Load(nullptr);
    JQZ_ORVO::Vector<Level_List_Item> levels;
    topology->Get_Level_List(levels, false);
    ASSERT_GT(levels.Size(), 0u);
    std::map<u32, std::set<u32>> pictures_of_group;
    std::set<u32> reached;
    for (u32 i = 0; i < levels.Size(); ++i) {
        const u32 level = levels[i].m_level_id;
        SCOPED_TRACE(levels[i].m_name.C_Str());
        const u32 picture = World_Topology::Get_Level_Group_Asset_Id(*topology, level);
        const s32 group = World_Topology::Get_Group_Index(topology->Get_Level_Group_Id(level));
        const bool own = topology->Is_Coop_Room(level) || level == Generate_MiniMD5("levels.ch0_hub2");
        if (own || (group >= 0 && group < 7)) {
            EXPECT_EQ(1u, listed.count(picture)) << std::hex << picture;
            reached.insert(picture);
            if (!own)
                pictures_of_group[u32(group)].insert(picture);
        } else {
            // A level of no chapter loads on black, under its name alone.
            EXPECT_EQ(0u, picture);
        }
    }
    // The chapters' levels share their chapter's picture; the remembered arena is the boss rooms'.
    EXPECT_EQ((std::set<u32>{1, 2, 3, 4, 5, 6}), [&] {
        std::set<u32> groups;
        for (const auto& [group, pictures] : pictures_of_group)
            groups.insert(group);
        return groups;
    }());
    for (const auto& [group, pictures] : pictures_of_group)
        EXPECT_EQ(1u, pictures.size()) << "group " << group;
    EXPECT_EQ(6, World_Topology::Get_Group_Index(topology->Get_Level_Group_Id(Generate_MiniMD5("levels.memory_arena"))));
    // Every listed picture is met in our world but the particular level's, whose level id no level
    // of ours has.
    std::set<u32> unmet;
    for (const u32 picture : listed)
        if (!reached.count(picture))
            unmet.insert(picture);
    EXPECT_EQ((std::set<u32>{0x0E8676F4u}), unmet);
}

TEST_F(World_Screen_Data_Test, Every_Credits_Heading_Has_An_Empty_Row_Below_It)
{
    // A heading's letters are half as tall again as a row's, and rows stand one row's height apart:
    // the row right below a heading would touch it.
    const std::vector<Credit_Line> lines = Assemble_Credits();
    size_t headings = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].header)
            continue;
        ++headings;
        SCOPED_TRACE(lines[i].columns[0].C_Str());
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(0, lines[i + 1].column_count) << "the row below: " << lines[i + 1].columns[0].C_Str();
    }
    EXPECT_GT(headings, 0u);
}

// A tutorial's control reads as the pad's button whichever device is in use: the controls page's
// keyboard chart tells a keyboard player which key gives it.
TEST_F(World_Screen_Data_Test, The_Tutorials_Of_A_Control_Name_The_Pads_Button_With_Either_Device)
{
    Tag_DB::Set_Formatter(new Game_Tag_DB);
    const u32 English = 7;
    Tag_DB::Set_Language(English);
    const struct {
        const char* text;
        JQZ_ORVO::s32 pad_glyph; ///< style 0's glyph of the preset's button
    } rows[] = {
        {"hint_popup_melee", 41},    {"hint_popup_charged", 30},  {"hint_popup_flow", 32},
        {"hint_popup_map", -1},      {"hint_popup_slide", 22},    {"hint_popup_stomp", 25},
        {"hint_popup_special1", 42}, {"hint_popup_special2", 23}, {"hint_popup_special3", 26},
        {"hint_popup_coop_mp", 35},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const s32 id = Localization_Ids::Find_String_Id(r.text);
        ASSERT_GE(id, 0);
        for (s32 l = 0; l < Languages::Language_Count; ++l) {
            Tag_DB::Set_Language(Languages::g_language_table[l].key);
            Set_Keyboard_In_Use(true);
            const std::string keyboard = Tag_DB::Get_Text(u32(id), true);
            Set_Keyboard_In_Use(false);
            const std::string pad = Tag_DB::Get_Text(u32(id), true);
            EXPECT_EQ(pad, keyboard) << Built_Blocks::Language_Block_Names[l];
            EXPECT_EQ(std::string::npos, pad.find("UNKNOWN_TAG")) << Built_Blocks::Language_Block_Names[l] << ": " << pad;
            if (r.pad_glyph >= 0) {
                EXPECT_NE(std::string::npos, pad.find(Font_Images::Get_Image_Text(r.pad_glyph)))
                    << Built_Blocks::Language_Block_Names[l] << ": " << pad;
            }
        }
    }
    Set_Keyboard_In_Use(false);
}

TEST_F(World_Screen_Data_Test, Every_Level_Of_The_Journey_Has_A_Level_Map)
{
    // The book's level map page shows nothing (and logs an error) for a level without one.
    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    topology->Load(nullptr);
    JQZ_ORVO::Vector<Level_List_Item> levels;
    topology->Get_Level_List(levels, false);
    size_t checked = 0;
    for (u32 i = 0; i < levels.Size(); ++i) {
        const std::string name = levels[i].m_name.C_Str();
        // The benchmark's room and the trial rooms are no places of the journey.
        if (name == "levels.bench_stress" || topology->Is_Coop_Room(levels[i].m_level_id))
            continue;
        SCOPED_TRACE(name);
        m_level = Create_Level_Resources(name.c_str());
        ASSERT_TRUE(Step_Until([&] { return m_level->Is_Loaded(); }));
        EXPECT_NE(0u, m_level->Get_Map_Id());
        m_level.Reset();
        ++checked;
    }
    EXPECT_GE(checked, 11u);
}
