// The charge meter, the special buttons, the smite's hit box, the power-dash aim and the shield's
// count of absorbed bullets.
#include "Combat_Test_Support.h"

#include "Game/Entities/Player/Player_Bullet_Absorber.h"
#include "Game/Entities/Player/Player_Charge_Meter.h"
#include "Game/Entities/Player/Player_Progression.h"
#include "Game/Entities/Core/Entity_Events.h"

#include <cstring>

using namespace JQZ_ORVO;
using namespace Combat_Test;
using namespace Attack_Params;

namespace {

// Exercises the special moves from the button or direct call to what they leave behind: states,
// flow paid, hits, dash vector and absorbed bullets. Button tests script a controller and run
// steps, because the input is read while stepping; the others call the player and look at the
// result. The absorber tests need no level at all and step the shield by hand. Times are counted
// in steps of a sixtieth of a second.
constexpr u32 Control_Special_1 = 4;
constexpr u32 Control_Charge = 7;
constexpr u32 Special_Axis_X = 13;
constexpr u32 Special_Axis_Y = 14;

using Specials = Combat_Fixture;

// The end of a character's hit stop is told to the level with the character's index (event 14),
// whether the stop runs out or a special move cuts it short; only the paused character's.
TEST_F(Specials, The_End_Of_A_Hit_Stop_Is_Told_With_The_Players_Index)
{
    struct Row {
        const char* name;
        u32 player;
        bool by_special;
    };
    const Row rows[] = {
        {"the stop runs out", 1, false},
        {"a special ends the stop", 1, true},
        {"the first player's stop runs out", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Add_Floor();
        Spawn({0.0f, 0.0f}, true);
        Run(10);
        Player_Test::Event_Log ends(Event_Ids::player_end_pause);
        Player_Actor& p = Player(row.player);
        // The stop lasts 6 steps: it still holds after 2 and is well over after 10 more. In the
        // special's row no further step runs, so the special itself must end it.
        p.Pause(0.1f);
        Run(2);
        EXPECT_TRUE(p.Is_Paused());
        EXPECT_TRUE(ends.m_payloads.empty()) << "nothing told while the stop lasts";
        if (row.by_special)
            p.Start_Special(special_attack_smite);
        else
            Run(10);
        // The event may still be queued at this point, above all in the row without further steps,
        // so it is delivered before the log is read.
        Dispatch();
        EXPECT_FALSE(p.Is_Paused());
        ASSERT_EQ(ends.m_payloads.size(), 1u) << "told once";
        Player_End_Pause_Event told{};
        // The size is asserted first because the copy below reads that many bytes from the
        // payload.
        ASSERT_EQ(ends.m_payloads[0].size(), sizeof told);
        std::memcpy(&told, ends.m_payloads[0].data(), sizeof told);
        EXPECT_EQ(told.m_player_index, row.player);
    }
}

TEST_F(Specials, The_Charge_Must_Be_Held_For_Its_Whole_Time)
{
    struct Row {
        int held_steps;
        bool attack;
    };
    // 40 steps: two thirds of a second; 55: past 0.8 s.
    const Row rows[] = {{40, false}, {55, true}};
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        Player_Actor& p = Ready_Player();
        p.Grant_Ability(Player_Ability::at_charge_attack);
        const u32 before = p.Get_Cur_State_Id();
        Player_Test::Scripted_Controller pad;
        pad.value[Control_Charge] = 1.0f;
        Run(row.held_steps, &pad);
        EXPECT_EQ(p.Get_Charge_Meter().Is_Charged(), row.attack);
        EXPECT_EQ(p.Get_Cur_State_Id(), before);
        // Letting go is what starts the attack: the state is unchanged while the button is held,
        // even when fully charged, and changes on the first step after release. Too short a hold
        // just returns the meter to idle.
        pad.Clear();
        Run(1, &pad);
        EXPECT_EQ(p.Get_Cur_State_Id(), row.attack ? Player_States::State_Charge_Attack : before) << row.held_steps;
        EXPECT_EQ(p.Get_Charge_Meter().Get_State(), Player_Charge_Meter::state_idle);
    }
}

TEST_F(Specials, Without_The_Ability_The_Meter_Stays_Idle)
{
    Player_Actor& p = Ready_Player();
    Player_Test::Scripted_Controller pad;
    pad.value[Control_Charge] = 1.0f;
    // A full second is longer than the charge time, so the meter stays idle for want of the
    // ability, not for want of time.
    Run(60, &pad);
    EXPECT_EQ(p.Get_Charge_Meter().Get_State(), Player_Charge_Meter::state_idle);
}

TEST_F(Specials, A_Button_Starts_Its_Special_With_Ability_And_Flow)
{
    struct Row {
        u32 control;
        u32 ability;
        float flow;
        u32 state;
    };
    // The undefined state stands for no change, and ability 0 for none granted. The smite starts
    // with a flow of 1 but not 0.5, and a flow of 3 does not help without the ability.
    const Row rows[] = {
        {Control_Special_1, Player_Ability::at_special_attack_smite, 1.0f, Player_States::State_Special_Smite_Attack},
        {Control_Special_1, Player_Ability::at_special_attack_smite, 0.5f, Player_States::State_Undefined},
        {Control_Special_1, 0, 3.0f, Player_States::State_Undefined},
        {Control_Special_1 + 1, Player_Ability::at_special_attack_focus_beam, 1.0f,
         Player_States::State_Special_Beam_Attack},
        {Control_Special_1 + 2, Player_Ability::at_special_attack_bullet_absorb, 2.0f,
         Player_States::State_Special_Bullet_Absorb},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        Player_Actor& p = Ready_Player();
        if (row.ability != 0)
            p.Grant_Ability(row.ability);
        p.Set_Max_Flow(5.0f);
        p.Set_Flow(row.flow);
        const u32 before = p.Get_Cur_State_Id();
        Player_Test::Scripted_Controller pad;
        pad.pressed[row.control] = true;
        Run(1, &pad);
        EXPECT_EQ(p.Get_Cur_State_Id(), row.state == Player_States::State_Undefined ? before : row.state)
            << row.control << " " << row.flow;
    }
}

TEST_F(Specials, Smite_Pays_Its_Cost_And_Hits_With_Its_Box_For_A_Moment)
{
    Player_Actor& p = Ready_Player();
    p.Set_Max_Flow(5.0f);
    p.Set_Flow(3.0f);
    Target& target = Add_Target(20, {2.5f, 1.5f}, 1.0f, 1.0f);
    p.Start_Special(special_attack_smite);
    EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(special_attack_smite));
    // The cost of 1 is taken from 3 when the special starts, before any step, and the box is
    // switched on in the same call.
    EXPECT_FLOAT_EQ(p.Get_Flow(), 2.0f);
    ASSERT_NE(p.Get_Special_Box(), nullptr);
    EXPECT_TRUE(p.Get_Special_Box()->Is_Enabled());
    Run(2);
    ASSERT_GE(target.hits.size(), 1u);
    EXPECT_EQ(target.hits[0].m_attack_type, static_cast<s32>(special_attack_smite));
    // The specials with power hit twice as hard.
    EXPECT_FLOAT_EQ(target.hits[0].m_attack_impulse.x, 10.0f);
    Run(9);
    EXPECT_FALSE(p.Get_Special_Box()->Is_Enabled());
    p.End_Special();
    EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(attack_type_none));
}

