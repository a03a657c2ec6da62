// The arcade score's timing: the clock's whole seconds, the roll of a score, the multiplier's
// pulse, the popups' lifetimes and pool, and products that would wrap in 32 bits; and what it
// draws: the time, the scores, the multipliers with their bars, and the popups.
#include "Game/Arcade_Score.h"
#include "Game/Overlay/Text_Color.h"

#include <gtest/gtest.h>


#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

/// A score in an arcade game (or not) whose world is the screen.
class Test_Score : public Arcade_Score {
public:
    // Drives Arcade_Score through a subclass that replaces its four links to the game: whether
    // points count, where a world point shows, who the local player is and how a sound plays. Each
    // test sets up a fresh score, changes it, and calls Update with chosen seconds before reading
    // the rolled values, popups or shown texts. The second argument of Update stands for a
    // cutscene, which hides the texts and bars but not the popups.
    explicit Test_Score(JQZ_ORVO::u32 players) : Arcade_Score(players) {}
    bool arcade = true;
    JQZ_ORVO::u32 local = 0;
    // Sound events in the order they were played, kept so a test can compare the whole list.
    std::vector<JQZ_ORVO::s32> sounds;

protected:
    bool Is_Score_Game() const override { return arcade; }
    // World coordinates pass through unchanged, so the popup positions expected below can be
    // worked out directly from the x and y given to Add_Score.
    JQZ_ORVO::Vec2 Project(float x, float y) const override { return {x, y}; }
    JQZ_ORVO::u32 Local_Player() const override { return local; }
    void Play_Sound(JQZ_ORVO::s32 event) override { sounds.push_back(event); }
};

// The reference to an array of four makes the compiler reject a colour of another size; the
// tolerance absorbs float rounding in the computed sums.
void Expect_Colour(const float (&colour)[4], float r, float g, float b, float a)
{
    EXPECT_NEAR(r, colour[0], 1e-5f);
    EXPECT_NEAR(g, colour[1], 1e-5f);
    EXPECT_NEAR(b, colour[2], 1e-5f);
    EXPECT_NEAR(a, colour[3], 1e-5f);
}

} // namespace

// Limit and clock each lose their fraction before the subtraction: 90 - 89 = 1, where cutting the
// difference of 0.4 would give 0. Past the limit the result goes negative, 90 - 95 = -5.
TEST(Arcade_Score_Test, Seconds_Left_Take_Whole_Seconds_Of_Each)
{
    Test_Score score(1);
    score.Set_Time_Limit(90.0f);
    score.Set_Clock(89.6f);
    EXPECT_EQ(1, score.Get_Seconds_Left());
    score.Set_Clock(95.0f);
    EXPECT_EQ(-5, score.Get_Seconds_Left());
}

// A game without a time limit runs against the largest float: the seconds stay in range.
TEST(Arcade_Score_Test, Seconds_Left_Without_A_Limit_Stay_In_Range)
{
    Test_Score score(1);
    score.Set_Time_Limit(FLT_MAX);
    score.Set_Clock(12.5f);
    // The limit is held to 1000000000 before the clock's whole 12 seconds come off, so FLT_MAX is
    // not converted to an integer it cannot fit.
    EXPECT_EQ(1000000000 - 12, score.Get_Seconds_Left());
    score.Set_Time_Limit(std::nanf(""));
    // A limit that is not a number counts as 0, leaving 0 - 12.
    EXPECT_EQ(-12, score.Get_Seconds_Left());
}

// Two rises take the multiplier from 1 to 3, so 100 points become 300. The roll is linear: 0.4 of
// 0.8 seconds shows 150, 0.7 is still short of 300, and 0.9 has reached it.
TEST(Arcade_Score_Test, A_Score_Rolls_To_Its_Value_In_0_8_Seconds)
{
    Test_Score score(1);
    score.Change_Multiplier(0, 0);
    score.Change_Multiplier(0, 0);
    score.Add_Score(0, 100, 0, 0, 0, 1, true, false);
    EXPECT_EQ(300, score.Get_Score(0));
    EXPECT_EQ(0, score.Get_Displayed_Score(0));
    score.Update(0.4f, true);
    EXPECT_EQ(150, score.Get_Displayed_Score(0));
    score.Update(0.3f, true);
    EXPECT_LT(score.Get_Displayed_Score(0), 300);
    score.Update(0.2f, true);
    EXPECT_EQ(300, score.Get_Displayed_Score(0));
    // A new roll starts from what is shown.
    score.Add_Score(0, 100, 0, 0, 0, 1, false, false);
    // This gain was added without the multiplier, so the roll runs from 300 to 400 and its middle
    // is 350.
    score.Update(0.4f, true);
    EXPECT_EQ(350, score.Get_Displayed_Score(0));
}

