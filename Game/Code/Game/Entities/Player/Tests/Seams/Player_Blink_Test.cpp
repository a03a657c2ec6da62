// A character's blink: its kind lasts its seconds, and while it runs the figure flashes red on
// every other phase; when the kind runs out the flashing stops with the colour cleared.
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Player/Player_Blink.h"

#include <gtest/gtest.h>

TEST(Player_Blink_Test, Flashes_Alternately_While_Its_Kind_Lasts_Then_Clears_The_Colour)
{
    const float phase = g_inv_flash_time;
    Player_Blink blink;
    Player_Blink::Flash flash{-1.0f, -1.0f};
    EXPECT_FALSE(blink.Update_Phase(phase, flash)) << "no blink, no flashing";

    blink.Start(7, 4.5f * phase, true);
    EXPECT_TRUE(blink.Is_Running());
    EXPECT_FALSE(blink.Update_Phase(0.5f * phase, flash)) << "within the first phase";
    // Each full phase flips the red between half and none, alpha full.
    const float reds[] = {0.5f, 0.0f, 0.5f, 0.0f};
    for (float red : reds) {
        blink.Update_Timer(phase);
        ASSERT_TRUE(blink.Update_Phase(phase, flash));
        EXPECT_EQ(flash.red, red);
        EXPECT_EQ(flash.alpha, 1.0f);
    }
    EXPECT_EQ(blink.Get_Kind(), 7u);
    blink.Update_Timer(phase);
    EXPECT_EQ(blink.Get_Kind(), Player_Blink::kind_none) << "its seconds ran out";
    ASSERT_TRUE(blink.Update_Phase(phase, flash));
    EXPECT_EQ(flash.red, 0.0f);
    EXPECT_EQ(flash.alpha, 0.0f);
    EXPECT_FALSE(blink.Is_Running());
}

TEST(Player_Blink_Test, Stop_Ends_The_Kind_At_Once_And_The_Flashing_At_Its_Next_Step)
{
    Player_Blink blink;
    blink.Start(4, 10.0f, true);
    blink.Stop();
    EXPECT_EQ(blink.Get_Kind(), Player_Blink::kind_none);
    EXPECT_EQ(blink.Get_Time(), 0.0f);
    EXPECT_TRUE(blink.Is_Running());
    Player_Blink::Flash flash{};
    EXPECT_TRUE(blink.Update_Phase(0.0f, flash));
    EXPECT_FALSE(blink.Is_Running());
}
