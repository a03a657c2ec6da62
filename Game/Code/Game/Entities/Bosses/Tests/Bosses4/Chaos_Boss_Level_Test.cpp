// The last boss in its level: the flow-swap warning is the screen effect, the decoration's rate
// follows the phase, bullets fly through the level's geometry, and the ball's beams are made in
// the level's render world.
#include "World_Fixture.h"
#include "Chaos_Fight_Fixture.h"
#include "Recording_Test_Device.h"
#include "../Recording_Hud.h"

#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Bosses/Boss_Chaos.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Core/Level_Sinks.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Gfx_Effects/Ball_Of_Awesome.h"
#include "Game/World/Particle_Manager.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"

#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace JQZ_ORVO;
using Actor_Test::Id;

namespace {

// Runs the chaos boss from a Lua definition with recorders standing in for the screen effects,
// particles, decorations and health bar, and checks what the boss asks of them. The services are
// filled in before the world is built, and the boss is spawned after that. Start_Fight brings it
// to phase 0, Destroy_All fells the current wheel, and the phase-complete call moves on to the
// next. Tests that lend the services a local object, such as a HUD or the players, drop the
// entities before that object goes.
const char k_Definitions[] = R"(
    local main = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "chaos", actor_class = "boss_chaos", health = 50, default_death = false,
                         __main_actor_def__ = main })
)";

constexpr u32 swap_warning = 0xD7F2A72Du;
constexpr u32 rate_decoration = 0xAFF44AECu;

// Keeps each start in order, repeats included, so that the warnings can be counted and not just
// noticed.
class Effect_Recorder : public Screen_Effects {
public:
    void Start_Effect(u32 effect_id) override { started.push_back(effect_id); }
    void Set_Player_Flow(s32, bool, s32) override {}
    void Set_Radial_Center(const float[2]) override {}
    std::vector<u32> started;
};

// Keeps only the latest rate for an id: a test sees the rate in force, not how often it was set.
class Rate_Recorder : public Decoration_Manager {
public:
    void Set_Anim_Rate(u32 id, float rate) override { rates[id] = rate; }
    std::map<u32, float> rates;
};

class Particle_Recorder : public Particle_Manager {
public:
    void Spawn_Attached(Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out, s32, u32, s32) override
    {
        // Hands back no instance, so the boss runs without a live effect to hold. Attached effects
        // are not recorded; only one-shots are.
        out.Reset();
    }
    void Spawn_One_Shot(s32, u32 effect_id, const Mtx44&, s32) override { one_shots.push_back(effect_id); }
    // Goes to the same list as the call with a layer, so a one-shot is found whichever way it was
    // requested.
    void Spawn_One_Shot_Current(u32 effect_id, const Mtx44&, s32) override { one_shots.push_back(effect_id); }
    std::vector<u32> one_shots;
};

/// A gameplay level with a render world and no scenes.
class Level_Source : public Protoscene_Source {
public:
    // The box reaches 500 from the origin each way, which holds the boss at (0, 120).
    Level_Source()
        : m_level(JQZ_Ombrelite_Jul_2007::Get_Component_Id_Registry().New_Id(), JQZ_Ombrelite_Jul_2007::AA_Box{{-500, -500, -500}, {500, 500, 500}})
    {
    }
    JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Scene_Stream() override { return nullptr; }
    JQZ_Ombrelite_Jul_2007::Level* Get_Gameplay_Level() override { return &m_level; }
    void Find_Scene(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, u32, bool) override { out.Reset(); }
    JQZ_Ombrelite_Jul_2007::Level m_level;
};

class Chaos_Boss_Level_Test : public Chaos_Fight_Fixture {
protected:
    // The recorders are in the services before Build_World, so entities find them from their first
    // call. The bullet manager is made here as well because one test watches the boss change it at
    // spawn.
    void SetUp() override
    {
        World_Fixture::SetUp();
        m_level_services.effects = &m_effects;
        m_level_services.particles = &m_particles;
        m_level_services.decorations = &m_decorations;
        // The bullet manager listens for events: it comes after the event manager.
        m_bullets = std::make_unique<Bullet_Manager>();
        m_level_services.bullets = m_bullets.get();
        Build_World(k_Definitions);
    }
    void TearDown() override
    {
        // Entities go first, while the bullet manager they can reach still exists. The bullet
        // manager follows before the base class ends the world, the reverse of SetUp.
        m_entities.reset();
        m_bullets.reset();
        m_level_services.bullets = nullptr;
        World_Fixture::TearDown();
    }

