// Tests of particle decorations (invoke events, script kills, locator children) and of particle
// reaction areas thrown at level geometry in the collision world.
#include "Decor_Test_Support.h"

#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Entity_Events.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

using namespace Decor_Test;

namespace {

using Calls = std::vector<std::string>;

// Sends invoke events through the event system and builds particle definitions for the tests,
// which then read from the recorder which effects were loaded and which calls each instance
// received, in order.
class Particle_Decorations_Test : public Decor_Fixture {
protected:
    void Invoke(u32 kind, u32 event_id)
    {
        const Event_Invoke invoke{kind, -1, 0, -1, 0, static_cast<s32>(event_id), 0};
        m_events->Post(Event_Ids::invoke, &invoke, sizeof(invoke), 0x1);
        // Dispatching here means the handlers have run when Invoke returns, so a test can check
        // the outcome at once.
        m_events->Dispatch(0.0f);
    }
    static Decoration_Def Particle_Def(const char* id, s32 activation)
    {
        Decoration_Def def;
        def.kind = Deco_Particle;
        def.node_name_md5 = Md5(id);
        def.asset_md5 = Md5("spark");
        def.layer_idx = 2;
        def.draw_slot_override = 10;
        def.activation_type = activation;
        def.spawn_transform.m[12] = 3.0f;
        return def;
    }
};

TEST_F(Particle_Decorations_Test, Invoke_Events_Start_And_Stop_The_Effect_For_Good)
{
    Decoration_Def def = Particle_Def("pfx", Deco_Activate_Active_Area);
    def.activate_event_id = 5;
    def.deactivate_event_id = 6;
    Decoration* particle = m_manager->Spawn(def);
    ASSERT_NE(particle, nullptr);
    // Spawning loads the effect but starts no instance; the first one appears with the activation
    // below.
    ASSERT_EQ(m_particles.m_calls.size(), 1u);
    EXPECT_STREQ(m_particles.m_calls[0].op, "effect");
    EXPECT_EQ(m_particles.m_calls[0].slot, 10);

    Invoke(0, 5); // a payload whose first word is 0 is ignored
    EXPECT_FALSE(particle->Is_Active());
    Invoke(1, 5);
    ASSERT_TRUE(particle->Is_Active());
    ASSERT_EQ(m_particles.m_instances.size(), 1u);
    Recording_Instance& instance = *m_particles.m_instances[0];
    EXPECT_EQ(instance.m_calls, (Calls{"transform", "rate 1", "velocities"}));
    EXPECT_EQ(instance.m_transform.m[12], 3.0f);

    Invoke(1, 6);
    EXPECT_FALSE(particle->Is_Active());
    // Deactivation sets the rate to 0 and stops the instance, with no kill of its sources or
    // particles; that takes a scripted kill that asks for it.
    EXPECT_EQ(instance.m_calls, (Calls{"transform", "rate 1", "velocities", "rate 0", "stop"}));
    // The rule itself is rewritten. With the active-area rule still in place, the next update on
    // screen would start the effect again.
    EXPECT_EQ(particle->Get_Def().activation_type, Deco_Activate_Scripted);
    // Scripted now: being on screen no longer starts it.
    m_checker.Update(View_Box{-100.0f, -100.0f, 100.0f, 100.0f}, nullptr);
    Step(0.0f, 0.0f);
    EXPECT_FALSE(particle->Is_Active());
    EXPECT_EQ(m_particles.m_instances.size(), 1u);
}

TEST_F(Particle_Decorations_Test, An_Invoke_Of_Event_Zero_Leaves_Decorations_Without_Events_Alone)
{
    Decoration* particle = m_manager->Spawn(Particle_Def("pfx", Deco_Activate_Always));
    ASSERT_NE(particle, nullptr);
    ASSERT_TRUE(particle->Is_Active());
    // The definition names no events, so id 0 must not count as a match for the unset ids. A match
    // on the deactivating one would stop the effect and turn the rule to scripted.
    Invoke(1, 0);
    EXPECT_TRUE(particle->Is_Active());
    EXPECT_EQ(particle->Get_Def().activation_type, Deco_Activate_Always);
    EXPECT_EQ(m_particles.m_instances.size(), 1u);
    EXPECT_EQ(m_particles.m_instances[0]->m_calls, (Calls{"transform", "rate 1", "velocities"}));
}

TEST_F(Particle_Decorations_Test, Kills_Remove_The_Particles_Only_When_Asked)
{
    ASSERT_NE(m_manager->Spawn(Particle_Def("pfx", Deco_Activate_Always)), nullptr);
    ASSERT_EQ(m_particles.m_instances.size(), 1u);
    m_manager->Fire_Decoration_Particle(Md5("pfx")); // a second activation replaces the instance
    ASSERT_EQ(m_particles.m_instances.size(), 2u);
    m_manager->Kill_Decoration_Particle(Md5("pfx"), false);
    EXPECT_EQ(m_particles.m_instances[1]->m_calls, (Calls{"transform", "rate 1", "velocities", "rate 0", "stop"}));
    // Firing by id works again after a kill and makes a third instance, on which the kill with
    // removal can be told from the plain one.
    m_manager->Fire_Decoration_Particle(Md5("pfx"));
    ASSERT_EQ(m_particles.m_instances.size(), 3u);
    m_manager->Kill_Decoration_Particle(Md5("pfx"), true);
    EXPECT_EQ(m_particles.m_instances[2]->m_calls,
              (Calls{"transform", "rate 1", "velocities", "kill sources", "kill particles", "rate 0", "stop"}));
    EXPECT_FALSE(m_manager->Find(Md5("pfx"))->Is_Active());
    EXPECT_EQ(m_manager->Find(Md5("pfx"))->Get_Def().activation_type, Deco_Activate_Scripted);
}

TEST_F(Particle_Decorations_Test, Locator_Children_Follow_Their_Node_And_Attached_Particles_Follow_The_Scene)
{
    Decoration_Def def = Scene_Def("deco", Deco_Activate_Always);
    auto* scene = static_cast<Scene_Decoration*>(m_manager->Spawn(def));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->Get_Particle_Child_Count(), 1u);
    auto* child = static_cast<Particle_Decoration*>(m_manager->Find(scene->Get_Particle_Child(0)));
    // The child waits for a player within 7.5; then its effect is attached to the locator node.
    Step(2.0f, 1.0f);
    ASSERT_TRUE(child->Is_Active());
    Recording_Instance& effect = static_cast<Recording_Instance&>(*child->Get_Instance());
    EXPECT_EQ(effect.m_calls, (Calls{"transform", "attach", "rate 1", "velocities"}));
    ASSERT_NE(effect.m_attached_to, nullptr);
    // The child's effect hangs on the locator's own node, while the attached particles fired below
    // hang on the scene's transform node with the given offset as their local translation.
    EXPECT_NE(effect.m_attached_to, scene->Get_Transform_Node());

