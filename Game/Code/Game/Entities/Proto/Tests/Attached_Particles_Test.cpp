// Tests of an attached object's particle effects through a recording particle manager: the
// persistent effects (made silent, placed, given a rate, stopped) and one-shots.
#include "Core/Log_Capture.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Actors/Hit_Reaction_Table.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"

#include "Attached_Test_Support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using namespace Attached_Test;

namespace {

// Attached objects are given a particle manager that records each request, so the tests can see
// which effects were made, where they were placed, and when they were stopped. Persistent effects
// are made with the object, take its rate and transform on Update, and stop when the object is
// destroyed or its detached life ends. One-shots go to a list of their own through Spawn_Particle.
// The owner has no protoscene, which leaves the object to work out its own transform.
constexpr u32 Effect = 0x5EED;

class Particles_Carrier : public Entity_Base {
public:
    // No turn and facing 1 keep the sums plain: the offset (1, 2) is added to (5, 6), which gives
    // the (6, 8) expected in the tests.
    Particles_Carrier() : Entity_Base(1, {5.0f, 6.0f}, 0.0f, 0) { m_facing_dir = 1; }
};

class Attached_Particles_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Set_Event_Managers(&m_events, &m_system_events);
        m_level.events = &m_events;
        m_level.particles = &m_particles;
        m_owner.Set_Level(&m_level);
    }
    void TearDown() override
    {
        Set_Event_Managers(nullptr, nullptr);
    }
    static Attached_Obj_Info Info(s32 count, s32 layer = -1)
    {
        Attached_Obj_Info info;
        info.particle_md5 = Effect;
        info.count = count;
        info.particle_layer = layer;
        info.draw_slot = 14;
        info.offset = {1.0f, 2.0f, 0.0f};
        info.rot_mode = 0;
        return info;
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    Recording_Particles m_particles;
    Level_Services m_level;
    Particles_Carrier m_owner;
};

} // namespace

TEST_F(Attached_Particles_Test, Persistent_Effects_Start_Silent_Follow_The_Object_And_Take_The_Rate)
{
    {
        // The inner block destroys the object, while the recorded instances live on in m_particles
        // and can be checked for the stop afterwards.
        Attached_Obj object(&m_owner, Info(3));
        ASSERT_EQ(m_particles.m_attached.size(), 3u);
        for (const Recording_Particles::Spawn& spawn : m_particles.m_attached) {
            EXPECT_EQ(spawn.layer, Gameplay_Layer); // -1 is the gameplay layer
            EXPECT_EQ(spawn.id, Effect);
            EXPECT_EQ(spawn.slot, 14);
        }
        for (const auto& instance : m_particles.m_instances)
            EXPECT_EQ(instance->m_rate, 0.0f);

        object.Set_Pfx_Rate(0.75f);
        object.Update(0.0f); // no owner protoscene: the object places itself
        for (const auto& instance : m_particles.m_instances) {
            EXPECT_EQ(instance->m_rate, 0.75f);
            // One Update places each effect exactly once.
            EXPECT_EQ(instance->m_placed, 1);
            EXPECT_FLOAT_EQ(instance->m_transform.m[12], 6.0f);
            EXPECT_FLOAT_EQ(instance->m_transform.m[13], 8.0f);
            EXPECT_FALSE(instance->m_stopped);
        }
    }
    for (const auto& instance : m_particles.m_instances)
        EXPECT_TRUE(instance->m_stopped); // with the object
}

TEST_F(Attached_Particles_Test, Layer_Count_And_One_Shot_Settings_Decide_What_Is_Made_Placed_And_Stopped)
{
    struct Case {
        s32 count, layer;
        bool one_shot;
        u32 made;
        s32 made_in;
        bool placed_and_stopped;
    };
    // Layer 4 is passed on as it is, while -1 becomes the gameplay layer. A count of 0 makes
    // nothing, and 70 is cut to 64 with a log message. With one_shot set, the two effects are made
    // but then left alone, neither placed nor stopped.
    for (const Case& k : {Case{1, 4, false, 1, 4, true}, Case{0, -1, false, 0, 0, false},
                          Case{2, -1, true, 2, Gameplay_Layer, false}, Case{70, -1, false, 64, Gameplay_Layer, true}}) {
        // Both lists are emptied together because the checks below pair their entries by index.
        m_particles.m_attached.clear();
        m_particles.m_instances.clear();
        m_log->Clear();
        Attached_Obj_Info info = Info(k.count, k.layer);
        info.one_shot = k.one_shot;
        {
            Attached_Obj object(&m_owner, info);
            object.Update(0.0f);
        }
        ASSERT_EQ(m_particles.m_instances.size(), k.made) << k.count;
        for (u32 i = 0; i < k.made; ++i) {
            EXPECT_EQ(m_particles.m_attached[i].layer, k.made_in);
            EXPECT_EQ(m_particles.m_instances[i]->m_placed, k.placed_and_stopped ? 1 : 0) << k.count;
            EXPECT_EQ(m_particles.m_instances[i]->m_stopped, k.placed_and_stopped) << k.count;
        }
        EXPECT_EQ(m_log->Contains("at most 64 kept"), k.count > 64) << k.count;
    }
}

TEST_F(Attached_Particles_Test, A_One_Shot_Is_Spawned_At_The_Current_Transform_In_The_Material_Slot)
{
    // A count of 0 makes no persistent effects, yet Spawn_Particle still works from the record's
    // particle id.
    Attached_Obj object(&m_owner, Info(0, 3));
    object.Spawn_Particle();
    ASSERT_EQ(m_particles.m_one_shots.size(), 1u);
    const Recording_Particles::Spawn& shot = m_particles.m_one_shots[0];
    EXPECT_EQ(shot.layer, 3);
    EXPECT_EQ(shot.id, Effect);
    // The one-shot gets slot -1 instead of the record's draw slot 14.
    EXPECT_EQ(shot.slot, -1);
    // No Update has run, so the transform must be worked out at the moment of the spawn.
    EXPECT_FLOAT_EQ(shot.transform.m[12], 6.0f);
    EXPECT_FLOAT_EQ(shot.transform.m[13], 8.0f);
}

TEST_F(Attached_Particles_Test, A_Detached_Object_Stops_Its_Effects_When_Its_Life_Is_Over)
{
    Attached_Obj_Info info = Info(2);
    info.detach_life = 0.5f;
    Attached_Obj object(&m_owner, info);
    // Detaching accepts a null reaction table; the life still counts down.
    object.Detach(1, 1.0f, nullptr);
    object.Update(0.25f);
    for (const auto& instance : m_particles.m_instances)
        EXPECT_FALSE(instance->m_stopped);
    // The second quarter second uses up the life of 0.5 exactly, which already counts as over. The
    // object still exists at this point, so the stop comes from Update and not from its
    // destruction.
    object.Update(0.25f);
    for (const auto& instance : m_particles.m_instances)
        EXPECT_TRUE(instance->m_stopped);
}
