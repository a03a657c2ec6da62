// The player's movement: the ground and air rules, facing, the mover step over synthetic levels,
// ground status and the state helpers.
#include "Player_Test_Support.h"

#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace Player_Test;

namespace {

// One row of the velocity table: the horizontal speed before the step, the stick, the scales on
// acceleration and deceleration (1 leaves them as they are) and the speed expected after one step.
struct Velocity_Case {
    const char* name;
    bool air;
    float vx;
    float input_x, input_y;
    float accel_scale, decel_scale;
    float expected;
};

// Adds nothing to the fixture. Some tests call a movement method directly to isolate one rule;
// others build a small level and run whole steps through the manager.
class Player_Movement_Test : public Player_Fixture {};

} // namespace

TEST_F(Player_Movement_Test, Ground_And_Air_Rules_Give_The_Velocity_Of_One_Step)
{
    // Speed changes per step; at 1/60 s they are about 0.367, 0.5 and 0.283.
    const float a = 22.0f * Step, brake = 30.0f * Step, air = 17.0f * Step;
    // Push and brake are summed before the cap applies. At half input the cap is 2.2: from 3.0 the
    // step gives 3.0 + 0.183 - 0.5 = 2.683, while from 2.3 it would give 1.983 and is held at 2.2.
    // Reversing on the ground brakes with the acceleration rate, not with the 30 of the dead zone.
    // For input 0.6, 0.8 the ground uses the length 1, the air just the 0.6.
    const Velocity_Case cases[] = {
        {"ground: dead zone brakes", false, 5.0f, 0.2f, 0.0f, 1, 1, 5.0f - brake},
        {"ground: braking stops at 0, never past it", false, 0.3f, 0.0f, 0.0f, 1, 1, 0.0f},
        {"ground: braking to the left", false, -0.3f, 0.0f, 0.0f, 1, 1, 0.0f},
        {"ground: the deceleration scale", false, 5.0f, 0.0f, 0.0f, 1, 2, 5.0f - 2.0f * brake},
        {"ground: a walking push", false, 0.0f, 0.6f, 0.0f, 1, 1, 0.6f * a},
        {"ground: a full push", false, 0.0f, 1.0f, 0.0f, 1, 1, a},
        {"ground: the acceleration scale", false, 0.0f, 1.0f, 0.0f, 0.5f, 1, 0.5f * a},
        {"ground: diagonal input counts its length", false, 0.0f, 0.6f, 0.8f, 1, 1, a},
        {"ground: above the walking cap brakes", false, 3.0f, 0.5f, 0.0f, 1, 1, 3.0f + 0.5f * a - brake},
        {"ground: braking stops at the cap", false, 2.3f, 0.5f, 0.0f, 1, 1, 2.2f},
        {"ground: reversing brakes on top", false, 5.0f, -1.0f, 0.0f, 1, 1, 5.0f - a - a},
        {"ground: the run cap", false, 11.0f, 1.0f, 0.0f, 1, 1, 11.0f},
        {"air: dead zone drifts", true, 1.0f, 0.0f, 0.0f, 1, 1, 1.0f - 7.8f * Step},
        {"air: drift stops at 0", true, 0.1f, 0.0f, 0.0f, 1, 1, 0.0f},
        {"air: a push uses the input value", true, 0.0f, 0.6f, 0.8f, 1, 1, 0.6f * air},
        {"air: reversing", true, 3.0f, -1.0f, 0.0f, 1, 1, 3.0f - air - 32.0f * Step},
        {"air: the walking cap", true, 2.3f, 0.5f, 0.0f, 1, 1, 2.2f},
    };
    Player_Actor& p = Spawn({0.0f, 5.0f});
    for (const Velocity_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Velocity and both scales are set again for each row, so one player serves the whole
        // table and the rows do not depend on their order.
        p.Set_Velocity({c.vx, 0.0f});
        p.Get_Controls().accel_scale = c.accel_scale;
        p.Get_Controls().decel_scale = c.decel_scale;
        // The rule is called directly and no step is run, so neither gravity nor the mover touches
        // the result.
        if (c.air)
            p.Move_Air(c.input_x, c.input_y, Step);
        else
            p.Move_Ground(c.input_x, c.input_y, Step);
        EXPECT_NEAR(p.Get_Velocity().x, c.expected, 1e-5f);
    }
}

