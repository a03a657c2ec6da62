// Tests of the world status: teleporter activation, the latest chapter, unknown levels, and the
// record's bytes through a save and a load.
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Game/World/World_Topology.h"
#include "System/Save_Game_Data.h"
#include "System/World_Status.h"

#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Savepoints and levels are stored only as hashes, so the tests keep the readable names and hash
// them here before comparing.
u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

// Level groups given per level, as a world script would give them: any level not named is of no
// known group (8).
class Group_Topology : public World_Topology {
public:
    // Names are hashed once here, so lookups go by level id. A name given twice would keep its
    // last group.
    Group_Topology(std::initializer_list<std::pair<const char*, s32>> groups)
    {
        for (const auto& [name, group] : groups)
            m_groups[Id(name)] = group;
    }
    // The map holds plain group numbers. The base class's Get_Group_Id turns the number into the
    // id callers expect, so a level missing from the map still gets a valid id, that of group 8.
    JQZ_ORVO::u32 Get_Level_Group_Id(JQZ_ORVO::u32 level) const override
    {
        auto it = m_groups.find(level);
        return World_Topology::Get_Group_Id(it == m_groups.end() ? 8 : it->second);
    }

private:
    std::map<u32, s32> m_groups;
};

// Copies the record's raw bytes, so a comparison also covers the bytes beside each flag, which a
// check of the fields would pass over.
std::vector<u8> Bytes_Of(const World_Status& status)
{
    const u8* p = reinterpret_cast<const u8*>(&status);
    return std::vector<u8>(p, p + sizeof(status));
}

} // namespace

TEST(World_Status, The_Savepoint_Table_Names_The_Worlds_Teleporters_In_Order_And_Leaves_The_Rest_Empty)
{
    const Savepoint* begin;
    const Savepoint* end;
    Get_Savepoint_Table(begin, end);
    // Fatal on a mismatch, because the code below indexes the rows and walks to end relying on
    // this size.
    ASSERT_EQ(end - begin, 17);
    const char* const stations[][2] = {{"meadow_gate_teleporter", "levels.meadow_gate"},
                                       {"quarry_steps_teleporter", "levels.quarry_steps"},
                                       {"hollow_camp_teleporter", "levels.hollow_camp"},
                                       {"spider_arena_teleporter", "levels.spider_arena"},
                                       {"ch0_hub2_teleporter", "levels.ch0_hub2"},
                                       {"chaos_arena_teleporter", "levels.chaos_arena"}};
    // The order matters as well as the content: a status keeps its entries in step with these
    // rows, so moving a row would change which entry belongs to which level.
    for (size_t i = 0; i < std::size(stations); ++i) {
        EXPECT_EQ(begin[i].m_locator_id, Id(stations[i][0]));
        EXPECT_EQ(begin[i].m_level_id, Id(stations[i][1]));
        EXPECT_EQ(Get_Savepoint_Of_Level(Id(stations[i][1])), Id(stations[i][0]));
    }
    // With six stations in 17 rows, this walks rows 6 to 16.
    for (const Savepoint* row = begin + std::size(stations); row != end; ++row) {
        EXPECT_EQ(row->m_level_id, 0u);
        EXPECT_EQ(row->m_locator_id, 0u);
    }
    EXPECT_EQ(Get_Savepoint_Of_Level(Id("levels.nowhere")), 0u);

    // An empty row is no level's: level id 0 has neither a savepoint nor an entry.
    const World_Status fresh;
    // A plain search for id 0 would match the first empty row, row 6, so zero has to be refused
    // explicitly.
    EXPECT_EQ(Get_Savepoint_Of_Level(0), 0u);
    EXPECT_FALSE(fresh.Has_Level(0));
    for (const Savepoint* row = begin; row != begin + std::size(stations); ++row) {
        EXPECT_TRUE(fresh.Has_Level(row->m_level_id));
        EXPECT_FALSE(fresh.Is_Teleport_Active(row->m_level_id));
        // row - begin is the row's index: entry i of a fresh status already carries the level id
        // of row i, with its flag still off.
        EXPECT_EQ(fresh.m_entries[row - begin].m_level_id, row->m_level_id);
    }
    EXPECT_EQ(fresh.m_latest_chapter, 0);
}

