// The spider turret through its seven states: dark at first, enabled by the lamps, turned, struck,
// firing, shooting far or near, cooling, and shut down after a near hit until both lamps are lit.
#include "Spider_Fixture.h"

#include "Bosses2/Boss_Test_Services.h"

#include "Game/Hud/Hud_Overlay.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace JQZ_ORVO;

namespace {

/// The game's HUD over a gameplay view that spans world x -10 to 10 and y 5 down to -5.
class Spider_View_Hud : public Hud_Overlay {
public:
    Spider_View_Hud() : Hud_Overlay(false) {}

protected:
    // Maps the view to 0 to 1 on both axes, with v growing downwards: (4, -2.5) becomes (0.7,
    // 0.75).
    bool Project_Marker(float x, float y, Vec2& uv) const override
    {
        uv = {(x + 10.0f) / 20.0f, (5.0f - y) / 10.0f};
        return true;
    }
};

class Spider_Turret_Test : public Spider_Test::Fixture {
protected:
    // The level enables the turret: 2 s of enabling, then ready.
    void Enable()
    {
        // Expects a disabled turret. The extra 0.1 s carries the run past the 2 s of enabling
        // despite the rounding of the steps.
        Send(Spider_Turret::event_enable);
        ASSERT_EQ(m_turret->Get_State(), Spider_Turret::state_enabling);
        Run(2.1f);
        ASSERT_EQ(m_turret->Get_State(), Spider_Turret::state_ready);
    }
    // A player's slash.
    void Strike()
    {
        Damage_Info hit = Default_Damage_Info();
        hit.m_damage = 1.0f;
        // Asks first whether the hit would count and then delivers it directly, with no collision
        // involved. It therefore needs a ready turret, and a strike in any other state fails the
        // test here.
        ASSERT_TRUE(m_turret->Can_Be_Hit(0, 0x1));
        m_turret->Receive_Damage(hit);
    }
};

TEST_F(Spider_Turret_Test, It_Starts_Dark_And_Disabled_And_The_Level_Enables_It)
{
    Spawn_Spider();
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_disabled);
    EXPECT_FLOAT_EQ(m_turret->Get_Colour()[0], 0.1f);
    EXPECT_FALSE(m_turret->Can_Be_Hit(0, 0x1)) << "only a ready turret is struck";
    Enable();
    // The event is sent the first time the turret becomes ready too, not only after a shot.
    EXPECT_EQ(Sent(Spider_Turret::event_ready_again), 1u);
    EXPECT_TRUE(m_turret->Has_Marker(0));
    EXPECT_TRUE(m_turret->Has_Marker(1));
    // Each row tries a single attack bit. Can_Be_Hit only answers the question and fires nothing,
    // so the turret stays ready through the whole table.
    const struct {
        u32 attack;
        bool fires;
    } attacks[] = {{0x1, true}, {0x8, true}, {0x10, true}, {0x800, true}, {0x2, false}, {0x4, false}, {0x400, false}};
    for (const auto& a : attacks)
        EXPECT_EQ(m_turret->Can_Be_Hit(0, a.attack), a.fires) << a.attack;
}

TEST_F(Spider_Turret_Test, Turning_Eases_Between_Three_Angles_And_Stops_At_The_Ends)
{
    Spawn_Spider();
    Enable();
    // The rows build on each other, starting from the middle index 1. Indices 0, 1 and 2 stand for
    // -40, 0 and 40 degrees, and 40 degrees is 0.6981317 radians. A turn past either end leaves
    // index and angle as they were.
    const struct {
        u32 event;
        s32 index;
        float angle;
    } turns[] = {
        {Spider_Turret::event_turn_right, 2, 0.6981317f},
        {Spider_Turret::event_turn_right, 2, 0.6981317f}, // already at the right end
        {Spider_Turret::event_turn_left, 1, 0.0f},
        {Spider_Turret::event_turn_left, 0, -0.6981317f},
        {Spider_Turret::event_turn_left, 0, -0.6981317f}, // already at the left end
    };
    for (const auto& t : turns) {
        Send(t.event);
        Run(0.05f);
        // A turn asked for at an end need not enter the turning state, so the half-way angle is
        // checked only when it did.
        if (m_turret->Get_State() == Spider_Turret::state_turning) {
            const float between = m_turret->Get_Rotation();
            EXPECT_GT(std::fabs(between - t.angle), 0.01f) << "half way through the turn";
        }
        Run(0.1f);
        EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_ready);
        EXPECT_EQ(m_turret->Get_Angle_Index(), t.index);
        EXPECT_NEAR(m_turret->Get_Rotation(), t.angle, 1e-5f);
    }
    EXPECT_TRUE(Logged("Spider turret turn done."));
    // Turning while not ready only logs.
    Strike();
    // The strike has moved the turret from ready to firing, so this turn is refused and the index
    // stays at 0, where the table left it.
    Send(Spider_Turret::event_turn_right);
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_firing);
    EXPECT_EQ(m_turret->Get_Angle_Index(), 0);
}

