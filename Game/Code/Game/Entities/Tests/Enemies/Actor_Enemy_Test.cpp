// Enemies driven by definitions the tests write: coming on and off screen, the move modes, attacks
// and their limits, the hits they take, their death and drops, and flow swapping.
#include "World_Fixture.h"

#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Collision/Enemy_Movers.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Level_Obj_Defs/Breakable_Def.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Damage_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Physics_Rock_Obj.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Core/Level_Sinks.h"
#include "Game/Entities/Player/Player_Progression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// A light walker with three shapes (a body, an attack and a shield-like part with its own health),
// two tracked attacks, coins to drop; and a motionless dark enemy that never loses health.
const char k_Enemy_Definitions[] = R"(
    inits = 0
    hits = {}
    killed = 0
    local function record_hit(params, actor)
        local d = actor:Get_Damage_Info()
        hits[#hits + 1] = { type = d.attack_type, combo = d.was_hit_combo, correct = d.correct_align }
    end
    ACTOR_Register_Def({ actor_type = "walker", move_mode = MOVE_MODE_NORMAL, move_speed = 2, health = 10,
        has_changing_dir_anim = false, stop_mode = STOP_LEDGE_WALL, flow_align = FLOW_ALIGN_LIGHT,
        enemy_type = ENEMY_MEDIUM, coin_drop = 3, drop_rate_mult = 0, col_bounds = Vec3(1, 1, 0),
        collisions = {
            { dims = Vec3(1, 1, 0) },
            { dims = Vec3(1, 1, 0), is_attack = true },
            { dims = Vec3(1, 1, 0), health = 5 },
        },
        attacks = { { name = "poke", is_tracked = true }, { name = "jab", is_tracked = true } },
        start_state_id_INT = 0,
        __main_actor_def__ = {
            Init = function(params, actor) inits = inits + 1 end,
            Update = function(params, actor, dt) if step then step(actor) end end,
            On_Hit = record_hit,
            On_Killed = function() killed = killed + 1 end,
        },
        states_table = { { __state_name__ = "guard",
            Init = function(params, actor) actor:Enable_Col_Obj(0, true) end } },
    })
    ACTOR_Register_Def({ actor_type = "tilter", move_mode = MOVE_MODE_NORMAL, health = 1, rotate_on_ground = true,
        has_changing_dir_anim = false, __main_actor_def__ = { Init = function() end, Update = function() end } })
    ACTOR_Register_Def({ actor_type = "pather", move_mode = MOVE_MODE_PATTERN, move_speed = 2, health = 1,
        has_changing_dir_anim = false, __main_actor_def__ = { Init = function() end, Update = function() end } })
    ACTOR_Register_Def({ actor_type = "statue", move_mode = MOVE_MODE_NONE, health = 0,
        has_changing_dir_anim = false, flow_align = FLOW_ALIGN_DARK, collisions = { { dims = Vec3(1, 1, 0) } },
        __main_actor_def__ = { Init = function() end, Update = function() end, On_Hit = record_hit } })
    ACTOR_Register_Def({ actor_type = "marcher", move_mode = MOVE_MODE_NORMAL, health = 1, ch_dir_mode = CH_DIR_ENEMIES,
        has_changing_dir_anim = false, col_bounds = Vec3(1, 1, 0),
        __main_actor_def__ = { Init = function(p, a) a:Allow_Auto_Change_Dir(true) end, Update = function() end } })
    ACTOR_Register_Def({ actor_type = "bomber", move_mode = MOVE_MODE_NONE, health = 1, has_changing_dir_anim = false,
        collisions = { { dims = Vec3(1, 1, 0), is_explosion = true, do_enemy_dmg = true } },
        __main_actor_def__ = { Init = function() end, Update = function() end } })
    ACTOR_Register_Def({ actor_type = "boned", protoscene_id = "boned_scene", move_mode = MOVE_MODE_NONE, health = 1,
        has_changing_dir_anim = false,
        collisions = { { dims = Vec3(1, 0.5, 0), bone_id = "arm", offset = Vec3(0.5, 0.25, 0), rotate = true },
                       { dims = Vec3(1, 1, 0), bone_id = "tail" } },
        attacks = { { name = "swipe", bone_id = "arm", offset = Vec3(1, 0, 0), is_tracked = true } },
        __main_actor_def__ = { Init = function() end, Update = function() end } })
    ACTOR_Register_Def({ actor_type = "hugger", move_mode = MOVE_MODE_HUGGER, health = 1, has_changing_dir_anim = false,
        __main_actor_def__ = { Init = function() end, Update = function() end } })
    -- Medium enemies hit by a normal attack in the air fly back 3 and up 4.
    ENTITY_Register_Custom_Hit_Reaction(ENEMY_MEDIUM, P_ATTACK_NORMAL, false, true, Vec3(3, 4, 0))
)";

// Each test starts with the definitions above loaded and a small level of one floor and one wall.
// Most tests drive an enemy by hand with Update, Report_Overlaps and Dispatch, so nothing happens
// between those calls that the test did not ask for.
class Actor_Enemy_Test : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(k_Enemy_Definitions);
        Create_Collision_Manager(m_collision);
        // The services get a plain pointer while m_collision stays the owner. It is set here so
        // that it is in place before a test spawns its first enemy.
        m_level_services.collision = m_collision.Get();
        // A floor with its top at 0 from x = -10 to 10, and a wall from x = 4.
        m_level.push_back(m_collision->Create_Box_Body({-10.0f, -1.0f, 10.0f, 0.0f}, {0.0f, 0.0f}, 0));
        m_level.push_back(m_collision->Create_Box_Body({4.0f, 0.0f, 5.0f, 10.0f}, {0.0f, 0.0f}, 0));
    }
    void TearDown() override
    {
        // The order matters: the box goes before the player it names as its owner, the world goes
        // before the level bodies, and the collision manager that made the boxes and bodies goes
        // last.
        m_player_box.Reset();
        m_player.reset();
        World_Fixture::TearDown();
        m_level.clear();
        m_collision.Reset();
    }

    void Run(Actor_Enemy& enemy, float seconds)
    {
        // The time is rounded up to whole steps. Zero seconds runs no step, and half a step runs
        // exactly one, which some cases below rely on.
        for (float t = 0.0f; t < seconds; t += Step_Time) {
            enemy.Update(Step_Time);
            // The transform is brought up to date after each step, so a check after the run sees
            // the shapes where the enemy is.
            enemy.Update_Transform();
        }
    }

    // A stand-in for a live player: a body box on the player layer at position.
    void Place_Player(const Vec2& position)
    {
        // This entity is made directly, not through the entity manager, so the fixture owns it and
        // has to outlive its use by the box, which gets a plain pointer to it.
        m_player = std::make_unique<Entity_Base>(900u, position, 0.0f, 0u);
        m_player_box = m_collision->Create_Object(group_player, m_player.get());
        m_player_box->Set_Box_Size(1.0f, 2.0f);
        m_player_box->Set_Transform(position, 0.0f);
        m_player_box->Enable();
    }

    double Lua_Number(const char* chunk)
    {
        // Evaluate returns nothing, so the value travels through the Lua global "probe". The chunk
        // must therefore be an expression, not a statement, and a boolean has to be turned into a
        // number by the caller, as in "(x and 1 or 0)".
        Evaluate((std::string("probe = ") + chunk).c_str());
        return Global_Number("probe");
    }

    Owner_Ptr<Collision_Manager> m_collision;
    // Holding the references here gives the bodies a lifetime that ends in TearDown, after the
    // world's. Tests may add bodies of their own.
    std::vector<Ref_Ptr<Collision_Body>> m_level;
    std::unique_ptr<Entity_Base> m_player;
    Ref_Ptr<Collision_Object> m_player_box;
};

