// What enemies and their generators show: the alignment glow and its swap bursts, the stun
// effects, the death smoke and how game pauses and hiding treat them, and the blend animation the
// script drives.
#include "World_Fixture.h"

#include "Game/Entities/Proto/Tests/Attached_Test_Support.h"

#include "Engine/Component_Id_Registry.h"
#include "Engine/DG_System.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using Actor_Test::Id;
using Attached_Test::Recording_Animator;
using JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance;
using Attached_Test::Recording_Instance;
using Attached_Test::Recording_Particles;

namespace {

// A small light enemy with two body parts either side and an attack shape; its twin bursts at each
// part when its alignment changes. A neutral one, and one that carries a blend animation.
const char k_Effects_Definitions[] = R"(
    local function glower(name, multi)
        ACTOR_Register_Def({ actor_type = name, move_mode = MOVE_MODE_NONE, health = 4, flow_align = FLOW_ALIGN_LIGHT,
            has_dual_identity = true, has_changing_dir_anim = false, multi_flow_swap_pfx = multi,
            stun_pfx_offset = Vec3(1, 2, 0), enemy_type = ENEMY_SMALL, coin_drop = 1, coin_drop_correct = 4,
            drop_rate_mult = 0,
            collisions = { { dims = Vec3(1, 1, 0), offset = Vec3(2, 0, 0) },
                           { dims = Vec3(1, 1, 0), offset = Vec3(-2, 0, 0) },
                           { dims = Vec3(1, 1, 0), is_attack = true } },
            __main_actor_def__ = {
                Init = function(p, a) for i = 0, 2 do a:Enable_Col_Obj(i, true) end end,
                Update = function(p, a, dt) if step then step(a) end end } })
    end
    glower("glower", false)
    glower("multi_glower", true)
    ACTOR_Register_Def({ actor_type = "plain", move_mode = MOVE_MODE_NONE, health = 1, flow_align = FLOW_ALIGN_NEUTRAL,
        has_changing_dir_anim = false,
        __main_actor_def__ = { Init = function() end, Update = function(p, a, dt) if step then step(a) end end } })
    ACTOR_Register_Def({ actor_type = "swayer", protoscene_id = "swayer_scene", blend_anim_id = "sway",
        move_mode = MOVE_MODE_NONE, health = 1, has_changing_dir_anim = false,
        __main_actor_def__ = { Init = function() end, Update = function(p, a, dt) if step then step(a) end end } })
)";