TEST(Arcade_Score_Test, The_Top_Multiplier_Hides_Its_Bar_Once_The_Pulse_Decays)
{
    Test_Score score(1);
    // The multiplier starts at 1, so nine rises reach 10.
    for (int i = 0; i < 9; ++i)
        score.Change_Multiplier(0, 0);
    EXPECT_EQ(10u, score.Get_Multiplier(0));
    EXPECT_EQ(1.0f, score.Get_Pulse(0));
    int updates = 0;
    // The cap of 1000 ends the loop even if the bar never hides; the count check below then
    // reports the failure.
    while (score.Is_Bar_Shown(0) && updates < 1000) {
        score.Update(1.0f / 60.0f, false);
        ++updates;
    }
    // 0.98^n falls to 0.2 after about 80 updates.
    EXPECT_NEAR(80, updates, 1);
    // At 10 another rise changes nothing: no pulse.
    score.Change_Multiplier(0, 0);
    EXPECT_LT(score.Get_Pulse(0), 0.2f);
    // Reason 6 lowers the multiplier, here from 10 straight to 1.
    score.Change_Multiplier(0, 6);
    EXPECT_EQ(1u, score.Get_Multiplier(0));
}

// Kind and points decide together: 60000 points last 4 seconds as kind 3 but 1 second as kind 1,
// and kind 4 gets 1.5 seconds at 20000 but 1 at 9999.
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
    Test_Score score(1);
    score.Add_Score(0, 60000, 3, 1, 2, -0.5f, false, true);
    // Bound by reference, so the checks after each update see the pool's own entry change.
    const Arcade_Score::Popup& popup = score.Get_Popup(0);
    // Only the sign of the direction is kept: -0.5 becomes -1.
    EXPECT_EQ(-1.0f, popup.direction);
    score.Update(3.9f, false);
    EXPECT_TRUE(popup.active);
    score.Update(0.2f, false);
    EXPECT_FALSE(popup.active);
}

TEST(Arcade_Score_Test, A_Seventeenth_Popup_Replaces_The_Oldest)
{
    Test_Score score(1);
    for (int i = 0; i < Arcade_Score::Max_Popups; ++i) {
        score.Add_Score(0, 1000 + i, 4, 0, 0, 1, false, true);
        // The short step gives each popup a different age, making entry 0 the oldest, while all of
        // them stay within their 1 second of life.
        score.Update(0.01f, false);
    }
    score.Add_Score(0, 7, 4, 0, 0, 1, false, true);
    EXPECT_EQ(7, score.Get_Popup(0).points);
    // The neighbour keeps its 1000 + 1 points, which shows that just one entry was replaced.
    EXPECT_EQ(1001, score.Get_Popup(1).points);
}

// At multiplier 10 both products leave the 32-bit range and are held at INT_MAX and INT_MIN. The
// score then adds the held values, and INT_MAX + INT_MIN is -1.
TEST(Arcade_Score_Test, Products_Past_32_Bits_Are_Held_To_The_32_Bit_Range)
{
    Test_Score score(1);
    for (int i = 0; i < 9; ++i)
        score.Change_Multiplier(0, 0);
    score.Add_Score(0, INT_MAX / 2, 6, 0, 0, 1, true, true);
    EXPECT_EQ(INT_MAX, score.Get_Score(0));
    EXPECT_EQ(INT_MAX, score.Get_Popup(0).points);
    score.Add_Score(0, INT_MIN / 2, 6, 0, 0, 1, true, true);
    EXPECT_EQ(-1, score.Get_Score(0));
    EXPECT_EQ(INT_MIN, score.Get_Popup(1).points);
}