TEST_F(Actor_Enemy_Test, Coming_Back_On_Screen_Restarts_At_The_Spawn_In_The_Start_State)
{
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    // Spawning has run Init already, so the count is taken as a baseline and compared by
    // difference later.
    const double inits = Global_Number("inits");
    EXPECT_TRUE(enemy->Get_Col_Obj_State(0).enabled) << "the start state enabled it";
    // Moved off its spawn point, so that coming back to x = 0 can't be mistaken for having stayed
    // there.
    enemy->Set_Position({2.0f, 0.0f});
    enemy->Screen_Deactivate();
    EXPECT_FALSE(enemy->Get_Col_Obj_State(0).enabled);
    EXPECT_FALSE(enemy->Is_On_Screen());
    enemy->Screen_Activate();
    EXPECT_EQ(enemy->Get_Position(), (Vec2{0.0f, 0.0f}));
    EXPECT_EQ(Global_Number("inits"), inits + 1);
    EXPECT_EQ(enemy->Get_State_Handler()->Get_Cur_State_Id(), 0u);
    EXPECT_TRUE(enemy->Get_Col_Obj_State(0).enabled) << "enabled again by the script, not the screen";
    // The start state calls Enable_Col_Obj(0, true), which logs this message when the shape is
    // already on. Its absence shows that the shape was still off when the script ran.
    EXPECT_FALSE(Logged("Collision active mismatch"));
}

TEST_F(Actor_Enemy_Test, An_Off_Screen_Kill_Enemy_Is_Removed_When_It_Leaves_The_Screen)
{
    for (const bool kill : {false, true}) {
        Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        // Both settings are tried, so the test also shows that leaving the screen alone does not
        // remove an enemy.
        enemy->Set_Offscreen_Kill(kill);
        enemy->Screen_Deactivate();
        EXPECT_EQ(enemy->Is_Alive(), !kill) << kill;
    }
}

