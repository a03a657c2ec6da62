// The dragon: its fly-up starts the speedlines once per entry, fallen players are carried forward
// in at least a second, beam points wait for a free slot, the chase clears what it passes, and the
// end burns along the spine one explosion at a time; the lift is seen moving by its path.
#include "World_Fixture.h"
#include "Boss_Test_Services.h"
#include "../Recording_Hud.h"

#include "Game/Camera/Ingame_Camera.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Bosses/Boss_Dragon.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Platform_Normal.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Core/Level_Sinks.h"
#include "Game/World/Particle_Manager.h"
#include "System/Entity_Variables.h"
#include "System/Localization/Localization_Ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using Actor_Test::Id;


namespace {

// Both definitions share a script whose Init and Update do nothing, so the script never moves the
// dragon between states. Changes come from the tests' On_State_Enter calls and invokes, or from
// the dragon's own update. The health of 50 is the full bar that the health bar test expects.
const char k_Dragon_Definitions[] = R"(
    local main = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "dragon", actor_class = "boss_dragon", health = 50,
                         __main_actor_def__ = main })
    ACTOR_Register_Def({ actor_type = "crate", health = 1, __main_actor_def__ = main })
)";

// Gives each test a world with collision, a player manager, counted particles, named points and
// two cameras, all reached through m_level_services. A test spawns the dragon, puts it in a state
// by On_State_Enter or an invoke, steps it with Run, then reads its getters and the recorded
// events. The services hold bare pointers to this fixture's members, so the entities using them
// have to go first.
class Boss_Dragon_Test : public Actor_Test::World_Fixture {
protected:

    // The services are filled in after Build_World but before a test spawns its dragon, so the
    // dragon finds the players, points, particles and cameras in place from its first moment.
    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(k_Dragon_Definitions);
        Create_Collision_Manager(m_collision);
        m_level_services.collision = m_collision.Get();
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_level_services.players = m_players.get();
        m_level_services.particles = &m_particles;
        m_level_services.decorations = &m_points;
        m_cameras[0] = Create_Ingame_Camera(Id("camera_0"));
        m_cameras[1] = Create_Ingame_Camera(Id("camera_1"));
        Ingame_Camera* cameras[2] = {m_cameras[0].Get(), m_cameras[1].Get()};
        m_level_services.cameras[0] = cameras[0];
        m_level_services.cameras[1] = cameras[1];
        // Middle at x 100, end at x 200; falling below y -10 loses a player.
        m_points.points[0x0B748990u] = {100.0f, 0.0f};
        m_points.points[0x29964307u] = {200.0f, 0.0f};
        // The two points at y -10 are the height of loss: the carry test's player at y -20 starts
        // below it, while the beam test's player at y 0 stands above it and is left alone.
        m_points.points[0x9BAA9B21u] = {0.0f, -10.0f};
        m_points.points[0x69FF8A9Fu] = {0.0f, -10.0f};
        m_points.points[0x04273956u] = {0.0f, -30.0f};
    }
    // The entities are released while the players, the collision world and the points still exist,
    // because an entity may still reach for them as it goes. The base fixture is torn down last,
    // since m_level_services and the entity manager come from it.
    void TearDown() override
    {
        m_invokes.reset();
        m_entities.reset();
        m_level_services.decorations = nullptr;
        m_players.reset();
        m_collision.Reset();
        World_Fixture::TearDown();
    }

    // The dragon with a straight path of eight points 10 apart along x at y 20.
    Boss_Dragon& Spawn_Dragon()
    {
        auto* dragon = dynamic_cast<Boss_Dragon*>(m_entities->Create_Entity(Id("dragon"), {0, 20}, 0.0f, 0xFFFFu));
        EXPECT_NE(dragon, nullptr);
        // The points lie at x 0, 10, 20 up to 70, so point 6 is x 60 and point 7 is x 70, the
        // places where the fly-up and the fall must end. They are added before Initialize and
        // Screen_Activate, so the dragon wakes with its path complete.
        for (u32 i = 0; i < 8; ++i)
            dragon->Get_Path_Mover().Add_Point({10.0f * static_cast<float>(i), 20.0f}, 1.0f, -1);
        m_entities->Initialize();
        dragon->Screen_Activate();
        return *dragon;
    }
    // The spawn position has to be set before the players are created and initialised, as it
    // decides where they appear. A single player is made, and the reference belongs to m_players:
    // replacing that manager ends it.
    Player_Actor& Spawn_Player(const Vec2& at)
    {
        m_players->Set_Spawn_Pos(at, 1);
        m_players->Create_Players(false);
        m_players->Initialize_Players();
        return *m_players->Get_Player(0);
    }
    // Updates the dragon alone, not the entity manager, and dispatches after every step, so an
    // event sent in one step is delivered before the next. Sixty steps make a second.
    void Run(Boss_Dragon& dragon, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            dragon.Update(Step_Time);
            Dispatch();
        }
    }
    // Counts over everything recorded so far, not since the last call. A test that repeats an
    // action therefore expects 1, then 2, unless it clears event_ids in between.
    u32 Sent(u32 event_id) const
    {
        return static_cast<u32>(std::count(m_invokes->event_ids.begin(), m_invokes->event_ids.end(), event_id));
    }

    Owner_Ptr<Collision_Manager> m_collision;
    std::unique_ptr<Player_Manager> m_players;
    Boss_Test::Counting_Particles m_particles;
    Boss_Test::Level_Points m_points;
    // These references keep the cameras alive; the level services hold only bare pointers to them.
    Ref_Ptr<Ingame_Camera> m_cameras[2];
};

