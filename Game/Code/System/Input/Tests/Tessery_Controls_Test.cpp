// Game controls: default action tables, players' controllers and timed rumble effects.
#include "Game_Input_Test_Support.h"

#include "Core/MiniMD5.h"

#include <cfloat>
#include <cstring>

namespace game_test {
namespace {

using JQZ_ORVO::Owner_Ptr;

// Covers the default action tables, the players' controllers that read pads through them, and the
// timed rumble effects. The table tests need no fixture, because they look at constant data. The
// rumble tests trigger effects on Tessery_Controls and call Update with chosen times; Update
// advances the effects and passes each motor's sum to the pad, where Get_Pad_Rumble or a recording
// virtual pad shows the level. One Rumble_Effect is also stepped by hand to check its phases.
TEST(Control_Tables, PresetsDifferInThreeActions)
{
    const Default_Control_Table p0 = Get_Default_Control_Table(0);
    const Default_Control_Table p1 = Get_Default_Control_Table(1);
    ASSERT_EQ(p0.end - p0.begin, 75);
    for (JQZ_ORVO::u32 a = 0; a < Game_Action_Count; ++a) {
        if (a == 2 || a == 4 || a == 6)
            EXPECT_NE(p0.begin[a], p1.begin[a]) << a;
        else
            EXPECT_EQ(p0.begin[a], p1.begin[a]) << a;
    }
    EXPECT_EQ(Get_Default_Control_Button(0, 2), Pad_Right_Shoulder);
    EXPECT_EQ(Get_Default_Control_Button(1, 2), Pad_Y);
    EXPECT_EQ(Get_Default_Control_Button(1, 4), Pad_Left_Shoulder);
    EXPECT_EQ(Get_Default_Control_Button(1, 6), Pad_Right_Shoulder);
    EXPECT_EQ(Get_Default_Control_Button(0, 74), 7u);
    // 75 is one past the last action and gives the unbound mark, not a read beyond the table.
    EXPECT_EQ(Get_Default_Control_Button(0, 75), Unbound_Action);

    EXPECT_EQ(Find_Default_Control_Action(0, Pad_A), 0);
    EXPECT_EQ(Find_Default_Control_Action(0, Pad_Start), 20);
    EXPECT_EQ(Find_Default_Control_Action(1, Pad_Y), 2);
    EXPECT_EQ(Find_Default_Control_Action(0, 20), -1);

    Control_Mapping_Table table;
    // Filled with a non-zero pattern so that a slot or flag the call fails to write shows up in
    // the loops below.
    std::memset(&table, 0xAB, sizeof(table));
    Make_Default_Control_Mapping(&table, 1);
    EXPECT_EQ(table.action_count, 75u);
    EXPECT_EQ(table.index[2], Pad_Y);
    for (JQZ_ORVO::u32 a = 75; a < 128; ++a)
        EXPECT_EQ(table.index[a], Unbound_Action);
    for (JQZ_ORVO::u8 flag : table.flags)
        EXPECT_EQ(flag, 0);
}

TEST(Control_Tables, NamedControlsAgreeWithPresetZero)
{
    const JQZ_ORVO::u32 expected_pad_value[Control_Name_Count] = {10, 12, 5, 4, 9, 19, 11, 13, 8, 18, 14, 2, 0, 1};
    const Control_Name* names = Get_Control_Names();
    for (JQZ_ORVO::u32 i = 0; i < Control_Name_Count; ++i) {
        EXPECT_EQ(Get_Default_Control_Button(0, JQZ_ORVO::u32(names[i].action)), expected_pad_value[i]) << names[i].name;
        // The id is a hash of the name, so renaming a control changes its id as well.
        EXPECT_EQ(names[i].id, JQZ_Core_Dec_2005::Generate_MiniMD5(names[i].name));
    }
    EXPECT_EQ(names[9].label_value, 445);
    EXPECT_STREQ(names[9].name, "CONTROL_CHARGE");
}

using Controls = Game_Input_Fixture;

TEST_F(Controls, PlayersReadTheirOwnPadThroughBothPresets)
{
    Init_Player_Controls();
    for (JQZ_ORVO::s32 player = 0; player < Pad_Count; ++player)
        for (JQZ_ORVO::s32 preset = 0; preset < 2; ++preset) {
            // The cast reaches Get_Device, to prove that a player's controller wraps the pad of
            // the same number under both presets.
            auto* mapped = dynamic_cast<Mapped_Controller*>(Get_Player_Controls(preset, player));
            ASSERT_NE(mapped, nullptr);
            EXPECT_EQ(mapped->Get_Device(), Get_Pad_Controller(player));
        }
    EXPECT_EQ(Get_Player_Controls(2, 0), nullptr);
    EXPECT_EQ(Get_Player_Controls(0, 4), nullptr);
    EXPECT_FALSE(Is_Any_Controller_Connected());

    vzn::test::Virtual_Pad first, second;
    Step();
    EXPECT_TRUE(Is_Any_Controller_Connected());
    second.Set_Button(SDL_CONTROLLER_BUTTON_Y, 1);
    Step();
    // One physical button becomes different actions: Y on pad 1 is action 2 under preset 1 and
    // action 4 under preset 0.
    EXPECT_TRUE(Get_Player_Controls(1, 1)->Is_Down(2)) << "preset 1 swaps flow with Y";
    EXPECT_FALSE(Get_Player_Controls(0, 1)->Is_Down(2));
    EXPECT_TRUE(Get_Player_Controls(0, 1)->Is_Down(4)) << "preset 0 punches with Y";
    EXPECT_FALSE(Get_Player_Controls(0, 0)->Is_Down(4));
}

class Rumble : public Game_Input_Fixture {
protected:
    void SetUp() override
    {
        Game_Input_Fixture::SetUp();
        Create_Tessery_Controls(m_controls, 0);
    }
    void TearDown() override
    {
        // Destroying the controls silences the motors, so it has to happen before the base fixture
        // releases the pads.
        m_controls.Reset();
        Game_Input_Fixture::TearDown();
    }