TEST_F(Spider_Turret_Test, A_Far_Shot_Hits_Once_Per_Report_Then_Cools_Longer_After_A_Hit)
{
    Boss_Spider& spider = Spawn_Spider();
    Enable();
    Strike();
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_firing);
    // The spider is still in limbo, not stomping, when the turret is struck, which makes the shot
    // a far one.
    EXPECT_TRUE(m_turret->Is_Far_Shot());
    // Firing takes about a second before the shot begins; the strike itself does no damage to the
    // spider.
    Run(1.05f);
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_shooting);
    // A far shot does its damage on the report itself, with no update needed: two reports take the
    // health from 20 to 18.
    m_turret->Report_Spider_Hit(3.0f, 2);
    m_turret->Report_Spider_Hit(3.0f, 2);
    Dispatch();
    EXPECT_FLOAT_EQ(spider.Get_Health(), 18.0f) << "one damage per report";
    EXPECT_TRUE(Logged("Hit spider with the far shot."));
    Run(3.0f);
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_cooling);
    EXPECT_EQ(Sent(Spider_Turret::event_shot_ended), 1u);
    EXPECT_EQ(m_turret->Get_Cooling_Time(), 8.0f);
    // Cooling began before the previous run ended. Another 7.5 s is still short of the 8 s, and
    // 8.1 s in all is past it, so the two checks bracket the end.
    Run(7.5f);
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_cooling);
    Run(0.6f);
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_ready);
    // The hit flag is cleared by the time the turret is ready, so the next shot starts as a miss
    // and cools for the shorter time unless a new report comes in.
    EXPECT_FALSE(m_turret->Has_Hit());

    // A miss cools for 3 s.
    Strike();
    Run(1.05f + 3.0f);
    EXPECT_EQ(m_turret->Get_Cooling_Time(), 3.0f);
}

TEST_F(Spider_Turret_Test, A_Near_Hit_Ticks_Five_Times_Then_The_Lamps_Must_Be_Lit_Again)
{
    Boss_Spider& spider = Spawn_Spider();
    Enable();
    // The spider must be stomping before the strike, because the kind of shot is settled as firing
    // starts.
    spider.Change_State(Spider_Test::stomp);
    Strike();
    EXPECT_FALSE(m_turret->Is_Far_Shot()) << "the spider stomps as the turret starts firing";
    // Leaving the stomp now must not turn the shot back into a far one; the ticks below show that
    // it stays near.
    spider.Change_State(Spider_Test::limbo);
    Run(1.05f);
    ASSERT_EQ(m_turret->Get_State(), Spider_Turret::state_shooting);
    // Unlike a far hit, a near one only arms the shot, and the damage comes in later updates. One
    // step takes 20 to 19, and the next 2.4 s bring four more ticks, down to 15.
    m_turret->Report_Spider_Hit(0.0f, 1);
    Run(Spider_Test::Step);
    EXPECT_FLOAT_EQ(spider.Get_Health(), 19.0f) << "the first tick on the update after the report";
    Run(2.4f);
    EXPECT_FLOAT_EQ(spider.Get_Health(), 15.0f);
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_shooting);
    // The shot ends between 2.4 and 2.6 s after the report, and the turret goes to disabled
    // without any cooling.
    Run(0.2f);
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_disabled);
    EXPECT_FLOAT_EQ(spider.Get_Health(), 15.0f) << "five ticks only";
    EXPECT_EQ(Sent(Spider_Turret::event_near_hit_done), 1u);
    EXPECT_EQ(m_turret->Get_Lamp_Count(), 0) << "the lamp-out events reached the turret";
    EXPECT_FALSE(m_turret->Has_Marker(0));

    // One lamp alone changes the count but not the state; only both together start the enabling.
    Send(Spider_Turret::event_light_lamp_0);
    EXPECT_EQ(m_turret->Get_Lamp_Count(), 1);
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_disabled);
    Send(Spider_Turret::event_light_lamp_1);
    EXPECT_EQ(m_turret->Get_Lamp_Count(), 2);
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_enabling) << "the second lamp re-enables it";
}