TEST_F(Boss_Dragon_Test, The_Fly_Up_Starts_One_Speedlines_Effect_Per_Entry_And_Ends_At_Its_Point)
{
    Boss_Dragon& dragon = Spawn_Dragon();
    dragon.On_State_Enter(g_boss_names.dragon_state_battle_fly_up);
    EXPECT_EQ(dragon.Get_State(), Boss_Dragon::state_battle_fly_up);
    Run(dragon, 600); // 10 s: the 6 s flight and 4 s more in the state
    EXPECT_EQ(m_particles.started[g_boss_names.dragon_speedlines], 1u);
    EXPECT_EQ(Sent(0xFD3E1420u), 1u) << "the fly-up's end is told once";
    EXPECT_TRUE(dragon.Has_Speedlines());
    EXPECT_FLOAT_EQ(dragon.Get_Position().x, 60.0f) << "at path point 6";

    dragon.On_State_Enter(g_boss_names.dragon_state_battle_fly_up);
    // 400 steps are about 6.7 s, enough for the 6 s flight to end again. Both counts are running
    // totals, so 2 means one more effect and one more event for this entry.
    Run(dragon, 400);
    EXPECT_EQ(m_particles.started[g_boss_names.dragon_speedlines], 2u);
    EXPECT_EQ(Sent(0xFD3E1420u), 2u);
}

TEST_F(Boss_Dragon_Test, The_Fall_Tells_Its_End_Once_Per_Fall_And_Ends_At_Its_Point)
{
    Boss_Dragon& dragon = Spawn_Dragon();
    for (u32 fall = 1; fall <= 2; ++fall) {
        SCOPED_TRACE(fall);
        // The second fall starts with the dragon already at point 7 from the first, and must still
        // run its course and tell its end again.
        Invoke("boss_fall", 1);
        EXPECT_EQ(dragon.Get_State(), Boss_Dragon::state_falling);
        Run(dragon, 300); // 5 s: the 2 s fall and 3 s more in the state
        EXPECT_EQ(Sent(g_boss_names.dragon_fall_done), fall) << "the fall's end is told once";
        EXPECT_FLOAT_EQ(dragon.Get_Position().x, 70.0f) << "at path point 7";
    }
}

