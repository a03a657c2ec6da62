// The arcade score's timing: the clock's whole seconds, the roll of a score, the multiplier's
// pulse, the popups' lifetimes and pool, and products that would wrap in 32 bits.
#include "Menus/Arcade_Score.h"

#include <gtest/gtest.h>

#include <climits>

TEST(Arcade_Score_Test, Seconds_Left_Take_Whole_Seconds_Of_Each)
{
    // The limit and the clock are cut to whole seconds before they are subtracted: 90 - 89 = 1,
    // where cutting the difference of 0.4 would give 0.
    Arcade_Score score(1);
    score.Set_Time_Limit(90.0f);
    score.Set_Clock(89.6f);
    EXPECT_EQ(1, score.Get_Seconds_Left());
    // Past the limit the result goes negative instead of stopping at 0: 90 - 95 = -5.
    score.Set_Clock(95.0f);
    EXPECT_EQ(-5, score.Get_Seconds_Left());
}

TEST(Arcade_Score_Test, A_Score_Rolls_To_Its_Value_In_0_8_Seconds)
{
    Arcade_Score score(1);
    // Two raises take the multiplier from 1 to 3, so the 100 points below count as 300.
    score.Change_Multiplier(0, 0);
    score.Change_Multiplier(0, 0);
    score.Add_Score(0, 100, 0, 0, 0, 1, true, false);
    EXPECT_EQ(300u, score.Get_Score(0));
    EXPECT_EQ(0u, score.Get_Displayed_Score(0));
    score.Update(0.4f, true);
    EXPECT_EQ(150u, score.Get_Displayed_Score(0));
    // At 0.7 s the roll is still short of 300; the next update passes 0.8 s and must stop at the
    // value, not overshoot.
    score.Update(0.3f, true);
    EXPECT_LT(score.Get_Displayed_Score(0), 300u);
    score.Update(0.2f, true);
    EXPECT_EQ(300u, score.Get_Displayed_Score(0));
    // A new roll starts from what is shown.
    score.Add_Score(0, 100, 0, 0, 0, 1, false, false);
    // The second 100 is added without the multiplier, making 400; halfway through the new roll
    // from 300 the display reads 350.
    score.Update(0.4f, true);
    EXPECT_EQ(350u, score.Get_Displayed_Score(0));
}

TEST(Arcade_Score_Test, The_Top_Multiplier_Hides_Its_Bar_Once_The_Pulse_Decays)
{
    Arcade_Score score(1);
    for (int i = 0; i < 9; ++i)
        score.Change_Multiplier(0, 0);
    EXPECT_EQ(10u, score.Get_Multiplier(0));
    EXPECT_EQ(1.0f, score.Get_Pulse(0));
    int updates = 0;
    // The cap of 1000 makes a bar that never hides fail the check below instead of hanging the
    // test.
    while (score.Is_Bar_Shown(0) && updates < 1000) {
        score.Update(1.0f / 60.0f, false);
        ++updates;
    }
    // 0.98^n falls to 0.2 after about 80 updates.
    EXPECT_NEAR(80, updates, 1);
    // At 10 another rise changes nothing: no pulse.
    score.Change_Multiplier(0, 0);
    EXPECT_LT(score.Get_Pulse(0), 0.2f);
    // Unlike the 0 used to raise it, a 6 here drops the multiplier from 10 straight back to 1.
    score.Change_Multiplier(0, 6);
    EXPECT_EQ(1u, score.Get_Multiplier(0));
}

TEST(Arcade_Score_Test, Popup_Lifetimes)
{
    struct Row {
        int kind;
        long long points;
        float seconds;
    } rows[] = {{3, 60000, 4.0f}, {1, 60000, 1.0f}, {4, 20000, 1.5f}, {4, 9999, 1.0f}, {5, -70000, 1.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << " " << r.points);
        EXPECT_EQ(r.seconds, Arcade_Score::Popup_Lifetime(r.kind, r.points));
    }
    Arcade_Score score(1);
    // Kind 3 with 60000 points lives 4 seconds, so the popup must survive 3.9 and be gone at 4.1.
    // The direction passed as -0.5 is stored as its sign, -1.
    score.Add_Score(0, 60000, 3, 1, 2, -0.5f, false, true);
    const Arcade_Score::Popup& popup = score.Get_Popup(0);
    EXPECT_EQ(-1.0f, popup.direction);
    score.Update(3.9f, false);
    EXPECT_TRUE(popup.active);
    score.Update(0.2f, false);
    EXPECT_FALSE(popup.active);
}

TEST(Arcade_Score_Test, A_Seventeenth_Popup_Replaces_The_Oldest)
{
    Arcade_Score score(1);
    for (int i = 0; i < Arcade_Score::Max_Popups; ++i) {
        score.Add_Score(0, 1000 + i, 4, 0, 0, 1, false, true);
        // Each popup is aged a little before the next is added, so slot 0 is clearly the oldest
        // when the pool is full.
        score.Update(0.01f, false);
    }
    score.Add_Score(0, 7, 4, 0, 0, 1, false, true);
    EXPECT_EQ(7, score.Get_Popup(0).points);
    EXPECT_EQ(1001, score.Get_Popup(1).points);
}

TEST(Arcade_Score_Test, Products_Past_32_Bits_Are_Held_To_The_32_Bit_Range)
{
    Arcade_Score score(1);
    for (int i = 0; i < 9; ++i)
        score.Change_Multiplier(0, 0);
    // Ten times INT_MAX / 2 is 10737418230, which wrapped to 32 bits would read 2147483638, just
    // below the expected INT_MAX.
    score.Add_Score(0, INT_MAX / 2, 6, 0, 0, 1, true, true);
    EXPECT_EQ(static_cast<unsigned long long>(INT_MAX), score.Get_Score(0));
    EXPECT_EQ(INT_MAX, score.Get_Popup(0).points);
    score.Add_Score(0, INT_MIN / 2, 6, 0, 0, 1, true, true);
    // INT_MAX plus INT_MIN is -1, so the total has to stop at 0; an unsigned score would otherwise
    // turn huge.
    EXPECT_EQ(0u, score.Get_Score(0));
    EXPECT_EQ(INT_MIN, score.Get_Popup(1).points);
}
