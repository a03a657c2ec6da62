// The chaos boss: its wheels of nodes per phase, the flow swap, the pause when a node is hit, the
// counter-attack after a node goes, the turntable's layers, an ending that happens once, a launch
// pad per player, fallen players carried back and the close-up of whoever struck last.
#include "World_Fixture.h"
#include "Chaos_Fight_Fixture.h"

#include "Game/Camera/Ingame_Camera.h"
#include "Game/Camera/Ingame_Camera_Provider.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Bosses/Boss_Chaos.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Bosses/Chaos_Tractor.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Launchpad_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Gfx_Effects/Ball_Of_Awesome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace JQZ_ORVO;
using Actor_Test::Id;

namespace {

const char k_Chaos_Definitions[] = R"(
    local main = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "chaos", actor_class = "boss_chaos", health = 50, default_death = false,
                         __main_actor_def__ = main })
)";

class Boss_Chaos_Test : public Chaos_Fight_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(k_Chaos_Definitions);
    }
    void TearDown() override
    {
        World_Fixture::TearDown();
    }

    Chaos_Node* Node(Boss_Chaos& boss, u32 i)
    {
        return dynamic_cast<Chaos_Node*>(m_entities->Get_Entity(boss.Get_Node(i).node_id));
    }
    void Destroy(Chaos_Node& node)
    {
        Damage_Info damage{};
        damage.m_damage = node.Get_Health() + 1.0f;
        node.Apply_Damage(damage);
        node.On_Death(damage);
    }
    u32 Sent(const char* name) const
    {
        return static_cast<u32>(std::count(m_invokes->event_ids.begin(), m_invokes->event_ids.end(), Id(name)));
    }
};

TEST_F(Boss_Chaos_Test, Each_Phase_Spawns_Its_Wheel_On_The_Rings_It_Uses)
{
    EXPECT_EQ(Id("boss_chaos_node"), Boss_Chaos::node_definition);
    Boss_Chaos& boss = Spawn_Boss();
    Start_Fight(boss);
    EXPECT_EQ(Sent("boss_chaos_begin"), 1u);
    EXPECT_EQ(Sent("boss_chaos_init_level_script"), 1u);
    struct Expect {
        u32 count;
        std::vector<u32> rings;
    };
    const Expect phases[] = {{5, {1, 1, 1, 1, 1}}, {8, {0, 2, 0, 2, 0, 2, 0, 2}}, {12, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}}};
    for (u32 p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(boss.Get_Node_Count(), phases[p].count);
        std::vector<u32> rings;
        for (u32 i = 0; i < boss.Get_Node_Count(); ++i)
            rings.push_back(Node(boss, i)->Get_Ring());
        EXPECT_EQ(rings, phases[p].rings);
        // The ball draws every node where it is, in its flow: the nodes of a finished phase make
        // room for the next phase's.
        for (u32 i = 0; i < boss.Get_Node_Count(); ++i) {
            const s32 drawn = boss.Get_Node(i).disco_idx;
            ASSERT_GE(drawn, 0) << "node " << i;
            const Ball_Of_Awesome::Ball_Node& ball_node = boss.Get_Ball()->Get_Node(static_cast<u32>(drawn));
            EXPECT_FLOAT_EQ(ball_node.position.x, Node(boss, i)->Get_Position().x);
            EXPECT_FLOAT_EQ(ball_node.position.y, Node(boss, i)->Get_Position().y);
            EXPECT_EQ(ball_node.flow, Node(boss, i)->Get_Flow_Align());
        }
        for (u32 i = 0; i < boss.Get_Node_Count(); ++i)
            Destroy(*Node(boss, i));
        Run(boss, 60 * 4); // the nodes hop home and report themselves
        EXPECT_TRUE(boss.Is_Phase_Done());
        EXPECT_EQ(Sent("boss_chaos_all_nodes_destroyed"), p + 1);
        if (p < 2) {
            Invoke("boss_chaos_atk_phase_complete", 1);
            Run(boss, 60 * 3); // 2 s before the next wheel appears
        }
    }
    // A fourth phase is not in the table.
    Invoke("boss_chaos_atk_phase_complete", 1);
    EXPECT_EQ(boss.Get_Phase(), 2);
    EXPECT_TRUE(Logged("Boss_Chaos: no phase after 2"));
}

