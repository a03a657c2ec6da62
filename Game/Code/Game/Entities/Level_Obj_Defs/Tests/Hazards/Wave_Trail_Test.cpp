// Spike waves running from end to end (and refusing to run without a pool or a path), and guide
// trails waiting for players and events, finishing, and coming back from a save.
#include "Hazard_Test_Support.h"

#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Level_Obj_Defs/Spikes_Wave.h"
#include "Game/Entities/Level_Obj_Defs/Trail.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "System/Entity_Variables.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace Object_Test;
using namespace Hazard_Test;

namespace {

// Runs waves and trails that the tests own themselves, calling Dispatch and then Update for each
// step so that posted events arrive before the object moves. A wave is triggered, stepped until
// idle, and judged by its raised offsets and by the done event recorded in m_invokes. A trail is
// moved on by placing the player near its current point or by posting that point's event, and is
// judged by its point index. The wave settings are globals, so the wave fixture saves them in
// SetUp and puts them back in TearDown.
class Wave_Test : public Hazard_Fixture {
protected:
    void SetUp() override
    {
        Hazard_Fixture::SetUp();
        m_width = g_spikes_wave_spike_width;
        m_pool = g_spikes_wave_max_spikes;
        // With spikes one unit wide, offsets and counts can be read straight from the path length.
        g_spikes_wave_spike_width = 1.0f;
    }
    void TearDown() override
    {
        g_spikes_wave_spike_width = m_width;
        g_spikes_wave_max_spikes = m_pool;
        Hazard_Fixture::TearDown();
    }
    std::unique_ptr<Spikes_Wave> Make_Wave(const std::vector<Vec2>& path)
    {
        // An empty path has no first point to stand on, so the origin is used instead. The path
        // and the done event are set before Initialize, which is followed by the usability checks
        // in the tests.
        auto wave = std::make_unique<Spikes_Wave>(0x70, path.empty() ? Vec2{0.0f, 0.0f} : path[0], 0.0f);
        wave->Set_Level(&m_level_services);
        wave->Set_Attribute(Id("done_event_id"), Lua_Attribute_Value::Id(Id("wave_done")));
        for (const Vec2& p : path)
            wave->Get_Path_Mover().Add_Point(p, 1.0f, -1);
        wave->Initialize();
        return wave;
    }
    /// Updates until the wave is idle again (at most 10 s); the steps taken.
    int Run_Wave(Spikes_Wave& wave)
    {
        int steps = 0;
        // The body runs before the state is tested, so a wave that is idle at the start still gets
        // an update. The cap of 600 steps ends the loop for a wave that never comes to rest.
        do {
            Dispatch();
            wave.Update(Player_Test::Step);
            ++steps;
        } while (wave.Get_State() != Spikes_Wave::wave_idle && steps < 600);
        // Delivers what the last update posted; without it the done event could be missing from
        // m_invokes.
        Dispatch();
        return steps;
    }
    float m_width = 0.0f;
    u32 m_pool = 0;
};

TEST_F(Wave_Test, A_Wave_Over_Ten_Units_Raises_Eleven_Spikes_Then_Reports_When_The_Last_Has_Sunk)
{
    auto wave = Make_Wave({{0.0f, 0.0f}, {10.0f, 0.0f}});
    ASSERT_TRUE(wave->Is_Usable());
    wave->Trigger();
    const int steps = Run_Wave(*wave);
    const std::vector<float>& raised = wave->Get_Raised_Offsets();
    // Ten units at a spacing of one give 11 spikes, at offsets -0.5, 0.5 and so on up to 9.5.
    ASSERT_EQ(11u, raised.size());
    for (size_t i = 0; i < raised.size(); ++i)
        EXPECT_NEAR(-0.5f + static_cast<float>(i), raised[i], 1e-5f);
    // One spike every "spikes_wave_time", then the last one's rise and fall.
    const float expected = 11.0f * g_spikes_wave_time + g_spikes_wave_up_time + g_spikes_wave_down_time;
    // Each phase ends on a whole step, so the sum may drift; eight steps, about 0.13 s, are
    // allowed for that.
    EXPECT_NEAR(expected, static_cast<float>(steps) * Player_Test::Step, 8.0f * Player_Test::Step);
    EXPECT_EQ(std::vector<u32>{1u}, m_invokes->Kinds_Of(Id("wave_done")));
    for (const Spikes_Wave::Spike& spike : wave->Get_Spikes())
        EXPECT_EQ(Spikes_Wave::spike_down, spike.phase);
    // Idle again, it can run again.
    wave->Trigger();
    Run_Wave(*wave);
    // The recorder keeps the event of the first run, so two entries mean one for each run.
    EXPECT_EQ(2u, m_invokes->Kinds_Of(Id("wave_done")).size());
}

TEST_F(Wave_Test, A_Reversed_Wave_Runs_From_Point_One_To_Point_Zero)
{
    auto wave = Make_Wave({{0.0f, 0.0f}, {10.0f, 0.0f}});
    wave->Reverse();
    wave->Trigger();
    // A single step by hand, so that the first spike can be looked at before the wave has moved
    // on.
    Dispatch();
    wave->Update(Player_Test::Step);
    EXPECT_EQ(10.0f, wave->Get_Start_Point().x);
    // A spike's base is relative to the start point. Running towards lower x, the first one lies
    // at 10 + 0.5 = 10.5, the mirror of offset -0.5 on a forward run.
    const Spikes_Wave::Spike& first = wave->Get_Spikes()[0];
    EXPECT_NEAR(10.5f, wave->Get_Start_Point().x + first.base.x, 1e-5f) << "half a spike before point 1";
    Run_Wave(*wave);
    EXPECT_EQ(11u, wave->Get_Raised_Offsets().size());
}

TEST_F(Wave_Test, A_Wave_Without_A_Pool_Or_Without_Two_Distinct_Points_Is_Refused_With_An_Error)
{
    struct Case {
        const char* what;
        u32 pool;
        std::vector<Vec2> path;
        const char* error;
    };
    // Each row breaks one condition. The last two have a pool of 10, so that the path alone is the
    // reason for the refusal.
    const Case cases[] = {
        {"a pool of size 0", 0, {{0.0f, 0.0f}, {10.0f, 0.0f}}, "spikes_wave_max_spikes is 0; it never runs"},
        {"one point", 10, {{0.0f, 0.0f}}, "has 1 path points, it needs 2"},
        {"two equal points", 10, {{3.0f, 1.0f}, {3.0f, 1.0f}}, "its two path points are one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be set before Make_Wave, as the error is expected by the time that call returns.
        // TearDown restores the value.
        g_spikes_wave_max_spikes = c.pool;
        // Log counts add up over the cases, so each check compares with the count taken just
        // before.
        const int before = Logged(c.error);
        auto wave = Make_Wave(c.path);
        EXPECT_EQ(before + 1, Logged(c.error));
        EXPECT_FALSE(wave->Is_Usable());
        const int refused = Logged("cannot run; trigger ignored");
        wave->Trigger();
        EXPECT_EQ(refused + 1, Logged("cannot run; trigger ignored"));
        // Gives the refused wave its chance to update, so a start in spite of the ignored trigger
        // would show up below.
        Run_Wave(*wave);
        EXPECT_TRUE(wave->Get_Raised_Offsets().empty());
        EXPECT_TRUE(m_invokes->Kinds_Of(Id("wave_done")).empty());
    }
}

// Trails advance on the player's position, so these tests move the player as well as the time.
// Point indices count from 0, and an index equal to the number of points means the trail is
// finished.
class Trail_Test : public Hazard_Fixture {
protected:
    // Points along the floor: 0, 10 (marked), 20 (waits for "gate"), 30.
    std::unique_ptr<Trail> Make_Trail(u32 item_id = 0)
    {
        auto trail = std::make_unique<Trail>(0x80, Vec2{0.0f, 0.0f}, 0.0f);
        trail->Set_Level(&m_level_services);
        trail->Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(item_id));
        trail->Add_Point({0.0f, 0.0f}, false, 0);
        trail->Add_Point({10.0f, 0.0f}, true, 0);
        trail->Add_Point({20.0f, 0.0f}, false, Id("gate"));
        trail->Add_Point({30.0f, 0.0f}, true, 0);
        trail->Initialize();
        return trail;
    }
    // Dispatching first lets an event posted before the call reach the trail ahead of its next
    // update.
    void Run_Trail(Trail& trail, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            Dispatch();
            trail.Update(Player_Test::Step);
        }
    }
    /// The player near a point, then long enough for the orb to fly on.
    void Visit(Trail& trail, float x)
    {
        Player(0).Teleport({x, 0.0f}, true);
        Run_Trail(trail, 80);
    }
};