    // Every node of the phase destroyed and back in the boss.
    void Destroy_All(Boss_Chaos& boss)
    {
        for (u32 i = 0; i < boss.Get_Node_Count(); ++i)
            if (auto* node = dynamic_cast<Chaos_Node*>(m_entities->Get_Entity(boss.Get_Node(i).node_id))) {
                // An id that no longer resolves gives a null cast and is skipped, so the call also
                // works when part of the wheel is already gone.
                Damage_Info damage{};
                damage.m_damage = node->Get_Health() + 1.0f;
                node->Apply_Damage(damage);
                node->On_Death(damage);
            }
        // Three seconds for the nodes' return and the end of the phase, so callers can check the
        // finished phase straight away.
        Run(boss, 60 * 3);
    }
    // A collision world and the players (two in co-op) made in this level, standing at (0, 130).
    std::unique_ptr<Player_Manager> Players_In_World(Owner_Ptr<Collision_Manager>& collision, bool coop)
    {
        // The caller owns both the collision world and the players, while the services keep plain
        // pointers to them. Before they go, a test has to drop the entities and clear the players'
        // pointer.
        Create_Collision_Manager(collision);
        m_level_services.collision = collision.Get();
        auto players = std::make_unique<Player_Manager>(&m_level_services);
        m_level_services.players = players.get();
        players->Set_Spawn_Pos({0.0f, 130.0f}, 1);
        players->Create_Players(coop);
        players->Initialize_Players();
        return players;
    }
    // Counts since the record was last cleared, or since the start of the test if it never was.
    u32 Warnings() const
    {
        u32 n = 0;
        for (u32 id : m_effects.started)
            n += id == swap_warning ? 1u : 0u;
        return n;
    }

    Effect_Recorder m_effects;
    Particle_Recorder m_particles;
    std::unique_ptr<Bullet_Manager> m_bullets;
    Rate_Recorder m_decorations;
};

TEST_F(Chaos_Boss_Level_Test, Bullets_Fly_Through_The_Level_Once_The_Boss_Is_There)
{
    // Shows that the switch was on to begin with, so that finding it off afterwards is the boss's
    // doing.
    ASSERT_TRUE(m_bullets->Is_Level_Collision_On());
    Spawn_Boss();
    EXPECT_FALSE(m_bullets->Is_Level_Collision_On());
}

TEST_F(Chaos_Boss_Level_Test, The_Flow_Swap_Warning_Is_The_Screen_Effect_Once_Per_Swap)
{
    Boss_Chaos& boss = Spawn_Boss();
    Start_Fight(boss);
    // Forgets anything started during the introduction, so that only the stretch below is counted.
    m_effects.started.clear();
    // Two swap cycles of 5.35 s of wheel time and a little more.
    Run(boss, 60 * 11);
    // The run is 660 steps of 1/60 s, or 11 s. Two cycles take 10.7 s and a third would need 16.05
    // s.
    EXPECT_EQ(Warnings(), 2u);
    for (u32 id : m_particles.one_shots)
        EXPECT_NE(id, swap_warning) << "the warning is no particle";
}

TEST_F(Chaos_Boss_Level_Test, The_Flashback_Fight_Shows_No_Swap_Warning)
{
    Boss_Chaos& boss = Spawn_Boss();
    // The flashback is chosen before the boss is met, so it holds from the introduction on. The
    // record is not cleared here, so the zero covers the whole test.
    Invoke("boss_chaos_flashback_boss", 1);
    Start_Fight(boss);
    Run(boss, 60 * 11);
    EXPECT_EQ(Warnings(), 0u);
}

TEST_F(Chaos_Boss_Level_Test, The_Decoration_Rate_Follows_The_Phase_And_Its_End)
{
    Boss_Chaos& boss = Spawn_Boss();
    // Read before the fight begins. The lookup throws if the boss never set this decoration's
    // rate, so a missing call fails the test too.
    EXPECT_FLOAT_EQ(m_decorations.rates.at(rate_decoration), 0.02f) << "set at the start";
    Start_Fight(boss);
    struct Row {
        s32 phase;
        bool done;
        float rate;
    };
    // The table {0.02, 0.02, 0.2, 0.2, 0.4, 0.4} read at the phase, one further once it is done.
    const Row rows[] = {{0, false, 0.02f}, {0, true, 0.02f}, {1, false, 0.02f},
                        {1, true, 0.2f},   {2, false, 0.2f}, {2, true, 0.2f}};
    // The index is the phase plus one if it is done. Phase 1 reads entry 1, 0.02, and once done
    // entry 2, 0.2; phase 2 done reads entry 3, also 0.2. The rows continue one another, so their
    // order matters, and the first needs no action because Start_Fight ended in phase 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "phase " << row.phase << (row.done ? " done" : ""));
        if (row.done) {
            Destroy_All(boss);
        } else if (row.phase > 0) {
            // Destroying a wheel does not begin the next one: the phase stays done until this call
            // arrives.
            Invoke("boss_chaos_atk_phase_complete", 1);
            Run(boss, 60 * 3);
        }
        ASSERT_EQ(boss.Get_Phase(), row.phase);
        ASSERT_EQ(boss.Is_Phase_Done(), row.done);
        EXPECT_FLOAT_EQ(m_decorations.rates.at(rate_decoration), row.rate);
    }
}

