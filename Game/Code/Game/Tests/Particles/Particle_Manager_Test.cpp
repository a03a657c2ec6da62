// Tests of the particle manager: effect caches and default slots, preloading, one-shot culling,
// the burst throttle and the release of finished one-shots.
#include "Particle_Fakes.h"

#include "Core/Log_Capture.h"
#include "Exceptions/Assertion_Report.h"
#include "System/Game_Resources.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Particle_Fakes;
using JQZ_ORVO::Owner_Ptr;

namespace {

constexpr u32 Effect_A = 0x1111;
constexpr u32 Effect_B = 0x2222;
constexpr s32 Layer = 2;

class Particle_Manager_Test : public ::testing::Test {
protected:
    Particle_Manager_Test() : m_manager(Create_Particle_Manager(&m_level)) {}

    Fake_System& System(s32 layer = Layer) { return *m_level.systems[layer]; }
    /// Instances made so far in the layer.
    size_t Spawned(s32 layer = Layer) { return System(layer).All_Instances().size(); }
    /// An update that leaves the spawn bounds open.
    void Open_Update() { m_manager->Update(1.0f / 60.0f, {-99999.0f, -99999.0f, 99999.0f, 99999.0f}); }
    /// Fills the spawn window with count one-shots spawned in one update.
    void Prime_Window(u32 count)
    {
        for (u32 i = 0; i < count; ++i)
            m_manager->Spawn_One_Shot(Layer, 0x9000 + i, At(0, 0), 10);
        Open_Update();
        ASSERT_EQ(m_manager->Get_Window_Sum(), count);
    }

