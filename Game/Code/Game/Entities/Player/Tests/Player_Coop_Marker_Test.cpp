// The co-op marker: shown over the local player of a co-op game only, hidden through a hard pause
// and back after it; a soft pause keeps it. The revive ring: shown around a fallen co-op player,
// growing in, and gone again after the revive.
#include "Player_Test_Support.h"

#include "Game/Entities/Proto/Protoscene_Helper.h"

#include <cmath>

using namespace Player_Test;

namespace {

using Player_Coop_Marker_Test = Player_Fixture;

} // namespace

TEST_F(Player_Coop_Marker_Test, Only_The_Local_Player_Of_A_Coop_Game_Carries_The_Marker)
{
    struct Row {
        bool coop;
        bool first;
        bool second;
    };
    for (const Row& row : {Row{false, false, false}, Row{true, true, false}}) {
        SCOPED_TRACE(row.coop);
        TearDown();
        SetUp();
        Spawn({0.0f, 0.0f}, row.coop);
        Run(2);
        EXPECT_EQ(Player(0).Is_Coop_Marker_Shown(), row.first);
        if (row.coop) {
            EXPECT_EQ(Player(1).Is_Coop_Marker_Shown(), row.second);
        }
    }
}

TEST_F(Player_Coop_Marker_Test, A_Hard_Pause_Hides_The_Marker_Until_The_Game_Goes_On)
{
    struct Step {
        bool pause;
        bool hard;
        bool shown;
    };
    const Step steps[] = {
        {true, false, true},  // the pause menu of a soft pause leaves it
        {false, false, true},
        {true, true, false},  // hidden while hard-paused
        {false, true, true},  // and back after
    };
    Spawn({0.0f, 0.0f}, true);
    Run(2);
    for (const Step& step : steps) {
        for (JQZ_ORVO::u32 i = 0; i < 2; ++i)
            step.pause ? Player(i).Pause_Game(step.hard) : Player(i).Unpause_Game(step.hard);
        EXPECT_EQ(Player(0).Is_Coop_Marker_Shown(), step.shown) << step.pause << step.hard;
        EXPECT_FALSE(Player(1).Is_Coop_Marker_Shown()) << "the partner never carries it";
    }
}

TEST_F(Player_Coop_Marker_Test, The_Revive_Ring_Grows_Around_A_Fallen_Coop_Player_And_Goes_After_The_Revive)
{
    struct Row {
        bool coop;
        float alpha_after_half_a_second;
    };
    for (const Row& row : {Row{true, 0.4f}, Row{false, 0.0f}}) {
        SCOPED_TRACE(row.coop);
        TearDown();
        SetUp();
        Add_Floor();
        Spawn({0.0f, 0.0f}, row.coop);
        Run(5);
        Player_Actor& fallen = Player(row.coop ? 1 : 0);
        const auto ring_shown = [&] { return fallen.Get_Revive_Indicator()->Get_Mesh_Data().Is_Visible(); };
        EXPECT_FALSE(ring_shown()) << "standing: no ring";
        Damage_Info lethal = Default_Damage_Info();
        lethal.m_damage = 10.0f;
        lethal.m_damage_type = 8 | 0x40;
        fallen.Post_Damage(lethal);
        ASSERT_FALSE(fallen.Is_Alive());
        Run(30);
        EXPECT_NEAR(fallen.Get_Revive_Alpha(), row.alpha_after_half_a_second, 0.02f);
        EXPECT_EQ(ring_shown(), row.coop);
        if (!row.coop)
            continue;
        fallen.Revive();
        Run(20);
        EXPECT_TRUE(ring_shown()) << "it shrinks away";
        Run(60);
        EXPECT_EQ(fallen.Get_Revive_Alpha(), 0.0f);
        EXPECT_FALSE(ring_shown());
    }
}