TEST(World_Status, Activations_Raise_The_Latest_Chapter_By_Level_Group)
{
    // Chapters given to the world's levels for the test: groups 1, 4 and the boss rooms' 6.
    const Group_Topology topology{
        {"levels.meadow_gate", 1}, {"levels.quarry_steps", 4}, {"levels.hollow_camp", 6}};
    struct Step {
        const char* level;
        s32 latest_chapter;
    };
    const Step steps[] = {
        {"levels.meadow_gate", 1},
        {"levels.quarry_steps", 4},
        {"levels.hollow_camp", 4},  // boss rooms never count
        {"levels.quarry_steps", 4}, // twice changes nothing
    };
    // One status runs through every step, so each expected chapter is the highest so far: 1, then
    // 4, still 4 after group 6, and 4 again.
    World_Status status;
    for (const Step& s : steps) {
        status.Activate_Teleport(topology, Id(s.level));
        EXPECT_TRUE(status.Is_Teleport_Active(Id(s.level))) << s.level;
        EXPECT_EQ(status.m_latest_chapter, s.latest_chapter) << s.level;
    }

    // A status that only holds a boss room stays at chapter 0, and the others stay inactive.
    World_Status boss_only;
    boss_only.Activate_Teleport(topology, Id("levels.hollow_camp"));
    EXPECT_EQ(boss_only.m_latest_chapter, 0);
    EXPECT_FALSE(boss_only.Is_Teleport_Active(Id("levels.meadow_gate")));
}

TEST(World_Status, A_Level_Without_A_Savepoint_Is_Reported_And_Changes_Nothing)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    const Group_Topology topology{};
    World_Status status;
    // Taken before any call, so that a stray write by a query or by the refused activation shows
    // up as a byte difference.
    const std::vector<u8> before = Bytes_Of(status);
    const u32 unknown = Id("levels.nowhere");
    EXPECT_FALSE(status.Has_Level(unknown));
    EXPECT_FALSE(status.Is_Teleport_Active(unknown));
    status.Activate_Teleport(topology, unknown);
    EXPECT_EQ(Bytes_Of(status), before);
    // The log prints the id as a signed number, so a hash with its top bit set appears negative:
    // 0xFFFFFFFF would read -1, not 4294967295.
    const std::string id_text = std::to_string(static_cast<s32>(unknown));
    EXPECT_TRUE(log->Has_Line("Teleport info for level '<unknown>' (" + id_text +
                              ") not found in Savepoints.h. Please regenerate the file."));
    EXPECT_TRUE(log->Has_Line("Trying to activate teleport in '<unknown>' (" + id_text +
                              "), but it's not found in Savepoints.h. Please regenerate the file."));
    // Two warnings for three calls: the query and the activation report one each, and Has_Level
    // stays silent.
    EXPECT_EQ(log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "Savepoints.h"), 2);
}

TEST(World_Status, The_Record_Survives_A_Save_And_A_Load_Byte_For_Byte)
{
    const Group_Topology topology{{"levels.quarry_steps", 2}};
    Ref_Ptr<Save_Game_Data> written;
    Create_Save_Game_Data(written);
    // This is a local copy; the activations below reach the save data only through the Set that
    // follows them.
    World_Status status = written->Get_World_Status().Get();
    status.Activate_Teleport(topology, Id("levels.quarry_steps"));
    // This level is not named in the topology, so it falls into group 8. Its flag is set, but the
    // chapter stays at 2.
    status.Activate_Teleport(topology, Id("levels.hollow_camp"));
    written->Get_World_Status().Set(status);

    // The record's own layout: chapter, then {level id, flag, three zero bytes} per savepoint.
    std::vector<u8> expected(140, 0);
    const s32 chapter = 2;
    std::memcpy(expected.data(), &chapter, 4);
    const Savepoint* rows;
    const Savepoint* end;
    Get_Savepoint_Table(rows, end);
    for (u32 i = 0; i < 17; ++i) {
        // Entry i starts at byte 4 + i * 8. For i = 1 the level id fills bytes 12 to 15 and the
        // flag is byte 16; the last entry, i = 16, starts at 132 and ends the record at 140.
        std::memcpy(expected.data() + 4 + i * 8, &rows[i].m_level_id, 4);
        // Rows 1 and 2 are quarry_steps and hollow_camp, the two activated above.
        expected[4 + i * 8 + 4] = (i == 1 || i == 2) ? 1 : 0;
    }
    EXPECT_EQ(Bytes_Of(written->Get_World_Status().Get()), expected);

    Byte_Array image;
    written->Write_Image(image);
    Ref_Ptr<Save_Game_Data> read;
    // A separate, newly created object, so the activations found in it can only have come from the
    // image.
    Create_Save_Game_Data(read);
    ASSERT_TRUE(read->Read_Image(image.Begin(), image.End()));
    EXPECT_EQ(Bytes_Of(read->Get_World_Status().Get()), expected);
    EXPECT_TRUE(read->Get_World_Status().Get().Is_Teleport_Active(Id("levels.quarry_steps")));
}

