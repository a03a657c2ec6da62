// The golem driven through its fight by the state changes and invokes its script would make: the
// first charge, the flash at full charge, the release and the spike-wave pause, the next charge, the
// death, and a golem met again after its death.
#include "World_Fixture.h"
#include "Recording_Hud.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Bosses/Boss_Golem.h"
#include "System/Entity_Variables.h"
#include "System/Localization/Localization_Ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// The golem's states in script order: index 0 is where it starts.
const char k_Golem_Definitions[] = R"(
    local main = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "golem", actor_class = "Boss_Golem", health = 10, move_mode = MOVE_MODE_NONE,
        has_changing_dir_anim = false, start_state_id_INT = 0, __main_actor_def__ = main,
        states_table = {
            { __state_name__ = "STATE_WAKE_UP" },
            { __state_name__ = "STATE_ATTACK" },
            { __state_name__ = "STATE_DYING" },
            { __state_name__ = "STATE_DEAD" },
        } })
)";

// Answers are read from m_invokes->event_ids, which keeps growing until Spawn or a test clears it.
// A count is therefore a total since the last clear, not since the last Run.
class Boss_Golem_Test : public Actor_Test::World_Fixture {
protected:
    // These values are positions in the states_table above and go straight into Change_State, so a
    // state moved there has to move here too.
    enum { wake_up = 0, attack = 1, dying = 2, dead = 3 };

    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(k_Golem_Definitions);
    }

    // Activation may post events of its own. They are delivered and then wiped from the record, so
    // a test starts counting from zero with the golem in its first state.
    Boss_Golem* Spawn()
    {
        auto* golem = dynamic_cast<Boss_Golem*>(m_entities->Create_Entity(Actor_Test::Id("golem"), {0, 0}, 0.0f, 0xFFFFu));
        EXPECT_NE(golem, nullptr);
        golem->Set_Attribute(Actor_Test::Id("item_id"), Lua_Attribute_Value::Id(Actor_Test::Id("the_golem")));
        m_entities->Initialize();
        golem->Screen_Activate();
        Dispatch();
        m_invokes->event_ids.clear();
        return golem;
    }

    // The script's invoke of a raw event id.
    void Send(u32 event_id)
    {
        Event_Invoke invoke{1, -1, 0, -1, 0, static_cast<s32>(event_id), 0};
        m_events->Post(Event_Ids::invoke, &invoke, sizeof(invoke), 0x1);
        Dispatch();
    }

    // One frame is update, graphics, dispatch, so what a frame posts is handed to the dispatcher
    // before the next begins. Time is rounded up to whole frames: Run(golem, Step_Time) makes
    // exactly one. In a longer run the summed float can shift the count by a frame, so a rising
    // charge is compared with a margin.
    void Run(Boss_Golem& golem, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += Step_Time) {
            golem.Update(Step_Time);
            golem.Update_Graphics(Step_Time);
            Dispatch();
        }
    }

    // Invokes posted while others were delivered arrive with the next dispatch.
    u32 Sent(u32 event_id)
    {
        Dispatch();
        return static_cast<u32>(std::count(m_invokes->event_ids.begin(), m_invokes->event_ids.end(), event_id));
    }
};