TEST_F(Player_Movement_Test, Facing_Follows_The_Input_Beyond_The_Dead_Zone_Or_The_Velocity)
{
    struct Case {
        u32 flags;
        bool force;
        float x, vx;
        s32 before, after;
    };
    // The dead zone ends between 0.3 and 0.36. Forcing replaces a missing Face_Input flag. With
    // both flags set the velocity wins: the stick points right, but a speed of -3 turns the player
    // left.
    const Case cases[] = {
        {Player_Control_Flags::Defaults, false, -0.5f, 0.0f, 1, -1},
        {Player_Control_Flags::Defaults, false, -0.3f, 0.0f, 1, 1},  // inside the dead zone
        {Player_Control_Flags::Defaults, false, 0.36f, 0.0f, -1, 1},
        {0, false, -1.0f, 0.0f, 1, 1},                               // no Face_Input
        {0, true, -1.0f, 0.0f, 1, -1},                               // forced
        {Player_Control_Flags::Face_Input | Player_Control_Flags::Face_Velocity, false, 1.0f, -3.0f, 1, -1},
    };
    Player_Actor& p = Spawn({0.0f, 5.0f});
    for (const Case& c : cases) {
        p.Set_Facing_Dir(c.before);
        p.Get_Controls().flags = c.flags;
        p.Set_Velocity({c.vx, 0.0f});
        p.Update_Facing(c.x, c.force);
        EXPECT_EQ(p.Get_Facing_Dir(), c.after) << c.x << " " << c.flags;
    }
}

TEST_F(Player_Movement_Test, A_Player_Falls_Lands_And_Rests_On_The_Floor)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 3.0f});
    EXPECT_FALSE(p.Is_On_Ground());
    int steps = 0;
    // Stops at the first grounded step, because the landing speed has to be read before standing
    // clears it. A free fall of 3 units ends near sqrt(2 * 40.2 * 3) = 15.5 per second, well past
    // the limit of 10.
    for (; steps < 90 && !p.Is_On_Ground(); ++steps)
        Run(1);
    // Standing forgets the landing speed once it settled.
    EXPECT_LT(p.Get_Land_Vel(), -10.0f) << "a fall of 3 units lands faster than 10 per second";
    // Fills up to 90 steps in total, however long the fall took, so the resting checks look at a
    // settled player.
    Run(90 - steps);
    EXPECT_TRUE(p.Is_On_Ground());
    EXPECT_NEAR(p.Get_Position().y, 0.02f, 0.01f);
    EXPECT_EQ(p.Get_Velocity().y, 0.0f);
    // Resting, the mover finds the floor again every step within a bisection step of its probe.
    const Vec2 rest = p.Get_Position();
    Run(30);
    EXPECT_EQ(p.Get_Position().x, rest.x);
    EXPECT_NEAR(p.Get_Position().y, rest.y, 0.005f);
    EXPECT_TRUE(p.Is_On_Ground());
}

TEST_F(Player_Movement_Test, Gravity_Is_The_Value_At_Start_Even_When_The_Data_Changes_It)
{
    Player_Actor& p = Spawn({0.0f, 50.0f});
    const float saved = g_gravity;
    // Changed after the spawn, when the player has already taken its gravity: one step gives
    // -0.67, where -100 would give -1.67. The global is restored before the check so that other
    // tests do not inherit it.
    g_gravity = -100.0f;
    Run(1);
    g_gravity = saved;
    EXPECT_NEAR(p.Get_Velocity().y, -40.2f * Step, 1e-4f);
}

TEST_F(Player_Movement_Test, The_Fall_Speed_Is_Limited)
{
    Player_Actor& p = Spawn({0.0f, 500.0f});
    // The limit is reached after about one second, or 60 steps; without it, 200 steps would give
    // -134. The start height leaves room for the whole fall.
    Run(200);
    EXPECT_NEAR(p.Get_Velocity().y, -40.0f, 1e-3f);
}