TEST_F(Boss_Chaos_Test, A_Destroyed_Node_Hops_Home_And_Reports_Only_On_Arrival)
{
    Boss_Chaos& boss = Spawn_Boss();
    Start_Fight(boss);
    Chaos_Node& node = *Node(boss, 0);
    const float distance = std::hypot(node.Get_Position().x - boss.Get_Position().x,
                                      node.Get_Position().y - boss.Get_Position().y);
    ASSERT_GT(distance, 3.0f);
    Destroy(node);
    EXPECT_EQ(Sent("boss_chaos_node_attacked"), 0u) << "a lethal hit is not an attack";
    Run(boss, 7); // one hop after 0.1 s
    EXPECT_EQ(Sent("boss_chaos_node_destroyed"), 0u);
    EXPECT_EQ(node.Get_Hop_Count(), 1u);
    Run(boss, 60 * 3);
    EXPECT_EQ(Sent("boss_chaos_node_destroyed"), 1u);
    EXPECT_EQ(boss.Get_Destroyed_Count(), 1u);
}

TEST_F(Boss_Chaos_Test, Hitting_A_Node_Stops_The_Wheel_And_A_Counter_Attack_Follows_A_Node_Lost)
{
    Boss_Chaos& boss = Spawn_Boss();
    Start_Fight(boss);
    Run(boss, 60);
    const float turning = boss.Get_Wheel_Angle();
    Damage_Info hit{};
    hit.m_damage = 0.1f;
    Node(boss, 1)->Apply_Damage(hit);
    Dispatch();
    EXPECT_EQ(Sent("boss_chaos_node_attacked"), 1u);
    Run(boss, 30); // 0.5 s of the 0.7 s pause
    EXPECT_FLOAT_EQ(boss.Get_Wheel_Angle(), turning);
    Run(boss, 30);
    EXPECT_GT(boss.Get_Wheel_Angle(), turning);

    Destroy(*Node(boss, 2));
    Run(boss, 60 * 3); // the hops home, then a second
    ASSERT_EQ(boss.Get_Destroyed_Count(), 1u);
    EXPECT_EQ(Sent("boss_chaos_node_counter_atk"), 1u);
}

TEST_F(Boss_Chaos_Test, The_Nodes_Swap_Flow_Every_Five_And_A_Third_Seconds_Of_Wheel_Time)
{
    Boss_Chaos& boss = Spawn_Boss();
    Start_Fight(boss);
    Chaos_Node& node = *Node(boss, 0);
    const s32 before = node.Get_Flow_Align();
    ASSERT_TRUE(Flow_Align::Is_Aligned(before));
    // The swap timer started with the wheel; run it to just before the warning and past the swap.
    bool warned = false;
    for (int i = 0; i < 60 * 6 && node.Get_Flow_Align() == before; ++i) {
        Run(boss, 1);
        warned = warned || boss.Is_Swap_Warning_On();
    }
    EXPECT_TRUE(warned) << "the warning comes before the swap";
    EXPECT_EQ(node.Get_Flow_Align(), -before);
    node.Set_Flow_Align_Raw(Flow_Align::NEUTRAL);
    node.Set_Flow_Align_Raw(Flow_Align::SWAP);
    EXPECT_EQ(node.Get_Flow_Align(), Flow_Align::NEUTRAL) << "neutral stays neutral";
}

TEST_F(Boss_Chaos_Test, The_Ending_Sends_Its_Event_Once_Over_Six_Hundred_Steps)
{
    Boss_Chaos& boss = Spawn_Boss();
    Start_Fight(boss);
    boss.Apply_Kill_Hit();
    for (int i = 0; i < 600; ++i) {
        boss.Update(Step);
        Dispatch();
    }
    EXPECT_TRUE(boss.Is_End_Reached());
    EXPECT_EQ(Sent("boss_chaos_end_story"), 1u);
}

