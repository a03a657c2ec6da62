// Teleporters: the level's registration in the world status, once, tried again after a failure;
// the portal for players with the map-teleport ability and the ready effect while all stand on it.
#include "Station_Test_Support.h"

#include "Game/Entities/Level_Obj_Defs/Teleporter_Obj.h"
#include "Game/World_Topology.h"
#include "System/World_Status.h"

#include <cstring>
#include <deque>

using namespace JQZ_ORVO;
using namespace Station_Test;

namespace {

/// A teleporter whose registrations answer from a script of results (then true) and are counted.
class Scripted_Teleporter : public Teleporter_Obj {
public:
    using Teleporter_Obj::Teleporter_Obj;
    // Used from the front, one result per attempt. With {false, true} the first attempt fails, the
    // second succeeds, and later ones succeed because the script is empty.
    std::deque<bool> m_results;
    int m_attempts = 0;

protected:
    // Replaces the real registration, so the entry tests control success and failure without a
    // world status.
    bool Register_Level_Teleport() override
    {
        ++m_attempts;
        if (m_results.empty())
            return true;
        const bool result = m_results.front();
        m_results.pop_front();
        return result;
    }
};

class Teleporter_Test : public Station_Fixture {
protected:
    // The station is built directly instead of being placed, so it must be given its level
    // services and initialized by hand.
    Scripted_Teleporter& Make(bool coop)
    {
        Spawn({0.0f, 0.5f}, coop);
        m_station = std::make_unique<Scripted_Teleporter>(900, Vec2{0.0f, 0.0f}, 0.0f);
        m_station->Set_Level(&m_level_services);
        m_station->Initialize();
        return *m_station;
    }
    void TearDown() override
    {
        // The station goes first, while the level services it was given are still set up.
        m_station.reset();
        Station_Fixture::TearDown();
    }
    std::unique_ptr<Scripted_Teleporter> m_station;
};

// Registration is a static function working on the status passed in, so no fixture or players are
// needed.
TEST(Teleporter_Registration, A_Savepoint_Level_Is_Registered_And_Any_Other_Refused)
{
    const World_Topology topology;
    const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.quarry_steps");
    World_Status status;
    EXPECT_TRUE(Teleporter_Obj::Register_Teleport(status, topology, level));
    EXPECT_TRUE(status.Is_Teleport_Active(level));

    // The copy is taken after the successful registration, so the comparison also shows that a
    // refusal leaves the active teleport in place.
    const World_Status before = status;
    EXPECT_FALSE(Teleporter_Obj::Register_Teleport(status, topology, JQZ_Core_Dec_2005::Generate_MiniMD5("levels.meadow")));
    EXPECT_EQ(std::memcmp(&before, &status, sizeof(status)), 0) << "nothing changed";
}

TEST_F(Teleporter_Test, The_First_Entry_Registers_Once_And_A_Failed_Registration_Is_Tried_Again)
{
    auto& station = Make(false);
    station.m_results = {false, true};
    station.Set_Player_Inside(Player(0), true);
    EXPECT_EQ(station.m_attempts, 1);
    EXPECT_EQ(station.Get_Flags() & Teleporter_Obj::flag_activated, 0u) << "not marked after a failure";
    EXPECT_GE(Logged("Enter teleporter"), 1);

    // Leaving and coming back makes a new entry. The flag is still clear after the failure, so
    // this entry tries again.
    station.Set_Player_Inside(Player(0), false);
    station.Set_Player_Inside(Player(0), true);
    EXPECT_EQ(station.m_attempts, 2);
    EXPECT_NE(station.Get_Flags() & Teleporter_Obj::flag_activated, 0u);

    // The flag is now set, so a third entry must not raise the attempt count.
    station.Set_Player_Inside(Player(0), false);
    station.Set_Player_Inside(Player(0), true);
    EXPECT_EQ(station.m_attempts, 2) << "registered once";
}

TEST_F(Teleporter_Test, The_Portal_Needs_The_Ability_And_The_Ready_Effect_Every_Living_Player_On_It)
{
    auto& station = Make(true);
    station.Set_Player_Inside(Player(0), true);
    EXPECT_FALSE(station.Is_Portal_Shown()) << "no map-teleport ability yet";
    EXPECT_FALSE(station.Is_Ready());

    Player(0).Grant_Ability(Teleporter_Obj::ability_map_teleport);
    Player(1).Grant_Ability(Teleporter_Obj::ability_map_teleport);
    // The abilities were granted while player 0 was already standing there. Stepping off and on
    // gives the station a fresh entry that can see them.
    station.Set_Player_Inside(Player(0), false);
    station.Set_Player_Inside(Player(0), true);
    EXPECT_TRUE(station.Is_Portal_Shown());
    EXPECT_FALSE(station.Is_Ready_Shown()) << "the partner is not on it";

    station.Set_Player_Inside(Player(1), true);
    EXPECT_TRUE(station.Is_Ready());
    EXPECT_TRUE(station.Is_Ready_Shown());

    station.Set_Player_Inside(Player(0), false);
    EXPECT_FALSE(station.Is_Ready_Shown()) << "stops when either steps off";
    // Player 1 never stepped off, so only being dead keeps the ready effect from showing when
    // player 0 returns.
    Player(1).Set_Alive(false);
    station.Set_Player_Inside(Player(0), true);
    EXPECT_FALSE(station.Is_Ready_Shown()) << "a dead partner is not ready";

    // Both players are now alive and inside, but nobody enters again. The ready effect can
    // therefore return only through the check made in Screen_Activate.
    Player(1).Set_Alive(true);
    station.Screen_Deactivate();
    EXPECT_FALSE(station.Is_Portal_Shown());
    station.Screen_Activate();
    EXPECT_TRUE(station.Is_Portal_Shown()) << "shown again on screen";
    EXPECT_TRUE(station.Is_Ready_Shown()) << "re-evaluated on screen";
    EXPECT_TRUE(station.Is_Shown_On_Map());
}

TEST_F(Teleporter_Test, It_Breathes_Between_Full_Brightness_And_Sixty_Percent_Grey)
{
    auto& station = Make(false);
    // The limits start at opposite ends, so the first sample moves both and the loop then widens
    // the range.
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        station.Update_Graphics(Dt);
        lowest = std::min(lowest, station.Get_Color()[0]);
        highest = std::max(highest, station.Get_Color()[0]);
        EXPECT_FLOAT_EQ(station.Get_Color()[3], 1.0f);
    }
    // The tolerance is there because frames sample the cycle at steps and may miss its exact
    // extremes.
    EXPECT_NEAR(lowest, 0.6f, 0.01f);
    EXPECT_NEAR(highest, 1.0f, 0.01f);
}

} // namespace