// The charge rises by 0.5 a second. It is 0.5 after the first run and about 1.0 after the second,
// with event_charge_high sent somewhere between. It reaches 1.4 at about 2.8 seconds, so the third
// run, ending at 2.85, stops just inside the flash.
TEST_F(Boss_Golem_Test, A_Charge_Rains_Rocks_Glows_And_Flashes_At_Full_Charge)
{
    Boss_Golem& golem = *Spawn();
    // One frame in the wake-up state comes first, to show that the event belongs to leaving the
    // state and not to being in it.
    Run(golem, Step_Time);
    EXPECT_EQ(Sent(Boss_Golem::event_wake_up_done), 0u);
    golem.Change_State(attack);
    EXPECT_EQ(Sent(Boss_Golem::event_wake_up_done), 1u) << "leaving the wake-up tells the level";

    Send(Boss_Golem::event_first_charge);
    EXPECT_EQ(Sent(Boss_Golem::event_charge_started), 1u);
    EXPECT_EQ(golem.Get_Charge_State(), Boss_Golem::charge_charging);
    EXPECT_TRUE(golem.Is_Raining());

    Run(golem, 1.0f);
    EXPECT_NEAR(golem.Get_Charge(), 0.5f, 0.02f);
    EXPECT_GT(golem.Get_Rock_Count(), 0u);
    for (u32 i = 0; i < golem.Get_Rock_Count(); ++i) {
        EXPECT_GT(golem.Get_Rock(i).speed, 0.0f);
        EXPECT_LE(golem.Get_Rock(i).progress, golem.Get_Charge()) << "rocks never fly past the charge";
    }
    EXPECT_EQ(Sent(Boss_Golem::event_charge_high), 0u);
    // The glow grows toward white only near full charge: red leads.
    EXPECT_GT(golem.Get_Glow(0), golem.Get_Glow(1));

    Run(golem, 1.0f);
    EXPECT_EQ(Sent(Boss_Golem::event_charge_high), 1u);
    EXPECT_EQ(golem.Get_Phase(), Boss_Golem::phase_uncharged);

    Run(golem, 0.85f);
    EXPECT_EQ(Sent(Boss_Golem::event_charge_high), 1u) << "once per charge";
    EXPECT_EQ(Sent(Boss_Golem::event_charged), 1u);
    // The exact comparison holds because the charge stops at 1.4 instead of keeping the overshoot
    // of the last step.
    EXPECT_EQ(golem.Get_Charge(), 1.4f);
    EXPECT_EQ(golem.Get_Charge_State(), Boss_Golem::charge_flash);
    EXPECT_EQ(golem.Get_Phase(), Boss_Golem::phase_charged);
    EXPECT_FLOAT_EQ(golem.Get_Glow(0), 1.0f);
    EXPECT_FLOAT_EQ(golem.Get_Glow(1), 1.0f);

    Run(golem, 0.7f);
    EXPECT_EQ(golem.Get_Charge_State(), Boss_Golem::charge_idle) << "the flash is over";
    EXPECT_EQ(golem.Get_Flash(), 0.0f);
}

TEST_F(Boss_Golem_Test, The_Release_Sends_The_Rocks_Back_Pulses_And_Charges_Again_After_The_Wave)
{
    Boss_Golem& golem = *Spawn();
    golem.Change_State(attack);
    Send(Boss_Golem::event_first_charge);
    Run(golem, 3.5f);
    ASSERT_EQ(golem.Get_Phase(), Boss_Golem::phase_charged);
    ASSERT_GT(golem.Get_Rock_Count(), 0u);
    // The first charge has already put one event_charge_started in the record. Without the clear,
    // the zero expected during the pause would fail.
    m_invokes->event_ids.clear();

    Send(Boss_Golem::event_release);
    EXPECT_FALSE(golem.Is_Raining());
    EXPECT_EQ(golem.Get_Charge(), 0.0f);
    EXPECT_EQ(golem.Get_Charge_State(), Boss_Golem::charge_released);
    EXPECT_EQ(golem.Get_Brain_State(), Boss_Golem::brain_wait_wave);
    for (u32 i = 0; i < golem.Get_Rock_Count(); ++i)
        EXPECT_EQ(golem.Get_Rock(i).speed, -2.0f);

    // With no wave to wait for, the golem passes from brain_wait_wave to brain_delay within these
    // 0.2 seconds. The delay ends between 0.8 and 1.3 seconds after the release: no new charge at
    // the first mark, one at the second.
    Run(golem, 0.2f);
    EXPECT_EQ(golem.Get_Charge_State(), Boss_Golem::charge_pulsing) << "a charged golem pulses red";
    EXPECT_EQ(golem.Get_Brain_State(), Boss_Golem::brain_delay);
    Run(golem, 0.6f);
    EXPECT_EQ(golem.Get_Rock_Count(), 0u) << "every rock flew back out and none came";
    EXPECT_EQ(Sent(Boss_Golem::event_charge_started), 0u);

    // After the pause the wave runs (none here: it is over at once) and the next charge begins.
    Run(golem, 0.5f);
    EXPECT_EQ(Sent(Boss_Golem::event_charge_started), 1u);
    EXPECT_EQ(golem.Get_Charge_State(), Boss_Golem::charge_charging);
    EXPECT_EQ(golem.Get_Brain_State(), Boss_Golem::brain_idle);
}