// Past 2^24 points a float no longer holds every score: the roll takes the difference exactly and
// only then as a float, so a small gain on a large score rolls by its own size.
TEST(Arcade_Score_Test, A_Roll_On_A_Score_Past_2_To_The_24_Moves_By_The_Difference)
{
    struct Case {
        std::vector<JQZ_ORVO::s32> before; ///< rolled in fully first
        JQZ_ORVO::s32 gain;
        JQZ_ORVO::s64 halfway; ///< shown 0.4 s into the gain's roll
    };
    const std::vector<Case> cases = {
        // Each side alone as a float: 20000004 - 20000000 = 4, which would show 20000003.
        {{20000001}, 3, 20000002},
        {{20000001}, -3, 20000000},
        {{-20000001}, -3, -20000002},
        // Floats are 512 apart there: the gain would vanish or jump.
        {{INT_MAX, INT_MAX, INT_MAX}, 101, 3LL * INT_MAX + 50},
        {{INT_MIN, INT_MIN, INT_MIN}, 7, 3LL * INT_MIN + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.halfway);
        Test_Score score(1);
        JQZ_ORVO::s64 total = 0;
        // One second outlasts the 0.8 second roll, so each amount has settled before the next.
        // Totals beyond 32 bits are built from several additions because one call takes a 32-bit
        // amount.
        for (JQZ_ORVO::s32 points : c.before) {
            score.Add_Score(0, points, 6, 0, 0, 1, false, false);
            score.Update(1.0f, true);
            total += points;
        }
        // Guards the table itself: a smaller total would still fit a float exactly and prove
        // nothing.
        ASSERT_GT(std::llabs(total), 1LL << 24);
        ASSERT_EQ(total, score.Get_Displayed_Score(0));
        score.Add_Score(0, c.gain, 6, 0, 0, 1, false, false);
        score.Update(0.4f, true);
        // Half of an odd gain loses its fraction toward 0: 3 moves the display by 1, -3 by -1 and
        // 101 by 50.
        EXPECT_EQ(c.halfway, score.Get_Displayed_Score(0));
        score.Update(0.5f, true);
        EXPECT_EQ(total + c.gain, score.Get_Displayed_Score(0));
    }
}

// Penalties take a score below 0: it rolls down past 0 and shows its sign.
TEST(Arcade_Score_Test, Penalties_Take_The_Score_Below_Zero)
{
    struct Case {
        std::vector<JQZ_ORVO::s32> points;
        JQZ_ORVO::s64 score;
        JQZ_ORVO::s64 halfway;  ///< shown 0.4 s into the last roll
        const char* text;
    };
    const std::vector<Case> cases = {
        {{-250}, -250, -125, "-250"},
        {{100, -400}, -300, -100, "-300"},
        {{-100, 40}, -60, -80, "-60"},
    };
    for (const Case& c : cases) {
        Test_Score score(1);
        for (size_t i = 0; i < c.points.size(); ++i) {
            if (i > 0)
                score.Update(1.0f, false); // the last roll ends first
            score.Add_Score(0, c.points[i], 6, 0, 0, 1, false, false);
        }
        EXPECT_EQ(c.score, score.Get_Score(0));
        // Half of the last roll, measured from the settled score before it: 100 with -400 shows
        // 100 - 200 = -100, and -100 with 40 shows -100 + 20 = -80.
        score.Update(0.4f, false);
        EXPECT_EQ(c.halfway, score.Get_Displayed_Score(0));
        score.Update(0.5f, false);
        EXPECT_EQ(c.score, score.Get_Displayed_Score(0));
        EXPECT_EQ(c.text, score.Get_Score_Text(0).text);
    }
}