TEST_F(Boss_Dragon_Test, A_Fallen_Player_Is_Carried_To_The_Nearer_Mark_Taking_At_Least_A_Second)
{
    struct Case {
        float player_x;
        float target_x;
        float seconds;
    };
    // Outside the chase: the middle when it lies ahead of the player, else the end; the trip
    // takes |dx| / 30 s, at least 1 s.
    const Case cases[] = {{95.0f, 100.0f, 1.0f}, {10.0f, 100.0f, 3.0f}, {110.0f, 200.0f, 3.0f}, {180.0f, 200.0f, 1.0f}};
    // Traced through the rows: from 95 the trip is 5 / 30 = 0.17 s, raised to 1 s; from 10 it is
    // 90 / 30 = 3 s; from 110 the middle lies behind, so the end at 200 is 90 away, 3 s; from 180
    // it is 20 / 30 = 0.67 s, raised to 1 s.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player_x);
        Boss_Dragon& dragon = Spawn_Dragon();
        Player_Actor& player = Spawn_Player({c.player_x, -20.0f});
        dragon.On_State_Enter(g_boss_names.dragon_state_fly_off); // chase paused
        Run(dragon, 1);
        // A reference, so the later checks read the trip's current state without fetching it
        // again.
        const Boss_Dragon::Teleport& teleport = dragon.Get_Teleport(0);
        EXPECT_EQ(teleport.state, Boss_Dragon::teleport_moving);
        EXPECT_FLOAT_EQ(teleport.target.x, c.target_x);
        EXPECT_FLOAT_EQ(teleport.duration, c.seconds);
        // With the step already run, a 3 s trip has had 178 of its 180 steps here and a 1 s trip
        // 58 of 60. The five steps that follow carry either past its end, leaving room for
        // rounding in the summed step times.
        Run(dragon, static_cast<int>(c.seconds * 60.0f) - 3);
        EXPECT_EQ(teleport.state, Boss_Dragon::teleport_moving) << "not there before its time";
        Run(dragon, 5);
        EXPECT_EQ(teleport.state, Boss_Dragon::teleport_idle);
        EXPECT_FLOAT_EQ(player.Get_Position().x, c.target_x);
        // The dragon is removed and the player manager replaced, so the next row starts with a new
        // dragon and a new player. The services must be pointed at the new manager, as the old one
        // is destroyed by the assignment.
        dragon.Kill();
        Dispatch();
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_level_services.players = m_players.get();
    }
}

TEST_F(Boss_Dragon_Test, A_Beam_Point_That_Finds_Both_Slots_Busy_Fires_When_One_Is_Free)
{
    // Three points within 16 units ahead of a player at x 0.
    for (int n = 1; n <= 3; ++n) {
        char name[96];
        std::snprintf(name, sizeof(name), "|layer_3_gameplay|locators|beam_hit_points|bpt%d", n);
        // Puts the points at x 4, 8 and 12. They have to exist before the dragon is spawned,
        // because it already counts all three right after.
        m_points.points[Id(name)] = {static_cast<float>(n * 4), 0.0f};
    }
    Spawn_Player({0.0f, 0.0f});
    Boss_Dragon& dragon = Spawn_Dragon();
    EXPECT_EQ(dragon.Get_Beam_Point_Count(), 3u);
    dragon.On_State_Enter(g_boss_names.dragon_state_fly_off);
    dragon.On_State_Enter(g_boss_names.dragon_state_fly_in); // the second pass: beams on
    dragon.On_State_Enter(g_boss_names.dragon_state_chase);
    Run(dragon, 1);
    EXPECT_EQ(dragon.Get_Beam_Slot(0).state, Boss_Dragon::abs_active);
    EXPECT_EQ(dragon.Get_Beam_Slot(1).state, Boss_Dragon::abs_active);
    // Two of the three points have left the list for the two slots, so the count is of points
    // still waiting, not of beams in flight.
    EXPECT_EQ(dragon.Get_Beam_Point_Count(), 1u) << "the third point waits";
    Run(dragon, 20); // 0.33 s: both beams are done and the waiting point takes a slot
    EXPECT_EQ(dragon.Get_Beam_Point_Count(), 0u);
    EXPECT_TRUE(Logged("Beam attack 1 done."));
    EXPECT_TRUE(Logged("at point 0."));
}

