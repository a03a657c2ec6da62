// Tweens at known times, and switches: hits by mask and flow, events, the timer and the pulse.
#include "Object_Test_Support.h"

#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Switch_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"

using namespace JQZ_ORVO;
using namespace Object_Test;

namespace {

TEST(Tween_Test, Runs_In_Holds_And_Runs_Out_At_Known_Times)
{
    Float_Tween tween;
    tween.Set_Value(1.0f);
    // The arguments are the value to reach, the value to return to, and the lengths of the way in,
    // the hold and the way out: 1.1 s together.
    tween.Start_Value(0.6f, 1.0f, 0.3f, 0.5f, 0.3f);
    struct Point {
        float dt;
        float value;
        s32 phase;
    };
    // The steps add up to 0.15, 0.3, 0.55, 0.8, 0.95 and 1.1 s. Halfway in, the value is 0.8,
    // midway between 1.0 and 0.6. Reaching a boundary exactly already counts as the next phase:
    // 0.3 s reads phase 2 and 0.8 s phase 3. Phase 0 is idle, and more time changes nothing.
    const Point points[] = {{0.15f, 0.8f, 1}, {0.15f, 0.6f, 2}, {0.25f, 0.6f, 2}, {0.25f, 0.6f, 3},
                            {0.15f, 0.8f, 3}, {0.15f, 1.0f, 0}, {1.0f, 1.0f, 0}};
    for (const Point& p : points) {
        tween.Advance(p.dt);
        EXPECT_NEAR(p.value, tween.Value(), 1e-4f);
        EXPECT_EQ(p.phase, tween.Get_Phase());
    }
    // Hold and out of -1 skip their phases.
    Vec4_Tween colour;
    const float from[4] = {0.2f, 0.1f, 0.0f, 1.0f};
    const float to[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    colour.Set(from);
    // After 0.2 of 0.4 s each component is halfway: 0.2 + 0.8 * 0.5 = 0.6 and 0.1 + 0.9 * 0.5 =
    // 0.55. With no hold and no way out, the tween ends on the target.
    colour.Start(to, to, 0.4f, -1.0f, -1.0f);
    colour.Advance(0.2f);
    EXPECT_NEAR(0.6f, colour.Get()[0], 1e-5f);
    EXPECT_NEAR(0.55f, colour.Get()[1], 1e-5f);
    colour.Advance(0.2f);
    EXPECT_FALSE(colour.Is_Active());
    EXPECT_FLOAT_EQ(1.0f, colour.Get()[2]);
}

class Switch_Test : public Object_Fixture {
protected:
    // Builds and initializes a switch that the fixture owns; the reference lasts until m_switch is
    // set again. Tests that need other attributes build theirs by hand, because those must be set
    // before Initialize. Without a flow text the attribute stays unset and the switch is neutral.
    Switch_Obj& Make(const char* flow = nullptr)
    {
        m_switch = std::make_unique<Switch_Obj>(0x21, Vec2{0.0f, 0.0f}, 0.0f);
        m_switch->Set_Level(&m_level_services);
        m_switch->Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(Id("gate")));
        if (flow != nullptr)
            m_switch->Set_Attribute(Id("flow_align"), Lua_Attribute_Value::Number(std::atof(flow)));
        m_switch->Initialize();
        return *m_switch;
    }
    Damage_Info Hit(s32 attacker, s32 attack_type)
    {
        // Starting from the default keeps the fields the tests don't care about at valid values.
        // An attacker is a player's index, or 0xFFFF for a hit no player made.
        Damage_Info info = Default_Damage_Info();
        info.m_damage = 1.0f;
        info.m_attacker_id = attacker;
        info.m_attack_type = attack_type;
        return info;
    }
    // Both halves of a frame are run, because the states move in Update while the countdown and
    // the pulse move in Update_Graphics. Events wait for the one dispatch after the last step.
    void Update(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            m_switch->Update(Player_Test::Step);
            m_switch->Update_Graphics(Player_Test::Step);
        }
        Dispatch();
    }
    std::unique_ptr<Switch_Obj> m_switch;
};

TEST_F(Switch_Test, A_Matching_Hit_Turns_It_On_Sends_Kind_One_And_It_Stays_On)
{
    Switch_Obj& sw = Make();
    EXPECT_TRUE(sw.Can_Be_Hit(0, 1));
    EXPECT_TRUE(sw.Can_Be_Hit(0, 0x200));
    EXPECT_FALSE(sw.Can_Be_Hit(0, 2)); // the second slash is not in the default mask
    sw.Receive_Damage(Hit(0xFFFF, 1)); // neutral: anything may hit it
    // The hit counts as soon as it is received, before any update, and from then on Can_Be_Hit
    // refuses further ones.
    EXPECT_TRUE(sw.Is_Activated());
    EXPECT_FALSE(sw.Can_Be_Hit(0, 1));
    // The updates finish the transition, and the dispatch at their end brings the invoke to the
    // log.
    Update(3);
    EXPECT_EQ(State_Obj::state_activated, sw.Get_State());
    EXPECT_EQ((std::vector<u32>{1}), m_invokes->Kinds_Of(Id("gate")));
    EXPECT_EQ(Switch_Obj::type_id, m_invokes->At(0).m_sender_obj_type);
    // Hits no longer reach it: its box names no owner.
    EXPECT_EQ(nullptr, sw.Get_Collision_Object()->Get_Owner());
    // Its own event does not turn it off.
    Post_Invoke(0, Id("gate"));
    Update(2);
    EXPECT_TRUE(sw.Is_Activated());
}

