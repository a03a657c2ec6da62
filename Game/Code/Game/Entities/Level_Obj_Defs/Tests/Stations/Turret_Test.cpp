// Turrets: detection with its margin, the prepare half a second before each shot, barrages fired at
// the interval, the shot limit, the initial delay, the colour of alternating barrages, bombs.
#include "Station_Test_Support.h"

#include "Game/Entities/Core/Flow_Align.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace Station_Test;

namespace {

const char* const k_Barrages = R"(
    BARRAGE_DEF_add{ name = "shot", bullet_type = BULLET_SMALL, alignment = ALIGN_LIGHT, num_bullets = 1 }
    BARRAGE_DEF_add{ name = "shot", bullet_type = BULLET_SMALL, alignment = ALIGN_DARK, num_bullets = 1 }
)";

class Turret_Test : public Station_Fixture {
protected:
    void SetUp() override
    {
        Station_Fixture::SetUp();
        Load_Barrages(k_Barrages);
        Spawn({0.0f, 0.5f});
        Run(1);
        m_center = Player(0).Get_Center_Pos();
    }
    /// A turret at distance from the player's centre (along +x), firing "shot" every second.
    Turret_Def& Make(float distance, std::initializer_list<std::pair<const char*, Lua_Attribute_Value>> keys = {})
    {
        auto& turret = Place<Turret_Def>("turret", {m_center.x + distance, m_center.y});
        turret.Set_Attribute(Id("barrage_id"), Lua_Attribute_Value::Id(Id("shot")));
        for (const auto& key : keys)
            EXPECT_TRUE(turret.Set_Attribute(Id(key.first), key.second)) << key.first;
        m_entities->Initialize();
        turret.Screen_Activate();
        return turret;
    }
    /// The steps (from 1) at which the turret prepared and fired, over n steps.
    void Watch(Turret_Def& turret, int n, std::vector<int>& prepares, std::vector<int>& shots)
    {
        for (int i = 1; i <= n; ++i) {
            const bool was_prepared = turret.Is_Prepared();
            const u32 index = turret.Get_Barrage_Index();
            Step(turret);
            if (!was_prepared && turret.Is_Prepared())
                prepares.push_back(i);
            if (turret.Get_Barrage_Index() != index)
                shots.push_back(i);
        }
    }
    Vec2 m_center;
};

TEST_F(Turret_Test, A_Player_In_Range_Sees_The_Prepare_At_Once_And_A_Shot_Every_Interval)
{
    auto& turret = Make(5.0f);
    std::vector<int> prepares, shots;
    Watch(turret, 160, prepares, shots);
    // The clock starts half a second before a shot: prepare at once, fire half a second later,
    // then prepare at 0.5 s and fire at 1.0 s of each interval.
    ASSERT_EQ(prepares.size(), 3u);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(prepares[0], 1);
    // The firing step sets the clock to 0, so an interval takes one step more than a second.
    EXPECT_NEAR(shots[0], 31, 1);
    for (size_t i = 1; i < 3; ++i)
        EXPECT_NEAR(shots[i] - shots[i - 1], 61, 1) << "shot " << i;
    for (size_t i = 1; i < 3; ++i)
        EXPECT_NEAR(prepares[i], shots[i] - 30, 1) << "prepare " << i;

    ASSERT_GE(turret.Get_Barrage_Obj_Id(), 0);
    const Barrage_Inst* barrage = m_bullets->Find_Barrage(static_cast<u32>(turret.Get_Barrage_Obj_Id()));
    ASSERT_NE(barrage, nullptr) << "the last shot's barrage runs";
    const Barrage_Death_Notify_Event notify = {static_cast<u32>(turret.Get_Barrage_Obj_Id())};
    Post_Local_Game_Event(Event_Ids::barrage_death_notify, &notify, sizeof(notify));
    Dispatch();
    EXPECT_EQ(turret.Get_Barrage_Obj_Id(), -1);
}

TEST_F(Turret_Test, Detection_Starts_Inside_The_Radius_And_Ends_Beyond_A_Tenth_More)
{
    struct Case {
        float start;  // distance while it decides first
        float then;   // distance it moves to
        bool firing;  // still firing after the move
    };
    const Case cases[] = {
        {5.0f, 10.5f, true},   // a firing turret keeps firing at 1.05 x the radius
        {5.0f, 11.5f, false},  // and stops beyond 1.1 x
        {10.5f, 10.5f, false}, // an idle one does not start at 1.05 x
        {10.5f, 9.5f, true},   // but does inside the radius
    };
    for (const Case& c : cases) {
        auto& turret = Make(c.start);
        Step(turret, 2);
        EXPECT_EQ(turret.Is_Firing_Active(), c.start < 10.0f) << c.start;
        turret.Set_Position({m_center.x + c.then, m_center.y});
        Step(turret, 2);
        EXPECT_EQ(turret.Is_Firing_Active(), c.firing) << c.start << " -> " << c.then;
        turret.Kill();
        Dispatch();
    }
}