    Owner_Ptr<Tessery_Controls> m_controls;
};

TEST_F(Rumble, EffectHoldsThenFadesOverAFifthOfASecond)
{
    EXPECT_EQ(Tessery_Controls::Instance(), m_controls.Get());
    m_controls->Trigger_Rumble_Both(0.9f, 0.5f);
    const float dt = 1.0f / 60.0f;
    bool faded = false;
    for (int update = 1; update <= 60; ++update) {
        m_controls->Update(dt);
        const float t = update * dt;
        for (int motor = 0; motor < 2; ++motor) {
            const float level = Get_Pad_Rumble(0, motor);
            // The checks leave gaps around 0.5 and 0.7 s because the effect's own clock may round
            // differently from update * dt, and a phase could then change one update earlier or
            // later.
            if (t < 0.5f - 1e-4f)
                EXPECT_FLOAT_EQ(level, 0.9f) << "t " << t;
            else if (t > 0.7f + 1e-4f)
                EXPECT_EQ(level, 0.0f) << "t " << t;
            else if (t > 0.52f && t < 0.68f) {
                EXPECT_LT(level, 0.9f) << "t " << t;
                EXPECT_GT(level, 0.0f) << "t " << t;
                faded = true;
            }
        }
        if (t > 0.7f + 1e-4f) {
            EXPECT_EQ(m_controls->Get_Effect_Count(0, 0), 0u);
            EXPECT_EQ(m_controls->Get_Effect_Count(0, 1), 0u);
        }
    }
    // Guards against the fade branch never being entered, in which case its checks would pass
    // without having run.
    EXPECT_TRUE(faded);
}

TEST_F(Rumble, EffectsOnOneMotorAddUpToAtMostOne)
{
    m_controls->Trigger_Rumble(0, 0.6f, 1.0f);
    m_controls->Trigger_Rumble(0, 0.6f, 1.0f);
    m_controls->Update(0.1f);
    // 0.6 + 0.6 is 1.2, which is held to 1.
    EXPECT_FLOAT_EQ(Get_Pad_Rumble(0, 0), 1.0f);
    EXPECT_EQ(Get_Pad_Rumble(0, 1), 0.0f);
}

TEST_F(Rumble, AnEndingEffectLetsTheOneMovedIntoItsPlaceCount)
{
    m_controls->Trigger_Rumble(1, 0.3f, 0.05f);
    m_controls->Trigger_Rumble(1, 0.4f, 5.0f);
    m_controls->Update(0.1f); // the first effect enters its release
    // The 0.1 s step passes the 0.05 s sustain, but the level is still full in the update that
    // ends it: 0.3 + 0.4 = 0.7.
    EXPECT_FLOAT_EQ(Get_Pad_Rumble(0, 1), 0.7f);
    // 0.5 s is longer than the 0.2 s release, so the first effect is removed. If the loop skipped
    // the slot it had just refilled, the motor would miss the second effect's 0.4 in this update.
    m_controls->Update(0.5f); // and ends; the second, moved into its place, still counts
    EXPECT_EQ(m_controls->Get_Effect_Count(0, 1), 1u);
    EXPECT_FLOAT_EQ(Get_Pad_Rumble(0, 1), 0.4f);
}

TEST_F(Rumble, PausingFreezesEffectsAndResumingContinuesThem)
{
    m_controls->Trigger_Rumble(0, 0.8f, 0.3f);
    // Uses 0.2 s of the 0.3 s sustain. The two seconds spent paused must not touch the 0.1 s that
    // is left.
    m_controls->Update(0.2f);
    EXPECT_FLOAT_EQ(Get_Pad_Rumble(0, 0), 0.8f);
    m_controls->Pause_Rumble();
    EXPECT_TRUE(m_controls->Is_Rumble_Paused());
    m_controls->Trigger_Rumble(1, 0.5f, 0.3f); // added while paused
    for (int i = 0; i < 10; ++i)
        m_controls->Update(0.2f);
    EXPECT_EQ(Get_Pad_Rumble(0, 0), 0.0f);
    EXPECT_EQ(Get_Pad_Rumble(0, 1), 0.0f);
    m_controls->Resume_Rumble();
    m_controls->Update(0.05f);
    EXPECT_FLOAT_EQ(Get_Pad_Rumble(0, 0), 0.8f) << "0.05 s of the sustain remained";
    EXPECT_FLOAT_EQ(Get_Pad_Rumble(0, 1), 0.5f) << "starts on resume";
    m_controls->Update(0.1f); // the sustain ends
    m_controls->Update(0.1f);
    EXPECT_LT(Get_Pad_Rumble(0, 0), 0.8f);

    // Disabling mutes the motors but keeps the effects. The one on motor 1 has run for about 0.25
    // s of its 0.3 s and is still counted.
    m_controls->Set_Rumble_Enabled(false);
    m_controls->Update(0.01f);
    EXPECT_EQ(Get_Pad_Rumble(0, 1), 0.0f);
    EXPECT_EQ(m_controls->Get_Effect_Count(0, 1), 1u);
}

TEST_F(Rumble, AFifthEffectIsRefusedWithAWarning)
{
    for (int i = 0; i < 5; ++i)
        m_controls->Trigger_Rumble(0, 0.1f, 1.0f);
    EXPECT_EQ(m_controls->Get_Effect_Count(0, 0), 4u);
    EXPECT_TRUE(m_log->Contains(JQZ_Core_Dec_2005::Log_Channel_Warning, "Attempted to trigger too many rumbles"));
    // Motor 7 does not exist; the request is dropped and does not land on motor 1.
    m_controls->Trigger_Rumble(7, 0.1f, 1.0f);
    EXPECT_EQ(m_controls->Get_Effect_Count(0, 1), 0u);
}

TEST_F(Rumble, NoRumbleOptionSilencesEverything)
{
    // With this option set a trigger stores no effect at all, unlike Set_Rumble_Enabled(false).
    // The flag is global, and the fixture clears it in SetUp.
    g_option_no_rumble = true;
    m_controls->Trigger_Rumble_Both(1.0f, 1.0f);
    m_controls->Update(0.1f);
    EXPECT_EQ(m_controls->Get_Effect_Count(0, 0), 0u);
    EXPECT_EQ(Get_Pad_Rumble(0, 0), 0.0f);
}

TEST_F(Rumble, StoppingAndDestroyingSilenceTheMotors)
{
    vzn::test::Rumble_Record record;
    vzn::test::Virtual_Pad pad("Rumbling Pad", &record);
    // Pad 0 needs its device before a level is sent, or nothing would be recorded.
    Step();
    m_controls->Trigger_Rumble_Both(0.9f, 2.0f);
    m_controls->Update(0.1f);
    EXPECT_EQ(record.low, 58981) << "trunc(0.9 x 65535)";
    EXPECT_EQ(record.high, 58981);
    // Takes effect at once, without another Update.
    m_controls->Stop_All_Rumble();
    EXPECT_EQ(record.low, 0);
    EXPECT_EQ(m_controls->Get_Effect_Count(0, 0), 0u);

    m_controls->Trigger_Rumble(1, 0.5f, 2.0f);
    m_controls->Update(0.1f);
    EXPECT_EQ(record.high, 32767);
    m_controls.Reset();
    EXPECT_EQ(record.high, 0);
    EXPECT_EQ(Tessery_Controls::Instance(), nullptr);
}

TEST(Rumble_Effect, InitAndAttackPhase)
{
    Rumble_Effect effect;
    effect.Init();
    EXPECT_EQ(effect.current_level, FLT_MAX);
    EXPECT_EQ(effect.phase, Rumble_Effect::Finished);
    // A finished effect reports false, which is also the state Init leaves, so an effect does
    // nothing until a phase is set.
    EXPECT_FALSE(effect.Advance(0.1f));

    effect.Init();
    effect.start_level = 0.0f;
    effect.peak_level = 1.0f;
    effect.attack_time = 0.4f;
    effect.sustain_time = 0.0f;
    effect.release_time = 0.0f;
    effect.phase = Rumble_Effect::Attack;
    EXPECT_TRUE(effect.Advance(0.1f));
    // 0.1 s of the 0.4 s attack is a quarter of the way from 0 to 1. The next 0.3 s completes it,
    // and the empty sustain and release are passed in the same call.
    EXPECT_FLOAT_EQ(effect.current_level, 0.25f);
    EXPECT_FALSE(effect.Advance(0.3f)) << "no sustain and no release: finished after the attack";

    effect.Init();
    effect.peak_level = 0.5f;
    effect.phase = Rumble_Effect::Attack; // zero attack time: no division by zero
    effect.sustain_time = 1.0f;
    EXPECT_TRUE(effect.Advance(0.1f));
    EXPECT_FLOAT_EQ(effect.current_level, 0.5f);
    // With no attack time the peak is reached at once, and the one-second sustain keeps the effect
    // alive.
    EXPECT_EQ(effect.phase, Rumble_Effect::Sustain);
}

} // namespace
} // namespace game_test
