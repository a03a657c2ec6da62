// Boulder rain: the warning along the struck edge, the bursts after it, their speeds and spin, and
// the events that start and stop it; text signs: the text as set.
#include "Station_Test_Support.h"


#include <cmath>

using namespace JQZ_ORVO;
using namespace Station_Test;

namespace {

constexpr float Pi = 3.14159265358979323846f;

class Rain_Test : public Station_Fixture {
protected:
    // Attributes and box size are set before the manager initializes its entities, so the rain
    // starts up with its final values. The box is centred on nothing the tests rely on; they read
    // the area back from the object.
    Rain_Obj& Make(float width, float height, s32 direction = 0)
    {
        auto& rain = Place<Rain_Obj>("boulder_rain", {0.0f, 10.0f});
        rain.Set_Attribute(Id("direction"), Lua_Attribute_Value::Number(static_cast<float>(direction)));
        rain.Set_Attribute(Id("warning_event_id"), Lua_Attribute_Value::Id(Id("rocks_warn")));
        rain.Set_Attribute(Id("start_event_id"), Lua_Attribute_Value::Id(Id("rocks_start")));
        rain.Set_Attribute(Id("stop_event_id"), Lua_Attribute_Value::Id(Id("rocks_stop")));
        rain.Set_Box_Size(width, height);
        m_entities->Initialize();
        return rain;
    }
    std::vector<Entity_Base*> Boulders() const
    {
        std::vector<Entity_Base*> found;
        for (u32 i = 0; i < m_entities->Get_Entities_Count(); ++i) {
            Entity_Base* entity = m_entities->Get_Slot(i);
            if (entity != nullptr && entity->Is_Alive() && entity->Is_Obj_Type(34))
                found.push_back(entity);
        }
        return found;
    }
};

TEST_F(Rain_Test, The_Warning_Marks_The_Struck_Edge_Every_Four_Units_And_Its_End)
{
    struct Case {
        float width;
        u32 marks;
    };
    // Marks at 0, 4, 8 ... below the length, and one at the far end when the last step passed it
    // by less than a unit.
    const Case cases[] = {{10.0f, 3}, {11.5f, 4}, {0.0f, 1}, {4.0f, 2}, {3.5f, 2}, {2.5f, 1}};
    // With width 10 the marks are 0, 4 and 8; the next step, 12, is 2 past the end, so there are
    // three. With 11.5 it is only 0.5 past, which adds a mark at the end: four. Width 0 has no
    // mark below its length, but the end mark still gives one.
    for (const Case& c : cases) {
        auto& rain = Make(c.width, 6.0f);
        Post_Invoke(1, Id("rocks_start"));
        EXPECT_EQ(rain.Get_Warning_Count(), c.marks) << "width " << c.width;
        EXPECT_EQ(rain.Get_State(), Rain_Obj::state_warning);
        // The cases share one entity manager and the same event ids, so the old rain is removed
        // before the next start event is posted.
        rain.Kill();
        Dispatch();
    }
}

TEST_F(Rain_Test, After_The_Warning_Bursts_Of_Boulders_Fall_Through_The_Area_Until_Stopped)
{
    auto& rain = Make(10.0f, 6.0f);
    Post_Invoke(1, Id("rocks_start"));
    Step(rain, 70); // 1.17 s: still warning
    EXPECT_EQ(rain.Get_State(), Rain_Obj::state_warning);
    EXPECT_TRUE(Boulders().empty());
    // 73 steps are about 1.22 s, so the change to raining falls between 1.17 and 1.22 s.
    Step(rain, 3);
    EXPECT_EQ(rain.Get_State(), Rain_Obj::state_raining);
    // Nine steps are 0.15 s at 60 steps a second; the two extra allow for the step on which the
    // state changed.
    Step(rain, 9 + 2); // the first burst 0.15 s into the rain
    std::vector<Entity_Base*> rocks = Boulders();
    ASSERT_EQ(rocks.size(), 5u) << "one burst of the default five";
    const AA_Box_2D area = rain.Get_Collision_Box();
    for (Entity_Base* rock : rocks) {
        const Vec2 p = rock->Get_Position();
        EXPECT_TRUE(p.x >= area.min_x && p.x <= area.max_x && p.y >= area.min_y && p.y <= area.max_y);
        const Vec2 v = rock->Get_Velocity();
        EXPECT_FLOAT_EQ(v.x, 0.0f) << "straight down";
        EXPECT_LE(v.y, -13.0f);
        EXPECT_GE(v.y, -15.0f);
        EXPECT_GE(rock->Get_Rotation(), 0.0f);
        EXPECT_LT(rock->Get_Rotation(), 2.0f * Pi);
    }
    EXPECT_NE(rocks[0]->Get_Rotation(), rocks[1]->Get_Rotation()) << "spinning at random";

    Post_Invoke(1, Id("rocks_stop"));
    EXPECT_EQ(rain.Get_State(), Rain_Obj::state_idle);
    // A further second of updates would give the rain time for another burst, so an unchanged five
    // shows that the stop took hold.
    Step(rain, 60);
    EXPECT_EQ(Boulders().size(), 5u) << "no burst after the stop";
}

TEST_F(Rain_Test, Boulders_Fly_The_Way_Of_The_Direction)
{
    struct Case {
        s32 direction;
        Vec2 way;
    };
    const Case cases[] = {{0, {0.0f, -1.0f}}, {1, {-1.0f, 0.0f}}, {2, {1.0f, 0.0f}}};
    for (const Case& c : cases) {
        auto& rain = Make(6.0f, 6.0f, c.direction);
        EXPECT_EQ(rain.Get_Direction().x, c.way.x);
        EXPECT_EQ(rain.Get_Direction().y, c.way.y);
        Post_Invoke(1, Id("rocks_start"));
        // 85 steps are about 1.42 s, enough for the warning and the 0.15 s before the first burst.
        Step(rain, 85);
        std::vector<Entity_Base*> rocks = Boulders();
        ASSERT_FALSE(rocks.empty()) << c.direction;
        for (Entity_Base* rock : rocks) {
            const Vec2 v = rock->Get_Velocity();
            // The dot product with the unit direction is the speed along it: for direction 1, a
            // velocity of (-14, 0) gives 14. A rock flying the opposite way gives a negative
            // number and fails the lower bound.
            const float speed = v.x * c.way.x + v.y * c.way.y;
            EXPECT_GE(speed, 13.0f) << c.direction;
            EXPECT_LE(speed, 15.0f) << c.direction;
            rock->Kill();
        }
        rain.Kill();
        Dispatch();
    }
}

TEST_F(Rain_Test, A_Stop_During_The_Warning_Drops_No_Boulder_And_The_Warning_Id_Starts_Nothing)
{
    auto& rain = Make(10.0f, 6.0f);
    Post_Invoke(1, Id("rocks_start"));
    // Half a second is well inside the warning. The two seconds after the stop would cover the
    // rest of the warning and a first burst if the stop had not cancelled them.
    Step(rain, 30);
    Post_Invoke(1, Id("rocks_stop"));
    Step(rain, 120);
    EXPECT_EQ(rain.Get_State(), Rain_Obj::state_idle);
    EXPECT_TRUE(Boulders().empty());
    Post_Invoke(0, Id("rocks_start"));
    EXPECT_EQ(rain.Get_State(), Rain_Obj::state_idle) << "an off invoke is ignored";

    // One id serves as both warning and start here. The expected idle state means that a match
    // with the warning id must keep the event from starting the rain.
    auto& same = Place<Rain_Obj>("boulder_rain", {0.0f, 10.0f});
    same.Set_Attribute(Id("warning_event_id"), Lua_Attribute_Value::Id(Id("rocks_same")));
    same.Set_Attribute(Id("start_event_id"), Lua_Attribute_Value::Id(Id("rocks_same")));
    same.Set_Box_Size(4.0f, 4.0f);
    // The manager has already initialized its entities, so this later one is initialized by hand,
    // after its attributes are set.
    same.Initialize();
    Post_Invoke(1, Id("rocks_same"));
    EXPECT_EQ(same.Get_State(), Rain_Obj::state_idle);
}

TEST_F(Station_Fixture, A_Sign_Shows_The_Text_Its_Script_Sets_Last)
{
    auto& sign = Place<Text_Sign_Obj>("text", {1.0f, 2.0f});
    m_entities->Initialize();
    EXPECT_STREQ(sign.Get_Text(), "");
    sign.Set_Text("East: the quarry");
    EXPECT_STREQ(sign.Get_Text(), "East: the quarry");
    sign.Set_Text("West: the hall");
    EXPECT_STREQ(sign.Get_Text(), "West: the hall");
    // Null clears the text to an empty string, so Get_Text can still be compared as a string
    // afterwards.
    sign.Set_Text(nullptr);
    EXPECT_STREQ(sign.Get_Text(), "");
    sign.Update_Graphics(Dt); // no menus: nothing to draw with, nothing breaks
}

} // namespace
