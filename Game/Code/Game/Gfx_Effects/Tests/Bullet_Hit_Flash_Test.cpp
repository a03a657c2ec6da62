// The bullet hit flash: its fades, which hits start or refresh a flash, the colour fader and the
// sound's volume.
#include "Gfx_Test_Support.h"

#include "Game/Gfx_Effects/Bullet_Hit_Flash.h"

#include <cmath>

using namespace Gfx_Test;

namespace {

// Half of the 0.1 s that both the fade-in and a colour change take, so one step lands in the
// middle and two at the end.
constexpr float Flash_Step = 0.05f;

class Bullet_Hit_Flash_Test : public Fixture {
protected:
    // With a null source there is no scene to place; these tests read only the flash's numbers.
    Bullet_Hit_Flash m_flash{nullptr};
};

} // namespace

TEST_F(Bullet_Hit_Flash_Test, A_Flash_Fades_In_Holds_And_Fades_Out)
{
    m_flash.Set_Position(1.0f, 2.0f);
    m_flash.Trigger({1.0f, 5.0f});
    // Value after each update of 0.045 s (off the phases' ends): in over 0.1 s, hold 0.3 s, out
    // over 0.3 s; the update that crosses a phase's end still shows that phase's last value.
    const float dt = 0.045f;
    // Time left over at a phase's end is carried into the next. The ninth update reaches 0.405 s
    // and still shows the hold's 1; the tenth reaches 0.45 s, 0.05 s into the fade-out, hence 1 -
    // 0.05 / 0.3. The sixteenth, at 0.72 s, passes the end at 0.7 s and gives 0.
    const float want[] = {0.45f, 0.9f, 1, 1, 1, 1, 1, 1, 1, 1 - 0.05f / 0.3f, 1 - 0.095f / 0.3f,
                          1 - 0.14f / 0.3f, 1 - 0.185f / 0.3f, 1 - 0.23f / 0.3f, 1 - 0.275f / 0.3f, 0};
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        // Checked before each update, so the flash must stay active right up to the last one,
        // which ends it.
        ASSERT_TRUE(m_flash.Get_Flash(0).Is_Active());
        m_flash.Update(dt);
        EXPECT_NEAR(m_flash.Get_Flash(0).multiply[3], want[i], 1e-4f);
    }
    EXPECT_FALSE(m_flash.Get_Flash(0).Is_Active());
    EXPECT_FALSE(m_flash.Get_Flash(0).shown);
}

TEST_F(Bullet_Hit_Flash_Test, A_Flash_Stands_At_The_Player_Turned_Towards_The_Hit)
{
    m_flash.Set_Position(1.0f, 2.0f);
    m_flash.Set_Scale(2.0f);
    m_flash.Trigger({4.0f, 2.0f}); // from the right: angle atan2(1, 0) = pi/2
    m_flash.Update(Flash_Step);
    const Hit_Flash_Instance& f = m_flash.Get_Flash(0);
    EXPECT_NEAR(f.angle, 1.5707964f, 1e-6f);
    // The matrix turns a further pi/4 beyond the flash's angle and is scaled by 2, so here c is
    // about -1.414 and s about 1.414.
    const float c = std::cos(1.5707964f + 0.7853982f) * 2.0f, s = std::sin(1.5707964f + 0.7853982f) * 2.0f;
    EXPECT_NEAR(f.world.m[0], c, 1e-5f);
    EXPECT_NEAR(f.world.m[1], s, 1e-5f);
    EXPECT_NEAR(f.world.m[4], -s, 1e-5f);
    EXPECT_FLOAT_EQ(f.world.m[12], 1.0f);
    EXPECT_FLOAT_EQ(f.world.m[13], 2.0f);
    m_flash.Set_Relative_Scale(2.0f);
    EXPECT_FLOAT_EQ(m_flash.Get_Scale(), 2.2f);
}