// Reading fills an empty entry from the table row of the same index, unless that row's level
// already stands in another entry. Entries that hold a level keep both level and flag.
TEST(World_Status, A_Status_Saved_With_Fewer_Rows_Gains_The_Rows_Added_Since_As_It_Is_Read)
{
    const Savepoint* rows;
    const Savepoint* end;
    Get_Savepoint_Table(rows, end);
    const Group_Topology topology{{"levels.meadow_gate", 1}};
    struct Case {
        const char* what;
        // Entries 3 and on as the older save left them: empty, except one that may hold a level.
        u32 moved_entry;
        // Used only when moved_entry is not 0; zero there means that no level was moved, so entry
        // 0 cannot serve as the moved one.
        u32 moved_row;
    };
    const Case cases[] = {
        {"the rows after the first three empty", 0, 0},
        {"a row's level already in another entry", 9, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World_Status old;
        old.Activate_Teleport(topology, Id("levels.meadow_gate"));
        // Entries 0 to 2 keep their levels, and meadow_gate in entry 0 stays active.
        for (u32 i = 3; i < World_Status::Savepoint_Count; ++i)
            old.m_entries[i] = World_Status::Entry{0, 0, {0, 0, 0}};
        if (c.moved_entry != 0)
            old.m_entries[c.moved_entry] = World_Status::Entry{rows[c.moved_row].m_level_id, 1, {0, 0, 0}};
        Ref_Ptr<Save_Game_Data> written;
        Create_Save_Game_Data(written);
        written->Get_World_Status().Set(old);
        Byte_Array image;
        written->Write_Image(image);

        Ref_Ptr<Save_Game_Data> read;
        Create_Save_Game_Data(read);
        ASSERT_TRUE(read->Read_Image(image.Begin(), image.End()));
        const World_Status status = read->Get_World_Status().Get();
        EXPECT_TRUE(status.Is_Teleport_Active(Id("levels.meadow_gate"))) << "what was active stays so";
        EXPECT_EQ(status.m_latest_chapter, 1);
        // In the second case entry 9 keeps the level of row 4, so entry 4 must stay empty, while
        // entries 3 and 5 are filled from their rows. Row 9 is itself empty, so no station loses
        // its place.
        for (u32 i = 0; i < World_Status::Savepoint_Count; ++i) {
            SCOPED_TRACE(i);
            if (c.moved_entry != 0 && i == c.moved_row) {
                EXPECT_EQ(status.m_entries[i].m_level_id, 0u) << "no level stands twice";
                continue;
            }
            EXPECT_EQ(status.m_entries[i].m_level_id, i == c.moved_entry && c.moved_entry != 0
                                                           ? rows[c.moved_row].m_level_id
                                                           : rows[i].m_level_id);
        }
        for (const Savepoint* row = rows; row != end; ++row) {
            if (row->m_level_id != 0) {
                EXPECT_TRUE(status.Has_Level(row->m_level_id)) << "every station can be registered";
            }
        }
        // Row 4 is new and inactive in the first case. In the second its level was stored active
        // in entry 9, so the flag must be found by level id, not by row index.
        EXPECT_EQ(status.Is_Teleport_Active(rows[4].m_level_id), c.moved_entry != 0) << "a new row starts inactive";
    }
}