TEST_F(Trail_Test, The_Orb_Flies_On_When_A_Player_Comes_Near_And_Waits_For_A_Points_Event)
{
    Add_Floor();
    // 40 units from the first point, so the trail must stay where it is until the first visit.
    Spawn({-40.0f, 0.0f});
    auto trail = Make_Trail();
    // (0 + 10 + 20 + 30) / 4 = 15.
    EXPECT_EQ(15.0f, trail->Get_Position().x) << "placed at the average of its points";
    Run_Trail(*trail, 10);
    EXPECT_EQ(0u, trail->Get_Current_Point()) << "nobody near";
    // The player stays at x = 1 while the orb flies to 10. A distance of 9 does not count as near,
    // so it stops there.
    Visit(*trail, 1.0f);
    EXPECT_EQ(1u, trail->Get_Current_Point());
    EXPECT_FALSE(trail->Is_Flying());
    EXPECT_EQ(10.0f, trail->Get_Orb_Position().x);
    Vec2 marked;
    // The search includes the point the orb rests at: index 1 at x = 10 is itself marked.
    ASSERT_TRUE(trail->Get_Next_Marked_Point(marked));
    EXPECT_EQ(10.0f, marked.x);
    Visit(*trail, 10.0f);
    EXPECT_EQ(2u, trail->Get_Current_Point());
    // However close the player comes, the point waits for its event; a later point's event is not
    // remembered.
    Visit(*trail, 20.0f);
    EXPECT_EQ(2u, trail->Get_Current_Point());
    EXPECT_TRUE(trail->Is_Marker_Shown());
    Post_Invoke(0, Id("gate"));
    Run_Trail(*trail, 2);
    EXPECT_EQ(2u, trail->Get_Current_Point()) << "an off invoke does nothing";
    // The player still stands at x = 20, so only the event was missing.
    Post_Invoke(1, Id("gate"));
    Run_Trail(*trail, 80);
    EXPECT_EQ(3u, trail->Get_Current_Point());
    // The point at 20 is not marked, so after 10 the next marked one is 30.
    ASSERT_TRUE(trail->Get_Next_Marked_Point(marked));
    EXPECT_EQ(30.0f, marked.x);
    Visit(*trail, 30.0f);
    EXPECT_EQ(4u, trail->Get_Current_Point()) << "past the last point";
    EXPECT_FALSE(trail->Is_Enabled());
    EXPECT_FALSE(trail->Has_Next_Marked_Point());
}