// Its ending runs in real time through the slow motion of its death (a tenth of the steps' time):
// the story ends five seconds on, fifty seconds of slowed steps.
TEST_F(Boss_Chaos_Test, Its_Ending_Runs_In_Real_Time_Through_The_Slow_Motion)
{
    Boss_Chaos& boss = Spawn_Boss();
    Start_Fight(boss);
    boss.Apply_Kill_Hit();
    const float slowed = Step * 0.1f;
    const struct {
        int steps;
        bool ended;
    } rows[] = {{290, false}, {20, true}};
    for (const auto& row : rows) {
        for (int i = 0; i < row.steps; ++i) {
            boss.Update(slowed);
            boss.Update_Graphics(slowed);
            Dispatch();
        }
        EXPECT_EQ(boss.Is_End_Reached(), row.ended) << row.steps;
    }
    EXPECT_EQ(Sent("boss_chaos_end_story"), 1u);
}

TEST_F(Boss_Chaos_Test, Rotater_Layers_Ramp_To_Their_Multiplier_And_Turn_Their_Objects)
{
    Chaos_Rotater rotater(1, {0.0f, 0.0f}, 0.0f);
    rotater.Add_Target_Point({99.0f, 0.0f}, 0.0f, 1, 0); // fills the placeholder
    rotater.Add_Target_Point({10.0f, 0.0f}, 90.0f, 2, 0);
    ASSERT_EQ(rotater.Get_Object_Count(), 2u);
    rotater.Start();
    rotater.Activate_Layer(2, -1.0f);
    struct Row {
        float seconds;
        float value;
    };
    // From 1 to -1 over 1 s, through 0 at half way, then held.
    const Row rows[] = {{0.5f, 0.0f}, {0.5f, -1.0f}, {1.0f, -1.0f}};
    for (const Row& row : rows) {
        for (int i = 0; i < static_cast<int>(row.seconds * 60.0f + 0.5f); ++i)
            rotater.Update(1.0f / 60.0f);
        EXPECT_NEAR(rotater.Get_Layer(2).value, row.value, 0.02f);
    }
    // The object turned one way during the first half second, the other way after.
    EXPECT_LT(rotater.Get_Object(1).angle, 0.0f);
    rotater.Activate_Layer(7, 1.0f);
    EXPECT_EQ(rotater.Get_Layer(1).state, 0u);
}

// A beam that holds whoever it captures until the test lands them.
class Holding_Beam : public Chaos_Tractor {
public:
    void Reset() override { held[0] = held[1] = false; }
    void Set_Centre(const Vec2&, float) override {}
    void Set_Active(bool on) override { active = on; }
    bool Is_Active(u32 player) const override { return player < 2 && held[player]; }
    void Capture(u32 player, float wait) override
    {
        if (player < 2 && !held[player]) {
            held[player] = true;
            waits[player] = wait;
        }
    }
    void Update(float, const Vec2*, u32) override {}
    bool active = false;
    bool held[2] = {false, false};
    float waits[2] = {-1.0f, -1.0f};
};

