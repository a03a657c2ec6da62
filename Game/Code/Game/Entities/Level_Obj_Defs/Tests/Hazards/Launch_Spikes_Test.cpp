// Launch pads switched on and off and launching players into the power dash; dynamic spikes
// shaking, striking, waiting and retracting, and flow spikes following the players' flows.
#include "Hazard_Test_Support.h"

#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Move_State.h"
#include "Game/Entities/Player/Player_Progression.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace Object_Test;
using namespace Hazard_Test;
namespace Ids = Player_States;

namespace {

using Launchpad_Test = Hazard_Fixture;

// Puts launch pads and dynamic spikes through the fixture's stepped gameplay order and checks how
// they answer invokes, players' flows and a jump press. The pad tests read the pad's size,
// collision owner and map marker, then follow a player from the press through the hold at the pad
// to the launch. The spike tests record the state and the harm after each step through
// m_after_step, and Runs folds that record into lengths of time to compare with the expected
// durations.
TEST_F(Launchpad_Test, A_Disabled_Pad_Is_Half_Size_Inert_And_Off_The_Map_Until_Enabled_Again)
{
    auto* pad = Make<Launchpad_Obj>(28, {0.0f, 0.0f},
                                    {{"enable_event_id", Lua_Attribute_Value::Id(Id("pad_on"))},
                                     {"disable_event_id", Lua_Attribute_Value::Id(Id("pad_off"))}});
    Spawn({20.0f, 0.0f});
    // Needed for the marker check: without this ability an enabled pad shows 36 instead of 28, as
    // the next test has it.
    Player(0).Grant_Ability(Player_Ability::at_power_dash);
    ASSERT_NE(nullptr, pad->Get_Collision_Object());
    struct Phase {
        const char* what;
        u32 kind;
        const char* event;
        bool enabled;
    };
    // Either kind of invoke switches the pad.
    const Phase phases[] = {
        {"off", 0, "pad_off", false},
        {"another event changes nothing", 1, "other", false},
        {"on", 0, "pad_on", true},
        {"off again", 1, "pad_off", false},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.what);
        Post_Invoke(phase.kind, Id(phase.event));
        EXPECT_EQ(phase.enabled, pad->Is_Enabled());
        EXPECT_EQ(phase.enabled ? 1.0f : 0.5f, pad->Get_Scale().x);
        // The collision object stays when the pad is disabled; only its owner is cleared, so it no
        // longer leads to the pad.
        EXPECT_EQ(phase.enabled ? static_cast<Entity_Base*>(pad) : nullptr, pad->Get_Collision_Object()->Get_Owner());
        EXPECT_EQ(phase.enabled ? 28 : 70, pad->Get_Map_Marker());
    }
}

TEST_F(Launchpad_Test, The_Map_Shows_A_Locked_Pad_To_A_Player_Without_The_Launch_Ability)
{
    auto* pad = Make<Launchpad_Obj>(28, {0.0f, 0.0f});
    Spawn({20.0f, 0.0f});
    EXPECT_EQ(36, pad->Get_Map_Marker());
    Player(0).Grant_Ability(Player_Ability::at_power_dash);
    // No step runs between the grant and this read, so the marker has to follow the player's
    // abilities at once.
    EXPECT_EQ(28, pad->Get_Map_Marker());
}

// The player has the light flow in each case, so pad_flow alone decides whether the flows agree.
struct Launch_Case {
    const char* what;
    bool is_super;
    bool enabled;
    s32 pad_flow;
    float launch_speed; // 0: no launch
};