TEST_F(Specials, Power_Dash_Aims_Along_The_Stronger_Axis)
{
    struct Row {
        Vec2 input;
        Vec2 dash;
    };
    // The stronger axis wins at full length: (0.5, 0.9) gives (0, 32). The tie at (0.7, 0.7) goes
    // to the vertical. Input as weak as (0.2, -0.1) counts as none and dashes up, though its x is
    // the larger and its y points down.
    const Row rows[] = {
        {{1.0f, 0.0f}, {32.0f, 0.0f}},   {{0.0f, 1.0f}, {0.0f, 32.0f}},  {{0.5f, 0.9f}, {0.0f, 32.0f}},
        {{-0.9f, -0.5f}, {-32.0f, 0.0f}}, {{0.0f, 0.0f}, {0.0f, 32.0f}},  {{0.7f, 0.7f}, {0.0f, 32.0f}},
        {{0.2f, -0.1f}, {0.0f, 32.0f}},  {{0.0f, -1.0f}, {0.0f, -32.0f}},
    };
    Player_Actor& p = Ready_Player();
    for (const Row& row : rows) {
        p.Get_Input_State().input_x = row.input.x;
        p.Get_Input_State().input_y = row.input.y;
        p.Power_Dash_Aim();
        EXPECT_EQ(p.Get_Power_Dash_Vector().x, row.dash.x) << row.input.x << "," << row.input.y;
        EXPECT_EQ(p.Get_Power_Dash_Vector().y, row.dash.y) << row.input.x << "," << row.input.y;
        // Aiming also takes the mover physics flag off the player's controls.
        EXPECT_FALSE(p.Get_Controls().flags & Player_Control_Flags::Mover_Physics);
    }
}