    m_manager->Attached_Deco_Particle_Fire(def.node_name_md5, Md5("smoke"), Vec3{1.0f, 2.0f, 3.0f});
    // The list holds its instances by pointer, so this reference still names the first attached
    // effect after the next fire adds another.
    Recording_Instance& attached = *m_particles.m_instances.back();
    EXPECT_EQ(attached.m_attached_to, scene->Get_Transform_Node());
    EXPECT_EQ(attached.m_local.m[13], 2.0f);
    m_manager->Attached_Deco_Particle_Fire(def.node_name_md5, Md5("smoke"), Vec3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(attached.m_calls, (Calls{"attach", "rate 0", "stop"})); // the earlier one is stopped
    m_manager->Attached_Deco_Particle_Kill(def.node_name_md5);
    EXPECT_EQ(m_particles.m_instances.back()->m_calls, (Calls{"attach", "rate 0", "stop"}));
}

// A reaction area over ground whose top is y = 0, in the collision world.
class Reaction_Area_Test : public Particle_Decorations_Test {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the collision world then has to be in the level before
        // a test spawns an area, since the reactions are thrown against it.
        Particle_Decorations_Test::SetUp();
        Create_Collision_Manager(m_collision);
        m_deco_level.collision = m_collision.Get();
        b2BodyDef body;
        body.type = b2_staticBody;
        b2Body* ground = m_collision->Get_World()->CreateBody(&body);
        b2PolygonShape box;
        // The sizes are half extents: 50 and 5 about the centre (0, -5) give ground over x -50 ..
        // 50 and y -10 .. 0.
        box.SetAsBox(50.0f, 5.0f, b2Vec2(0.0f, -5.0f), 0.0f);
        ground->CreateFixture(&box, 0.0f);
    }
    void TearDown() override
    {
        // The areas go before the collision world they throw into, and the base fixture is taken
        // down last, in the reverse order of SetUp.
        m_manager.reset();
        m_collision.Reset();
        Particle_Decorations_Test::TearDown();
    }
    // The box is centred on the spawn point: with y 4 and a height of 10 the area spans y -1 .. 9,
    // and a width of 4 gives x -2 .. 2. In these tests direction 0 throws down, 1 up and 3 to the
    // right.
    Decoration_Def Area_Def(const char* id, float y, s32 direction)
    {
        Decoration_Def def;
        def.kind = Deco_Particle_Reaction_Area;
        def.node_name_md5 = Md5(id);
        def.reaction_particle_asset_md5 = Md5("splash");
        def.reaction_particle_direction = direction;
        def.box_width = 4.0f;
        def.box_height = 10.0f;
        def.spawn_transform.m[13] = y;
        return def;
    }