// The boss in its arena: a collision world, players, and the arena's objects found by item id.
class Boss_Chaos_Arena_Test : public Boss_Chaos_Test {
protected:
    void SetUp() override
    {
        Boss_Chaos_Test::SetUp();
        Create_Collision_Manager(m_collision);
        m_level_services.collision = m_collision.Get();
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_level_services.players = m_players.get();
    }
    void TearDown() override
    {
        m_entities.reset();
        m_players.reset();
        m_collision.Reset();
        for (Ingame_Camera*& camera : m_level_services.cameras)
            camera = nullptr;
        Boss_Chaos_Test::TearDown();
    }
    // Each player's camera, as the game manager holds them.
    void Add_Cameras()
    {
        for (u32 i = 0; i < Level_Services::camera_count; ++i) {
            m_cameras[i] = Create_Ingame_Camera(Id(i == 0 ? "camera_0" : "camera_1"));
            m_level_services.cameras[i] = m_cameras[i].Get();
        }
    }
    // A node struck down by a player's blow, through the entity's damage path.
    static void Strike_Down(Chaos_Node& node, s32 player)
    {
        Damage_Info damage = Default_Damage_Info();
        damage.m_damage = node.Get_Health() + 1.0f;
        damage.m_attacker_id = player;
        node.Receive_Damage(damage);
    }
    // A new arena: no entities, fresh players at at (two in co-op).
    void New_Arena(const Vec2& at, bool coop)
    {
        m_entities = std::make_unique<Entity_Manager>(m_level_services, m_manager.Get());
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_level_services.players = m_players.get();
        m_players->Set_Spawn_Pos(at, 1);
        m_players->Create_Players(coop);
        m_players->Initialize_Players();
    }
    Entity_Base* Place_Item(u32 definition, u32 item)
    {
        Entity_Base* entity = m_entities->Create_Entity(definition, {0.0f, 0.0f}, 0.0f, 0xFFFFu);
        EXPECT_NE(entity, nullptr);
        EXPECT_TRUE(entity->Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(item)));
        return entity;
    }

    Owner_Ptr<Collision_Manager> m_collision;
    std::unique_ptr<Player_Manager> m_players;
    Ref_Ptr<Ingame_Camera> m_cameras[Level_Services::camera_count];
};

TEST_F(Boss_Chaos_Arena_Test, Each_Player_Gets_One_Launch_Pad_That_Slides_Under_It)
{
    for (const bool coop : {false, true}) {
        SCOPED_TRACE(coop ? "two players" : "one player");
        New_Arena({20.0f, 130.0f}, coop);
        Launchpad_Obj* pads[2];
        for (u32 i = 0; i < 2; ++i)
            pads[i] = dynamic_cast<Launchpad_Obj*>(Place_Item(Id("launchpad"), Boss_Chaos::launchpad_items[i]));
        ASSERT_NE(pads[0], nullptr);
        ASSERT_NE(pads[1], nullptr);
        Boss_Chaos& boss = Spawn_Boss();
        Run(boss, 1);
        for (Launchpad_Obj* pad : pads) {
            EXPECT_FALSE(pad->Is_Enabled()) << "before the fight";
            EXPECT_FALSE(pad->Is_Visible());
        }
        Start_Fight(boss);
        Run(boss, 120);
        const u32 players = m_players->Get_Player_Count();
        for (u32 i = 0; i < 2; ++i) {
            EXPECT_EQ(pads[i]->Is_Enabled(), i < players) << "pad " << i;
            EXPECT_EQ(pads[i]->Is_Visible(), i < players) << "pad " << i;
            if (i < players) {
                EXPECT_NEAR(pads[i]->Get_Position().x, m_players->Get_Player(i)->Get_Position().x, 0.01f);
                EXPECT_FLOAT_EQ(pads[i]->Get_Position().y, 123.4f);
            }
        }
    }
}