TEST_F(Player_Movement_Test, Walking_Right_Reaches_The_Run_Speed_And_Stops_At_A_Wall)
{
    Add_Floor();
    Add_Box(6.0f, 0.0f, 7.0f, 5.0f);
    Player_Actor& p = Spawn({0.0f, 0.1f});
    Run(30);
    Scripted_Controller right;
    right.value[13] = 1.0f;
    Run(31, &right); // one step for standing to hand over to walking
    EXPECT_NEAR(p.Get_Velocity().x, 11.0f, 1e-3f) << "half a second of full input reaches the run cap";
    // At 11 per second another second would carry the player far past x = 6, so the upper bound
    // shows that the wall stopped it. The lower bound shows that it actually got there.
    Run(60, &right);
    EXPECT_LT(p.Get_Position().x, 6.0f - 0.1f);
    EXPECT_GT(p.Get_Position().x, 5.0f);
    EXPECT_EQ(p.Get_Facing_Dir(), 1);
    EXPECT_GT(p.Get_Wall_Timer(), 0.9f) << "the mover reports the wall";
}

TEST_F(Player_Movement_Test, A_Slope_Of_30_Degrees_Is_Climbed_And_One_Of_60_Is_Not)
{
    for (const float degrees : {30.0f, 60.0f}) {
        SCOPED_TRACE(degrees);
        // The world is rebuilt by hand for each angle, otherwise the second slope would be added
        // on top of the first. The player is spawned afterwards, since the rebuild replaces the
        // old one.
        TearDown();
        SetUp();
        Add_Floor();
        // Height of the slope over its run of 4 units: about 2.31 at 30 degrees and 6.93 at 60.
        // The box behind it has the same height, so a player who gets over the top walks on level
        // ground.
        const float rise = std::tan(degrees * 3.14159265f / 180.0f) * 4.0f;
        Add_Polygon({{2.0f, 0.0f}, {6.0f, 0.0f}, {6.0f, rise}});
        Add_Box(6.0f, 0.0f, 20.0f, rise);
        Player_Actor& p = Spawn({0.0f, 0.1f});
        Run(20);
        Scripted_Controller right;
        right.value[13] = 1.0f;
        Run(180, &right);
        // This value merely sorts the two angles into their expectations.
        if (degrees < 49.0f)
            EXPECT_GT(p.Get_Position().x, 6.0f) << "over the top";
        else
            EXPECT_LT(p.Get_Position().x, 4.0f) << "held at the foot";
    }
}

TEST_F(Player_Movement_Test, Leaving_A_Ledge_Keeps_The_Ground_For_A_Short_Grace)
{
    Add_Box(-10.0f, -1.0f, 0.0f, 0.0f);
    Player_Actor& p = Spawn({-0.05f, 0.05f});
    Run(20);
    ASSERT_TRUE(p.Is_On_Ground());
    // Pushed off the edge: the mover loses the ground at once, the character 0.048 s later.
    p.Teleport({0.5f, 0.03f}, true);
    int grounded_steps = 0;
    for (int i = 0; i < 6 && p.Is_On_Ground(); ++i) {
        Run(1);
        if (p.Is_On_Ground())
            ++grounded_steps;
    }
    EXPECT_EQ(grounded_steps, 2) << "two steps (0.033 s) within the grace, the third (0.05 s) beyond";
}

TEST_F(Player_Movement_Test, Jumps_Are_Full_When_Held_And_Short_When_Released_Early)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "released");
        TearDown();
        SetUp();
        Player_Actor& p = Spawn({0.0f, 100.0f});
        p.Start_Jump();
        EXPECT_EQ(p.Get_Velocity().y, 18.8f);
        EXPECT_EQ(p.Get_Jump_Type(), 0u);
        // The input is written straight into the player and Jump_Hold is called without a manager
        // step, so gravity plays no part. Released, one call takes 60.3 / 60 = 1.005 off the 18.8
        // and marks the jump as type 1; held, both stay as they were.
        p.Get_Input_State().jump_held = held ? 1 : 0;
        p.Jump_Hold(Step);
        EXPECT_EQ(p.Get_Jump_Type(), held ? 0u : 1u);
        EXPECT_NEAR(p.Get_Velocity().y, held ? 18.8f : 18.8f - 60.3f * Step, 1e-4f);
    }
}