TEST_F(Chaos_Boss_Level_Test, The_Balls_Beams_Are_Made_In_The_Levels_Render_World)
{
    Test_Device::Recording_Device device;
    ASSERT_EQ(D3D_OK, device.Create());
    {
        Level_Source source;
        // Has to be set before the boss is spawned, since its ball has its meshes as soon as the
        // spawn returns.
        m_level_services.protoscenes = &source;
        Boss_Chaos& boss = Spawn_Boss();
        ASSERT_NE(boss.Get_Ball(), nullptr);
        // All the slots are checked, not just those for the nodes of the first wheel: the beams
        // are made once, up front.
        for (u32 i = 0; i < Ball_Of_Awesome::max_nodes; ++i)
            EXPECT_NE(boss.Get_Ball()->Get_Mesh(i), nullptr) << "beam " << i;
        // The boss and its beams go while the level still exists, the level goes at the end of the
        // block, and the device is released last, as render resources must not outlive it.
        boss.Kill();
        m_entities.reset();
        m_level_services.protoscenes = nullptr;
    }
    device.Release();
}

TEST_F(Chaos_Boss_Level_Test, Without_A_Level_The_Ball_Shows_Its_Particles_Only)
{
    Boss_Chaos& boss = Spawn_Boss();
    ASSERT_NE(boss.Get_Ball(), nullptr);
    // This test sets no protoscene source, so there is no render world to make a beam in; the ball
    // itself exists all the same.
    EXPECT_EQ(boss.Get_Ball()->Get_Mesh(0), nullptr);
}

// The introduction takes the players' controls and stills their bodies (no input, no mover: a
// player in the air does not fall), and gives both back when the fight starts.
TEST_F(Chaos_Boss_Level_Test, The_Introduction_Stills_The_Players_And_The_Fight_Frees_Them)
{
    Owner_Ptr<Collision_Manager> collision;
    // The players are in the services before the boss is spawned. They stand at (0, 130) with no
    // floor, so they would fall at once if nothing held them.
    auto players = Players_In_World(collision, false);
    Player_Actor& p = *players->Get_Player(0);
    Boss_Chaos& boss = Spawn_Boss();
    Null_Controller idle;
    // Run steps only the boss and its nodes, so collision and the players are stepped here, one
    // step of each in turn.
    const auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Run(boss, 1);
            collision->Step(Step);
            players->Update_From_Controllers(&idle, &idle, Step);
        }
    };
    // The flashback fight: no tractor beam carries the players once it starts.
    Invoke("boss_chaos_flashback_boss", 1);
    // Called directly and not through Start_Fight, whose eight seconds would pass without the
    // players being stepped.
    Invoke("boss_reached", 1);
    steps(2);
    EXPECT_FALSE(p.Is_Input_Enabled());
    const float held = p.Get_Position().y;
    steps(60);
    // Compared with the exact height, not a lower bound: one step of gravity would already show.
    EXPECT_FLOAT_EQ(p.Get_Position().y, held) << "held in the air through the introduction";
    steps(60 * 8);
    ASSERT_EQ(boss.Get_Phase(), 0) << "the fight has started";
    EXPECT_TRUE(p.Is_Input_Enabled());
    const float freed = p.Get_Position().y;
    // Half a second, in which free fall covers well over the 0.5 asked for.
    steps(30);
    EXPECT_LT(p.Get_Position().y, freed - 0.5f) << "its body moves again: it falls";
    // The boss goes first, while the players it holds still exist; then the pointer to them is
    // cleared, and the players go before the collision world their bodies are in.
    m_entities.reset();
    m_level_services.players = nullptr;
    players.reset();
    collision.Reset();
}

TEST_F(Chaos_Boss_Level_Test, The_Killing_Blow_Leaves_No_Player_Counted_Dead)
{
    Owner_Ptr<Collision_Manager> collision;
    auto players = Players_In_World(collision, true);
    Boss_Chaos& boss = Spawn_Boss();
    // Both players down as the boss falls: the game would be over.
    for (u32 i = 0; i < players->Get_Player_Count(); ++i)
        players->Get_Player(i)->Set_Alive(false);
    // Checked before the blow, so that the later result can only come from the boss's fall.
    ASSERT_TRUE(players->Are_Death_Conditions_Met());
    Damage_Info blow{};
    blow.m_damage = boss.Get_Health() + 1.0f;
    blow.m_attacker_id = 1;
    // The blow goes straight to the boss without its wheels being played. No step follows, so the
    // players' state must change within this call.
    boss.Receive_Damage(blow);
    EXPECT_FALSE(players->Are_Death_Conditions_Met()) << "the won fight ends in its ending, not in a game over";
    m_entities.reset();
    m_level_services.players = nullptr;
    players.reset();
    collision.Reset();
}