TEST_F(Launchpad_Test, Jumping_In_The_Air_Over_A_Pad_Launches_The_Power_Dash_Up_At_Its_Speed)
{
    const Launch_Case cases[] = {
        {"a pad", false, true, Flow_Align::NEUTRAL, 32.0f},
        {"a super pad", true, true, Flow_Align::NEUTRAL, 47.0f},
        {"a pad of the player's flow", false, true, Flow_Align::LIGHT, 32.0f},
        {"a pad of the other flow", false, true, Flow_Align::DARK, 0.0f},
        {"a disabled pad", false, false, Flow_Align::NEUTRAL, 0.0f},
    };
    for (const Launch_Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh level, so no pad or player lingers from the one before. Tearing
        // down first keeps the calls paired with the framework's own SetUp before and TearDown
        // after the test.
        TearDown();
        SetUp();
        Add_Floor();
        auto* pad = Make<Launchpad_Obj>(28, {0.0f, 3.0f},
                                        {{"is_super", Lua_Attribute_Value::Bool(c.is_super)},
                                         {"flow_align", Lua_Attribute_Value::Number(static_cast<float>(c.pad_flow))}});
        pad->Set_Enabled(c.enabled);
        Player_Actor& p = Spawn({0.0f, 2.0f});
        p.Grant_Ability(Player_Ability::at_power_dash);
        m_players->Set_Player_Flow(0, Flow_Align::LIGHT);
        Step(2);
        // The case is about a press in mid-air; a player who had already landed would make the
        // later checks meaningless.
        ASSERT_FALSE(p.Get_Mover_Result().on_ground);
        Player_Test::Scripted_Controller jump;
        jump.pressed[0] = jump.down[0] = true;
        // The controller is passed for this one step. Later steps use the idle one, so the dash
        // has to go on without the button.
        Step(1, &jump);
        if (c.launch_speed == 0.0f) {
            EXPECT_NE(Ids::State_Power_Dash, p.Get_Cur_State_Id());
            continue;
        }
        ASSERT_EQ(Ids::State_Power_Dash, p.Get_Cur_State_Id());
        // The position to reach is half a player height below the pad, which brings a point half
        // way up the player level with it.
        const float target = 3.0f - 0.5f * g_player_height;
        const float start = p.Get_Position().y;
        Step(3);
        EXPECT_EQ(0.0f, p.Get_Velocity().y) << "held at the pad until the launch frame";
        EXPECT_LT(std::fabs(p.Get_Position().y - target), std::fabs(start - target) - 1e-3f) << "eases onto the pad";
        EXPECT_GT(std::fabs(p.Get_Position().y - target), 1e-3f) << "over more than three steps";
        // Stands in for the animation reaching its launch frame. Until then the player is held
        // with no vertical speed; the next step must already fly.
        p.Raise_Anim_Event(Player_Anim_Names::launch);
        Step(1);
        EXPECT_EQ(0.0f, p.Get_Velocity().x);
        EXPECT_NEAR(c.launch_speed, p.Get_Velocity().y, 1e-4f);
        // The launch step starts from the pad's exact place even if the easing was not finished,
        // then adds one step of flight: 32 / 60 is about 0.53 units for a plain pad.
        EXPECT_NEAR(3.0f - 0.5f * g_player_height + c.launch_speed * Player_Test::Step, p.Get_Position().y, 0.05f)
            << "the dash starts from the pad";
    }
}

class Spikes_Test : public Hazard_Fixture {
protected:
    /// Spikes shooting up from (0, 0) to (0, 2); each step's state and whether they hurt.
    Spikes_Dynamic_Obj* Make_Spikes(s32 flow, const std::vector<Vec2>& path = {{0.0f, 0.0f}, {0.0f, 2.0f}})
    {
        auto* spikes = Make<Spikes_Dynamic_Obj>(12, {0.0f, 0.0f},
                                                {{"event_id", Lua_Attribute_Value::Id(Id("strike"))},
                                                 {"flow_align", Lua_Attribute_Value::Number(static_cast<float>(flow))}},
                                                path);
        // Runs once at the end of each step and adds to both lists, so equal indexes mean the same
        // step. It holds a plain pointer, so the spikes must outlive the stepping.
        m_after_step = [this, spikes] {
            m_states.push_back(spikes->Get_Spikes_State());
            m_hurts.push_back(spikes->Get_Contact_Damage() > 0.0f);
        };
        return spikes;
    }
    /// The runs of equal states: (state, steps).
    std::vector<std::pair<s32, int>> Runs() const
    {
        std::vector<std::pair<s32, int>> runs;
        for (s32 s : m_states) {
            if (runs.empty() || runs.back().first != s)
                runs.push_back({s, 0});
            ++runs.back().second;
        }
        return runs;
    }
    std::vector<s32> m_states;
    std::vector<bool> m_hurts;
};