TEST_F(Turret_Test, A_Shot_Limit_Switches_It_Off_Until_An_Event_Switches_It_On_Again)
{
    auto& turret = Make(5.0f, {{"shoot_times", Lua_Attribute_Value::Number(3.0f)},
                               {"activate_event_id", Lua_Attribute_Value::Id(Id("turret_on"))}});
    EXPECT_FALSE(turret.Is_Active()) << "a turret switched on by an event starts off";
    Post_Invoke(1, Id("turret_on"));
    ASSERT_TRUE(turret.Is_Active());

    std::vector<int> prepares, shots;
    Watch(turret, 300, prepares, shots);
    EXPECT_EQ(shots.size(), 3u);
    EXPECT_FALSE(turret.Is_Active()) << "off after the third shot";

    Post_Invoke(1, Id("turret_on"));
    EXPECT_TRUE(turret.Is_Active());
    EXPECT_EQ(turret.Get_Shots_Fired(), 0u);
    shots.clear();
    Watch(turret, 90, prepares, shots);
    EXPECT_EQ(shots.size(), 1u) << "fires again after being switched on";
}

TEST_F(Turret_Test, Nothing_Happens_Before_The_Initial_Delay)
{
    auto& turret = Make(5.0f, {{"initial_delay", Lua_Attribute_Value::Number(2.0f)}});
    std::vector<int> prepares, shots;
    Watch(turret, 200, prepares, shots);
    ASSERT_FALSE(shots.empty());
    ASSERT_FALSE(prepares.empty());
    EXPECT_GE(prepares.front(), 119) << "no prepare before 2 s";
    EXPECT_GE(shots.front(), 149) << "the first shot half a second after the delay";
}

TEST_F(Turret_Test, Alternating_Barrages_Change_The_Colour_Between_Sixty_And_Eighty_Percent)
{
    auto& turret = Make(5.0f);
    std::vector<int> prepares, shots;
    Watch(turret, 31, prepares, shots); // the first (light) shot
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(turret.Get_Previous_Alignment(), Flow_Align::LIGHT);
    EXPECT_EQ(turret.Get_Next_Alignment(), Flow_Align::DARK);
    EXPECT_EQ(turret.Get_Prepare_Particle(), 215u) << "the dark prepare effect of a directed turret";
    EXPECT_EQ(turret.Get_Muzzle_Particle(), 213u);

    float light[4], dark[4];
    Flow_Align::Get_Color(Flow_Align::LIGHT, light);
    Flow_Align::Get_Color(Flow_Align::DARK, dark);
    struct Sample {
        int steps;            // steps into the interval
        const float* colour;  // expected colour, null: between the two
    };
    const Sample samples[] = {{30, light}, {35, light}, {42, nullptr}, {50, dark}, {58, dark}};
    int done = 0;
    for (const Sample& s : samples) {
        Step(turret, s.steps - done);
        done = s.steps;
        turret.Update_Graphics(0.0f);
        const float* c = turret.Get_Body_Color();
        if (s.colour != nullptr) {
            // Brightness and flash scale the colour; compare hues by ratio to the blue channel.
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(c[i] * s.colour[2], s.colour[i] * c[2], 1e-3f) << "step " << s.steps << " channel " << i;
        } else {
            EXPECT_GT(std::fabs(c[0] * light[2] - light[0] * c[2]), 1e-3f) << "no longer light at 70 %";
            EXPECT_GT(std::fabs(c[0] * dark[2] - dark[0] * c[2]), 1e-3f) << "not yet dark at 70 %";
        }
    }
}

TEST_F(Turret_Test, A_Reset_Event_Restarts_The_Clock_And_Ends_The_Running_Barrage)
{
    auto& turret = Make(5.0f, {{"reset_event_id", Lua_Attribute_Value::Id(Id("turret_reset"))}});
    std::vector<int> prepares, shots;
    Watch(turret, 31, prepares, shots);
    ASSERT_GE(turret.Get_Barrage_Obj_Id(), 0);
    Typed_Log<Barrage_Death_Event> deaths;
    Post_Invoke(1, Id("turret_reset"));
    EXPECT_EQ(turret.Get_Barrage_Obj_Id(), -1);
    EXPECT_FLOAT_EQ(turret.Get_Shoot_Timer(), 0.0f);
    Dispatch();
    ASSERT_EQ(deaths.Count(), 1u);
    EXPECT_EQ(deaths.At(0).m_kill_bullets, 1);
}

TEST_F(Turret_Test, A_Bomb_Turret_Drops_One_Bomb_At_A_Time_At_Its_Speed)
{
    auto& turret = Make(5.0f, {{"turret_type", Lua_Attribute_Value::Id(Id("bomb_turret"))},
                               {"velocity", Lua_Attribute_Value::Number(3.0f)}});
    ASSERT_NE(turret.Get_Bomb_Generator_Id(), 0u);
    Entity_Base* dropped = nullptr;
    for (int i = 0; i < 400; ++i) {
        Step(turret);
        std::vector<Entity_Base*> bombs;
        for (u32 slot = 0; slot < m_entities->Get_Entities_Count(); ++slot) {
            Entity_Base* entity = m_entities->Get_Slot(slot);
            if (entity != nullptr && entity->Is_Alive() && entity->Is_Obj_Type(34))
                bombs.push_back(entity);
        }
        ASSERT_LE(bombs.size(), 1u) << "never two bombs alive, step " << i;
        if (!bombs.empty() && dropped == nullptr)
            dropped = bombs[0];
    }
    ASSERT_NE(dropped, nullptr) << "a bomb was dropped";
    EXPECT_NEAR(dropped->Get_Velocity().y, 3.0f, 1e-4f) << "thrown along the aim (up) at the turret's speed";
    EXPECT_EQ(m_bullets->Get_Barrage_Count(), 0u) << "a bomb turret fires no barrage";
}

} // namespace
