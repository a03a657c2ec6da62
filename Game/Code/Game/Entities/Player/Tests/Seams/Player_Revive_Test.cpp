// A co-op player's chance to revive its partner: the doom runs only once the partner fell, strikes
// when its time is out, and ends when the player starts the revive or falls itself.
#include "Game/Entities/Player/Player_Revive.h"

#include <gtest/gtest.h>

TEST(Player_Revive_Test, The_Doom_Runs_From_The_Partners_Fall_Until_Its_Time_Is_Out)
{
    Player_Revive revive(3.0f, 5.0f);
    EXPECT_FALSE(revive.Run_Down(10.0f)) << "no fall, no doom";
    EXPECT_EQ(revive.Get_Doom_Timer(), 3.0f) << "and its time does not run";
    EXPECT_FALSE(revive.May_Revive());

    revive.Begin(2.0f);
    EXPECT_TRUE(revive.May_Revive());
    EXPECT_FALSE(revive.Run_Down(1.0f));
    EXPECT_FALSE(revive.Run_Down(1.0f)) << "at zero the time is not out yet";
    EXPECT_TRUE(revive.Run_Down(0.5f));
    EXPECT_TRUE(revive.Is_Doomed()) << "the caller decides when the doom strikes";
    revive.Expire();
    EXPECT_FALSE(revive.Is_Doomed());
    EXPECT_FALSE(revive.Run_Down(1.0f));
}

TEST(Player_Revive_Test, Ending_Or_Clearing_The_Chance)
{
    struct Case {
        const char* name;
        void (*act)(Player_Revive&);
        bool blocked_after;
    };
    const Case cases[] = {
        {"the revive starts or the player falls", [](Player_Revive& r) { r.End(); }, true},
        {"a cleared doom lets the partner revive again", [](Player_Revive& r) { r.Clear(); }, false},
    };
    for (const Case& c : cases) {
        Player_Revive revive(3.0f, 5.0f);
        revive.Set_Blocked(true);
        revive.Begin(2.0f);
        c.act(revive);
        EXPECT_FALSE(revive.Is_Doomed()) << c.name;
        EXPECT_FALSE(revive.May_Revive()) << c.name;
        EXPECT_FALSE(revive.Run_Down(5.0f)) << c.name;
        EXPECT_EQ(revive.Is_Blocked(), c.blocked_after) << c.name;
    }
}