TEST_F(Boss_Dragon_Test, The_Chase_Clears_What_It_Passed_Checking_Each_Object_Is_Still_There)
{
    // The three objects are made before the dragon, which has them on its list as soon as it is
    // spawned. They stand on both sides of the middle mark at x 100: 5 and 50 before it, 150
    // beyond.
    Entity_Base* near = m_entities->Create_Entity(Id("turret"), {5, 0}, 0.0f, 0xFFFFu);
    Entity_Base* far = m_entities->Create_Entity(Id("turret"), {50, 0}, 0.0f, 0xFFFFu);
    Entity_Base* beyond = m_entities->Create_Entity(Id("turret"), {150, 0}, 0.0f, 0xFFFFu);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(beyond, nullptr);
    // Ids are kept because an object that was cleared may be deleted, and its pointer could no
    // longer be read.
    const u32 far_id = far->Get_Obj_Id();
    const u32 beyond_id = beyond->Get_Obj_Id();
    Boss_Dragon& dragon = Spawn_Dragon();
    EXPECT_EQ(dragon.Get_Doomed_Count(), 3u);
    // A player breaks the near one before the dragon gets there: the dragon must not touch it again.
    near->Kill();
    Dispatch();
    // Lets the entity manager deal with the killed object before the chase starts, so the dragon's
    // list names something already gone.
    m_entities->Update(Step_Time);
    Invoke("boss_chase2_start", 1); // clears up to the middle mark (x 100) silently
    // Either outcome counts as cleared: the object has been removed, or it is still held but no
    // longer alive.
    EXPECT_EQ(m_entities->Get_Entity(far_id) == nullptr || !m_entities->Get_Entity(far_id)->Is_Alive(), true);
    ASSERT_NE(m_entities->Get_Entity(beyond_id), nullptr);
    EXPECT_TRUE(m_entities->Get_Entity(beyond_id)->Is_Alive());
    // The list went from 3 to 1: the object broken earlier and the one at x 50 are both off it,
    // and the one at x 150 stays for later.
    EXPECT_EQ(dragon.Get_Doomed_Count(), 1u);
}

TEST_F(Boss_Dragon_Test, The_End_Burns_Along_The_Spine_One_Explosion_Each_Fifth_Of_A_Second)
{
    Boss_Dragon& dragon = Spawn_Dragon();
    Invoke("boss_end", 1);
    EXPECT_EQ(dragon.Get_State(), Boss_Dragon::state_exploding);
    const u32 explosions = dragon.Get_Explosion_Count();
    EXPECT_EQ(explosions, 11u) << "one per spine bone";
    // 13 steps are 0.217 s, so one explosion is due and the second, at 0.4 s, is not. The count is
    // of explosions still to come, hence one less.
    Run(dragon, 13); // just past 0.2 s
    EXPECT_EQ(dragon.Get_Explosion_Count(), explosions - 1);
    // 11 * 13 + 30 = 173 steps, about 2.9 s, more than the 2.2 s that eleven explosions a fifth of
    // a second apart need.
    Run(dragon, static_cast<int>(explosions) * 13 + 30);
    EXPECT_EQ(dragon.Get_State(), Boss_Dragon::state_exploded);
    EXPECT_EQ(Sent(0xD95A3909u), 1u);
    EXPECT_EQ(m_particles.one_shots[g_boss_names.dragon_death], explosions) << "each explosion shows the death effect";
}

TEST_F(Boss_Dragon_Test, A_Dragon_Met_Again_After_Its_Death_Stays_Gone_And_Tells_The_Level_It_Is_Beaten)
{
    Entity_Variables variables;
    Boss_Dragon& dragon = Spawn_Dragon();
    Set_Name(&dragon, "item_id", "boss_dragon");
    dragon.On_State_Enter(g_boss_names.dragon_state_death);
    EXPECT_TRUE(dragon.Is_Boss_Done());
    // The state is written by this dragon and read back below by a new one with the same item id
    // and the same second argument, 8.
    dragon.Store_State(&variables, 8, false);
    dragon.Kill();
    Dispatch();

    // Met again before its death, it waits for its chases; after it, it stays hidden and out of it.
    Entity_Variables none;
    // The living case reads an empty store and the dead case the one written above, so the kept
    // state is the only difference between the two dragons.
    for (const bool dead : {false, true}) {
        auto* again = dynamic_cast<Boss_Dragon*>(m_entities->Create_Entity(Id("dragon"), {0, 20}, 0.0f, 0xFFFFu));
        ASSERT_NE(again, nullptr);
        Set_Name(again, "item_id", "boss_dragon");
        Dispatch(); // made as the level makes it: initialised, then its kept state read
        again->Load_State(dead ? &variables : &none, 8);
        // Drops the events recorded so far, so the count below covers only what activation itself
        // sends.
        m_invokes->event_ids.clear();
        again->Screen_Activate();
        Dispatch();
        EXPECT_EQ(again->Is_Boss_Done(), dead);
        EXPECT_EQ(again->Is_Active(), !dead) << dead;
        EXPECT_EQ(again->Is_Visible(), !dead) << dead;
        EXPECT_EQ(Sent(Id("dragon_defeated")), dead ? 1u : 0u);
        again->Kill();
        Dispatch();
    }
}