TEST_F(Trail_Test, An_Event_Of_A_Later_Point_Arriving_Early_Changes_Nothing)
{
    Spawn({-40.0f, 0.0f});
    auto trail = Make_Trail();
    // Posted while the orb is still at point 0. If it were remembered, the last visit would carry
    // the orb past point 2.
    Post_Invoke(1, Id("gate"));
    Visit(*trail, 0.0f);
    Visit(*trail, 10.0f);
    Visit(*trail, 20.0f);
    EXPECT_EQ(2u, trail->Get_Current_Point());
}

TEST_F(Trail_Test, The_Disable_Event_Hides_The_Trail_Until_Enabled)
{
    Spawn({-40.0f, 0.0f});
    // Built by hand because Make_Trail sets no enable or disable event.
    auto trail = std::make_unique<Trail>(0x81, Vec2{0.0f, 0.0f}, 0.0f);
    trail->Set_Level(&m_level_services);
    trail->Set_Attribute(Id("enable_event_id"), Lua_Attribute_Value::Id(Id("trail_on")));
    trail->Set_Attribute(Id("disable_event_id"), Lua_Attribute_Value::Id(Id("trail_off")));
    trail->Add_Point({0.0f, 0.0f}, true, 0);
    trail->Add_Point({10.0f, 0.0f}, true, 0);
    trail->Initialize();
    // Both points are marked and unvisited, so only the disabled state can make the next check
    // false. No update is needed for it to take effect.
    Post_Invoke(1, Id("trail_off"));
    EXPECT_FALSE(trail->Has_Next_Marked_Point());
    // Standing on the first point for 80 steps would send an enabled trail on.
    Visit(*trail, 0.0f);
    EXPECT_EQ(0u, trail->Get_Current_Point());
    Post_Invoke(1, Id("trail_on"));
    Visit(*trail, 0.0f);
    EXPECT_EQ(1u, trail->Get_Current_Point());
}