TEST_F(Spider_Turret_Test, Its_Lamps_Show_On_The_Hud_While_Ready_And_Go_When_A_Near_Hit_Puts_Them_Out)
{
    // Lamp 0's decoration is in the level; lamp 1's is not, so its marker sits on the turret.
    Boss_Test::Level_Points decorations;
    decorations.points[Spider_Turret::lamp_decorations[0]] = {-4.0f, 2.5f};
    m_level_services.decorations = &decorations;
    Boss_Spider& spider = Spawn_Spider();
    EXPECT_TRUE(m_hud.markers.empty()) << "dark at first";
    Enable();
    ASSERT_EQ(m_hud.markers.size(), 2u);
    // The markers are keyed by id and the ids rise as they are handed out, so begin is the first
    // one added, lamp 0, and rbegin the second, lamp 1.
    const Boss_Test::Recording_Hud::Marker first = m_hud.markers.begin()->second;
    const Boss_Test::Recording_Hud::Marker second = m_hud.markers.rbegin()->second;
    EXPECT_EQ(first.icon, Spider_Turret::lamp_marker_icon);
    EXPECT_EQ(second.icon, Spider_Turret::lamp_marker_icon);
    EXPECT_FLOAT_EQ(first.x, -4.0f);
    EXPECT_FLOAT_EQ(first.y, 2.5f);
    // Without a decoration the marker falls back to the place where the fixture put the turret,
    // (5, -3).
    EXPECT_FLOAT_EQ(second.x, 5.0f);
    EXPECT_FLOAT_EQ(second.y, -3.0f);

    // A far shot's cooling keeps them; a near hit puts the lamps out and takes both markers away.
    spider.Change_State(Spider_Test::stomp);
    Strike();
    Run(1.05f);
    m_turret->Report_Spider_Hit(0.0f, 1);
    Run(3.0f);
    ASSERT_EQ(m_turret->Get_State(), Spider_Turret::state_disabled);
    EXPECT_TRUE(m_hud.markers.empty());
    // Zero here means that each removal named a marker that was shown, so none was taken away
    // twice or under a wrong id.
    EXPECT_EQ(m_hud.unknown_removals, 0);

    // Lit again and ready again, they come back once each.
    Send(Spider_Turret::event_light_lamp_0);
    Send(Spider_Turret::event_light_lamp_1);
    Run(2.1f);
    ASSERT_EQ(m_turret->Get_State(), Spider_Turret::state_ready);
    EXPECT_EQ(m_hud.markers.size(), 2u);
    // The services point at a local, which must be forgotten before it goes out of scope.
    m_level_services.decorations = nullptr;
}