TEST_F(Chaos_Boss_Level_Test, Its_Bar_Shows_The_Nodes_Left_Of_All_Three_Wheels_And_Goes_When_It_Falls)
{
    Boss_Test::Recording_Hud hud;
    m_level_services.hud = &hud;
    Boss_Chaos& boss = Spawn_Boss();
    // One step is enough for the boss to report its bar, even though it is still inactive.
    Run(boss, 1);
    ASSERT_FALSE(hud.calls.empty());
    EXPECT_FALSE(hud.Last().active) << "no bar before the boss is met";
    Start_Fight(boss);
    EXPECT_TRUE(hud.Last().active);
    EXPECT_EQ(static_cast<s32>(hud.Last().name), Localization_Ids::Find_String_Id("chapter_name_boss"));
    // The maximum is the health of 50 from the definition, shared among 25 nodes, so each node is
    // worth 2.
    EXPECT_FLOAT_EQ(hud.Last().health_max, 50.0f);
    EXPECT_FLOAT_EQ(hud.Last().health, 50.0f) << "all 25 nodes stand";

    // Wheel by wheel (5, 8 and 12 nodes): the bar holds between the phases and keeps showing.
    const struct {
        bool next_phase;
        float left;
    } steps[] = {{false, 20.0f / 25.0f}, {true, 20.0f / 25.0f}, {false, 12.0f / 25.0f},
                 {true, 12.0f / 25.0f},  {false, 0.0f}};
    // The first wheel takes 5 of 25 nodes and leaves 50 * 20 / 25 = 40, the second takes 8 and
    // leaves 24, and the third takes the last 12 and leaves 0. Moving on to the next phase changes
    // nothing, so those rows repeat the value before them.
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "phase " << boss.Get_Phase() << (step.next_phase ? " next" : " destroyed"));
        if (step.next_phase) {
            Invoke("boss_chaos_atk_phase_complete", 1);
            Run(boss, 60 * 3);
        } else {
            Destroy_All(boss);
        }
        EXPECT_TRUE(hud.Last().active);
        EXPECT_NEAR(hud.Last().health, 50.0f * step.left, 1e-3f);
    }

    // An empty bar is not yet a beaten boss: the bar still shows at 0 after the last wheel and
    // goes only once the boss itself takes this blow.
    Damage_Info blow{};
    blow.m_damage = boss.Get_Health() + 1.0f;
    boss.Receive_Damage(blow);
    Run(boss, 1);
    EXPECT_FALSE(hud.Last().active) << "beaten, the bar goes";
    m_entities.reset();
    m_level_services.hud = nullptr;
}

// The wheels a level plays (its "wheels" attribute) and the bar after the first wheel falls.
struct Wheels_Case {
    float wheels;
    // The share of the played nodes still standing. With two wheels there are 5 + 8 = 13, and
    // felling the first leaves 8 / 13, about 30.8 of 50; with one wheel nothing is left.
    float left;
};

class Chaos_Boss_Wheels_Test : public Chaos_Boss_Level_Test, public testing::WithParamInterface<Wheels_Case> {};

TEST_P(Chaos_Boss_Wheels_Test, Its_Bar_Counts_Only_The_Wheels_Its_Level_Plays)
{
    Boss_Test::Recording_Hud hud;
    m_level_services.hud = &hud;
    Boss_Chaos& boss = Spawn_Boss();
    // Set before the fight starts, so that the bar counts the right wheels from its first showing.
    // The check makes sure the boss knows the attribute.
    ASSERT_TRUE(boss.Set_Attribute(Id("wheels"), Lua_Attribute_Value::Number(GetParam().wheels)));
    Start_Fight(boss);
    // The bar starts full for any count: fewer wheels make each node worth more instead of
    // lowering the start.
    EXPECT_FLOAT_EQ(hud.Last().health, 50.0f) << "every node of the played wheels stands";
    Destroy_All(boss);
    // Must hold even with one wheel, where the bar is already down to 0.
    EXPECT_TRUE(hud.Last().active);
    EXPECT_NEAR(hud.Last().health, 50.0f * GetParam().left, 1e-3f);
    m_entities.reset();
    m_level_services.hud = nullptr;
}

// A count out of range is taken as the nearest: the first wheel at least, the three at most.
INSTANTIATE_TEST_SUITE_P(Counts, Chaos_Boss_Wheels_Test,
                         testing::Values(Wheels_Case{1, 0.0f}, Wheels_Case{2, 8.0f / 13.0f}, Wheels_Case{3, 20.0f / 25.0f},
                                         Wheels_Case{0, 0.0f}, Wheels_Case{7, 20.0f / 25.0f}));

} // namespace