    Fake_Level m_level;
    Owner_Ptr<Particle_Manager> m_manager;
};

TEST_F(Particle_Manager_Test, One_Shots_Are_Kept_Only_Inside_The_Half_Open_Spawn_Bounds)
{
    m_manager->Update(0.0f, {0.0f, 0.0f, 10.0f, 10.0f});
    const struct {
        float x, y;
        bool spawned;
    } cases[] = {
        {0.0f, 0.0f, true},   {5.0f, 5.0f, true},    {9.999f, 9.999f, true}, {10.0f, 5.0f, false},
        {5.0f, 10.0f, false}, {-0.01f, 5.0f, false}, {5.0f, -0.01f, false},
    };
    for (const auto& c : cases) {
        const size_t before = Spawned();
        m_manager->Spawn_One_Shot(Layer, Effect_A, At(c.x, c.y), 10);
        EXPECT_EQ(Spawned() - before, c.spawned ? 1u : 0u) << c.x << ", " << c.y;
    }
    // The instance is placed with the transform and held by the manager.
    EXPECT_EQ(m_manager->Get_One_Shot_Count(), 3u);
    EXPECT_EQ(System().All_Instances().back()->transform.m[12], 9.999f);
}

TEST_F(Particle_Manager_Test, Above_The_Window_Limit_Each_Id_Passes_Three_Then_One_In_Three_Up_To_Twelve)
{
    Prime_Window(101);
    std::vector<int> passed;
    for (int request = 1; request <= 14; ++request) {
        const size_t before = Spawned();
        m_manager->Spawn_One_Shot(Layer, Effect_A, At(0, 0), 10);
        if (Spawned() > before)
            passed.push_back(request);
    }
    EXPECT_EQ(passed, (std::vector<int>{1, 2, 3, 6, 9, 12}));

    // Eight ids at most pass in one update: Effect_A and seven others, not a ninth.
    for (u32 id = 1; id <= 8; ++id) {
        const size_t before = Spawned();
        m_manager->Spawn_One_Shot(Layer, Effect_B + id, At(0, 0), 10);
        EXPECT_EQ(Spawned() - before, id <= 7 ? 1u : 0u) << id;
    }

    // The records start afresh with the next update.
    Open_Update();
    const size_t before = Spawned();
    m_manager->Spawn_One_Shot(Layer, Effect_B + 8, At(0, 0), 10);
    EXPECT_EQ(Spawned() - before, 1u);
}

TEST_F(Particle_Manager_Test, The_Throttle_Waits_For_More_Than_A_Hundred_Spawns_In_The_Last_Sixty_Updates)
{
    Prime_Window(100);
    const size_t before = Spawned();
    for (int i = 0; i < 20; ++i)
        m_manager->Spawn_One_Shot(Layer, Effect_A, At(0, 0), 10);
    EXPECT_EQ(Spawned() - before, 20u);

    // Those 20 count in the window too; 59 quiet updates later the first 100 leave it.
    Open_Update();
    EXPECT_EQ(m_manager->Get_Window_Sum(), 120u);
    for (int i = 0; i < 58; ++i)
        Open_Update();
    EXPECT_EQ(m_manager->Get_Window_Sum(), 120u);
    Open_Update();
    EXPECT_EQ(m_manager->Get_Window_Sum(), 20u);
    Open_Update();
    EXPECT_EQ(m_manager->Get_Window_Sum(), 0u);
}

TEST_F(Particle_Manager_Test, Finished_One_Shots_Are_Released_At_The_Next_Update_And_At_Most_1024_Are_Held)
{
    for (u32 i = 0; i < 3; ++i)
        m_manager->Spawn_One_Shot(Layer, Effect_A, At(float(i), 0), 10);
    std::vector<Fake_Instance*> instances = System().All_Instances();
    ASSERT_EQ(instances.size(), 3u);
    instances[0]->finished = true;
    instances[2]->finished = true;
    EXPECT_EQ(m_manager->Get_One_Shot_Count(), 3u);
    Open_Update();
    EXPECT_EQ(m_manager->Get_One_Shot_Count(), 1u);
    // Only the effect's list and the manager held them: the survivor is the second.
    EXPECT_EQ(System().effects[0]->instances[1]->Ref_Count(), 2u);

    // Spawn one update at a time, staying under the throttle, up to the limit.
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    while (m_manager->Get_One_Shot_Count() < Particle_Manager::max_one_shots) {
        m_manager->Spawn_One_Shot(Layer, Effect_A, At(0, 0), 10);
        Open_Update();
    }
    const size_t before = Spawned();
    m_manager->Spawn_One_Shot(Layer, Effect_A, At(0, 0), 10);
    EXPECT_EQ(Spawned(), before);
    EXPECT_TRUE(log->Has_Line("Error! Too many particles spawned! Ignoring further spawn requests!!1"));
}

TEST_F(Particle_Manager_Test, Effects_Are_Made_Once_Per_Layer_Slot_And_Id)
{
    const auto a10 = m_manager->Get_Effect(Layer, Effect_A, 10);
    EXPECT_EQ(m_manager->Get_Effect(Layer, Effect_A, 10).Get(), a10.Get());
    // Ids in the same bucket (50 apart) stay apart.
    const auto a50 = m_manager->Get_Effect(Layer, Effect_A + 50, 10);
    EXPECT_NE(a50.Get(), a10.Get());
    const auto a14 = m_manager->Get_Effect(Layer, Effect_A, 14);
    const auto a_default = m_manager->Get_Effect(Layer, Effect_A, -1);
    const auto other_layer = m_manager->Get_Effect(Layer + 1, Effect_A, 10);
    EXPECT_NE(a14.Get(), a10.Get());
    EXPECT_NE(a_default.Get(), a10.Get());
    ASSERT_EQ(System().effects.size(), 4u);
    EXPECT_EQ(System().effects[2]->render_slot, 14);
    EXPECT_EQ(System().effects[3]->render_slot, -1);
    EXPECT_EQ(System(Layer + 1).effects.size(), 1u);
    EXPECT_EQ(m_manager->Get_Effect(Layer, Effect_A, -1).Get(), a_default.Get());
    EXPECT_EQ(System().effects.size(), 4u);
}

TEST_F(Particle_Manager_Test, Attached_Spawns_Use_The_Default_Slot_Of_Their_Id)
{
    m_manager->Set_Default_Slot(Layer, Effect_A, 14);
    JQZ_ORVO::Ref_Ptr<Om::Particle_Effect_Instance> instance;
    m_manager->Spawn_Attached(instance, Layer, Effect_A, -1);
    ASSERT_TRUE(instance);
    ASSERT_EQ(System().effects.size(), 1u);
    EXPECT_EQ(System().effects[0]->render_slot, 14);
    EXPECT_EQ(System().effects[0]->delays, std::vector<float>{0.0f});
    // The caller owns it: the manager keeps no reference.
    EXPECT_EQ(instance->Ref_Count(), 2u);
    EXPECT_EQ(m_manager->Get_One_Shot_Count(), 0u);

    // A given slot wins; an id without a default keeps -1 (the material's slot).
    m_manager->Spawn_Attached(instance, Layer, Effect_A, 10);
    m_manager->Spawn_Attached(instance, Layer, Effect_B, -1);
    ASSERT_EQ(System().effects.size(), 3u);
    EXPECT_EQ(System().effects[1]->render_slot, 10);
    EXPECT_EQ(System().effects[2]->render_slot, -1);

    // A later default replaces the earlier.
    m_manager->Set_Default_Slot(Layer, Effect_A, 2);
    m_manager->Spawn_Attached(instance, Layer, Effect_A, -1);
    EXPECT_EQ(System().effects.back()->render_slot, 2);
}

TEST_F(Particle_Manager_Test, Preload_Makes_Every_Particle_Resource_In_The_Gameplay_Layer_With_Its_Slot)
{
    EXPECT_EQ(m_manager->Get_Current_Layer(), -1);
    m_manager->Preload();
    EXPECT_EQ(m_manager->Get_Current_Layer(), 2);

    std::set<u32> distinct; // some resources share a name, hence an effect
    for (u32 r = Particle_Manager::first_particle_resource; r <= Particle_Manager::last_particle_resource; ++r)
        distinct.insert(Get_Game_Resource(r));
    EXPECT_EQ(System().effects.size(), distinct.size());
    for (s32 other : {0, 1, 3, 4})
        EXPECT_TRUE(System(other).effects.empty()) << other;

    // Current-layer spawns of slot -1 take the preloaded effect of the id's slot.
    const struct {
        u32 resource;
        s32 slot;
    } cases[] = {
        {83, 10},  // GroundStompAttack
        {106, 2},  // LightFlowBase
        {165, 2},  // PlatformPathLargeDark
        {180, 2},  // Launchpad
        {181, 17}, // GuideTrail
        {205, 0},  // MenuMapPlayerTrail
        {206, 14}, // TurretAlignLight
        {224, 10}, // BulletKilledLight
        {233, 14}, // TurretPrepareDarkDirected
        {241, 14}, // BeamLightCharge
        {257, 10}, // BeamNeutralActive
    };
    const size_t made = System().effects.size();
    for (const auto& c : cases) {
        JQZ_ORVO::Ref_Ptr<Om::Particle_Effect_Instance> instance;
        m_manager->Spawn_Attached_Current(instance, Get_Game_Resource(c.resource), -1);
        ASSERT_TRUE(instance) << c.resource;
        const Fake_Effect* owner = nullptr;
        for (const auto& e : System().effects)
            for (const auto& i : e->instances)
                if (i.Get() == instance.Get())
                    owner = e.Get();
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->render_slot, c.slot) << c.resource;
    }
    EXPECT_EQ(System().effects.size(), made);
}