TEST_F(Spikes_Test, Neutral_Spikes_Shake_Strike_Wait_Retract_And_Rest_For_Their_Times)
{
    auto* spikes = Make_Spikes(Flow_Align::NEUTRAL);
    Spawn({10.0f, 0.0f});
    Step(10);
    EXPECT_EQ(Spikes_Dynamic_Obj::spikes_ready, spikes->Get_Spikes_State());
    EXPECT_EQ(0.0f, spikes->Get_Contact_Damage());
    m_states.clear();
    m_hurts.clear();
    Post_Invoke(1, Id("strike"));
    Post_Invoke(0, Id("strike")); // cleared before the next strike: one strike only
    Post_Invoke(1, Id("strike"));
    Post_Invoke(0, Id("strike"));
    // Three steps are enough to show a strike, had an earlier kind 1 invoke been remembered after
    // the kind 0 that followed it.
    Step_Seconds(0.05f);
    EXPECT_EQ(Spikes_Dynamic_Obj::spikes_ready, spikes->Get_Spikes_State()) << "the last invoke was off";
    Post_Invoke(1, Id("strike"));
    // Drops the ready states of the steps just made, so that the first run is the shake.
    m_states.clear();
    m_hurts.clear();
    // The five timed phases add up to 5.1 s, which leaves 1.4 s for the short ready state and the
    // start of a second shake.
    Step_Seconds(6.5f);
    // Shake 0.8 s, out in 0.1 s, wait 0.8 s, back in 1.4 s, rest 2.0 s; the trigger is still set.
    const auto runs = Runs();
    struct Expected_Run {
        s32 state;
        float seconds;
    };
    const Expected_Run expected[] = {
        {Spikes_Dynamic_Obj::spikes_shaking, g_spikes_dynamic_shake_duration},
        {Spikes_Dynamic_Obj::spikes_attacking, 0.1f},
        {Spikes_Dynamic_Obj::spikes_out, 0.8f},
        {Spikes_Dynamic_Obj::spikes_returning, 1.4f},
        {Spikes_Dynamic_Obj::spikes_inactive, 2.0f},
    };
    ASSERT_GE(runs.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].state, runs[i].first);
        // Phases end on whole steps, so each length may differ from its nominal time by up to
        // three steps.
        EXPECT_NEAR(expected[i].seconds, static_cast<float>(runs[i].second) * Player_Test::Step, 3.0f * Player_Test::Step);
    }
    ASSERT_GE(runs.size(), 7u);
    EXPECT_EQ(Spikes_Dynamic_Obj::spikes_ready, runs[5].first);
    EXPECT_EQ(Spikes_Dynamic_Obj::spikes_shaking, runs[6].first) << "a trigger still set strikes again";
    // They hurt from the strike until they are back in.
    size_t step = 0;
    // The counter step runs on across all the runs, which makes it the index of the same step in
    // m_hurts.
    for (size_t i = 0; i < runs.size(); ++i)
        for (int k = 0; k < runs[i].second; ++k, ++step) {
            const bool out = runs[i].first == Spikes_Dynamic_Obj::spikes_attacking ||
                             runs[i].first == Spikes_Dynamic_Obj::spikes_out ||
                             runs[i].first == Spikes_Dynamic_Obj::spikes_returning;
            ASSERT_EQ(out, m_hurts[step]) << "step " << step;
        }
}

