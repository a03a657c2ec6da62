// Tests of the world status: teleporter activation, the latest chapter, unknown levels, and the
// record's bytes through a save and a load.
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Game/World_Status.h"
#include "Game/World_Topology.h"
#include "System/Save_Game_Data.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

// Level groups as the world script gives them: chapter levels by their "chN" prefix, the boss
// rooms group 6, anything else 8.
class Group_Topology : public World_Topology {
public:
    Group_Topology()
    {
        const char* names[] = {"levels.ch0_hub2",   "levels.ch1_jungle1", "levels.ch1_jungle3",  "levels.ch1_jungle4",
                               "levels.ch2_under2", "levels.ch2_under3",  "levels.ch2_under4",   "levels.ch2_under5",
                               "levels.ch4_grove3", "levels.ch4_grove5",  "levels.ch4_grove1",   "levels.ch5_sky2",
                               "levels.ch5_sky1",   "levels.ch5_sky6",    "levels.ch6_eternal1b", "levels.ch6_eternal3"};
        for (const char* name : names)
            m_groups[Id(name)] = name[9] - '0';
        m_groups[Id("levels.boss_room_05")] = 6;
    }
    JQZ_ORVO::u32 Get_Level_Group_Id(JQZ_ORVO::u32 level) const override
    {
        auto it = m_groups.find(level);
        return World_Topology::Get_Group_Id(it == m_groups.end() ? 8 : it->second);
    }

private:
    std::map<u32, s32> m_groups;
};

std::vector<u8> Bytes_Of(const World_Status& status)
{
    const u8* p = reinterpret_cast<const u8*>(&status);
    return std::vector<u8>(p, p + sizeof(status));
}

} // namespace

TEST(World_Status, The_Savepoint_Table_Names_Locators_And_Levels_In_Order)
{
    const Savepoint* begin;
    const Savepoint* end;
    Get_Savepoint_Table(begin, end);
    ASSERT_EQ(end - begin, 17);
    EXPECT_EQ(begin[0].m_locator_id, Id("|layer_3_gameplay|locators|savepoint_hub"));
    EXPECT_EQ(begin[0].m_level_id, Id("levels.ch0_hub2"));
    EXPECT_EQ(begin[7].m_locator_id, Id("ch1_j2_02"));
    EXPECT_EQ(begin[7].m_level_id, Id("levels.ch2_under5"));
    EXPECT_EQ(begin[16].m_locator_id, Id("ch0_l5_s01"));
    EXPECT_EQ(Get_Savepoint_Of_Level(Id("levels.ch1_jungle4")), Id("savepoint_A"));
    EXPECT_EQ(Get_Savepoint_Of_Level(Id("levels.nowhere")), 0u);

    const World_Status fresh;
    for (const Savepoint* row = begin; row != end; ++row) {
        EXPECT_TRUE(fresh.Has_Level(row->m_level_id));
        EXPECT_FALSE(fresh.Is_Teleport_Active(row->m_level_id));
        EXPECT_EQ(fresh.m_entries[row - begin].m_level_id, row->m_level_id);
    }
    EXPECT_EQ(fresh.m_latest_chapter, 0);
}

TEST(World_Status, Activations_Raise_The_Latest_Chapter_By_Level_Group)
{
    const Group_Topology topology;
    struct Step {
        const char* level;
        s32 latest_chapter;
    };
    const Step steps[] = {
        {"levels.ch1_jungle3", 1},
        {"levels.ch4_grove3", 4},
        {"levels.ch2_under2", 4},   // a lower group keeps the chapter
        {"levels.boss_room_05", 4}, // boss rooms never count
        {"levels.ch4_grove3", 4},   // twice changes nothing
        {"levels.ch5_sky6", 5},
    };
    World_Status status;
    for (const Step& s : steps) {
        status.Activate_Teleport(topology, Id(s.level));
        EXPECT_TRUE(status.Is_Teleport_Active(Id(s.level))) << s.level;
        EXPECT_EQ(status.m_latest_chapter, s.latest_chapter) << s.level;
    }
    EXPECT_FALSE(status.Is_Teleport_Active(Id("levels.ch1_jungle1")));

    // A status that only holds the boss room stays at chapter 0.
    World_Status boss_only;
    boss_only.Activate_Teleport(topology, Id("levels.boss_room_05"));
    EXPECT_EQ(boss_only.m_latest_chapter, 0);
}

TEST(World_Status, A_Level_Without_A_Savepoint_Is_Reported_And_Changes_Nothing)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    const Group_Topology topology;
    World_Status status;
    const std::vector<u8> before = Bytes_Of(status);
    const u32 unknown = Id("levels.ch3_nowhere");
    EXPECT_FALSE(status.Has_Level(unknown));
    EXPECT_FALSE(status.Is_Teleport_Active(unknown));
    status.Activate_Teleport(topology, unknown);
    EXPECT_EQ(Bytes_Of(status), before);
    const std::string id_text = std::to_string(static_cast<s32>(unknown));
    EXPECT_TRUE(log->Has_Line("Teleport info for level '<unknown>' (" + id_text +
                              ") not found in Savepoints.h. Please regenerate the file."));
    EXPECT_TRUE(log->Has_Line("Trying to activate teleport in '<unknown>' (" + id_text +
                              "), but it's not found in Savepoints.h. Please regenerate the file."));
    EXPECT_EQ(log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "Savepoints.h"), 2);
}

TEST(World_Status, The_Record_Survives_A_Save_And_A_Load_Byte_For_Byte)
{
    const Group_Topology topology;
    Ref_Ptr<Save_Game_Data> written;
    Create_Save_Game_Data(written);
    World_Status status = written->Get_World_Status().Get();
    status.Activate_Teleport(topology, Id("levels.ch2_under3"));
    status.Activate_Teleport(topology, Id("levels.boss_room_05"));
    written->Get_World_Status().Set(status);

    // The record's own layout: chapter, then {level id, flag, three zero bytes} per savepoint.
    std::vector<u8> expected(140, 0);
    const s32 chapter = 2;
    std::memcpy(expected.data(), &chapter, 4);
    const Savepoint* rows;
    const Savepoint* end;
    Get_Savepoint_Table(rows, end);
    for (u32 i = 0; i < 17; ++i) {
        std::memcpy(expected.data() + 4 + i * 8, &rows[i].m_level_id, 4);
        expected[4 + i * 8 + 4] = (i == 5 || i == 16) ? 1 : 0;
    }
    EXPECT_EQ(Bytes_Of(written->Get_World_Status().Get()), expected);

    Byte_Array image;
    written->Write_Image(image);
    Ref_Ptr<Save_Game_Data> read;
    Create_Save_Game_Data(read);
    ASSERT_TRUE(read->Read_Image(image.Begin(), image.End()));
    EXPECT_EQ(Bytes_Of(read->Get_World_Status().Get()), expected);
    EXPECT_TRUE(read->Get_World_Status().Get().Is_Teleport_Active(Id("levels.ch2_under3")));
}