TEST_F(Actor_Enemy_Test, A_Paused_Enemy_Keeps_Its_Invokes_Until_Its_Next_Full_Update)
{
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
    Actor_Enemy* away = Spawn_Enemy("walker", {1.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(away, nullptr);
    away->Screen_Deactivate();
    // The pause outlasts the first update and not the second: 0.5 - 0.1 leaves 0.4, which the
    // update of 1.0 uses up. The invoke is sent in between, while the pause is running.
    enemy->Pause(0.5f);
    Invoke("wake", 1);
    enemy->Update(0.1f);
    EXPECT_TRUE(enemy->Is_Paused());
    EXPECT_TRUE(enemy->Check_Event(Actor_Test::Id("wake"))) << "kept while paused";
    EXPECT_FALSE(away->Check_Event(Actor_Test::Id("wake"))) << "an off-screen enemy does not queue it";
    enemy->Update(1.0f);
    EXPECT_FALSE(enemy->Is_Paused());
    EXPECT_FALSE(enemy->Check_Event(Actor_Test::Id("wake"))) << "emptied by the full update";
}

TEST_F(Actor_Enemy_Test, An_Invoke_Reaches_The_On_Screen_Enemies_It_Names_Or_All_Of_Them_When_Broadcast)
{
    Actor_Enemy* first = Spawn_Enemy("walker", {0.0f, 0.0f});
    Actor_Enemy* second = Spawn_Enemy("walker", {1.0f, 0.0f});
    Actor_Enemy* away = Spawn_Enemy("walker", {2.0f, 0.0f});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(away, nullptr);
    away->Screen_Deactivate();
    // An expected result for each of the two on-screen enemies; the third, off screen, is expected
    // to hear nothing in every case.
    struct Case {
        const char* name;
        s32 dest_id;
        u32 dest_type;
        u32 kind;
        bool first_hears, second_hears;
    };
    // Destination ids are signed because -1 stands for a broadcast, so the unsigned object id
    // needs a cast.
    const s32 second_id = static_cast<s32>(second->Get_Obj_Id());
    // For a single receiver both the id and the entity type have to match: the second enemy's id
    // with type 12 reaches nobody. A kind of 0 queues nothing, even as a broadcast.
    const Case cases[] = {
        {"a broadcast", -1, 0, 1, true, true},
        {"to the second", second_id, static_cast<u32>(entity_type_enemy), 1, false, true},
        {"the second's id with another type", second_id, 12, 1, false, false},
        {"a broadcast switching off", -1, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are filled by position: the kind, the destination id and type, and further on
        // the id of the name that Check_Event looks for.
        Event_Invoke invoke{c.kind, c.dest_id, c.dest_type, -1, 0, static_cast<s32>(Actor_Test::Id("call")), 0};
        m_events->Post(Event_Ids::invoke, &invoke, sizeof(invoke), 0x1);
        Dispatch();
        EXPECT_EQ(first->Check_Event(Actor_Test::Id("call")), c.first_hears);
        EXPECT_EQ(second->Check_Event(Actor_Test::Id("call")), c.second_hears);
        EXPECT_FALSE(away->Check_Event(Actor_Test::Id("call"))) << "off screen nothing is queued";
        // A full update empties each queue. Without it "call" from the first case would still be
        // there and break the later cases that expect silence.
        for (Actor_Enemy* enemy : {first, second, away})
            enemy->Update(Step_Time);
    }
}

TEST_F(Actor_Enemy_Test, The_129th_Invoke_Of_A_Frame_Is_Dropped_And_Logged)
{
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    // Each invoke gets its own name, so the checks below can tell which ones were kept and which
    // one was lost.
    const auto name = [](u32 i) { return "call_" + std::to_string(i); };
    for (u32 i = 0; i < Actor_Enemy::max_invocations; ++i)
        Invoke(name(i).c_str(), 1);
    // Checked once the buffer is exactly full. Together with the check after the next invoke it
    // fixes the limit: max_invocations fit and one more does not.
    EXPECT_FALSE(Logged("Too many invoke events"));
    Invoke(name(Actor_Enemy::max_invocations).c_str(), 1);
    EXPECT_TRUE(Logged("Too many invoke events for enemy, buffer out of space!"));
    // The first and the last that fit are both still there, so the overflow neither overwrote the
    // oldest entry nor pushed out the newest.
    EXPECT_TRUE(enemy->Check_Event(Actor_Test::Id(name(0).c_str())));
    EXPECT_TRUE(enemy->Check_Event(Actor_Test::Id(name(Actor_Enemy::max_invocations - 1).c_str())));
    EXPECT_FALSE(enemy->Check_Event(Actor_Test::Id(name(Actor_Enemy::max_invocations).c_str())));
    enemy->Update(Step_Time);
    Invoke("after", 1);
    EXPECT_TRUE(enemy->Check_Event(Actor_Test::Id("after"))) << "the next frame has room again";
}

// One movement scenario. The enemy is spawned at start, setup changes it before any step, the run
// lasts seconds, and check looks at the result. A setup may move the enemy, so start is its spawn
// point and not always where the run begins.
struct Move_Case {
    const char* name;
    const char* definition;
    Vec2 start;
    std::function<void(Actor_Enemy&)> setup;
    float seconds;
    std::function<void(Actor_Enemy&)> check;
};

TEST_F(Actor_Enemy_Test, Move_Modes)
{
    const Move_Case cases[] = {
        {"normal mode falls onto the floor", "walker", {0.0f, 3.0f}, [](Actor_Enemy&) {}, 1.5f,
         [](Actor_Enemy& e) {
             EXPECT_NEAR(e.Get_Position().y, 0.0f, 0.05f);
             EXPECT_TRUE(e.Is_On_Ground());
             EXPECT_EQ(e.Get_Velocity().y, 0.0f);
         }},
        {"a patroller turns at the wall", "walker", {2.0f, 0.0f},
         [](Actor_Enemy& e) {
             // The wall's face is at x = 4. Walking on from 2 at speed 2 for 2 seconds would lead
             // to 6, so the run is long enough to need the turn.
             e.Set_Facing_Dir(1, false);
             e.Set_Behavior(behavior_patrol);
         },
         2.0f, [](Actor_Enemy& e) {
             EXPECT_EQ(e.Get_Facing_Dir(), -1);
             // With bounds one unit wide centred on the enemy, the wall stops it near 3.5, and 3.6
             // leaves a little room.
             EXPECT_LT(e.Get_Position().x, 3.6f);
         }},
        {"a patroller turns at the ledge", "walker", {8.0f, 0.0f},
         [](Actor_Enemy& e) {
             // The floor ends at x = -10. From -8.5, facing left as spawned, one second at speed 2
             // would cover 2 units and pass the edge at -10.5 if it did not turn.
             e.Set_Position({-8.5f, 0.0f});
             e.Set_Behavior(behavior_patrol);
         },
         1.0f, [](Actor_Enemy& e) {
             EXPECT_EQ(e.Get_Facing_Dir(), 1);
             EXPECT_GT(e.Get_Position().x, -10.0f);
         }},
        {"a chaser near its target snaps to it and keeps its speed", "walker", {0.0f, 0.0f},
         [](Actor_Enemy& e) {
             // The target is the spawn point at x = 0, and the enemy is put 0.03 away from it,
             // close enough to snap.
             e.m_moving_target = target_spawn_pos;
             e.Set_Behavior(behavior_chase_target);
             e.Set_Position({0.03f, 0.0f});
             e.Set_Velocity({1.5f, 0.0f});
         },
         Step_Time * 0.5f, [](Actor_Enemy& e) {
             // The run of half a step is one full step. The enemy is put on 0 and then moves by
             // its speed, which gives 1.5 * Step_Time. Without the snap the result would be 0.03
             // higher, far outside the tolerance.
             EXPECT_NEAR(e.Get_Position().x, 1.5f * Step_Time, 1e-4f);
             EXPECT_EQ(e.Get_Velocity().x, 1.5f);
         }},
        {"a ragdoll slows on the ground", "walker", {0.0f, 0.0f},
         [](Actor_Enemy& e) {
             // The ragdoll starts at speed 3 on the floor. The check asks for exactly 0 after half
             // a second, so the slowing has to end in a full stop and not just creep towards it.
             e.Set_Behavior(behavior_ragdoll);
             e.Set_Velocity({3.0f, 0.0f});
         },
         0.5f, [](Actor_Enemy& e) { EXPECT_EQ(e.Get_Velocity().x, 0.0f); }},
        {"a tumbling crawler falls and lands on the floor", "hugger", {0.0f, 2.0f},
         [](Actor_Enemy& e) {
             e.Set_Behavior(behavior_ragdoll);
             e.Set_Velocity({1.0f, 0.0f});
         },
         1.5f, [](Actor_Enemy& e) {
             EXPECT_NEAR(e.Get_Position().y, 0.3f, 0.1f) << "its probe rests on the floor";
             EXPECT_EQ(e.Get_Velocity().y, 0.0f);
             EXPECT_TRUE(e.Is_On_Ground());
         }},
        {"nothing moves an enemy without a move mode", "statue", {1.0f, 1.0f},
         [](Actor_Enemy& e) { e.Set_Velocity({3.0f, 3.0f}); }, 0.5f,
         [](Actor_Enemy& e) { EXPECT_EQ(e.Get_Position(), (Vec2{1.0f, 1.0f})); }},
    };
    // Run steps just the enemy of the current case, so those left over from earlier cases stand
    // still.
    for (const Move_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor_Enemy* enemy = Spawn_Enemy(c.definition, c.start);
        ASSERT_NE(enemy, nullptr);
        c.setup(*enemy);
        Run(*enemy, c.seconds);
        c.check(*enemy);
    }
}

TEST_F(Actor_Enemy_Test, Movement_Details)
{
    const Move_Case cases[] = {
        {"rotate_on_ground turns a tilted body back to the flat floor", "tilter", {0.0f, 0.0f},
         [](Actor_Enemy& e) { e.Set_Rotation(0.5f); }, 1.5f,
         [](Actor_Enemy& e) { EXPECT_NEAR(e.Get_Rotation(), 0.0f, 0.02f); }},
        {"without it a tilted body stays tilted", "walker", {0.0f, 0.0f},
         [](Actor_Enemy& e) { e.Set_Rotation(0.5f); }, 0.5f,
         [](Actor_Enemy& e) { EXPECT_EQ(e.Get_Rotation(), 0.5f); }},
        {"the ledge probe finds a shelf above the feet over a gap", "walker", {9.5f, 0.0f},
         [](Actor_Enemy& e) { e.Set_Facing_Dir(1, false); }, 0.0f,
         [](Actor_Enemy& e) {
             // The shelf spans x = 10.5 to 12. From 9.5 facing right, a reach of 1.5 looks at 11,
             // above the shelf, and a reach of 3.5 looks at 13, past its end. The run time is
             // zero, so the enemy has not moved.
             EXPECT_TRUE(e.Probe_Ledge(1.5f)) << "the shelf from 0.5 to 1 counts as ground";
             EXPECT_FALSE(e.Probe_Ledge(3.5f)) << "beyond it only the gap";
         }},
        {"facing the player without a player is no facing", "statue", {0.0f, 0.0f}, [](Actor_Enemy&) {}, 2 * Step_Time,
         [](Actor_Enemy& e) {
             // Both directions are tried, so the answer can't be right by chance because the enemy
             // happened to face one way.
             e.Set_Facing_Dir(1, false);
             EXPECT_FALSE(e.Is_Facing_Target(target_player));
             e.Set_Facing_Dir(-1, false);
             EXPECT_FALSE(e.Is_Facing_Target(target_player));
         }},
        {"moving to a path point takes its surface mover there too", "hugger", {0.0f, 0.0f},
         [](Actor_Enemy& e) {
             e.Get_Path_Mover().Add_Point(Vec2{0.0f, 0.0f}, 1.0f, -1);
             e.Get_Path_Mover().Add_Point(Vec2{6.0f, 0.0f}, 1.0f, -1);
             ASSERT_NE(e.Get_Char_Mover(), nullptr);
             e.Move_To_Point(1);
             // Checked before any step: the surface mover has to jump along with the enemy at
             // once. Otherwise the next update would carry on from the mover's old location at x =
             // 0.
             EXPECT_EQ(e.Get_Char_Mover()->m_location.x, 6.0f);
         },
         2 * Step_Time,
         [](Actor_Enemy& e) {
             EXPECT_NEAR(e.Get_Position().x, 6.0f, 0.2f) << "it crawls on from the point, not from where it was";
             // The enemy and its mover have to agree after crawling too, not just right after the
             // jump.
             EXPECT_NEAR(e.Get_Char_Mover()->m_location.x, e.Get_Position().x, 0.01f);
         }},
        {"a path carrying it right turns it right", "pather", {0.0f, 0.0f},
         [](Actor_Enemy& e) {
             e.Get_Path_Mover().Add_Point(Vec2{0.0f, 0.0f}, 1.0f, -1);
             e.Get_Path_Mover().Add_Point(Vec2{3.0f, 0.0f}, 1.0f, -1);
             // Facing follows the path's velocity. The path runs from x = 0 to 3, so the expected
             // facing is right.
             e.Set_Facing_Target(target_path_vel);
             e.Set_Behavior(behavior_move_path);
         },
         0.5f,
         [](Actor_Enemy& e) {
             EXPECT_GT(e.Get_Position().x, 0.1f) << "the path carried it";
             EXPECT_EQ(e.Get_Facing_Dir(), 1);
         }},
    };
    // A shelf from 0.5 to 1 above the feet, over the gap right of the floor.
    m_level.push_back(m_collision->Create_Box_Body({10.5f, 0.5f, 12.0f, 1.0f}, {0.0f, 0.0f}, 0));
    // The lambdas in the table run in this loop, so the shelf added just above is in place for the
    // ledge case.
    for (const Move_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor_Enemy* enemy = Spawn_Enemy(c.definition, c.start);
        ASSERT_NE(enemy, nullptr);
        c.setup(*enemy);
        Run(*enemy, c.seconds);
        c.check(*enemy);
        // The enemy is removed and the event dispatched before the next case, so each one starts
        // without the previous enemy.
        enemy->Kill();
        Dispatch();
        m_player_box.Reset();
        m_player.reset();
    }
}

TEST_F(Actor_Enemy_Test, An_Attack_Shape_Touching_A_Live_Player_Reports_The_Hit)
{
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    Place_Player({0.0f, 1.0f});
    // Shape 1 is the one defined with is_attack. Shape 0, the body, is already on because the
    // start state enabled it.
    enemy->Enable_Col_Obj(1, true);
    // No step runs here, so contacts have to be reported by hand for the flags below to change.
    m_collision->Report_Overlaps();
    EXPECT_TRUE(enemy->m_has_hit_player);
    EXPECT_TRUE(enemy->Is_Colliding_Entity()) << "the body shape touches the player too";
    enemy->Enable_Col_Obj(2, true);
    // The flag belongs to the shapes that are on now: switching any further one on starts it
    // afresh, so code that needs the hit has to read it before the next switch.
    EXPECT_FALSE(enemy->m_has_hit_player) << "switching a shape clears it";
}

// A script that switches a shape to the state it is already in is told which enemy did it, by the
// name its definition gives; the safe switch says nothing.
TEST_F(Actor_Enemy_Test, Switching_A_Shape_To_Its_Own_State_Names_The_Enemy_In_The_Log)
{
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    // The rest depends on shape 0 being on already. If it were off, the second call would be a
    // real change and nothing would be logged.
    ASSERT_TRUE(enemy->Get_Col_Obj_State(0).enabled);
    // The safe switch comes first because the log accumulates: once the other call has written its
    // message, its absence could no longer be checked.
    enemy->Enable_Col_Obj_Safe(0, true);
    EXPECT_FALSE(Logged("Collision active mismatch"));
    enemy->Enable_Col_Obj(0, true);
    EXPECT_TRUE(Logged("Error! Collision active mismatch for enemy: walker"));
    EXPECT_TRUE(enemy->Get_Col_Obj_State(0).enabled);
}

TEST_F(Actor_Enemy_Test, A_Ninth_Attack_Is_Refused)
{
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    for (u32 i = 0; i < Actor_Enemy::max_attacks; ++i) {
        // The walker defines two attacks, so the index alternates between 0 and 1. The same attack
        // may run several times at once, and the limit counts the running ones, not the different
        // ones.
        enemy->Init_Attack(i % 2, 4);
        // A delay of 10 seconds, and no update in this test, keep these waiting, so the delayed
        // list fills separately from the active one.
        enemy->Add_Tracked_Barrage(i % 2, 10.0f, 4);
    }
    EXPECT_FALSE(Logged("Too many"));
    // One more of each kind on full lists. Both counts have to stay at the limit, and each list
    // has its own message.
    enemy->Init_Attack(0, 4);
    enemy->Add_Tracked_Barrage(0, 10.0f, 4);
    EXPECT_EQ(enemy->Get_Active_Attack_Count(), Actor_Enemy::max_attacks);
    EXPECT_EQ(enemy->Get_Delayed_Attack_Count(), Actor_Enemy::max_attacks);
    EXPECT_TRUE(Logged("Too many active attacks for enemy"));
    EXPECT_TRUE(Logged("Too many delayed attacks for enemy"));
}

TEST_F(Actor_Enemy_Test, A_Delayed_Attack_Starts_After_Its_Delay_Unless_Ended_First)
{
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    enemy->Add_Tracked_Barrage(1, 0.5f, 4);
    // The total is 0.4 seconds here, short of the 0.5 delay, and about 0.6 after the next run,
    // past it.
    Run(*enemy, 0.4f);
    EXPECT_FALSE(enemy->Is_Attack_Active(1));
    Run(*enemy, 0.2f);
    EXPECT_TRUE(enemy->Is_Attack_Active(1));
    enemy->End_Attack(1, false);
    EXPECT_FALSE(enemy->Is_Attack_Active(1));
    enemy->Add_Tracked_Barrage(0, 0.5f, 4);
    // Ending an attack that has not started yet has to drop it from the waiting list. The full
    // second of running below is twice its delay, so a forgotten entry would show.
    enemy->End_Attack(0, false);
    Run(*enemy, 1.0f);
    EXPECT_FALSE(enemy->Is_Attack_Active(0)) << "ended before it started";
    EXPECT_EQ(enemy->Get_Delayed_Attack_Count(), 0u);
}

// A hit given by flow and shape, and what should be left afterwards. Shape 2 is the walker's part
// with its own health of 5; the enemy itself starts at 10.
struct Hit_Case {
    const char* name;
    s32 flow;
    s32 shape;
    float health;       ///< the enemy's afterwards
    float shape_health; ///< shape 2's afterwards
    bool script_hears;
};

TEST_F(Actor_Enemy_Test, Hits_By_Alignment_And_Shape)
{
    // The walker is light: dark hits count, light ones do not, 3 counts against anything.
    const Hit_Case cases[] = {
        {"opposite alignment", -1, 0, 7.0f, 5.0f, true},
        {"same alignment", 1, 0, 10.0f, 5.0f, false},
        {"any alignment", 3, 0, 7.0f, 5.0f, true},
        {"a shape with its own health", -1, 2, 10.0f, 2.0f, true},
    };
    for (const Hit_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hits table lives in the definition script and outlasts the enemy, so it is emptied
        // before each case.
        Evaluate("hits = {}");
        Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        enemy->Receive_Damage(Enemy_Hit(c.flow, 1, c.shape));
        EXPECT_EQ(enemy->Get_Health(), c.health);
        EXPECT_EQ(enemy->Get_Col_Obj_State(2).health, c.shape_health);
        EXPECT_EQ(Lua_Number("#hits"), c.script_hears ? 1.0 : 0.0);
        // This and the pause are expected even for the light hit that costs no health and that the
        // script does not hear of.
        EXPECT_EQ(enemy->Get_Last_Attacker(), 0);
        EXPECT_TRUE(enemy->Is_Paused()) << "every player hit stops the enemy a moment";
    }
}

TEST_F(Actor_Enemy_Test, The_Third_Hit_Of_The_Combo_Reaches_The_Script_Marked)
{
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    // One damage each leaves the walker at 7 of 10, so it lives through the whole combo and every
    // hit gets to the script.
    for (const u32 type : {1u, 2u, 4u})
        enemy->Receive_Damage(Enemy_Hit(-1, type, 0, 1.0f));
    EXPECT_EQ(Lua_Number("#hits"), 3.0);
    EXPECT_EQ(Lua_Number("hits[2].type"), 1.0) << "types 2 and 4 reach the script as 1";
    EXPECT_EQ(Lua_Number("hits[3].type"), 1.0);
    // The second hit is checked as well, so the mark is shown to belong to the third and not to
    // every hit after the first.
    EXPECT_EQ(Lua_Number("(hits[2].combo and 1 or 0)"), 0.0);
    EXPECT_EQ(Lua_Number("(hits[3].combo and 1 or 0)"), 1.0);
}

TEST_F(Actor_Enemy_Test, A_Focus_Beam_Hits_A_Medium_Enemy_At_Most_Every_0_15_Seconds)
{
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    // The hits come at 0, 0.1 and 0.2 seconds. The one at 0.1 falls inside the interval and costs
    // nothing, so health goes 9, 9, 8.
    enemy->Receive_Damage(Enemy_Hit(-1, 64, 0, 1.0f));
    enemy->Update(0.1f);
    enemy->Receive_Damage(Enemy_Hit(-1, 64, 0, 1.0f));
    EXPECT_EQ(enemy->Get_Health(), 9.0f);
    enemy->Update(0.1f);
    // The refused hit must not restart the interval. If it did, this one would come just 0.1 after
    // it and be refused as well.
    enemy->Receive_Damage(Enemy_Hit(-1, 64, 0, 1.0f));
    EXPECT_EQ(enemy->Get_Health(), 8.0f);
}

TEST_F(Actor_Enemy_Test, An_Enemy_Without_Health_Never_Dies_Yet_Hears_Every_Hit)
{
    Actor_Enemy* statue = Spawn_Enemy("statue", {0.0f, 0.0f});
    ASSERT_NE(statue, nullptr);
    // The statue is dark, so a light hit of flow 1 counts, and 100 damage would kill any enemy
    // that can lose health.
    Damage_Info hit = Enemy_Hit(1, 1, 0, 100.0f);
    hit.m_attacker_id = 0xFFFF;
    statue->Receive_Damage(hit);
    // Its definition gives health = 0, which marks it as unable to die; the enemy then reads as
    // having 1, before and after hits.
    EXPECT_EQ(statue->Get_Health(), 1.0f);
    EXPECT_TRUE(statue->Is_Alive());
    EXPECT_EQ(Lua_Number("#hits"), 1.0);
}

TEST_F(Actor_Enemy_Test, A_Hit_In_The_Air_Knocks_The_Enemy_Back_By_The_Hit_Velocity_Table)
{
    // Spawned 3 above the floor and not updated, so it is still in the air when the hit lands. The
    // custom reaction applies to a medium enemy hit by a normal attack in the air, and this walker
    // is medium.
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 3.0f});
    ASSERT_NE(enemy, nullptr);
    enemy->Receive_Damage(Enemy_Hit(-1, 1, 0, 1.0f));
    // The table's (3, 4) gets its x turned round by the side the hit comes from, which gives (-3,
    // 4). The log line shows the table's values, before the sign is applied.
    EXPECT_EQ(enemy->Get_Velocity(), (Vec2{-3.0f, 4.0f})) << "away from the attacker's side";
    EXPECT_EQ(enemy->Get_Behavior(), behavior_ragdoll);
    EXPECT_TRUE(Logged("Hit Velocity: X = 3.00, Y = 4.00"));
}

TEST_F(Actor_Enemy_Test, A_Killed_Enemy_Drops_Its_Coins_Fades_And_Leaves)
{
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    // 20 damage against 10 health kills in one hit. The script's On_Killed runs during the hit
    // itself, before any update.
    enemy->Receive_Damage(Enemy_Hit(-1, 1, 0, 20.0f));
    EXPECT_EQ(Lua_Number("killed"), 1.0);
    EXPECT_TRUE(enemy->Is_Death_Fading());
    // The enemy stays alive as an entity while it fades, so its collision is switched off and it
    // can't be hit in that time.
    EXPECT_EQ(enemy->m_collision_mode, col_mode_none);
    EXPECT_FALSE(enemy->Can_Be_Hit(0, 1));
    // Collect_By_Type is given no size, so the array has to be big enough for as many entities as
    // the manager can hold.
    Entity_Base* found[1024];
    u32 count = 0;
    m_entities->Collect_By_Type(Collectable_Obj::type_id, found, count);
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(Logged("--- Dropping pickups"));
    // A second deadly hit during the fade must not run On_Killed again, or rewards tied to a kill
    // would be given twice.
    enemy->Receive_Damage(Enemy_Hit(-1, 1, 0, 20.0f));
    EXPECT_EQ(Lua_Number("killed"), 1.0) << "dies once";
    // The fade has to be over within 1.2 seconds, after which the enemy is no longer alive.
    Run(*enemy, 1.2f);
    EXPECT_FALSE(enemy->Is_Alive());
}

// Keeps the points a hit gives.
class Points_Kept : public Score_Sink {
public:
    s64 Get_Score(u32) const override { return 0; }
    // One and not zero, so a caller that multiplies points by it still gets points.
    u32 Get_Multiplier(u32) const override { return 1; }
    // Keeps the points in the order they were given, which lets a test look at the first award by
    // itself. The player, position and flags are dropped.
    void Add_Score(u32, s32 points, s32, float, float, float, bool, bool) override { added.push_back(points); }
    void Change_Multiplier(u32, u32) override {}
    void Set_Multiplier_Bar(u32, float) override {}
    std::vector<s32> added;
};

TEST_F(Actor_Enemy_Test, Coins_And_Hit_Points_Follow_Their_Tunable_Attributes)
{
    // The tunables are globals shared by every test in the program, so their values are kept here
    // and put back at the end.
    const float rate = g_enemy_large_coin_drop_rate;
    const u32 aligned = g_score_combo_hit_aligned;
    Points_Kept points;
    // The sink is a local, so the services must let go of it before the test returns; that is done
    // at the end.
    m_level_services.score = &points;
    m_level_services.story = false;
    // Just the two ends of the rate are tried. At 0 and at 1 the outcome does not depend on
    // chance, so the number of large coins can be checked exactly.
    for (const float large_rate : {0.0f, 1.0f}) {
        SCOPED_TRACE(large_rate);
        g_enemy_large_coin_drop_rate = large_rate;
        g_score_combo_hit_aligned = 250u;
        points.added.clear();
        Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        // One damage leaves the walker at 9, so the points that follow are for a hit and not for a
        // kill.
        enemy->Receive_Damage(Enemy_Hit(-1, 1, 0, 1.0f));
        ASSERT_FALSE(points.added.empty());
        // Checks the first award because it is the one for the aligned hit; others may follow it.
        EXPECT_EQ(points.added.front(), 250);
        enemy->Receive_Damage(Enemy_Hit(-1, 1, 0, 20.0f));
        Entity_Base* found[1024];
        u32 count = 0;
        m_entities->Collect_By_Type(Collectable_Obj::type_id, found, count);
        u32 large = 0, coins = 0;
        for (u32 i = 0; i < count; ++i)
            if (auto* c = dynamic_cast<Collectable_Obj*>(found[i]); c != nullptr && c->Is_Alive()) {
                // A comparison adds 0 or 1. A large coin counts in both sums and a small one just
                // in the first, so coins is the total and large is a part of it.
                coins += c->Get_Kind() == Collectable_Kind::coin || c->Get_Kind() == Collectable_Kind::small_coin;
                large += c->Get_Kind() == Collectable_Kind::coin;
                // Picked-up or not, these coins would still be in the world in the next pass.
                // Killing them, together with the Is_Alive check above, keeps the second count at
                // 3 and not 6.
                c->Kill();
            }
        EXPECT_EQ(coins, 3u);
        EXPECT_EQ(large, large_rate > 0.5f ? 3u : 0u);
        Dispatch();
    }
    g_enemy_large_coin_drop_rate = rate;
    g_score_combo_hit_aligned = aligned;
    m_level_services.score = nullptr;
    m_level_services.story = true;
}

TEST_F(Actor_Enemy_Test, A_Script_Kill_Hit_Kills_Without_Reward_Points)
{
    Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    Damage_Info hit = Enemy_Hit(-1, 1, 0, 0.0f);
    // A hit of zero damage leaves the enemy alive, so the death that follows comes from
    // Apply_Kill_Hit alone.
    enemy->Apply_Damage(hit, false);
    EXPECT_TRUE(enemy->Is_Alive());
    enemy->Apply_Kill_Hit();
    // The script hears of this death as of any other, but the enemy is marked as giving no points
    // for it.
    EXPECT_FALSE(enemy->m_reward_points);
    EXPECT_TRUE(enemy->m_is_dead);
    EXPECT_EQ(Lua_Number("killed"), 1.0);
}

TEST_F(Actor_Enemy_Test, Marchers_Turn_Away_From_Each_Other)
{
    Actor_Enemy* left = Spawn_Enemy("marcher", {0.0f, 0.0f});
    Actor_Enemy* right = Spawn_Enemy("marcher", {0.5f, 0.0f});
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The two stand 0.5 apart with bounds one unit wide, so they overlap, and each is turned
    // towards the other.
    left->Set_Facing_Dir(1, false);
    right->Set_Facing_Dir(-1, false);
    // The overlap has to be reported before the updates, which is when the enemies act on it. One
    // report serves both.
    m_collision->Report_Overlaps();
    left->Update(Step_Time);
    right->Update(Step_Time);
    EXPECT_EQ(left->Get_Facing_Dir(), -1);
    EXPECT_EQ(right->Get_Facing_Dir(), 1);
    // Back to back, neither has the other ahead.
    m_collision->Report_Overlaps();
    // The marchers may still touch now. If mere contact caused a turn, this second round would
    // bring them back face to face; only an enemy ahead may do that.
    left->Update(Step_Time);
    right->Update(Step_Time);
    EXPECT_EQ(left->Get_Facing_Dir(), -1);
    EXPECT_EQ(right->Get_Facing_Dir(), 1);
}

// A hazard of the level by its entity type: spikes (12), a spike wave (13) or anything else.
class Hazard : public Entity_Base {
public:
    Hazard(s32 type, float damage) : Entity_Base(901u, {0.0f, 0.0f}, 0.0f, 0u)
    {
        // The type and the damage are plain members of the base, so one class can stand for
        // several kinds of hazard. It sits at the origin, where the enemies are spawned.
        m_obj_type = type;
        m_contact_damage = damage;
    }
};

// The damage reaches the hazard in two ways: as the "damage" property of a real damage area, or as
// the contact damage of the simple Hazard. The spikes flag matters just for a damage area.
struct Hazard_Case {
    const char* name;
    s32 type;
    bool is_spikes; ///< a damage area (29) marked as spikes
    float damage;
    bool kills;
};

TEST_F(Actor_Enemy_Test, Hazards_Kill_The_Enemies_That_Touch_Them)
{
    // Damage decides for spikes and for spiked areas: with 0 they are harmless. A spike wave and
    // an area without the spikes flag kill even with 0, and a hazard of type 5 does not kill even
    // with 1.
    const Hazard_Case cases[] = {
        {"live spikes", 12, false, 1.0f, true},
        {"spikes that are down", 12, false, 0.0f, false},
        {"a spike wave", 13, false, 0.0f, true},
        {"a spiked damage area", Damage_Obj::type_id, true, 1.0f, true},
        {"a spiked damage area doing no damage", Damage_Obj::type_id, true, 0.0f, false},
        {"a damage area that is no spikes", Damage_Obj::type_id, false, 0.0f, true},
        {"a hazard of another kind", 5, false, 1.0f, false},
    };
    for (const Hazard_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the script and carries over from case to case, so it is set back
        // before each one.
        Evaluate("killed = 0");
        Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        std::unique_ptr<Entity_Base> hazard;
        if (c.type == Damage_Obj::type_id) {
            hazard = std::make_unique<Damage_Obj>(901u, Vec2{0.0f, 0.0f}, 0.0f);
            Set_Flag(hazard.get(), "is_spikes", c.is_spikes);
            Set_Number(hazard.get(), "damage", c.damage);
        } else {
            hazard = std::make_unique<Hazard>(c.type, c.damage);
        }
        Ref_Ptr<Collision_Object> box = m_collision->Create_Object(group_hazard, hazard.get());
        box->Set_Box_Size(2.0f, 2.0f);
        box->Set_Transform({0.0f, 0.0f}, 0.0f);
        box->Enable();
        // The contact is reported first and the events are dispatched after it, so whatever the
        // contact sets off has arrived before the checks.
        m_collision->Report_Overlaps();
        Dispatch();
        EXPECT_EQ(enemy->m_is_dead, c.kills);
        // Compares two truths: health is exactly 0 when the hazard kills, and above it when it
        // does not.
        EXPECT_EQ(enemy->Get_Health() == 0.0f, c.kills);
        EXPECT_EQ(Lua_Number("killed"), c.kills ? 1.0 : 0.0);
        EXPECT_EQ(enemy->Is_Death_Fading(), c.kills);
        box->Disable();
        // The hazard is destroyed at the end of this pass. The box is switched off and cut loose
        // from it first, so that no pointer to it remains for a later report.
        box->Set_Owner(nullptr);
        enemy->Kill();
        m_collision->Report_Overlaps();
    }
}

TEST_F(Actor_Enemy_Test, A_Flying_Rock_Breaks_On_An_Enemy_And_Deals_Its_Damage)
{
    struct Case {
        const char* name;
        s32 entity_align;
        s32 flow_align; ///< the walker is light
        bool impact_break;
        bool breaks;
        bool hurts;
    };
    // Breaking and hurting are separate results. The rock that does not break still hurts, the
    // light rock breaks without hurting a light walker, and the enemies' rock does neither.
    const Case cases[] = {
        {"a neutral dark rock", entity_align_neutral, Flow_Align::DARK, true, true, true},
        {"a player's dark rock", entity_align_player, Flow_Align::DARK, true, true, true},
        {"a dark rock that does not break on impact", entity_align_neutral, Flow_Align::DARK, false, false, true},
        {"a light rock: the wrong flow", entity_align_neutral, Flow_Align::LIGHT, true, true, false},
        {"an enemies' rock passes through", entity_align_enemies, Flow_Align::DARK, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        const float health = enemy->Get_Health();
        // The rock lives on the stack for one pass, so its box has to be detached from it before
        // the pass ends, as is done below.
        Physics_Rock_Obj rock(902u, Vec2{0.0f, 0.0f}, 0.0f);
        Set_Number(&rock, "damage", 0.5f);
        Set_Number(&rock, "entity_align", static_cast<float>(c.entity_align));
        Set_Flag(&rock, "impact_break", c.impact_break);
        rock.Set_Flow_Align(c.flow_align);
        Ref_Ptr<Collision_Object> box = m_collision->Create_Object(group_hazard, &rock);
        box->Set_Box_Size(2.0f, 2.0f);
        box->Set_Transform({0.0f, 0.0f}, 0.0f);
        box->Enable();
        m_collision->Report_Overlaps();
        Dispatch();
        // A hit takes 0.5 from the walker's 10, which leaves 9.5. The amount is small so that the
        // damage can be told from an outright kill.
        EXPECT_EQ(enemy->Get_Health(), c.hurts ? health - 0.5f : health);
        EXPECT_FALSE(enemy->m_is_dead) << "a rock hurts, it does not kill outright";
        EXPECT_EQ(rock.Get_State(), c.breaks ? Physics_Rock_Obj::state_damaged : Physics_Rock_Obj::state_flying);
        box->Disable();
        box->Set_Owner(nullptr);
        enemy->Kill();
        m_collision->Report_Overlaps();
        Dispatch();
    }
}

struct Blast_Case {
    const char* name;
    const char* enemy; ///< its shape 0 touches the breakable
    const char* kind;  ///< the breakable's breakable_type, "" for a plain one
    bool breaks;
};

TEST_F(Actor_Enemy_Test, An_Enemys_Explosion_Breaks_Walls_And_Bomb_Floors)
{
    const Blast_Case cases[] = {
        {"a plain breakable", "bomber", "", true},
        {"a bomb wall", "bomber", "breakable_wall_bomb", true},
        {"a bomb floor", "bomber", "breakable_floor_bomb", true},
        {"a floor broken only by stomping", "bomber", "breakable_floor", false},
        {"a wall broken only by a charged attack", "bomber", "breakable_wall_charge", false},
        {"a body that does not explode", "walker", "breakable_wall_bomb", false},
    };
    // Each case moves 2.5 to the right, the first being at -5.5. The shapes are one unit wide, so
    // a blast does not reach the breakable of the case before.
    float x = -8.0f;
    for (const Blast_Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 2.5f;
        Entity_Base* breakable = m_entities->Create_Entity(Actor_Test::Id("breakable"), Vec2{x, 0.0f}, 0.0f, 0xFFFFu);
        ASSERT_NE(breakable, nullptr);
        // The properties are set before the breakable is initialised, so they are in place when it
        // reads them. More health than one point shows that the blast breaks it whatever it has
        // left.
        Set_Number(breakable, "health", 3.0f);
        if (*c.kind != '\0')
            Set_Name(breakable, "breakable_type", c.kind);
        Actor_Enemy* enemy = Spawn_Enemy(c.enemy, {x, 0.0f});
        ASSERT_NE(enemy, nullptr);
        // The breakable is initialised by the time the enemy has been spawned. If it were not, the
        // checks below would say nothing about its type.
        ASSERT_TRUE(breakable->Is_Initialized());
        breakable->Screen_Activate();
        // The safe switch is needed because the two enemies differ: the walker's start state has
        // already enabled shape 0, and the bomber has no such state. The plain switch would log a
        // mismatch for the walker.
        enemy->Enable_Col_Obj_Safe(0, true);
        m_collision->Report_Overlaps();
        Dispatch();
        // The cast relies on the name "breakable" making a Breakable_Def.
        EXPECT_EQ(static_cast<Breakable_Def*>(breakable)->Is_Broken(), c.breaks);
        EXPECT_TRUE(enemy->Is_Alive()) << "the blast is the enemy's own business";
    }
}

// A skeleton of one bone, "arm": its joint at (2, 3), its x axis pointing up.
class Arm_Skeleton : public Proto_Bone_Set {
public:
    u32 Get_Bone_Count() const override { return 1; }
    // Any index gives "arm", which is enough for a set of one bone. A search for another name,
    // such as "tail", finds nothing.
    u32 Get_Bone_Name(u32) const override { return Actor_Test::Id("arm"); }
    u32 Get_Parent(u32) const override { return 0; }
    Mtx44 Get_Bone_Matrix(u32) const override
    {
        Mtx44 m = Mtx44::Identity();
        // The first row is the bone's x axis, now (0, 1), and the second its y axis, now (-1, 0):
        // a quarter turn to the left. Elements 12 and 13 are the joint, so a point (a, b) on the
        // bone lands at (2 - b, 3 + a).
        m.m[0] = 0.0f;
        m.m[1] = 1.0f;
        m.m[4] = -1.0f;
        m.m[5] = 0.0f;
        m.m[12] = 2.0f;
        m.m[13] = 3.0f;
        return m;
    }
};

struct Bone_Case {
    s32 facing;
    Vec2 arm_shape; ///< the centre of the shape on the arm
    Vec2 swipe;     ///< where the swipe starts
};

TEST_F(Actor_Enemy_Test, Shapes_And_Attacks_On_Bones_Follow_The_Skeleton)
{
    // The offsets are added to the joint at (2, 3) without being turned by the bone, and facing
    // left mirrors their x. The shape's (0.5, 0.25) gives (2.5, 3.25) or (1.5, 3.25), and the
    // swipe's (1, 0) gives (3, 3) or (1, 3).
    const Bone_Case cases[] = {
        {1, {2.5f, 3.25f}, {3.0f, 3.0f}},
        {-1, {1.5f, 3.25f}, {1.0f, 3.0f}},
    };
    for (const Bone_Case& c : cases) {
        SCOPED_TRACE(c.facing);
        Actor_Enemy* enemy = Spawn_Enemy("boned", {-5.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        ASSERT_NE(enemy->Get_Proto(), nullptr);
        // The skeleton has to be in place, and the facing set, before the shapes are enabled:
        // their boxes are read straight afterwards, with no update in between.
        enemy->Get_Proto()->Set_Bone_Set(Ref_Ptr<Proto_Bone_Set>(new Arm_Skeleton()));
        enemy->Set_Facing_Dir(c.facing, false);
        enemy->Enable_Col_Obj(0, true);
        enemy->Enable_Col_Obj(1, true);
        const Vec2 arm = enemy->Get_Col_Obj_State(0).object->Get_World_Box().Get_Center();
        EXPECT_NEAR(arm.x, c.arm_shape.x, 1e-4f);
        EXPECT_NEAR(arm.y, c.arm_shape.y, 1e-4f);
        const Vec2 tail = enemy->Get_Col_Obj_State(1).object->Get_World_Box().Get_Center();
        EXPECT_NEAR(tail.x, -5.0f, 1e-4f) << "a bone the skeleton lacks leaves the shape on the body";
        // A shape one unit high stands on the enemy's feet at y = 0, so its centre is at 0.5.
        EXPECT_NEAR(tail.y, 0.5f, 1e-4f);
        Vec2 at;
        float angle = 0.0f;
        enemy->Get_Attack_Transform(0, enemy->Get_Def().attacks[0], at, angle);
        EXPECT_NEAR(at.x, c.swipe.x, 1e-4f);
        EXPECT_NEAR(at.y, c.swipe.y, 1e-4f);
        // The angle is measured from straight up, so a bone whose x axis points up gives 0 and not
        // a quarter turn.
        EXPECT_NEAR(angle, 0.0f, 1e-4f) << "along the bone: up";
        enemy->Init_Attack(0, 4);
        ASSERT_TRUE(enemy->Is_Attack_Active(0));
        EXPECT_EQ(enemy->Get_Active_Attack(0).bone, 0u) << "the attack keeps following its bone";
        // Both cases spawn at the same place, so this enemy is removed before the next one.
        enemy->Kill();
    }
}

struct Call_Case {
    const char* call; ///< run as step(actor) in the next update
    std::function<void(Actor_Enemy&)> check;
    const char* error; ///< a script error's text, or null
};

TEST_F(Actor_Enemy_Test, Actor_Functions_And_Their_Effects)
{
    // The walker's definition sets the limits used here. Its shapes are 0 to 2 and its attacks 0
    // to 1, so 3 and 2 are the first refused, and a health of 100 is cut to its 10. It spawns
    // facing left, which is why -1 is the move direction and a swap gives 1.
    const Call_Case cases[] = {
        {"a:Set_Move_Speed(-3)", [](Actor_Enemy& e) { EXPECT_EQ(e.m_move_speed, 3.0f); }, nullptr},
        {"a:Set_Collision_Mode(COL_MODE_HIT)", [](Actor_Enemy& e) { EXPECT_EQ(e.m_collision_mode, col_mode_hit); }, nullptr},
        {"a:Enable_Col_Obj(1, true)", [](Actor_Enemy& e) { EXPECT_TRUE(e.Get_Col_Obj_State(1).enabled); }, nullptr},
        {"a:Enable_Col_Obj(3, true)", [](Actor_Enemy&) {}, "Collision object 3 out of range"},
        {"a:Init_Attack(2)", [](Actor_Enemy& e) { EXPECT_EQ(e.Get_Active_Attack_Count(), 0u); }, "Attack 2 out of range"},
        {"a:Init_Attack(1, 0.5)", [](Actor_Enemy& e) { EXPECT_EQ(e.Get_Delayed_Attack_Count(), 1u); }, nullptr},
        {"a:Init_Attack(1, 0.5) a:End_Attack(1)", [](Actor_Enemy& e) { EXPECT_EQ(e.Get_Delayed_Attack_Count(), 0u); },
         nullptr},
        {"a:Init_Attack(0)", [](Actor_Enemy& e) { EXPECT_TRUE(e.Is_Attack_Active(0)); }, nullptr},
        {"a:Set_Health(100)", [](Actor_Enemy& e) { EXPECT_EQ(e.Get_Health(), 10.0f); }, nullptr},
        {"a:Apply_Damage(20)",
         [](Actor_Enemy& e) {
             // 20 from 10 stops at 0 and does not go below.
             EXPECT_EQ(e.Get_Health(), 0.0f);
             EXPECT_FALSE(e.m_is_dead) << "the script's damage never kills";
         },
         nullptr},
        {"a:Kill_Natural()",
         [](Actor_Enemy& e) {
             EXPECT_TRUE(e.m_is_dead);
             // A natural death is a real one, but it gives the player no points.
             EXPECT_FALSE(e.m_reward_points);
         },
         nullptr},
        {"a:Set_Reward_Coins(false)", [](Actor_Enemy& e) { EXPECT_FALSE(e.m_reward_coins); }, nullptr},
        {"a:Face_Target(TARGET_FACING_RIGHT)",
         [](Actor_Enemy& e) {
             EXPECT_EQ(e.Get_Facing_Dir(), 1);
             // Face_Target turns the enemy once. It does not set a target that later updates would
             // keep following.
             EXPECT_EQ(e.Get_Facing_Target(), target_none) << "the facing target stays";
         },
         nullptr},
        {"a:Swap_Facing_Dir()", [](Actor_Enemy& e) { EXPECT_EQ(e.Get_Facing_Dir(), 1); }, nullptr},
        {"probe = a:Get_Move_Dir()", [this](Actor_Enemy&) { EXPECT_EQ(Global_Number("probe"), -1.0); }, nullptr},
        {"probe = a:Get_Flow_Align()", [this](Actor_Enemy&) { EXPECT_EQ(Global_Number("probe"), 1.0); }, nullptr},
        {"a:Set_Offscreen_Kill(true)", [](Actor_Enemy& e) { EXPECT_TRUE(e.Get_Offscreen_Kill()); }, nullptr},
        {"a:Allow_Flow_Swap(true)", [](Actor_Enemy& e) { EXPECT_TRUE(e.Get_Allow_Flow_Swap()); }, nullptr},
        {"a:Set_Stunned(true)", [](Actor_Enemy& e) { EXPECT_TRUE(e.Is_Stunned()); }, nullptr},
        {"a:Set_Behavior(BEHAVIOR_PATROL)", [](Actor_Enemy& e) { EXPECT_EQ(e.Get_Behavior(), behavior_patrol); }, nullptr},
        {"a:Set_Obj_Visible(0, true)", [](Actor_Enemy&) {}, "out of range"},
    };
    for (const Call_Case& c : cases) {
        SCOPED_TRACE(c.call);
        Actor_Enemy* enemy = Spawn_Enemy("walker", {0.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        // Emptied for each case, since the error of an earlier call would otherwise satisfy or
        // spoil the checks on the log below.
        m_log->Clear();
        // The walker's Update calls the global step if there is one, so the call runs inside a
        // real update with the actor passed in as "a".
        Evaluate((std::string("step = function(a) ") + c.call + " end").c_str());
        enemy->Update(Step_Time);
        // Taken away before the next case, whose enemy could otherwise run this call as well.
        Evaluate("step = nil");
        c.check(*enemy);
        if (c.error != nullptr)
            EXPECT_TRUE(Logged(c.error)) << c.error;
        else
            EXPECT_FALSE(Logged("LUA ERROR"));
    }
}

TEST_F(Actor_Enemy_Test, A_Dual_Enemy_Allowed_To_Swap_Changes_Its_Flow_Each_Interval)
{
    // Restarts the definition script with this text in place of the one from SetUp.
    Run_Defs(R"(
        ACTOR_Register_Def({ actor_type = "twin", move_mode = MOVE_MODE_NONE, health = 3, has_dual_identity = true,
            flow_align = FLOW_ALIGN_LIGHT, flow_swap_interval = 0.5,
            __main_actor_def__ = { Init = function(p, a) a:Allow_Flow_Swap(true) end, Update = function() end } })
    )");
    // The entity manager is made anew after the restart, so the twin is created from the
    // definitions just loaded.
    m_entities = std::make_unique<Entity_Manager>(m_level_services, m_manager.Get());
    Actor_Enemy* twin = Spawn_Enemy("twin", {0.0f, 0.0f});
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->Get_Flow_Align(), 1);
    // The interval is 0.5 seconds. After 0.4 the twin is still light, and after 0.2 more it has
    // passed one interval and is dark.
    Run(*twin, 0.4f);
    Dispatch();
    EXPECT_EQ(twin->Get_Flow_Align(), 1);
    Run(*twin, 0.2f);
    Dispatch();
    EXPECT_EQ(twin->Get_Flow_Align(), -1);
}

// "ENEMIES_Enable_Flow_Swapping" with no interval makes swapping the level's default: an enemy made
// after it swaps though its own script never asks; one made in a level without it does not.
TEST_F(Actor_Enemy_Test, Enemies_Made_After_The_Level_Default_Is_Set_Swap_Their_Flow)
{
    Run_Defs(R"(
        ACTOR_Register_Def({ actor_type = "twin", move_mode = MOVE_MODE_NONE, health = 3, has_dual_identity = true,
            flow_align = FLOW_ALIGN_LIGHT, flow_swap_interval = 0.5,
            __main_actor_def__ = { Init = function() end, Update = function() end } })
    )");
    for (const bool level_default : {false, true}) {
        SCOPED_TRACE(level_default);
        // A new manager for each pass, so the default set in one can't carry over into the next.
        m_entities = std::make_unique<Entity_Manager>(m_level_services, m_manager.Get());
        // Set before the twin is spawned, because an enemy takes the level's default when it is
        // made.
        m_entities->Set_Enemy_Flow_Swapping(level_default);
        Actor_Enemy* twin = Spawn_Enemy("twin", {0.0f, 0.0f});
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(level_default, twin->Get_Allow_Flow_Swap());
        // 0.6 seconds covers one interval of 0.5 and not a second, so a swapping twin has changed
        // once and reads -1, and has not gone back to 1.
        Run(*twin, 0.6f);
        Dispatch();
        EXPECT_EQ(twin->Get_Flow_Align(), level_default ? -1 : 1);
    }
}

} // namespace