TEST_F(Switch_Test, A_Light_Switch_Takes_Only_Hits_Of_A_Light_Player)
{
    Spawn({0.0f, 0.0f}, true);
    Player(0).Set_Player_Flow(Flow_Align::DARK);
    Player(1).Set_Player_Flow(Flow_Align::LIGHT);
    Switch_Obj& sw = Make("1");
    // The three hits differ in their attacker alone: nobody, the dark player 0, then the light
    // player 1. The first would have turned a neutral switch on, but here no player means no
    // match.
    sw.Receive_Damage(Hit(0xFFFF, 1));
    EXPECT_FALSE(sw.Is_Activated());
    sw.Receive_Damage(Hit(0, 1));
    EXPECT_FALSE(sw.Is_Activated());
    sw.Receive_Damage(Hit(1, 1));
    EXPECT_TRUE(sw.Is_Activated());
}

TEST_F(Switch_Test, A_Stomp_Switch_Takes_Only_Stomps_And_At_Once)
{
    m_switch = std::make_unique<Switch_Obj>(0x22, Vec2{0.0f, 0.0f}, 0.0f);
    m_switch->Set_Level(&m_level_services);
    m_switch->Set_Attribute(Id("stomp_mode"), Lua_Attribute_Value::Bool(true));
    m_switch->Initialize();
    // Stomp mode narrows the mask: 0x200 is still accepted, while type 1, which a default switch
    // takes, is refused.
    EXPECT_EQ(Switch_Obj::stomp_attack_mask, m_switch->Get_Attack_Mask());
    EXPECT_FALSE(m_switch->Can_Be_Hit(0, 1));
    EXPECT_TRUE(m_switch->Can_Be_Hit(0, 0x200));
    EXPECT_EQ(0.0f, m_switch->Get_Hit_Interval());
}

TEST_F(Switch_Test, A_Timed_Switch_Blinks_Towards_Its_End_And_Disables_Itself)
{
    m_switch = std::make_unique<Switch_Obj>(0x23, Vec2{0.0f, 0.0f}, 0.0f);
    m_switch->Set_Level(&m_level_services);
    m_switch->Set_Attribute(Id("timed_disable"), Lua_Attribute_Value::Number(5.0f));
    m_switch->Set_Attribute(Id("enable_event_id"), Lua_Attribute_Value::Id(Id("on")));
    m_switch->Set_Attribute(Id("disable_event_id"), Lua_Attribute_Value::Id(Id("off")));
    m_switch->Initialize();
    // The countdown begins when the switch becomes enabled, so it is first disabled by event and
    // given the updates to arrive there.
    Post_Invoke(1, Id("off"));
    Update(4);
    ASSERT_EQ(State_Obj::state_disabled, m_switch->Get_State());
    Post_Invoke(1, Id("on"));
    Update(2); // enabling, then enabled: the countdown starts
    ASSERT_TRUE(m_switch->Is_Countdown_Running());
    // The tolerance leaves room for the time that has already run during the two updates above.
    EXPECT_NEAR(5.0f, m_switch->Get_Time_Left(), 0.05f);
    // Elapsed time e into the countdown: blink factor by the half-periods.
    auto run_to = [&](float elapsed) {
        // Time moves in steps of 0.01 s until the wanted point is reached or the countdown ends.
        // The small margin absorbs rounding, which could otherwise cost an extra step. The guard
        // allows 10 s, twice the countdown, so a timer that stands still can't hang the test.
        for (int guard = 0; guard < 1000 && m_switch->Is_Countdown_Running() &&
                            5.0f - m_switch->Get_Time_Left() < elapsed - 1e-4f;
             ++guard)
            m_switch->Update_Graphics(0.01f);
    };
    run_to(3.0f);
    EXPECT_EQ(1.0f, m_switch->Get_Blink_Factor());
    bool dark_seen = false;
    // Thirty steps cover 3.0 to 3.3 s, still before the blinking begins. The same loop from 3.9 to
    // 4.2 s has to meet a dark half-period at least once.
    for (int i = 0; i < 30; ++i) {
        m_switch->Update_Graphics(0.01f);
        dark_seen = dark_seen || m_switch->Get_Blink_Factor() == 0.0f;
    }
    EXPECT_FALSE(dark_seen) << "no blinking before 3.85 s";
    run_to(3.9f);
    for (int i = 0; i < 30; ++i) {
        m_switch->Update_Graphics(0.01f);
        dark_seen = dark_seen || m_switch->Get_Blink_Factor() == 0.0f;
    }
    EXPECT_TRUE(dark_seen);
    // The target lies past the 5 s, so the loop ends because the countdown stops, and that same
    // moment disables the switch.
    run_to(5.05f);
    EXPECT_FALSE(m_switch->Is_Countdown_Running());
    EXPECT_FALSE(m_switch->Is_Enabled());
}