// An effect whose data the stream lacks is a fault of the data: one error line, no assertion (which
// would stop the main loop), and the level goes on with an effect that is cached and spawns quietly.
TEST_F(Particle_Manager_Test, A_Not_Loaded_Effect_Is_Logged_Once_And_Spawns_Without_An_Assertion)
{
    System().loaded = false;
    std::string report;
    JQZ_ORVO::Set_Assertion_Answer_Override(
        [](const char* text, void* context) {
            static_cast<std::string*>(context)->assign(text);
            return int(JQZ_ORVO::Assertion_Answer_Ignore_Now);
        },
        &report);
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    const auto effect = m_manager->Get_Effect(Layer, Effect_A, 10);
    m_manager->Spawn_One_Shot(Layer, Effect_A, At(0, 0), 10);
    m_manager->Spawn_One_Shot(Layer, Effect_A, At(1, 0), 10);
    JQZ_ORVO::Set_Assertion_Answer_Override(nullptr, nullptr);
    EXPECT_TRUE(effect);
    EXPECT_EQ(m_manager->Get_Effect(Layer, Effect_A, 10).Get(), effect.Get());
    EXPECT_EQ(System().effects.size(), 1u);
    EXPECT_TRUE(log->Has_Line("Particle effect '<unknown>' was not loaded, failing!"));
    EXPECT_EQ(log->Count("was not loaded"), 1);
    EXPECT_TRUE(report.empty()) << report;
}