TEST_F(Player_Movement_Test, State_Helpers_Read_The_Level_And_The_Input)
{
    Add_Floor();
    Add_Box(1.0f, 0.0f, 2.0f, 3.0f);
    Player_Actor& p = Spawn({0.5f, 0.05f});
    Run(10);
    // The argument is the direction to probe. The box begins at x = 1, half a unit right of the
    // player's centre, and the left side is open.
    EXPECT_TRUE(p.Is_Wall_Ahead(1.0f));
    EXPECT_FALSE(p.Is_Wall_Ahead(-1.0f));
    EXPECT_FALSE(p.Is_At_Ledge_Edge());
    EXPECT_TRUE(p.Mover_Blocked_Ahead());
    // Stomping needs the ability, a push down and air below.
    p.Get_Input_State().input_y = -1.0f;
    EXPECT_FALSE(p.Can_Ground_Stomp());
    p.Grant_Ability(Player_Ability::at_ground_stomp);
    EXPECT_FALSE(p.Can_Ground_Stomp()) << "the floor is right below";
    p.Teleport({-5.0f, 3.0f}, true);
    EXPECT_TRUE(p.Can_Ground_Stomp());
    // Sliding needs the ability, a push down and a recent jump press.
    p.Grant_Ability(Player_Ability::at_ground_slide);
    p.Get_Input_State().jump_counter = 0.1f;
    EXPECT_TRUE(p.Can_Ground_Slide(0.0f));
    EXPECT_FALSE(p.Can_Ground_Slide(1.5f));
    p.Get_Input_State().jump_counter = 0.0f;
    EXPECT_FALSE(p.Can_Ground_Slide(0.0f));
    // A turn: the stick against the facing beyond the upper dead zone.
    p.Set_Facing_Dir(1);
    p.Get_Input_State().input_x = -0.4f;
    // Turn_Check only queues the change, so the pending state is read and not the current one.
    p.Turn_Check();
    EXPECT_EQ(p.Get_States().Get_Next_State_Id(), static_cast<u32>(Player_States::State_Stopping));
}

TEST_F(Player_Movement_Test, A_Wall_Attach_Out_Of_Reach_Is_Refused_With_An_Error)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 0.05f});
    Run(5);
    EXPECT_FALSE(p.Init_Wall_Attach());
    EXPECT_EQ(Logged("Error! Player wasn't close enough to wall for Init_Wall_Attach!"), 1);
    // Added after the refusal and found without a step in between: the wall is looked up at the
    // moment of the call. With its face at x = 0.55 it is within reach of a player at x = 0.
    Add_Box(0.55f, 0.0f, 1.0f, 3.0f);
    EXPECT_TRUE(p.Init_Wall_Attach());
}

TEST_F(Player_Movement_Test, Teleporting_Puts_The_Player_In_The_Air_Unless_It_Keeps_Its_State)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    p.Set_Velocity({3.0f, 4.0f});
    // Passing false drops the motion and queues falling, whatever the player was doing.
    p.Teleport({10.0f, 20.0f}, false);
    EXPECT_EQ(p.Get_Position().x, 10.0f);
    EXPECT_EQ(p.Get_Position().y, 20.0f);
    EXPECT_EQ(p.Get_Velocity().x, 0.0f);
    EXPECT_EQ(p.Get_States().Get_Next_State_Id(), static_cast<u32>(Player_States::State_Falling));
    // A dead player teleported stays dying.
    Damage_Info hit = Default_Damage_Info();
    // Far above the starting health, so this one hit is certain to kill.
    hit.m_damage = 100.0f;
    p.Post_Damage(hit);
    ASSERT_FALSE(p.Is_Alive());
    p.Get_States().Update(Step);
    p.Teleport({0.0f, 0.0f}, true);
    EXPECT_EQ(p.Get_States().Get_Next_State_Id(), static_cast<u32>(Player_States::State_Dying));
}