    JQZ_ORVO::Owner_Ptr<Collision_Manager> m_collision;
};

TEST_F(Reaction_Area_Test, Throws_At_The_Ground_Every_Third_Or_Fourth_Step_Facing_Its_Normal)
{
    // The default activation (none) does not stop the reactions.
    ASSERT_NE(m_manager->Spawn(Area_Def("rain", 4.0f, 0)), nullptr);
    std::vector<int> steps;
    for (int step = 0; step < 60; ++step) {
        const size_t before = m_particles.Count("one_shot_current");
        Step(100.0f, 100.0f);
        if (m_particles.Count("one_shot_current") > before)
            steps.push_back(step);
    }
    // With a throw at step 0 and gaps of at most 4, the throws fall at the latest on 0, 4, .. 56,
    // which makes 15 in 60 steps. Gaps of 3 throughout would make 20.
    ASSERT_GE(steps.size(), 15u);
    EXPECT_EQ(steps.front(), 0);
    for (size_t i = 1; i < steps.size(); ++i) {
        const int gap = steps[i] - steps[i - 1];
        EXPECT_TRUE(gap == 3 || gap == 4) << gap;
    }
    const Particle_Recorder::Call& call = m_particles.m_calls.back();
    EXPECT_EQ(call.id, Md5("splash"));
    EXPECT_EQ(call.slot, -1);
    // Downward onto the ground's top: up axis (0, 1), at y 0 within the area's x range.
    const JQZ_ORVO::Mtx44& at = call.transform;
    EXPECT_NEAR(at.m[0], 1.0f, 1e-5f);
    EXPECT_NEAR(at.m[1], 0.0f, 1e-5f);
    EXPECT_NEAR(at.m[5], 1.0f, 1e-5f);
    // The height comes from the hit on the ground, so it gets a wider tolerance than the axes.
    EXPECT_NEAR(at.m[13], 0.0f, 1e-3f);
    EXPECT_GE(at.m[12], -2.0f);
    EXPECT_LT(at.m[12], 2.0f);
}

TEST_F(Reaction_Area_Test, Segments_That_Start_In_Solid_Ground_Or_Miss_Throw_Nothing)
{
    // Upward from y -1 starts inside the ground; rightward segments at y 1 .. 11 cross no geometry.
    ASSERT_NE(m_manager->Spawn(Area_Def("buried", 4.0f, 1)), nullptr);
    ASSERT_NE(m_manager->Spawn(Area_Def("open", 6.0f, 3)), nullptr);
    // At one throw in every four steps at the slowest, 30 steps give each area at least eight
    // tries, so a count of zero cannot come from waiting for the first one.
    for (int step = 0; step < 30; ++step)
        Step(0.0f, 0.0f);
    EXPECT_EQ(m_particles.Count("one_shot_current"), 0u);
}

} // namespace
