// The savepoint table against the built world: every level of the world's topology is loaded as the
// game builds it, and each teleporter station its spawner places must have its row (the station's
// item id is where a teleport from the world map arrives), and each row a station.
#include "Built_World_Test.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Game/Entities/Level_Obj_Defs/Teleporter_Obj.h"
#include "Game/World/World_Topology.h"
#include "Menu/Screens/Ingame/Screen_World_Map.h"
#include "System/World_Status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

class Savepoint_Stations_Test : public Built_World_Test {
protected:
    // The item ids of the teleporter stations the level's spawner places.
    std::vector<u32> Stations_Of(const std::string& level)
    {
        std::vector<u32> stations;
        Open_Level(level, 1000.0f, true);
        if (HasFatalFailure() || !m_entities)
            return stations;
        for (u32 slot = 0; slot < Entity_Manager::max_entities; ++slot)
            if (const Entity_Base* entity = m_entities->Get_Slot(slot))
                if (entity->Is_Obj_Type(Teleporter_Obj::type_id))
                    stations.push_back(entity->Get_Item_Id());
        Close_Level();
        return stations;
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
};

} // namespace

TEST_F(Savepoint_Stations_Test, Every_Station_Of_The_World_Has_Its_Savepoint_And_Every_Savepoint_A_Station)
{
    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    topology->Load(nullptr);
    Vector<Level_List_Item> levels;
    topology->Get_Level_List(levels, false);
    ASSERT_GT(levels.Size(), 5u);

    std::map<u32, std::vector<u32>> stations; // level id: station item ids
    std::map<u32, std::string> names;
    for (const Level_List_Item& level : levels) {
        SCOPED_TRACE(level.m_name.C_Str());
        stations[level.m_level_id] = Stations_Of(level.m_name.C_Str());
        ASSERT_FALSE(HasFatalFailure());
        names[level.m_level_id] = level.m_name.C_Str();
    }

    const Savepoint* begin = nullptr;
    const Savepoint* end = nullptr;
    Get_Savepoint_Table(begin, end);
    u32 levels_with_stations = 0;
    for (const auto& [level, ids] : stations) {
        if (ids.empty())
            continue;
        ++levels_with_stations;
        SCOPED_TRACE(names[level]);
        EXPECT_EQ(ids.size(), 1u) << "one station a level: the savepoint names it";
        const u32 savepoint = Get_Savepoint_Of_Level(level);
        EXPECT_EQ(savepoint, ids[0]) << "the level's savepoint is its station";
        u32 rows = 0;
        for (const Savepoint* s = begin; s != end; ++s)
            rows += s->m_level_id == level ? 1 : 0;
        EXPECT_EQ(rows, 1u);

        // The station registers itself as the game does when a player reaches it, and from
        // another level the world map then teleports onto it, without a missing-row warning.
        const int warnings = m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "Savepoints.h");
        World_Status status;
        EXPECT_TRUE(Teleporter_Obj::Register_Teleport(status, *topology, level));
        EXPECT_TRUE(status.Is_Teleport_Active(level));
        u32 destination = 0;
        const u32 elsewhere = level == names.begin()->first ? names.rbegin()->first : names.begin()->first;
        EXPECT_EQ(Resolve_World_Map_Accept(level, elsewhere, status, destination), World_Map_Accept::Teleport);
        EXPECT_EQ(destination, ids[0]);
        EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "Savepoints.h"), warnings);
    }
    EXPECT_GE(levels_with_stations, 6u) << "the world's stations";
    for (const Savepoint* s = begin; s != end; ++s) {
        if (s->m_level_id == 0)
            continue;
        SCOPED_TRACE(names.count(s->m_level_id) ? names[s->m_level_id] : "a level the world does not define");
        ASSERT_EQ(stations.count(s->m_level_id), 1u) << "a savepoint of a level of the world";
        const std::vector<u32>& ids = stations[s->m_level_id];
        EXPECT_EQ(std::count(ids.begin(), ids.end(), s->m_locator_id), 1) << "its station stands in the level";
    }
}