TEST_F(Boss_Chaos_Arena_Test, A_Fallen_Player_Is_Hurt_Once_And_Handed_To_The_Beam)
{
    struct Case {
        const char* name;
        bool beam;
        float y;
        float health_lost;
    };
    const Case cases[] = {
        {"fallen below the arena", true, 100.0f, 1.0f},
        {"on the arena", true, 120.0f, 0.0f},
        // With nothing to carry it back, hurting it would go on every step.
        {"fallen, but no beam", false, 100.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        New_Arena({0.0f, c.y}, false);
        auto* rotater = dynamic_cast<Chaos_Rotater*>(Place_Item(0x26EFD45Fu, Boss_Chaos::rotater_item));
        ASSERT_NE(rotater, nullptr);
        Holding_Beam beam;
        rotater->Set_Tractor_Beam(c.beam ? &beam : nullptr);
        Boss_Chaos& boss = Spawn_Boss();
        Start_Fight(boss);
        if (c.beam) {
            EXPECT_TRUE(beam.active);
            EXPECT_FLOAT_EQ(beam.waits[0], 5.9f) << "the fight starts with every player in the beam";
        }
        beam.Reset(); // the beam set the player down
        Player_Actor& player = *m_players->Get_Player(0);
        const float health = player.Get_Health();
        Run(boss, 60 * 4);
        EXPECT_FLOAT_EQ(health - player.Get_Health(), c.health_lost);
        EXPECT_EQ(beam.held[0], c.health_lost > 0.0f);
        if (beam.held[0]) {
            EXPECT_FLOAT_EQ(beam.waits[0], 0.0f) << "carried at once";
        }
        m_entities.reset();
    }
}

TEST_F(Boss_Chaos_Arena_Test, The_Fight_Starts_With_The_Players_In_The_Rotaters_Own_Beam)
{
    New_Arena({0.0f, 120.0f}, true);
    auto* rotater = dynamic_cast<Chaos_Rotater*>(Place_Item(0x26EFD45Fu, Boss_Chaos::rotater_item));
    ASSERT_NE(rotater, nullptr);
    Chaos_Tractor* beam = rotater->Get_Tractor_Beam();
    ASSERT_NE(beam, nullptr) << "a rotater carries its own beam";
    Boss_Chaos& boss = Spawn_Boss();
    EXPECT_FALSE(beam->Is_Active(0u));
    Start_Fight(boss);
    EXPECT_TRUE(beam->Is_Active(0u));
    EXPECT_TRUE(beam->Is_Active(1u));
}

// Once the introduction gives the players their input back the view holds on the boss for a while
// (longer when the fight is remembered), wherever the players are: the arenas meet the boss only
// with them in that view. Then it eases over three seconds to above each player's place, at the
// fight's height.
TEST_F(Boss_Chaos_Arena_Test, The_Introduction_Holds_The_View_On_The_Boss_Then_Eases_To_The_Player)
{
    struct Case {
        const char* name;
        bool flashback;
        float hold;
    };
    const Case cases[] = {{"the fight", false, 3.0f}, {"the remembered fight", true, 13.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A player far west of the boss, out of the view that holds on it.
        New_Arena({-40.0f, 124.0f}, false);
        Ref_Ptr<Ingame_Camera> camera = Create_Ingame_Camera(1);
        camera->Set_Location({-40.0f, 129.0f, -74.0f}, true);
        m_level_services.cameras[0] = camera.Get();
        // Nothing moves but the boss's introduction: no physics to drop the boss or the player.
        m_level_services.collision = nullptr;
        Boss_Chaos& boss = Spawn_Boss();
        const Player_Actor& player = *m_players->Get_Player(0);
        const Vec2 at = boss.Get_Position();
        if (c.flashback)
            Invoke("boss_chaos_flashback_boss", 1);
        Invoke("boss_reached", 1);
        int steps = 0;
        for (; boss.Get_Intro_State() != 14; ++steps) {
            ASSERT_LT(steps, 60 * 8) << "the introduction reaches its wait";
            Run(boss, 1);
        }
        ASSERT_TRUE(player.Is_Input_Enabled()) << "the wait comes with the input back";
        const Vec3 held = camera->Get_Fixed_Point();
        EXPECT_FLOAT_EQ(held.x, at.x);
        EXPECT_FLOAT_EQ(held.y, at.y);
        EXPECT_NEAR(held.z, -100.0f, 1.0f);
        float hw = 0.0f, hh = 0.0f;
        Get_View_Half_Extents(std::fabs(held.z), hw, hh);
        ASSERT_LT(player.Get_Position().x + 0.4f, held.x - hw) << "the player is out of the held view";
        int waited = 0;
        for (; boss.Get_Intro_State() == 14; ++waited) {
            ASSERT_LT(waited, 60 * 14);
            Run(boss, 1);
            if (boss.Get_Intro_State() == 14) {
                const Vec3 now = camera->Get_Fixed_Point();
                ASSERT_TRUE(now.x == held.x && now.y == held.y && now.z == held.z) << "step " << waited;
            }
        }
        EXPECT_NEAR(waited, c.hold * 60.0f, 2.0f) << "the wait's length";
        ASSERT_EQ(boss.Get_Intro_State(), 15);
        // Halfway through the ease, halfway from the boss to above the player.
        Run(boss, 90);
        ASSERT_EQ(boss.Get_Intro_State(), 15);
        const float px = player.Get_Center_Pos().x;
        EXPECT_NEAR(camera->Get_Fixed_Point().x, (at.x + px) * 0.5f, 0.05f);
        EXPECT_NEAR(camera->Get_Fixed_Point().y, (at.y + 132.5f) * 0.5f, 0.05f);
        int eased = 90;
        for (; boss.Get_Intro_State() == 15; ++eased) {
            ASSERT_LT(eased, 60 * 4);
            Run(boss, 1);
        }
        EXPECT_NEAR(eased, 180, 2) << "the ease's length";
        const Vec3 end = camera->Get_Fixed_Point();
        EXPECT_NEAR(end.x, player.Get_Center_Pos().x, 0.01f);
        EXPECT_NEAR(end.y, 132.5f, 0.01f);
        EXPECT_NEAR(end.z, -95.0f, 0.2f) << "drawn in to the fight's distance";
        EXPECT_FLOAT_EQ(boss.Get_Position().y, at.y) << "the boss stayed put";
        m_level_services.cameras[0] = nullptr;
        m_entities.reset();
        m_level_services.collision = m_collision.Get();
    }
}

// Struck down, the boss holds both cameras on the player whose blow broke the wheel's last node (its
// damage record names that player), and the fight's framing no longer moves them.
TEST_F(Boss_Chaos_Arena_Test, The_Close_Up_Holds_On_The_Player_Who_Struck_The_Last_Node)
{
    struct Case {
        const char* name;
        bool coop;
        s32 first;  // strikes the wheel's first four nodes
        s32 last;   // strikes its last
    };
    const Case cases[] = {
        {"alone", false, 0, 0},
        {"the client strikes last", true, 0, 1},
        {"the host strikes last", true, 1, 0},
    };
    Add_Cameras();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        New_Arena({-6.0f, 124.0f}, c.coop);
        if (c.coop)
            m_players->Get_Player(1)->Set_Position({7.0f, 126.0f});
        // The wheel alone places its nodes: no physics of the arena's to drift them.
        m_level_services.collision = nullptr;
        Boss_Chaos& boss = Spawn_Boss();
        Start_Fight(boss);
        ASSERT_EQ(boss.Get_Node_Count(), 5u);
        for (u32 i = 0; i < 4; ++i)
            Strike_Down(*Node(boss, i), c.first);
        Run(boss, 60 * 4); // they hop home and report themselves
        ASSERT_EQ(boss.Get_Destroyed_Count(), 4u);
        Strike_Down(*Node(boss, 4), c.last);
        Run(boss, 60 * 4);
        ASSERT_TRUE(boss.Is_Phase_Done());
        // The level deals the last blow with a copy of the boss's damage record.
        boss.Apply_Kill_Hit();
        ASSERT_LE(boss.Get_Health(), 0.0f);
        Run(boss, 60);
        const Vec2 killer = m_players->Get_Player(static_cast<u32>(c.last))->Get_Position();
        for (u32 i = 0; i < Level_Services::camera_count; ++i) {
            const Vec3& point = m_cameras[i]->Get_Fixed_Point();
            EXPECT_EQ(m_cameras[i]->Get_Mode(), Ingame_Camera::mode_fixed) << "camera " << i;
            EXPECT_FLOAT_EQ(point.x, killer.x) << "camera " << i;
            EXPECT_FLOAT_EQ(point.y, killer.y) << "camera " << i;
            EXPECT_FLOAT_EQ(point.z, -70.0f) << "camera " << i;
        }
        m_entities.reset();
        m_level_services.collision = m_collision.Get();
    }
}

} // namespace