TEST_F(Trail_Test, A_Trail_Restored_From_A_Save_Continues_From_Its_Point)
{
    Spawn({-40.0f, 0.0f});
    Entity_Variables variables;
    {
        // The inner scope destroys this trail before the second one with the same item id is made,
        // so the restored one can rely only on the stored variables.
        auto trail = Make_Trail(Id("guide"));
        Visit(*trail, 0.0f);
        Visit(*trail, 10.0f);
        ASSERT_EQ(2u, trail->Get_Current_Point());
        trail->Store_State(&variables, 7, false);
    }
    auto restored = Make_Trail(Id("guide"));
    // The key 7 has to be the one used in Store_State. Loading comes after Initialize, so that the
    // saved point replaces the fresh start.
    restored->Load_State(&variables, 7);
    EXPECT_EQ(2u, restored->Get_Current_Point());
    EXPECT_TRUE(restored->Is_Enabled());
    // The player was last placed at x = 10, too far from the point at 20 to count as near, so the
    // event alone moves the orb.
    Post_Invoke(1, Id("gate"));
    Run_Trail(*restored, 80);
    EXPECT_EQ(3u, restored->Get_Current_Point());
}

TEST_F(Trail_Test, A_Trail_Without_Points_Or_With_Too_Many_Is_Refused_With_An_Error)
{
    Trail empty(0x82, {5.0f, 5.0f}, 0.0f);
    empty.Initialize();
    EXPECT_EQ(1, Logged("has no points; it is disabled"));
    EXPECT_FALSE(empty.Is_Enabled());
    EXPECT_FALSE(empty.Has_Next_Marked_Point());
    // The player is placed right on the trail, so nearness can't be the reason that the index
    // stays 0.
    Spawn({5.0f, 5.0f});
    empty.Update(Player_Test::Step);
    EXPECT_EQ(0u, empty.Get_Current_Point());

    Trail full(0x83, {0.0f, 0.0f}, 0.0f);
    for (u32 i = 0; i < Trail::max_points; ++i)
        ASSERT_TRUE(full.Add_Point({static_cast<float>(i), 0.0f}, false, 0));
    // One point beyond the limit is turned down with false, the count stays at the limit, and the
    // error names the dropped position with two decimals.
    EXPECT_FALSE(full.Add_Point({-1.0f, 0.0f}, false, 0));
    EXPECT_EQ(Trail::max_points, full.Get_Point_Count());
    EXPECT_EQ(1, Logged("point (-1.00, 0.00) dropped"));
}

} // namespace