TEST_F(Boss_Golem_Test, The_Ping_Is_Answered_Only_While_The_Golem_Lives)
{
    Boss_Golem& golem = *Spawn();
    Send(Boss_Golem::event_ping);
    EXPECT_EQ(Sent(Boss_Golem::event_pong), 1u);
    golem.Apply_Kill_Hit();
    Dispatch();
    // The pong answered before the kill is still in the record and would be counted again below.
    m_invokes->event_ids.clear();
    Send(Boss_Golem::event_ping);
    EXPECT_EQ(Sent(Boss_Golem::event_pong), 0u);
}

TEST_F(Boss_Golem_Test, Death_Dims_And_Stops_The_Golem_And_A_Golem_Met_Again_Comes_Up_Dead)
{
    Entity_Variables variables;
    {
        Boss_Golem& golem = *Spawn();
        golem.Change_State(attack);
        Send(Boss_Golem::event_first_charge);
        Run(golem, 1.0f);
        golem.Change_State(dying);
        EXPECT_TRUE(golem.Is_Boss_Done());
        EXPECT_EQ(golem.Get_Phase(), Boss_Golem::phase_dying);
        EXPECT_FALSE(golem.Is_Raining());
        EXPECT_EQ(golem.Get_Charge(), 0.0f);
        Run(golem, 4.5f);
        EXPECT_FLOAT_EQ(golem.Get_Glow(0), 0.15f);
        EXPECT_FLOAT_EQ(golem.Get_Glow(1), 0.0f);
        EXPECT_EQ(golem.Get_Rock_Count(), 0u);
        golem.Change_State(dead);
        EXPECT_FALSE(golem.Is_Active());
        golem.Store_State(&variables, 4, false);
        golem.Kill();
        Dispatch();
    }
    // Spawn has already activated this golem once, with nothing loaded, so it starts out alive.
    // Loading the state under the same key and activating it a second time is what brings it up
    // dead.
    Boss_Golem& again = *Spawn();
    EXPECT_FALSE(again.Is_Boss_Done());
    again.Load_State(&variables, 4);
    again.Screen_Activate();
    Dispatch();
    EXPECT_TRUE(again.Is_Boss_Done());
    EXPECT_FALSE(again.Is_Active());
    EXPECT_EQ(again.Get_Phase(), Boss_Golem::phase_dying);
    EXPECT_FLOAT_EQ(again.Get_Glow(0), 0.15f);
    EXPECT_EQ(Sent(Boss_Golem::event_wake_up_done), 1u);
    // The level hears it is beaten first: a wake-up alone starts the battle there and shuts the
    // gates, and nothing would open them again.
    const std::vector<u32>& sent = m_invokes->event_ids;
    const auto defeated = std::find(sent.begin(), sent.end(), JQZ_Core_Dec_2005::Generate_MiniMD5("golem_defeated"));
    ASSERT_NE(sent.end(), defeated) << "the level hears the golem is beaten";
    // Both positions are counted from the start of the record. If the wake-up were missing, find
    // would return the end and the comparison would still pass, so it is the count checked above
    // that proves it was sent.
    EXPECT_LT(defeated - sent.begin(), std::find(sent.begin(), sent.end(), Boss_Golem::event_wake_up_done) - sent.begin());
}