TEST_F(Switch_Test, Hitting_A_Timed_Switch_Stops_Its_Countdown)
{
    m_switch = std::make_unique<Switch_Obj>(0x24, Vec2{0.0f, 0.0f}, 0.0f);
    m_switch->Set_Level(&m_level_services);
    m_switch->Set_Attribute(Id("timed_disable"), Lua_Attribute_Value::Number(5.0f));
    m_switch->Initialize();
    // The same way into a running countdown as by events, but through direct calls.
    m_switch->Disable();
    Update(4);
    m_switch->Enable();
    Update(2);
    ASSERT_TRUE(m_switch->Is_Countdown_Running());
    // Turning the switch on ends the countdown, so it won't disable itself later. The blink factor
    // must return to 1, or the switch could be left dark.
    m_switch->Receive_Damage(Hit(0, 1));
    Update(3);
    EXPECT_FALSE(m_switch->Is_Countdown_Running());
    EXPECT_EQ(1.0f, m_switch->Get_Blink_Factor());
    EXPECT_EQ(State_Obj::state_activated, m_switch->Get_State());
}

TEST_F(Switch_Test, The_Idle_Pulse_Differs_Before_And_After_The_Switch_Is_On)
{
    Switch_Obj& sw = Make();
    // A step of zero starts the pulse without using any of its time, so the steps that follow land
    // exactly on its phase boundaries.
    sw.Update_Graphics(0.0f); // starts the off pulse: 0.3 s to 0.6, 0.5 s hold, 0.3 s to 1.0
    sw.Update_Graphics(0.3f);
    EXPECT_NEAR(0.6f, sw.Get_Pulse().Value(), 1e-4f);
    sw.Update_Graphics(0.5f);
    EXPECT_NEAR(0.6f, sw.Get_Pulse().Value(), 1e-4f);
    sw.Update_Graphics(0.3f);
    EXPECT_NEAR(1.0f, sw.Get_Pulse().Value(), 1e-4f);
    // The next off pulse started as the first ended; once it is over the on pulse starts.
    sw.Receive_Damage(Hit(0, 1));
    // These three steps, 1.1 s, play the second off pulse to its end; the hit doesn't cut it
    // short. The on pulse then falls to 0.3 in 0.6 s, holds for 1.0 s and stands at 0.5 after
    // another 0.6 s.
    sw.Update_Graphics(0.3f);
    sw.Update_Graphics(0.5f);
    sw.Update_Graphics(0.3f);
    sw.Update_Graphics(0.6f);
    EXPECT_NEAR(0.3f, sw.Get_Pulse().Value(), 1e-4f);
    sw.Update_Graphics(1.0f);
    EXPECT_NEAR(0.3f, sw.Get_Pulse().Value(), 1e-4f);
    sw.Update_Graphics(0.6f);
    EXPECT_NEAR(0.5f, sw.Get_Pulse().Value(), 1e-4f);
    // A neutral switch glows yellow times its brightness.
    EXPECT_NEAR(1.0f * 0.5f, sw.Get_Scene_Color()[0], 1e-4f);
    // At a brightness of 0.5 the red part is 0.5 and the green part 0.4.
    EXPECT_NEAR(0.8f * 0.5f, sw.Get_Scene_Color()[1], 1e-4f);
}

TEST_F(Switch_Test, A_Hit_Posted_As_Entity_Damage_Reaches_The_Switch_Through_The_Entity_Manager)
{
    Entity_Base* entity = m_entities->Create_Entity(26, {3.0f, 0.0f}, 0.0f, 0xFFFF);
    ASSERT_NE(nullptr, entity);
    // The cast holds because the factory answers id 26 with a Switch_Obj.
    auto* sw = static_cast<Switch_Obj*>(entity);
    sw->Initialize();
    // Posting queues the damage, and the dispatch delivers it. Type 2 is one that Can_Be_Hit
    // refuses with the default mask, yet it turns the switch on: the mask is a question for
    // whoever looks for targets, and damage that arrives isn't checked against it.
    sw->Post_Damage(Hit(0, 2));
    Dispatch();
    EXPECT_TRUE(sw->Is_Activated());
}

} // namespace