TEST(Bullet_Absorber, Progress_Counts_Absorbed_Bullets_Of_Thirty)
{
    struct Row {
        u32 caught;
        u32 absorbed;
        float progress;
        bool done;
    };
    // Done means that each bullet counted in has arrived, not that the progress is full: 5 of 5 is
    // done at 5/30, while 30 of 35 has reached 1 and still waits for five. Beyond thirty the
    // progress stays at 1.
    const Row rows[] = {{5, 3, 3.0f / 30.0f, false}, {5, 5, 5.0f / 30.0f, true}, {29, 29, 29.0f / 30.0f, true},
                        {35, 30, 1.0f, false},       {35, 35, 1.0f, true}};
    for (const Row& row : rows) {
        Player_Bullet_Absorber shield(nullptr);
        shield.Start(nullptr, {1.0f, 2.0f});
        shield.Add_To_Total(row.caught);
        for (u32 i = 0; i < row.absorbed; ++i)
            shield.Absorb_One();
        EXPECT_FLOAT_EQ(shield.Get_Progress(), row.progress) << row.caught << " " << row.absorbed;
        EXPECT_EQ(shield.Is_Done(), row.done);
        EXPECT_EQ(shield.Is_Active(), !row.done);
    }
}

TEST(Bullet_Absorber, Catches_For_A_Moment_And_Ends_Empty_After_Its_Time)
{
    Player_Bullet_Absorber shield(nullptr);
    shield.Start(nullptr, {0.0f, 0.0f});
    EXPECT_TRUE(shield.Is_Active());
    EXPECT_FLOAT_EQ(shield.Get_Radius(), 12.0f);
    // Catching and ending are separate: after 13 steps (0.22 s) the shield no longer catches but
    // is not done, and after 24 more (0.62 s in all) it is done with nothing absorbed.
    for (int i = 0; i < 13; ++i)
        shield.Update({0.0f, 1.0f}, Player_Test::Step);
    EXPECT_FALSE(shield.Is_Active());
    EXPECT_FALSE(shield.Is_Done());
    // The position follows the one passed to Update.
    EXPECT_EQ(shield.Get_Position().y, 1.0f);
    for (int i = 0; i < 24; ++i)
        shield.Update({0.0f, 1.0f}, Player_Test::Step);
    EXPECT_TRUE(shield.Is_Done());
    EXPECT_EQ(shield.Get_Progress(), 0.0f);
    // An arrival nobody counted in is no charge; a new start clears everything.
    shield.Absorb_One();
    EXPECT_EQ(shield.Get_Absorbed(), 0u);
    shield.Start(nullptr, {0.0f, 0.0f});
    EXPECT_FALSE(shield.Is_Done());
    EXPECT_TRUE(shield.Is_Active());
}

} // namespace