// Point i lies at height i, one unit off the axis. With points 0 to 15 kept, t = 1 gives height 15
// and not 19, and t = 1/3 gives 15 / 3 = 5. The rock circles at 1.2 times the point's distance,
// with x = 1.2 sin a and z = 1.2 cos a.
TEST_F(Boss_Golem_Test, Rocks_Circle_The_Weapon_Path_Which_Keeps_Its_First_Sixteen_Points)
{
    Boss_Golem& golem = *Spawn();
    std::vector<Vec3> points;
    for (int i = 0; i < 20; ++i)
        points.push_back({1.0f, static_cast<float>(i), 0.0f});
    golem.Set_Gauntlet_Points(points);
    EXPECT_EQ(golem.Get_Spline().Get_Point_Count(), 16);
    const struct {
        float t, a;
        Vec3 expected;
    } cases[] = {
        {1.0f, 0.0f, {0.0f, 15.0f, 1.2f}},                 // the path's end, in front
        {0.0f, 1.5707963f, {1.2f, 0.0f, 0.0f}},            // its start, a quarter turn round
        {1.0f / 3.0f, 3.14159265f, {0.0f, 5.0f, -1.2f}},   // a third along, behind
    };
    for (const auto& c : cases) {
        const Vec3 at = golem.Rock_Point(c.t, c.a);
        EXPECT_NEAR(at.x, c.expected.x, 1e-4f) << c.t;
        EXPECT_NEAR(at.y, c.expected.y, 1e-3f) << c.t;
        EXPECT_NEAR(at.z, c.expected.z, 1e-4f) << c.t;
    }
}

TEST_F(Boss_Golem_Test, Rocks_Leave_The_Run_Time_Librarys_Sequence_Alone)
{
    std::srand(1234);
    const int first = std::rand();
    // Seeding again makes first the next value due. A single std::rand call by the golem in
    // between would use it up, and the last check would see the second value.
    std::srand(1234);
    Boss_Golem& golem = *Spawn();
    golem.Change_State(attack);
    Send(Boss_Golem::event_first_charge);
    Run(golem, 1.0f);
    // Without this check the test could pass with no rock made at all.
    ASSERT_GT(golem.Get_Rock_Count(), 0u);
    EXPECT_EQ(std::rand(), first) << "the rocks draw from their own generator";
}

using Boss_Test::Recording_Hud;

TEST_F(Boss_Golem_Test, Its_Bar_Shows_While_It_Fights_And_Follows_Each_Hit)
{
    Recording_Hud hud;
    // hud is local to the test, so the pointer goes in before the golem is spawned and is cleared
    // at the end, before hud is destroyed.
    m_level_services.hud = &hud;
    Boss_Golem& golem = *Spawn();
    golem.Change_State(attack);
    Run(golem, Step_Time);
    ASSERT_FALSE(hud.calls.empty());
    EXPECT_TRUE(hud.calls.back().active);
    EXPECT_EQ(static_cast<s32>(hud.calls.back().name), Localization_Ids::Find_String_Id("boss_golem"));
    EXPECT_FLOAT_EQ(hud.calls.back().health, 10.0f);
    EXPECT_FLOAT_EQ(hud.calls.back().health_max, 10.0f);

    for (const float health_after : {9.0f, 8.0f}) {
        Damage_Info info = Default_Damage_Info();
        info.m_damage = 1.0f;
        info.m_attacker_id = 0;
        info.m_attack_dir = 1.0f;
        info.m_col_obj_id = 0;
        golem.Receive_Damage(info);
        Dispatch();
        Run(golem, 0.5f);
        EXPECT_FLOAT_EQ(hud.calls.back().health, health_after) << "the bar follows the health";
    }

    golem.Change_State(dying);
    Run(golem, Step_Time);
    EXPECT_FALSE(hud.calls.back().active) << "beaten, the bar goes";
    m_level_services.hud = nullptr;
}

} // namespace