TEST_F(Bullet_Hit_Flash_Test, Eight_Sides_Flash_At_Once_And_Near_Hits_Refresh_Instead)
{
    // Nine hits 40 degrees apart go once round, so the last is also 40 degrees from the first: too
    // far to refresh it, and no flash is free.
    for (int i = 0; i < 9; ++i) {
        const float a = static_cast<float>(i) * 0.698f; // 40 degrees apart
        m_flash.Trigger({std::sin(a), std::cos(a)});
    }
    EXPECT_EQ(m_flash.Get_Active_Count(), 8u) << "the ninth is dropped";

    Bullet_Hit_Flash other(nullptr);
    other.Trigger({0.0f, 1.0f});
    other.Trigger({0.4f, 1.0f}); // 21.8 degrees away: the same flash
    EXPECT_EQ(other.Get_Active_Count(), 1u);
}

TEST_F(Bullet_Hit_Flash_Test, A_Refresh_Ends_A_Hold_Or_Turns_A_Fade_Out_Back)
{
    using Fader = In_Hold_Out_Fader<1>;
    const float dt = 0.045f;
    // A reference, so each check below sees the fader's current state.
    const Fader& fade = m_flash.Get_Flash(0).fade;
    m_flash.Trigger({0.0f, 1.0f});
    // Four updates make 0.18 s, which is 0.08 s into the hold.
    for (int i = 0; i < 4; ++i)
        m_flash.Update(dt);
    ASSERT_EQ(fade.state, Fader::hold);
    m_flash.Trigger({0.0f, 1.0f});
    m_flash.Update(dt);
    EXPECT_EQ(fade.state, Fader::fade_out) << "the hold ended at the next update";
    m_flash.Update(dt);
    m_flash.Update(dt);
    // The update that ended the hold counts in full towards the fade-out, so three updates give 1
    // - 0.135 / 0.3 = 0.55.
    EXPECT_NEAR(m_flash.Get_Flash(0).multiply[3], 0.55f, 1e-4f);
    m_flash.Trigger({0.0f, 1.0f});
    EXPECT_EQ(fade.state, Fader::fade_in);
    // The fade-in resumes at the time that matches the current value, 0.55 x 0.1 s, so the
    // brightness does not jump. One more update of 0.045 s then completes it.
    EXPECT_NEAR(fade.state_time, 0.055f, 1e-5f) << "fading in again from where it was";
    m_flash.Update(dt);
    EXPECT_NEAR(m_flash.Get_Flash(0).multiply[3], 1.0f, 1e-4f);
    EXPECT_EQ(m_flash.Get_Active_Count(), 1u);
}

TEST_F(Bullet_Hit_Flash_Test, The_First_Colour_Is_Taken_At_Once_Later_Ones_Fade_In)
{
    m_flash.Set_Color(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(m_flash.Get_Color()[0], 1.0f);
    m_flash.Set_Color(0.0f, 0.0f, 1.0f);
    m_flash.Update(Flash_Step);
    // Halfway through the change, red has fallen to 0.5 as blue has risen to 0.5.
    EXPECT_NEAR(m_flash.Get_Color()[0], 0.5f, 1e-5f);
    EXPECT_NEAR(m_flash.Get_Color()[2], 0.5f, 1e-5f);
    m_flash.Update(Flash_Step);
    EXPECT_NEAR(m_flash.Get_Color()[2], 1.0f, 1e-5f);
    m_flash.Update(Flash_Step);
    EXPECT_NEAR(m_flash.Get_Color()[2], 1.0f, 1e-5f) << "and stays";
}

TEST_F(Bullet_Hit_Flash_Test, The_Sound_Restarts_At_Full_Volume_And_Is_Silent_A_Second_After)
{
    m_flash.Trigger({0.0f, 1.0f});
    EXPECT_FLOAT_EQ(m_flash.Get_Sound_Volume(), 1.0f);
    for (int i = 0; i < 10; ++i)
        m_flash.Update(Flash_Step);
    EXPECT_NEAR(m_flash.Get_Sound_Volume(), 0.5f, 1e-5f);
    // A hit from another side starts a second flash, yet the one shared volume goes back to 1.
    m_flash.Trigger({1.0f, 0.0f});
    EXPECT_FLOAT_EQ(m_flash.Get_Sound_Volume(), 1.0f);
    for (int i = 0; i < 20; ++i)
        m_flash.Update(Flash_Step);
    // Compared exactly: rounding over twenty steps must not leave a faint remainder.
    EXPECT_EQ(m_flash.Get_Sound_Volume(), 0.0f);
}