// Replaces the outside services an enemy shows itself through with recorders. Particle calls land
// in m_particles and blend animation requests go through Finder into m_animators, so a test acts
// on an enemy and then reads what was recorded. Both keep growing over a test, which is why tests
// that loop over cases clear them or look only at differences.
class Enemy_Effects_Test : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        // Set before Finder is installed, because Finder reads s_test without a null check.
        s_test = this;
        m_level_services.particles = &m_particles;
        Set_Attached_Blend_Finder(&Finder);
        Build_World(k_Effects_Definitions);
        Create_Collision_Manager(m_collision);
        m_level_services.collision = m_collision.Get();
    }
    void TearDown() override
    {
        // The base class tears its world down first, while the particle recorder, the collision
        // manager and the finder are still in place. s_test is cleared last, once the finder that
        // reads it has been taken out.
        World_Fixture::TearDown();
        m_collision.Reset();
        Set_Attached_Blend_Finder(nullptr);
        s_test = nullptr;
    }

    // A recording animator in the test's graph for every blend animation asked for.
    static void Finder(Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator>& out, Protoscene_Helper&, u32 id, bool)
    {
        // One animator is made per call, so the size of m_animators tells how many times an
        // animation was asked for. It is built on the id that m_graph was created with.
        auto* animator = new Recording_Animator(s_test->m_system_id, id);
        s_test->m_animators.push_back(animator);
        // The caller's Owner_Ptr takes ownership here. The pointer kept in m_animators does not
        // own, so it may be used only while the actor still holds its animator.
        out.Reset(animator);
    }

    // The one-shots of effect (by name) spawned so far.
    std::vector<Vec2> One_Shots(const char* effect) const
    {
        std::vector<Vec2> at;
        // Elements 12 and 13 of the transform are its x and y translation. Depth is dropped, so
        // tests compare plain 2D positions, in spawn order.
        for (const Recording_Particles::Spawn& spawn : m_particles.m_one_shots)
            if (spawn.id == Id(effect))
                at.push_back({spawn.transform.m[12], spawn.transform.m[13]});
        return at;
    }
    // The instances made for effect (by name), oldest first.
    std::vector<Recording_Instance*> Attached(const char* effect) const
    {
        std::vector<Recording_Instance*> made;
        // m_attached and m_instances run in parallel: the request at index i produced the instance
        // at index i. Anything that clears one must clear the other, or names get matched to the
        // wrong instances.
        for (size_t i = 0; i < m_particles.m_attached.size(); ++i)
            if (m_particles.m_attached[i].id == Id(effect))
                made.push_back(m_particles.m_instances[i].Get());
        return made;
    }

    // A sword blow by no player's swing that takes more than all the health.
    static Damage_Info Kill_Hit() { return Enemy_Hit(3, 1, 0, 100.0f); }

    // The finder is installed as a plain function with no argument for the fixture, so it reaches
    // the running test through this pointer. It is set from SetUp to TearDown and null otherwise.
    static inline Enemy_Effects_Test* s_test = nullptr;
    // Must stay declared before m_graph, whose initialiser uses it: members are initialised in
    // order of declaration.
    u32 m_system_id = JQZ_Ombrelite_Jul_2007::Get_Component_Id_Registry().New_Id();
    Owner_Ptr<JQZ_Ombrelite_Jul_2007::DG_System> m_graph = JQZ_Ombrelite_Jul_2007::Create_DG_System(m_system_id);
    Recording_Particles m_particles;
    std::vector<Recording_Animator*> m_animators;
    Owner_Ptr<Collision_Manager> m_collision;
};

// The effect belongs to the moment a child joins its generator, not to the spawn request. Each
// round therefore invokes the event, updates both generators, checks that nothing new was shown,
// and only then dispatches.
TEST_F(Enemy_Effects_Test, A_Generator_Shows_Its_Spawn_Effect_Where_It_Stands_For_Each_Spawn)
{
    // Two generators answer the same spawn event: one with an effect, one without.
    Entity_Generator* generators[2] = {};
    const Vec2 places[2] = {{3.0f, 4.0f}, {-3.0f, 4.0f}};
    for (int i = 0; i < 2; ++i) {
        generators[i] = dynamic_cast<Entity_Generator*>(
            m_entities->Create_Entity(Id("entity_generator"), places[i], 0.0f, 0xFFFFu));
        ASSERT_NE(generators[i], nullptr);
        Set_Name(generators[i], "entity_id", "plain");
        Set_Number(generators[i], "keep_active", 0);
        Set_Name(generators[i], "spawn_event_id", "spawn");
        Set_Flag(generators[i], "check_overlap", false);
    }
    // Only the second generator, at x = -3, gets an effect, so the position of a recorded burst
    // also tells which generator made it.
    Set_Name(generators[1], "spawn_pfx", "spawn_puff");
    m_entities->Initialize();
    for (int spawn = 0; spawn < 2; ++spawn) {
        Invoke("spawn", 1);
        for (Entity_Generator* generator : generators)
            generator->Update(0.0f);
        // The burst count trails the round: 0 before the first dispatch, then 1 before the second,
        // left over from round 0.
        EXPECT_TRUE(m_particles.m_one_shots.size() == static_cast<size_t>(spawn)) << "not before the child joins";
        Dispatch(); // each child joins its generator here
    }
    // Both generators must have spawned twice. Without this check, a first generator that never
    // spawned would look the same as one that spawned without an effect.
    for (Entity_Generator* generator : generators)
        ASSERT_EQ(generator->Get_Active_Entities().Size(), 2u);
    ASSERT_EQ(m_particles.m_one_shots.size(), 2u) << "one for each spawn of the generator with an effect";
    for (const Recording_Particles::Spawn& spawn : m_particles.m_one_shots) {
        EXPECT_EQ(spawn.id, Id("spawn_puff"));
        EXPECT_EQ(spawn.layer, Attached_Test::Gameplay_Layer);
        EXPECT_EQ(spawn.transform.m[12], -3.0f);
        EXPECT_EQ(spawn.transform.m[13], 4.0f);
    }
}