TEST_F(Boss_Dragon_Test, Its_Bar_Shows_From_Its_Introduction_Until_It_Falls)
{
    Boss_Test::Recording_Hud hud;
    m_level_services.hud = &hud;
    Boss_Dragon& dragon = Spawn_Dragon();
    Run(dragon, 1);
    ASSERT_FALSE(hud.calls.empty());
    EXPECT_FALSE(hud.Last().active) << "asleep, it has no bar";
    // Its states as its script enters them; the fall comes as the script's invoke.
    const struct {
        u32 state_event;
        const char* invoke;
        bool shown;
    } rows[] = {{g_boss_names.dragon_state_intro, nullptr, true},
                {g_boss_names.dragon_state_chase, nullptr, true},
                {g_boss_names.dragon_state_battle_fly_up, nullptr, true},
                {g_boss_names.dragon_state_battle_idle, nullptr, true},
                {0, "boss_fall", false},
                {g_boss_names.dragon_state_death, nullptr, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.invoke != nullptr ? row.invoke : std::to_string(row.state_event).c_str());
        // A row with an invoke ignores its state_event, which is why the fall's row can leave it
        // at 0.
        if (row.invoke != nullptr)
            Invoke(row.invoke, 1);
        else
            dragon.On_State_Enter(row.state_event);
        Run(dragon, 1);
        EXPECT_EQ(hud.Last().active, row.shown);
    }
    EXPECT_EQ(static_cast<s32>(hud.Last().name), Localization_Ids::Find_String_Id("boss_dragon"));
    EXPECT_FLOAT_EQ(hud.Last().health_max, 50.0f);

    // Hurt in the battle, the bar follows its health.
    dragon.On_State_Enter(g_boss_names.dragon_state_battle_idle);
    dragon.Set_Health(45.0f);
    Run(dragon, 1);
    EXPECT_TRUE(hud.Last().active);
    EXPECT_FLOAT_EQ(hud.Last().health, 45.0f);
    // The HUD is a local of this test, and TearDown runs after it is gone, so the services must
    // not keep its address.
    m_level_services.hud = nullptr;
}

} // namespace

TEST_F(Boss_Dragon_Test, The_Lift_Is_Seen_Moving_By_Its_Path_And_Its_Stop_Told_Once)
{
    // The level's lift (found by its item id) from the floor up 10, once, started by an event.
    auto* lift = dynamic_cast<Platform_Normal*>(m_entities->Create_Entity(Id("platform_normal"), {50, 0}, 0.0f, 0xFFFFu));
    ASSERT_NE(lift, nullptr);
    EXPECT_TRUE(lift->Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(0x4BA4558Bu)));
    EXPECT_TRUE(lift->Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(Id("lift_up"))));
    EXPECT_TRUE(lift->Set_Attribute(Id("loop_mode"), Lua_Attribute_Value::Number(3)));
    lift->Get_Path_Mover().Add_Point({50.0f, 0.0f}, 1.0f, -1);
    lift->Get_Path_Mover().Add_Point({50.0f, 10.0f}, 1.0f, -1);
    Boss_Dragon& dragon = Spawn_Dragon();
    lift->Screen_Activate();
    // The lift moves before the dragon in each step, so the dragon sees the path as it stands in
    // that same step.
    const auto step = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            lift->Update(Step_Time);
            dragon.Update(Step_Time);
            Dispatch();
        }
    };

    Invoke("boss_chase2_done", 1);
    step(30);
    EXPECT_EQ(dragon.Get_State(), Boss_Dragon::state_wait_platform) << "a lift at rest is waited for";
    Invoke("lift_up", 1);
    step(2);
    EXPECT_EQ(dragon.Get_State(), Boss_Dragon::state_platform_moving) << "the lift's path runs";
    // The limit of 1200 steps, 20 s, makes a lift that never stops fail the next check instead of
    // hanging the test.
    for (int i = 0; i < 1200 && dragon.Get_State() == Boss_Dragon::state_platform_moving; ++i)
        step(1);
    EXPECT_EQ(dragon.Get_State(), Boss_Dragon::state_battle_prepare);
    EXPECT_NEAR(lift->Get_Position().y, 10.0f, 0.01f) << "stopped at its top";
    // Two more seconds with the lift at rest at its top, in which a stop told every step would
    // push the count above 1.
    step(120);
    EXPECT_EQ(Sent(0xD38F6D83u), 1u) << "the stop is told once";
}