TEST_F(Particle_Manager_Test, Effects_Read_The_Level_Sets_Particle_Block_And_Follow_One_Not_Yet_Arrived)
{
    Ref_Ptr<Fake_Resource_Set> set(new Fake_Resource_Set);
    m_level.resources = set;
    int arrived = 0, later = 0;
    set->known = {Effect_A, Effect_B};
    set->blocks.Set(Effect_A, &arrived);
    m_manager->Get_Effect(Layer, Effect_A, 10);
    m_manager->Get_Effect(Layer, Effect_B, 10);
    m_manager->Get_Effect(Layer, Effect_B + 1, 10); // in no set
    ASSERT_EQ(System().effects.size(), 3u);
    EXPECT_EQ(set->types, (std::vector<u32>{Om::Resource_Particle, Om::Resource_Particle, Om::Resource_Particle}));
    EXPECT_EQ(System().effects[0]->data.Value(), &arrived);
    EXPECT_FALSE(System().effects[2]->data.Is_Bound());
    // The effect whose block was not there yet sees it once it arrives.
    EXPECT_EQ(System().effects[1]->data.Value(), nullptr);
    set->blocks.Set(Effect_B, &later);
    EXPECT_EQ(System().effects[1]->data.Value(), &later);
}

TEST_F(Particle_Manager_Test, Requests_Outside_The_Layers_Slots_Or_Resources_Make_Nothing)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9);
    const struct {
        s32 layer;
        s32 slot;
    } cases[] = {{-1, 10}, {5, 10}, {Layer, -2}, {Layer, 20}};
    for (const auto& c : cases) {
        EXPECT_FALSE(m_manager->Get_Effect(c.layer, Effect_A, c.slot)) << c.layer << " " << c.slot;
        m_manager->Spawn_One_Shot(c.layer, Effect_A, At(0, 0), c.slot);
    }
    // Before Preload the current layer is -1.
    m_manager->Spawn_One_Shot_Current(Effect_A, At(0, 0), 10);
    m_manager->Spawn_One_Shot_By_Resource(Layer, Game_Resource::none, At(0, 0), 10);
    m_manager->Spawn_One_Shot_By_Resource(Layer, 4000, At(0, 0), 10);
    for (s32 layer = 0; layer < 5; ++layer)
        EXPECT_TRUE(System(layer).effects.empty()) << layer;
    EXPECT_EQ(m_manager->Get_One_Shot_Count(), 0u);

    // Without a level nothing can be made either.
    Owner_Ptr<Particle_Manager> lonely = Create_Particle_Manager(nullptr);
    lonely->Spawn_One_Shot(Layer, Effect_A, At(0, 0), 10);
    EXPECT_EQ(lonely->Get_One_Shot_Count(), 0u);
}

TEST_F(Particle_Manager_Test, Pausing_Reaches_Every_Layer)
{
    m_manager->Set_Paused(true);
    for (s32 layer = 0; layer < 5; ++layer)
        EXPECT_TRUE(System(layer).paused);
    m_manager->Set_Paused(false);
    EXPECT_FALSE(System(0).paused);
}

} // namespace