TEST_F(Spider_Turret_Test, The_Game_Hud_Draws_The_Lit_Lamps_Where_The_View_Shows_Them)
{
    Boss_Test::Level_Points decorations;
    decorations.points[Spider_Turret::lamp_decorations[0]] = {-4.0f, 2.5f};
    decorations.points[Spider_Turret::lamp_decorations[1]] = {4.0f, -2.5f};
    m_level_services.decorations = &decorations;
    Spider_View_Hud hud;
    // The level's sink goes back to the fixture's before this HUD goes.
    struct Restore {
        Level_Services& level;
        Hud_Sink* hud;
        // A destructor does this so that it also happens when a failed ASSERT leaves the test
        // early. It runs before the HUD and the decorations are destroyed, because both were
        // declared earlier.
        ~Restore()
        {
            level.hud = hud;
            level.decorations = nullptr;
        }
    } restore{m_level_services, m_level_services.hud};
    m_level_services.hud = &hud;

    Boss_Spider& spider = Spawn_Spider();
    // Run drives only the spider and the turret, so the HUD has to be updated by hand before its
    // markers are read.
    hud.Update(Spider_Test::Step, false);
    EXPECT_EQ(hud.Get_Marker_Count(), 0) << "dark at first";
    Enable();
    hud.Update(Spider_Test::Step, false);
    ASSERT_EQ(hud.Get_Marker_Count(), 2);
    // Menu x is twice the view fraction less 1, times 16/9: 0.7 gives 0.4 * 16/9, about 0.711.
    // Menu y grows upwards, so world y 2.5, a quarter of the way down the view, gives 0.5.
    const float menu_x = 0.4f * 16.0f / 9.0f; // x = 4 is 0.7 of the view across
    const struct {
        float x, y;
    } lamps[] = {{-menu_x, 0.5f}, {menu_x, -0.5f}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Hud_Overlay::Shown_Marker& m = hud.Get_Marker(i);
        EXPECT_TRUE(m.drawn);
        EXPECT_EQ(m.icon, Spider_Turret::lamp_marker_icon);
        EXPECT_NEAR(m.at.x, lamps[i].x, 1e-5f);
        EXPECT_NEAR(m.at.y, lamps[i].y, 1e-5f);
    }

    // A near hit puts the lamps out: the HUD draws none; lit and ready again, both are back.
    spider.Change_State(Spider_Test::stomp);
    Strike();
    Run(1.05f);
    m_turret->Report_Spider_Hit(0.0f, 1);
    Run(3.0f);
    ASSERT_EQ(m_turret->Get_State(), Spider_Turret::state_disabled);
    hud.Update(Spider_Test::Step, false);
    EXPECT_EQ(hud.Get_Marker_Count(), 0);
    Send(Spider_Turret::event_light_lamp_0);
    Send(Spider_Turret::event_light_lamp_1);
    Run(2.1f);
    ASSERT_EQ(m_turret->Get_State(), Spider_Turret::state_ready);
    hud.Update(Spider_Test::Step, false);
    ASSERT_EQ(hud.Get_Marker_Count(), 2);
    EXPECT_TRUE(hud.Get_Marker(0).drawn && hud.Get_Marker(1).drawn);
}

TEST_F(Spider_Turret_Test, With_The_Spider_Dead_A_Near_Hit_Puts_The_Lamps_Out_Without_Events)
{
    Boss_Spider& spider = Spawn_Spider();
    Enable();
    spider.Change_State(Spider_Test::stomp);
    Strike();
    Run(1.05f);
    m_turret->Report_Spider_Hit(0.0f, 1);
    // The spider dies after the report but before any tick, so the near shot has to run to its end
    // without a living target.
    spider.Set_Health(0.0f);
    m_invokes->event_ids.clear();
    Run(3.0f);
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_disabled);
    EXPECT_EQ(Sent(Spider_Turret::event_lamp_0_out), 0u);
    // The count falls only when lamp-out events arrive, and none were sent, so it stays at 2. The
    // markers go all the same, as the turret removes them when it shuts down.
    EXPECT_EQ(m_turret->Get_Lamp_Count(), 2);
    EXPECT_FALSE(m_turret->Has_Marker(0));
    EXPECT_FALSE(m_turret->Has_Marker(1));
}

TEST_F(Spider_Turret_Test, The_Boss_End_Shuts_It_Down_For_Good_And_Switched_Off_Invokes_Do_Nothing)
{
    Spawn_Spider();
    Enable();
    // The second argument switches the invoke off, so the index must still be the middle one after
    // time enough for a whole turn.
    Send(Spider_Turret::event_turn_right, 0);
    Run(0.2f);
    EXPECT_EQ(m_turret->Get_Angle_Index(), 1) << "an invoke switched off is ignored";
    Send(Actor_Test::Id("boss_end"));
    EXPECT_EQ(m_turret->Get_State(), Spider_Turret::state_disabled);
    // The shutdown reports the end of a shot even though none was fired, so anything waiting for
    // that event is released.
    EXPECT_EQ(Sent(Spider_Turret::event_shot_ended), 1u);
    EXPECT_FALSE(m_turret->Can_Be_Hit(0, 0x1));
}

} // namespace