// The definitions' Update calls the global Lua function step when there is one. The test sets
// step, runs a single update and clears it again, so the script calls happen exactly once per
// case.
TEST_F(Enemy_Effects_Test, The_Script_Drives_The_Blend_Animation_Its_Definition_Names)
{
    struct Case {
        const char* definition;
        bool has_animation;
    };
    for (const Case& c : {Case{"swayer", true}, Case{"plain", false}}) {
        SCOPED_TRACE(c.definition);
        m_animators.clear();
        // Clears the log so that a message from an earlier case cannot satisfy or spoil the checks
        // of this one.
        m_log->Clear();
        Actor_Enemy* enemy = Spawn_Enemy(c.definition, {0.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        Evaluate("step = function(a) a:Blend_Anim_Set_Looping(true) a:Blend_Anim_Play(2) end");
        enemy->Update(Step_Time);
        Evaluate("step = nil");
        if (c.has_animation) {
            ASSERT_EQ(m_animators.size(), 1u);
            EXPECT_EQ(enemy->Get_Blend_Anim(), m_animators[0]);
            EXPECT_EQ(m_animators[0]->m_anim_id, Id("sway"));
            // The recorder writes calls down as text in the order they came, so this checks order
            // as well as values. The 2 passed from Lua shows up as 2.000000.
            EXPECT_EQ(m_animators[0]->m_calls, (std::vector<std::string>{"loop on", "play 2.000000"}));
            EXPECT_FALSE(Logged("LUA ERROR"));
        } else {
            // "plain" names no blend_anim_id, so the finder is not even asked. The script's call
            // then ends in a logged message.
            EXPECT_TRUE(m_animators.empty());
            EXPECT_EQ(enemy->Get_Blend_Anim(), nullptr);
            EXPECT_TRUE(Logged("Actor has no blend animation"));
        }
        enemy->Kill();
    }
}

// The definition gives the offset (1, 2, 0). Facing -1 at x = 0 puts the effect at 0 - 1 = -1;
// facing 1 at x = 5 puts it at 5 + 1 = 6. The height of 2 is not mirrored. The second argument of
// Set_Stunned asks for the one-shot burst.
TEST_F(Enemy_Effects_Test, A_Stun_Bursts_Then_Shows_Its_Effect_At_The_Mirrored_Offset_Until_It_Ends)
{
    Actor_Enemy* enemy = Spawn_Enemy("glower", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    enemy->Set_Facing_Dir(-1, false);
    enemy->Set_Stunned(true, false);
    EXPECT_TRUE(One_Shots("EnemyStunnedHit").empty()) << "no burst asked for";
    ASSERT_EQ(Attached("EnemyStunned").size(), 1u);
    Recording_Instance* stun = Attached("EnemyStunned")[0];
    EXPECT_EQ(enemy->Get_Stun_Pfx(), stun);
    EXPECT_EQ(stun->m_rate, 1.0f);
    EXPECT_EQ(stun->m_transform.m[12], -1.0f) << "the offset mirrors with the facing";
    EXPECT_EQ(stun->m_transform.m[13], 2.0f);

    enemy->Set_Facing_Dir(1, false);
    enemy->Set_Position({5.0f, 0.0f});
    enemy->Update_Graphics(Step_Time);
    EXPECT_EQ(stun->m_transform.m[12], 6.0f) << "it follows the enemy";

    enemy->Set_Stunned(true, true);
    EXPECT_EQ(One_Shots("EnemyStunnedHit"), (std::vector<Vec2>{{6.0f, 2.0f}}));
    EXPECT_EQ(Attached("EnemyStunned").size(), 1u) << "still stunned: no second effect";

    enemy->Set_Stunned(false, true);
    // The instance can still be read after the enemy has let it go, because the recorder keeps it
    // in m_instances.
    EXPECT_TRUE(stun->m_stopped);
    EXPECT_EQ(enemy->Get_Stun_Pfx(), nullptr);
    EXPECT_EQ(One_Shots("EnemyStunnedHit").size(), 1u) << "ending a stun bursts nothing";
}

TEST_F(Enemy_Effects_Test, A_Stunned_Enemy_Killed_Bursts_Drops_Its_Stunned_Coins_And_Loses_The_Effect)
{
    // The coin counts come from the definition: coin_drop = 1 for an ordinary death,
    // coin_drop_correct = 4 for a death while stunned.
    struct Case {
        bool stunned;
        u32 coins;
        size_t bursts;
    };
    for (const Case& c : {Case{false, 1, 0}, Case{true, 4, 1}}) {
        SCOPED_TRACE(c.stunned);
        m_particles.m_one_shots.clear();
        Actor_Enemy* enemy = Spawn_Enemy("glower", {0.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        // Stuns without asking for a burst, so the one burst counted later can only come from the
        // death.
        enemy->Set_Stunned(c.stunned, false);
        Particle_Effect_Instance* stun = enemy->Get_Stun_Pfx();
        Entity_Base* before[1024];
        u32 coins_before = 0;
        // Coins from the previous case may still lie in the world, so the test counts before and
        // after the blow and compares the difference.
        m_entities->Collect_By_Type(Collectable_Obj::type_id, before, coins_before);
        enemy->Receive_Damage(Kill_Hit());
        ASSERT_TRUE(enemy->m_is_dead);
        Entity_Base* after[1024];
        u32 coins_after = 0;
        m_entities->Collect_By_Type(Collectable_Obj::type_id, after, coins_after);
        EXPECT_EQ(coins_after - coins_before, c.coins);
        EXPECT_EQ(One_Shots("EnemyStunnedHit").size(), c.bursts);
        EXPECT_EQ(enemy->Get_Stun_Pfx(), nullptr);
        // Null in the unstunned case, where there was no effect to stop.
        if (stun != nullptr) {
            EXPECT_TRUE(static_cast<Recording_Instance*>(stun)->m_stopped);
        }
        enemy->Kill();
    }
}

TEST_F(Enemy_Effects_Test, The_Alignment_Glow_Follows_The_Alignment_And_A_Change_Bursts)
{
    struct Case {
        const char* definition;
        const char* glow_after; ///< "" for none
        std::vector<Vec2> bursts;
    };
    // The single glower bursts once at its own position. The multi_glower's body parts have
    // offsets 2 and -2 in x; the y of 0.5 is half their height of 1 above an offset of 0. A burst
    // from the attack shape would add a third entry and fail the comparison.
    const Case cases[] = {
        {"glower", "EnemyAlignDark", {{0.0f, 0.0f}}},
        // One burst at each body part, none at the attack shape.
        {"multi_glower", "EnemyAlignDark", {{2.0f, 0.5f}, {-2.0f, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        // All three lists are emptied together. The counts below are per enemy, and Attached needs
        // the last two to stay in step.
        m_particles.m_one_shots.clear();
        m_particles.m_attached.clear();
        m_particles.m_instances.clear();
        Actor_Enemy* enemy = Spawn_Enemy(c.definition, {0.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        ASSERT_EQ(Attached("EnemyAlignLight").size(), 1u);
        Recording_Instance* light = Attached("EnemyAlignLight")[0];
        EXPECT_EQ(enemy->Get_Flow_Pfx(), light);
        EXPECT_EQ(light->m_rate, 0.0f) << "silent until the script switches it on";
        EXPECT_TRUE(One_Shots("EnemySwapAlignmentLight").empty()) << "no change yet";

        // The change takes effect within the call, with no dispatch needed. The old glow is
        // stopped, a new one is made for the new alignment, and the burst is named after the
        // alignment changed to.
        enemy->Set_Flow_Align_Raw(Flow_Align::DARK);
        EXPECT_TRUE(light->m_stopped);
        ASSERT_EQ(Attached(c.glow_after).size(), 1u);
        EXPECT_EQ(enemy->Get_Flow_Pfx(), Attached(c.glow_after)[0]);
        std::vector<Vec2> bursts = One_Shots("EnemySwapAlignmentDark");
        std::vector<Vec2> expected = c.bursts;
        // The order in which body parts burst does not matter here, so both lists are sorted. The
        // x values within a case differ, which makes the sorted order unambiguous.
        auto by_x = [](const Vec2& a, const Vec2& b) { return a.x < b.x; };
        std::sort(bursts.begin(), bursts.end(), by_x);
        std::sort(expected.begin(), expected.end(), by_x);
        EXPECT_EQ(bursts, expected);
        EXPECT_TRUE(One_Shots("EnemySwapAlignmentLight").empty());

        enemy->Set_Flow_Align_Raw(Flow_Align::DARK);
        EXPECT_EQ(Attached(c.glow_after).size(), 1u) << "the same alignment again changes nothing";
        EXPECT_EQ(One_Shots("EnemySwapAlignmentDark").size(), c.bursts.size());

        enemy->Set_Flow_Align_Raw(Flow_Align::NEUTRAL);
        EXPECT_EQ(enemy->Get_Flow_Pfx(), nullptr) << "a neutral enemy has no glow";
        enemy->Kill();
    }
}

TEST_F(Enemy_Effects_Test, Only_A_Figure_With_Both_Looks_Answers_A_Swap)
{
    // Runs the shared definitions again together with a figure that has no second identity. The
    // temporary string lives until the call returns, so its c_str() stays valid for the whole run.
    Run_Defs((std::string(k_Effects_Definitions) + R"(
        ACTOR_Register_Def({ actor_type = "one_sided", move_mode = MOVE_MODE_NONE, health = 1, has_dual_identity = false,
            flow_align = FLOW_ALIGN_LIGHT, has_changing_dir_anim = false,
            __main_actor_def__ = { Init = function() end, Update = function() end } })
    )").c_str());
    // The entity manager is made anew after the definitions have run. Entities of the old one go
    // with it, so this must come before the first spawn.
    m_entities = std::make_unique<Entity_Manager>(m_level_services, m_manager.Get());
    struct Case {
        const char* definition;
        s32 after;
    };
    for (const Case& c : {Case{"glower", Flow_Align::DARK}, Case{"one_sided", Flow_Align::LIGHT}, Case{"plain", 0}}) {
        SCOPED_TRACE(c.definition);
        Actor_Enemy* enemy = Spawn_Enemy(c.definition, {0.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        enemy->Swap_Flow_Align();
        // The alignment is read only after events have been dispatched, so the check does not
        // depend on the swap acting at once.
        Dispatch();
        EXPECT_EQ(enemy->Get_Flow_Align(), c.after);
        enemy->Kill();
        Dispatch();
    }
}

// The glow's rate is 1 only while the script's switch, the visible flag and screen activation all
// agree. The switch is thrown once, and the rate comes back after hiding and after leaving the
// screen, so neither of them resets it.
TEST_F(Enemy_Effects_Test, The_Glow_Emits_Only_When_Switched_On_And_Visible)
{
    Actor_Enemy* enemy = Spawn_Enemy("glower", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    Evaluate("step = function(a) a:Set_Flow_Pfx_On(true) end");
    enemy->Update(Step_Time);
    Evaluate("step = nil");
    // The downcast holds because the recorder stands in for the particle service, so the effects
    // an enemy is given here are recording instances.
    auto* glow = static_cast<Recording_Instance*>(enemy->Get_Flow_Pfx());
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->m_rate, 1.0f);
    enemy->Set_Visible(false);
    EXPECT_EQ(glow->m_rate, 0.0f);
    enemy->Set_Visible(true);
    EXPECT_EQ(glow->m_rate, 1.0f);
    enemy->Screen_Deactivate();
    EXPECT_EQ(glow->m_rate, 0.0f) << "off screen is out of sight";
    enemy->Screen_Activate();
    EXPECT_EQ(glow->m_rate, 1.0f);
    enemy->Set_Position({1.0f, 2.0f});
    enemy->Update_Graphics(Step_Time);
    EXPECT_EQ(glow->m_transform.m[12], 1.0f) << "it follows the enemy";
    EXPECT_EQ(glow->m_transform.m[13], 2.0f);
    enemy->Receive_Damage(Kill_Hit());
    EXPECT_TRUE(glow->m_stopped) << "the dying lose their glow";
    EXPECT_EQ(enemy->Get_Flow_Pfx(), nullptr);
}

TEST_F(Enemy_Effects_Test, The_Death_Smoke_Thins_With_The_Body_And_Goes_With_The_Enemy)
{
    Actor_Enemy* enemy = Spawn_Enemy("glower", {0.0f, 0.0f});
    ASSERT_NE(enemy, nullptr);
    enemy->Receive_Damage(Kill_Hit());
    ASSERT_TRUE(enemy->Is_Death_Fading());
    const std::vector<Recording_Instance*> smoke = Attached("DeathEffectSmallAir");
    ASSERT_EQ(smoke.size(), 1u) << "a small enemy without ground under it";
    EXPECT_EQ(enemy->Get_Death_Pfx(), smoke[0]);
    EXPECT_EQ(smoke[0]->m_rate, 1.0f);
    // Lets the body fade noticeably first. At a fade of 1 the formula below gives 1, the same as
    // the starting rate, and would prove nothing.
    for (int i = 0; i < 40; ++i)
        enemy->Update(Step_Time);
    // A small enemy's smoke keeps 0.4 of its rate whatever the body's fade.
    const float body = enemy->Get_Body_Fade();
    EXPECT_LT(body, 0.9f);
    // For example, a body faded to 0.5 gives 0.6 * 0.5 + 0.4 = 0.7, and a fully faded one still
    // leaves 0.4.
    EXPECT_NEAR(smoke[0]->m_rate, 0.6f * body + 0.4f, 1e-5f);
    // The step limit makes an enemy that never finishes dying fail the next check instead of
    // hanging the test.
    for (int i = 0; i < 60 && enemy->Is_Alive(); ++i)
        enemy->Update(Step_Time);
    EXPECT_FALSE(enemy->Is_Alive());
    EXPECT_TRUE(smoke[0]->m_stopped);
    EXPECT_EQ(enemy->Get_Death_Pfx(), nullptr);
}

// The smoke is released only when the pause comes from the game and the enemy is pausable; if
// either is missing, the same instance lives through pause and unpause.
TEST_F(Enemy_Effects_Test, A_Game_Pause_Lets_The_Death_Smoke_Go_And_The_Unpause_Makes_It_Again)
{
    struct Case {
        const char* name;
        bool from_game;
        bool pausable;
        bool released;
    };
    const Case cases[] = {
        {"a pause of the game", true, true, true},
        {"another pause keeps it", false, true, false},
        {"an enemy the game does not pause", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_particles.m_attached.clear();
        m_particles.m_instances.clear();
        Actor_Enemy* enemy = Spawn_Enemy("glower", {0.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
        enemy->Set_Pausable(c.pausable);
        enemy->Receive_Damage(Kill_Hit());
        Particle_Effect_Instance* smoke = enemy->Get_Death_Pfx();
        ASSERT_NE(smoke, nullptr);
        enemy->Pause_Game(c.from_game);
        EXPECT_EQ(static_cast<Recording_Instance*>(smoke)->m_stopped, c.released);
        EXPECT_EQ(enemy->Get_Death_Pfx() == nullptr, c.released);
        enemy->Unpause_Game(c.from_game);
        ASSERT_NE(enemy->Get_Death_Pfx(), nullptr);
        // Comparing addresses is sound because the recorder still holds the first instance, so a
        // new one cannot be given its address.
        EXPECT_EQ(enemy->Get_Death_Pfx() != smoke, c.released) << "made again only when it went";
        EXPECT_EQ(Attached("DeathEffectSmallAir").size(), c.released ? 2u : 1u);
        // No update has run since the blow, so the body has not begun to thin and even a remade
        // smoke is expected at full rate.
        EXPECT_EQ(static_cast<Recording_Instance*>(enemy->Get_Death_Pfx())->m_rate, 1.0f);
        enemy->Kill();
    }
}

} // namespace
