// Hidden areas fading away for good, and energy balls materialising, flying and bursting.
#include "Hazard_Test_Support.h"

#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Level_Obj_Defs/Energy_Ball.h"
#include "Game/Entities/Level_Obj_Defs/Hidden_Area.h"
#include "System/Entity_Variables.h"

using namespace JQZ_ORVO;
using namespace Object_Test;
using namespace Hazard_Test;

namespace {

using Hidden_Area_Test = Hazard_Fixture;

// Advances hidden areas and energy balls by calling their updates directly, one fixed step at a
// time, and reads back alpha, scale, state and velocity. The area is revealed by an invoke, faded,
// and stored into an Entity_Variables from which a second area is loaded. The balls come from
// Make_Ball, and Fly counts their updates, so a lifetime in seconds is that count times the step.
TEST_F(Hidden_Area_Test, Its_Event_Fades_The_Covering_In_A_Second_And_A_Revealed_Area_Stays_Clear_After_A_Reload)
{
    // Declared outside the inner block so that it outlives the first area and carries the state to
    // the second.
    Entity_Variables variables;
    {
        Hidden_Area area(0x90, {0.0f, 0.0f}, 0.0f);
        area.Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(Id("secret")));
        area.Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id("secret_area")));
        area.Set_Box_Size(6.0f, 3.0f);
        EXPECT_EQ(6.0f, area.Get_Scale().x);
        EXPECT_EQ(3.0f, area.Get_Scale().y);
        area.Initialize();
        area.Screen_Activate();
        EXPECT_EQ(1.0f, area.Get_Alpha());
        Event_Invoke invoke{};
        invoke.m_event_id = static_cast<s32>(Id("secret"));
        area.On_Invoke(invoke); // kind 0: nothing
        EXPECT_FALSE(area.Is_Revealed());
        invoke.m_kind = 1;
        area.On_Invoke(invoke);
        EXPECT_TRUE(area.Is_Revealed());
        for (int i = 0; i < 30; ++i)
            area.Update_Graphics(Player_Test::Step);
        EXPECT_NEAR(0.5f, area.Get_Alpha(), 0.02f);
        // Seventy updates run past the sixty of a one second fade, so an exact zero also shows
        // that alpha stops there instead of going negative.
        for (int i = 0; i < 40; ++i)
            area.Update_Graphics(Player_Test::Step);
        EXPECT_EQ(0.0f, area.Get_Alpha());
        area.Store_State(&variables, 3, false);
    }
    // A different object id with the same item id: the stored state cannot depend on the object
    // id.
    Hidden_Area again(0x91, {0.0f, 0.0f}, 0.0f);
    again.Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id("secret_area")));
    again.Initialize();
    again.Load_State(&variables, 3);
    again.Screen_Activate();
    EXPECT_TRUE(again.Is_Revealed());
    EXPECT_EQ(0.0f, again.Get_Alpha()) << "clear at once, without fading";
}

class Energy_Ball_Test : public Hazard_Fixture {
protected:
    std::unique_ptr<Energy_Ball> Make_Ball(const Vec2& at, const Vec2& dir)
    {
        auto ball = std::make_unique<Energy_Ball>(0xA0, at, 0.0f);
        ball->Set_Attribute(Id("dir_x"), Lua_Attribute_Value::Number(dir.x));
        ball->Set_Attribute(Id("dir_y"), Lua_Attribute_Value::Number(dir.y));
        ball->Set_Level(&m_level_services);
        ball->Initialize();
        return ball;
    }
    /// Updates while the ball lives (at most n); the updates made.
    int Fly(Energy_Ball& ball, int n)
    {
        // A result below n means the ball died on the way; a ball already dead gives 0.
        int i = 0;
        for (; i < n && ball.Is_Alive(); ++i)
            ball.Update(Player_Test::Step);
        return i;
    }
};

TEST_F(Energy_Ball_Test, A_Ball_Materialises_In_A_Second_Then_Reaches_Forty_Units_A_Second_In_Two_Updates)
{
    auto ball = Make_Ball({0.0f, 10.0f}, {1.0f, 0.0f});
    EXPECT_EQ(0, ball->Get_Entity_Align());
    EXPECT_GT(ball->Get_Contact_Damage(), 0.0f);
    Fly(*ball, 30);
    EXPECT_EQ(Energy_Ball::state_materialising, ball->Get_State());
    // Half way through the second: 4.0 - 0.5 * (4.0 - 1.5) = 2.75.
    EXPECT_NEAR(2.75f, ball->Get_Scale().x, 0.05f) << "shrinking from 4.0 towards 1.5";
    EXPECT_EQ(0.0f, ball->Get_Position().x);
    // 30 + 31 = 61 updates, just past the second. The speed is gained only from the next update
    // on: 20, then 40, then held.
    Fly(*ball, 31);
    ASSERT_EQ(Energy_Ball::state_flying, ball->Get_State());
    Fly(*ball, 1);
    EXPECT_EQ(20.0f, ball->Get_Flight_Velocity().x);
    Fly(*ball, 1);
    EXPECT_EQ(40.0f, ball->Get_Flight_Velocity().x);
    Fly(*ball, 1);
    EXPECT_EQ(40.0f, ball->Get_Flight_Velocity().x) << "capped";
    EXPECT_EQ(0.0f, ball->Get_Flight_Velocity().y);
    // At most four seconds of flight, about 160 units.
    const int flown = Fly(*ball, 400);
    EXPECT_FALSE(ball->Is_Alive());
    // The 3 adds the flight updates already made above, before this count began.
    EXPECT_NEAR(4.0f, static_cast<float>(flown + 3) * Player_Test::Step, 2.0f * Player_Test::Step);
    EXPECT_NEAR(160.0f, ball->Get_Position().x, 2.0f);
}

TEST_F(Energy_Ball_Test, A_Ball_Bursts_On_The_Level_Geometry_And_One_Without_Direction_Stays_Put)
{
    Add_Box(10.0f, 0.0f, 12.0f, 20.0f);
    auto wall_bound = Make_Ball({0.0f, 10.0f}, {1.0f, 0.0f});
    const int flown = Fly(*wall_bound, 400);
    EXPECT_FALSE(wall_bound->Is_Alive());
    // About 60 updates to materialise and 10 units at 40 a second, some 15 more, make roughly 75,
    // under the limit of 90.
    EXPECT_LT(flown, 60 + 30) << "burst on the wall long before four seconds";
    EXPECT_LT(wall_bound->Get_Position().x, 11.0f);

    auto still = Make_Ball({-5.0f, 10.0f}, {0.0f, 0.0f});
    const int lived = Fly(*still, 400);
    EXPECT_FALSE(still->Is_Alive());
    EXPECT_EQ(-5.0f, still->Get_Position().x);
    // One second of materialising and four of flight time: about 300 updates, so the ball ends by
    // its own time and not by the limit of 400.
    EXPECT_NEAR(5.0f, static_cast<float>(lived) * Player_Test::Step, 3.0f * Player_Test::Step);
}

} // namespace