TEST(Arcade_Score_Draw_Test, The_Time_Shows_Minutes_And_Seconds_Left_Red_Once_Past)
{
    struct Row {
        float played;
        const char* text;
        // Expected texts follow the whole-second rule: 215 played against 90 leaves -125, written
        // as a sign, 2 minutes and 05.
        bool red;
    } rows[] = {{89.6f, "0:01", false}, {95.0f, "-0:05", true}, {0.0f, "1:30", false}, {215.0f, "-2:05", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Test_Score score(1);
        score.Set_Time_Limit(90.0f);
        score.Set_Clock(r.played);
        // A step of zero seconds is enough to refresh the shown text.
        score.Update(0.0f, false);
        const Arcade_Score::Shown_Text& time = score.Get_Time_Text();
        EXPECT_TRUE(time.visible);
        EXPECT_EQ(r.text, time.text);
        const Text_Color& expected = r.red ? Text_Color::Red : Text_Color::Default;
        EXPECT_EQ(expected.r, time.colour[0]);
        EXPECT_EQ(expected.g, time.colour[1]);
    }
}

TEST(Arcade_Score_Draw_Test, Scores_Multipliers_And_Bars_Follow_The_Players)
{
    Test_Score score(1);
    score.Change_Multiplier(0, 0);
    score.Change_Multiplier(0, 0);
    score.Set_Multiplier_Bar(0, 0.25f);
    score.Add_Score(0, 100, 0, 0, 0, 1, true, false);
    // The full second settles the score at 300, yet the pulse drops only to 0.98, because it
    // decays once per update whatever the step's length.
    score.Update(1.0f, false);
    EXPECT_EQ("300", score.Get_Score_Text(0).text);
    Expect_Colour(score.Get_Score_Text(0).colour, 0.5f, 0.38f, 0.16f, 1.0f);
    EXPECT_FALSE(score.Get_Score_Text(1).visible) << "one player";

    // Multiplier 3 just risen: pulse 0.98 after the update.
    const float p = 0.98f;
    const Arcade_Score::Shown_Text& multiplier = score.Get_Multiplier_Text(0);
    EXPECT_EQ("3x", multiplier.text);
    // Red is 0.32 + 0.294 + 0.12 = 0.734. The last term grows with the multiplier: 0.12 at 3 here
    // and 0.4 at 10 further down, 0.04 for each step.
    Expect_Colour(multiplier.colour, 0.32f + 0.3f * p + 0.12f, 0.2f + 0.17f * p + 0.09f, 0.1f + 0.1f * p + 0.03f,
                  0.86f);
    EXPECT_NEAR(1.0f + 0.6f * p + 0.24f, multiplier.scale, 1e-5f);
    // While the pulse is high the bar shows full and swollen; then its value.
    EXPECT_EQ(1.0f, score.Get_Bar(0).alpha);
    EXPECT_EQ(1.0f, score.Get_Bar(0).fill);
    EXPECT_NEAR(1.0f + 0.5f * p, score.Get_Bar(0).scale, 1e-5f);
    // After these the pulse is 0.98^101, about 0.13, low enough for the bar to show its set value
    // of 0.25 instead of full.
    for (int i = 0; i < 100; ++i)
        score.Update(1.0f / 60.0f, false);
    EXPECT_EQ(0.25f, score.Get_Bar(0).fill);
    EXPECT_EQ(1.0f, score.Get_Bar(0).alpha);

    // At 10 the bar leaves once the pulse has decayed, and the text glows above its plain colour.
    for (int i = 0; i < 7; ++i)
        score.Change_Multiplier(0, 0);
    for (int i = 0; i < 100; ++i)
        score.Update(1.0f / 60.0f, false);
    EXPECT_EQ(0.0f, score.Get_Bar(0).alpha);
    // The plain red without the glow; the glow is what remains, and it is checked against a range
    // from 0 to 0.1 rather than one value.
    const float plain = 0.32f + 0.3f * score.Get_Pulse(0) + 0.4f;
    const float glow = score.Get_Multiplier_Text(0).colour[0] - plain;
    EXPECT_GE(glow, -1e-5f);
    EXPECT_LE(glow, 0.1f + 1e-5f);

    // A cutscene hides the texts and the bar.
    score.Update(0.1f, true);
    EXPECT_FALSE(score.Get_Time_Text().visible);
    EXPECT_FALSE(score.Get_Score_Text(0).visible);
    EXPECT_FALSE(score.Get_Multiplier_Text(0).visible);
    EXPECT_EQ(0.0f, score.Get_Bar(0).alpha);
}

TEST(Arcade_Score_Draw_Test, Popups_Rise_Fade_And_Grow_With_Their_Points)
{
    struct Row {
        const char* what;
        int kind, points;
        float lifetime, class_size;
        float r, g, b;
    } rows[] = {
        {"a kill", 1, 500, 1.0f, 0.8f, 0.5f, 0.38f, 0.16f},
        {"small points", 4, 500, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f},
        {"big points", 4, 20000, 1.5f, 1.5f, 0.5f, 0.38f, 0.16f},
        {"huge points", 3, 60000, 4.0f, 2.5f, 0.5f, 0.0f, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Test_Score score(1);
        score.Add_Score(0, r.points, r.kind, 2.0f, 3.0f, 1.0f, false, true);
        // Half way through its life: full strength, risen by 0.1 of its own and drifted right.
        score.Update(r.lifetime / 2, false);
        // A cutscene update of zero seconds leaves the popup at half its life, so the visibility
        // check and the position checks use the same moment.
        score.Update(0.0f, true);
        const Arcade_Score::Shown_Text& popup = score.Get_Popup_Text(0);
        EXPECT_TRUE(popup.visible) << "popups show through a cutscene";
        EXPECT_EQ(std::to_string(r.points), popup.text);
        // The size class is scaled by 0.12: 2.5 for huge points gives 0.3.
        EXPECT_NEAR(r.class_size * 0.12f, popup.scale, 1e-5f);
        Expect_Colour(popup.colour, r.r, r.g, r.b, 1.0f);
        // For a popup at (2, 3) with direction 1 this comes to x 2.45 and y 4.1.
        EXPECT_NEAR(2.0f - 0.2f + 0.6f + 0.05f, popup.position.x, 1e-5f);
        EXPECT_NEAR(3.0f + 1.0f + 0.1f, popup.position.y, 1e-5f);
        // With the half already spent this makes one and a half lifetimes, past the end for every
        // row.
        score.Update(r.lifetime, false);
        EXPECT_FALSE(score.Get_Popup_Text(0).visible);
    }
}

// Each changing call is made once and the starting values must remain: score 0, multiplier 1,
// pulse and bar 0, with no popup and no sound.
TEST(Arcade_Score_Test, Outside_Score_Games_Points_Multipliers_And_Bars_Change_Nothing)
{
    Test_Score score(2);
    score.arcade = false;
    score.Add_Score(0, 100, 4, 0, 0, 1, false, true);
    score.Change_Multiplier(1, 0);
    score.Set_Multiplier_Bar(1, 0.5f);
    EXPECT_EQ(0, score.Get_Score(0));
    EXPECT_FALSE(score.Get_Popup(0).active);
    EXPECT_EQ(1u, score.Get_Multiplier(1));
    EXPECT_EQ(0.0f, score.Get_Pulse(1));
    EXPECT_EQ(0.0f, score.Get_Multiplier_Bar(1));
    EXPECT_TRUE(score.sounds.empty());
}

TEST(Arcade_Score_Test, Multiplier_Sounds_Are_The_Local_Players_Alone)
{
    struct Row {
        const char* what;
        // Start is the multiplier before the tested change; reason 0 raises it, while 5 and 6
        // lower it.
        JQZ_ORVO::u32 player, reason, start;
        std::vector<JQZ_ORVO::s32> sounds;
        bool pulse;
    } rows[] = {
        {"local rise", 1, 0, 1, {14}, true},
        {"local fall", 1, 5, 3, {15}, false},
        {"partner's rise pulses unheard", 0, 0, 1, {}, true},
        {"partner's fall unheard", 0, 6, 4, {}, false},
        {"no change at the top", 1, 0, 10, {}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Test_Score score(2);
        score.local = 1;
        // Counting from 1 gives start - 1 rises, so a start of 1 makes none and 10 makes nine.
        for (JQZ_ORVO::u32 i = 1; i < r.start; ++i)
            score.Change_Multiplier(r.player, 0);
        // Two hundred updates bring the pulse of the setup's rises down to about 0.02, so a pulse
        // of exactly 1 afterwards can come only from the tested change.
        for (int i = 0; i < 200; ++i)
            score.Update(0.0f, true);
        // Drops the sounds that the setup's own rises made for the local player.
        score.sounds.clear();
        score.Change_Multiplier(r.player, r.reason);
        EXPECT_EQ(r.sounds, score.sounds);
        EXPECT_EQ(r.pulse, score.Get_Pulse(r.player) == 1.0f);
    }
}

TEST(Arcade_Score_Draw_Test, Nothing_Is_Drawn_Outside_Arcade_And_Challenge_Games)
{
    Test_Score score(2);
    score.arcade = false;
    score.Set_Time_Limit(90.0f);
    score.Add_Score(1, 100, 4, 0, 0, 1, false, true);
    // No cutscene is passed, so the game's kind alone must account for everything being hidden.
    score.Update(0.1f, false);
    EXPECT_FALSE(score.Get_Time_Text().visible);
    for (JQZ_ORVO::u32 p = 0; p < 2; ++p) {
        EXPECT_FALSE(score.Get_Score_Text(p).visible);
        EXPECT_FALSE(score.Get_Multiplier_Text(p).visible);
        EXPECT_EQ(0.0f, score.Get_Bar(p).alpha);
    }
    EXPECT_FALSE(score.Get_Popup_Text(0).visible);
}