TEST_F(Spikes_Test, Struck_Spikes_Stand_At_The_End_Of_Their_Path_And_Hurt_A_Player_There)
{
    auto* spikes = Make_Spikes(Flow_Align::NEUTRAL);
    Add_Floor();
    Spawn({0.0f, 1.5f});
    Player_Test::Event_Log damage(Event_Ids::entity_damage);
    Step(10);
    // The control: the player stands in the spikes' way for ten steps unharmed, so the later
    // damage must come from the strike.
    EXPECT_TRUE(damage.m_payloads.empty());
    Post_Invoke(1, Id("strike"));
    // After the shake come 0.1 s of strike and 0.2 s of the 0.8 s wait, so the spikes are still
    // fully out.
    Step_Seconds(g_spikes_dynamic_shake_duration + 0.3f);
    ASSERT_EQ(Spikes_Dynamic_Obj::spikes_out, spikes->Get_Spikes_State());
    EXPECT_NEAR(2.0f, spikes->Get_Position().y, 1e-3f);
    EXPECT_FALSE(damage.m_payloads.empty());
}

TEST_F(Spikes_Test, Light_Spikes_Are_Out_While_A_Player_Lacks_Their_Flow_And_Retract_Within_A_Fifth_Of_A_Second)
{
    Spawn({10.0f, 0.0f}, true);
    m_players->Set_Player_Flow(0, Flow_Align::LIGHT);
    m_players->Set_Player_Flow(1, Flow_Align::DARK);
    // Flows are set and dispatched before the spikes exist, because the next check reads their
    // state right after creation, with no step between.
    Dispatch();
    auto* spikes = Make_Spikes(Flow_Align::LIGHT);
    EXPECT_EQ(Spikes_Dynamic_Obj::spikes_out, spikes->Get_Spikes_State()) << "out at once on screen";
    Step(3);
    EXPECT_NEAR(2.0f, spikes->Get_Position().y, 1e-3f);
    EXPECT_GT(spikes->Get_Contact_Damage(), 0.0f);
    // Now both players have the light flow and nobody lacks it. One player without it was enough
    // to keep the spikes out.
    m_players->Set_Player_Flow(1, Flow_Align::LIGHT);
    Step_Seconds(0.25f);
    EXPECT_NEAR(0.0f, spikes->Get_Position().y, 1e-3f);
    EXPECT_EQ(0.0f, spikes->Get_Contact_Damage());
    m_players->Set_Player_Flow(0, Flow_Align::DARK);
    Step_Seconds(0.25f);
    EXPECT_EQ(Spikes_Dynamic_Obj::spikes_out, spikes->Get_Spikes_State()) << "strikes again";
    EXPECT_NEAR(2.0f, spikes->Get_Position().y, 1e-3f);
}

TEST_F(Spikes_Test, Spikes_Without_Two_Distinct_Path_Points_Say_So_And_Never_Strike)
{
    // Two ways to have no direction to strike in: a single point, and two points at the same
    // place.
    for (const auto& path : {std::vector<Vec2>{{0.0f, 0.0f}}, std::vector<Vec2>{{1.0f, 1.0f}, {1.0f, 1.0f}}}) {
        SCOPED_TRACE(path.size());
        // The log keeps the messages of earlier rounds, so each round compares with the count
        // before it.
        const int before = Logged("need two distinct path points");
        auto* spikes = Make<Spikes_Dynamic_Obj>(12, path[0], {{"event_id", Lua_Attribute_Value::Id(Id("strike"))}}, path);
        EXPECT_EQ(before + 1, Logged("need two distinct path points"));
        Post_Invoke(1, Id("strike"));
        // Long enough to catch a strike: working spikes would be out from about 0.9 s to 1.7 s
        // after the trigger.
        Step_Seconds(1.5f);
        EXPECT_EQ(Spikes_Dynamic_Obj::spikes_ready, spikes->Get_Spikes_State());
        EXPECT_EQ(0.0f, spikes->Get_Contact_Damage());
    }
}

} // namespace
