// Tests of scene decorations over a packed scene: instancing with meshes, blend animations and
// particle locators, a second activation, visibility and colours, and the child particles.
#include "Decor_Test_Support.h"

#include "Scenery/Tridex_Mesh_Node.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Decor_Test;
using JQZ_Core_Dec_2005::Log_Channel_Error;

namespace {

class Scene_Decoration_Test : public Decor_Fixture {
protected:
    Scene_Decoration* Spawn_Scene(Decoration_Def def)
    {
        return static_cast<Scene_Decoration*>(m_manager->Spawn(def));
    }
    static std::vector<bool> Shown(const Scene_Decoration& scene)
    {
        std::vector<bool> shown;
        for (u32 i = 0; i < scene.Get_Meshes().Get_Count(); ++i)
            shown.push_back(
                !static_cast<const Tridex_Mesh_Node_Impl_ST*>(scene.Get_Meshes().Get(i).m_mesh.Get())->Is_Hidden());
        return shown;
    }
    /// The rate the first blend animator runs at: its clock after one graph step of 0.05 s.
    float Blend_Rate(const Scene_Decoration& scene)
    {
        auto* animator = static_cast<Blend_Animator_Impl*>(scene.Get_Blend_Animator(0));
        const float before = animator->Player().Time();
        m_level->Update(0.05f);
        return (animator->Player().Time() - before) / 0.05f;
    }
};

TEST_F(Scene_Decoration_Test, The_Attribute_Ids_Are_Those_Of_Their_Names)
{
    EXPECT_EQ(Md5("item_name"), 0xF3B16CFBu);
    EXPECT_EQ(Md5("particle"), 0x22991858u);
}

TEST_F(Scene_Decoration_Test, Always_Active_Scene_Is_Instanced_With_Meshes_Blend_Animation_And_Locators)
{
    Decoration_Def def = Scene_Def("deco", Deco_Activate_Always);
    def.blend_asset_md5 = Md5("wave");
    def.blend_rate_min = 0.5f;
    def.blend_rate_max = 2.0f;
    def.draw_slot_override = 5;
    def.spawn_transform.m[12] = 10.0f;
    Scene_Decoration* scene = Spawn_Scene(def);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->Is_Active());
    EXPECT_EQ(Placed_Count(), 1u);
    ASSERT_EQ(scene->Get_Meshes().Get_Count(), 2u);
    EXPECT_EQ(Shown(*scene), (std::vector<bool>{true, true}));
    // Bounds: the union of the two meshes' boxes, each -1 .. 1 about its own node.
    ASSERT_TRUE(scene->Are_Bounds_Known());

    // The record's blend animation runs on the blend mesh at a rate drawn from [0.5, 2), looping.
    EXPECT_EQ(scene->Get_Blend_Mesh_Count(), 1u);
    ASSERT_EQ(scene->Get_Blend_Animator_Count(), 1u);
    const float rate = Blend_Rate(*scene);
    EXPECT_GE(rate, 0.5f);
    EXPECT_LT(rate, 2.0f);

    // The named locator became a child particle decoration by distance 7.5 at its world place;
    // the one without a particle name was refused.
    ASSERT_EQ(scene->Get_Particle_Child_Count(), 1u);
    const Decoration* child = m_manager->Find(scene->Get_Particle_Child(0));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Get_Kind(), Deco_Particle);
    EXPECT_EQ(child->Get_Def().asset_md5, Md5("spark"));
    EXPECT_EQ(child->Get_Def().activation_type, Deco_Activate_Distance);
    EXPECT_EQ(child->Get_Def().activation_distance, 7.5f);
    EXPECT_EQ(child->Get_Def().layer_idx, 2);
    EXPECT_EQ(child->Get_Def().Get_Position().x, 12.0f);
    EXPECT_EQ(child->Get_Def().Get_Position().y, 1.0f);
    EXPECT_EQ(m_particles.Count("effect"), 1u); // the child loads its effect
    EXPECT_TRUE(m_log->Contains(Log_Channel_Error, "misses the particle asset name attribute!"));

    // Sub-node and location.
    m_level->Update(0.0f);
    Vec3 sub{0, 0, 0};
    m_manager->Get_Sub_Location(sub, def.node_name_md5, Md5("sub_node"));
    EXPECT_EQ(sub.x, 15.0f);
    EXPECT_EQ(sub.y, 6.0f);
    Vec3 at{0, 0, 0};
    EXPECT_EQ(m_manager->Get_Location(at, def.node_name_md5).x, 10.0f);

    // Killing the scene takes its instance and its child with it.
    m_manager->Kill(def.node_name_md5);
    EXPECT_EQ(Placed_Count(), 0u);
    EXPECT_EQ(m_manager->Get_Count(), 0u);
}

TEST_F(Scene_Decoration_Test, Activating_Again_Replaces_The_Earlier_Instance)
{
    Decoration_Def def = Scene_Def("deco", Deco_Activate_Distance);
    def.activation_distance = 3.0f;
    Scene_Decoration* scene = Spawn_Scene(def);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(Placed_Count(), 0u); // nothing before the first activation
    for (int entry = 0; entry < 3; ++entry) {
        Step(0.0f, 0.0f);
        ASSERT_TRUE(scene->Is_Active());
        Step(50.0f, 0.0f);
        ASSERT_FALSE(scene->Is_Active());
    }
    // Deactivation keeps the scene; each new activation built it again over the old one.
    EXPECT_EQ(Placed_Count(), 1u);
    EXPECT_EQ(scene->Get_Meshes().Get_Count(), 2u);
    EXPECT_EQ(scene->Get_Particle_Child_Count(), 1u);
    EXPECT_EQ(m_manager->Get_Count(), 2u); // the scene and one child
}

TEST_F(Scene_Decoration_Test, Visibility_Subsets_And_Colours_Reach_The_Meshes)
{
    Scene_Decoration* scene = Spawn_Scene(Scene_Def("deco", Deco_Activate_Always));
    ASSERT_NE(scene, nullptr);
    const u32 id = Md5("deco");
    m_manager->Set_Visibility_Subset(id, 42); // no mesh has it
    EXPECT_EQ(Shown(*scene), (std::vector<bool>{false, false}));
    m_manager->Set_Visibility_Subset(id, 0);
    EXPECT_EQ(Shown(*scene), (std::vector<bool>{true, true}));
    m_manager->Set_Visibility(id, false);
    EXPECT_EQ(Shown(*scene), (std::vector<bool>{false, false}));
    m_manager->Set_Visibility_Subset(id, 0); // hidden stays hidden
    EXPECT_EQ(Shown(*scene), (std::vector<bool>{false, false}));
    m_manager->Set_Visibility(id, true);
    EXPECT_EQ(Shown(*scene), (std::vector<bool>{true, true}));

    m_manager->Set_Decoration_Alpha(id, 0.5f);
    for (u32 i = 0; i < 2; ++i) {
        const Decoration_Mesh& mesh = scene->Get_Meshes().Get(i);
        EXPECT_EQ(std::vector<float>(mesh.m_multiply, mesh.m_multiply + 4), (std::vector<float>{1, 1, 1, 0.5f}));
        EXPECT_EQ(std::vector<float>(mesh.m_add, mesh.m_add + 4), (std::vector<float>{0, 0, 0, 0}));
    }
    // With blend meshes the shader colours are only stored.
    const float multiply[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float add[4] = {1, 2, 3, 4};
    m_manager->Set_Decoration_Shader_Params(id, multiply, add);
    EXPECT_EQ(scene->Get_Meshes().Get(0).m_multiply[0], 1.0f);
    EXPECT_EQ(scene->Get_Stored_Multiply()[2], 0.3f);
}

TEST_F(Scene_Decoration_Test, Blend_Operations_Reach_Every_Animator)
{
    Decoration_Def def = Scene_Def("deco", Deco_Activate_Always);
    def.blend_asset_md5 = Md5("wave");
    Scene_Decoration* scene = Spawn_Scene(def);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->Get_Blend_Animator_Count(), 1u);
    auto* animator = static_cast<Blend_Animator_Impl*>(scene->Get_Blend_Animator(0));
    m_manager->Set_Blend_Animation_Time(def.node_name_md5, 0.2f);
    EXPECT_NEAR(animator->Player().Time(), 0.2f, 1e-6f);
    m_manager->Stop_Blend_Animation(def.node_name_md5);
    EXPECT_TRUE(animator->Player().Is_Paused());
    m_manager->Play_Blend_Animation(def.node_name_md5, 2.0f, false);
    EXPECT_FALSE(animator->Player().Is_Paused());
    EXPECT_NEAR(Blend_Rate(*scene), 2.0f, 1e-4f);
    // Not looping: it stops at the end instead of wrapping.
    m_level->Update(1.0f);
    EXPECT_NEAR(animator->Player().Time(), 0.4f, 1e-5f);
}

// Blend rate pairs: the rate used and whether the "insane" error is logged.
struct Rate_Case {
    float low;
    float high;
    bool insane;
    float min_rate;
    float max_rate;
};

class Blend_Rates : public Scene_Decoration_Test, public ::testing::WithParamInterface<Rate_Case> {};

TEST_P(Blend_Rates, Are_Drawn_Between_Their_Bounds_Or_Refused)
{
    const Rate_Case& c = GetParam();
    Decoration_Def def = Scene_Def("deco", Deco_Activate_Always);
    def.blend_asset_md5 = Md5("wave");
    def.blend_rate_min = c.low;
    def.blend_rate_max = c.high;
    Scene_Decoration* scene = Spawn_Scene(def);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->Get_Blend_Animator_Count(), 1u);
    const float rate = Blend_Rate(*scene);
    EXPECT_GE(rate, c.min_rate - 1e-4f);
    EXPECT_LE(rate, c.max_rate + 1e-4f);
    EXPECT_EQ(m_log->Contains(Log_Channel_Error, "Blend rate parameters are insane"), c.insane);
}

INSTANTIATE_TEST_SUITE_P(Table, Blend_Rates,
                         ::testing::Values(Rate_Case{0.5f, 2.0f, false, 0.5f, 1.9999f},
                                           Rate_Case{3.0f, 2.0f, true, 1.0f, 1.0f},
                                           Rate_Case{0.0f, 2.0f, false, 1.0f, 1.0f},
                                           Rate_Case{1.0f, 60.0f, true, 1.0f, 1.0f},
                                           Rate_Case{-1.0f, 2.0f, true, 1.0f, 1.0f}));

TEST_F(Scene_Decoration_Test, Missing_Scenes_And_Animations_Are_Logged_And_Built_With_What_Was_Found)
{
    Decoration_Def missing = Scene_Def("gone", Deco_Activate_Always);
    missing.asset_md5 = Md5("no_such_scene");
    Scene_Decoration* empty = Spawn_Scene(missing);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(m_log->Contains(Log_Channel_Error, "Requested scene <<unknown>> was not found in any resource sets"));
    EXPECT_EQ(empty->Get_Meshes().Get_Count(), 0u);
    EXPECT_FALSE(empty->Are_Bounds_Known());

    Decoration_Def unknown = Scene_Def("deco", Deco_Activate_Always);
    unknown.blend_asset_md5 = Md5("no_such_animation");
    Scene_Decoration* scene = Spawn_Scene(unknown);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(m_log->Contains(Log_Channel_Error, "Tried to apply blend animation, but no animation resource was loaded"));
    EXPECT_EQ(scene->Get_Blend_Animator_Count(), 0u);
    EXPECT_EQ(scene->Get_Meshes().Get_Count(), 2u);
}

TEST_F(Scene_Decoration_Test, Without_A_Record_Animation_Each_Blend_Mesh_Plays_Its_Own)
{
    Scene_Decoration* scene = Spawn_Scene(Scene_Def("deco", Deco_Activate_Always));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->Get_Blend_Animator_Count(), 1u);
    EXPECT_TRUE(m_log->Contains("Applying animation '<unknown>'"));
    EXPECT_NEAR(Blend_Rate(*scene), 1.0f, 1e-5f);
}

TEST_F(Scene_Decoration_Test, Unbounded_Scenes_Are_Never_Culled_And_Bounds_Follow_The_Position)
{
    Decoration_Def def = Scene_Def("deco", Deco_Activate_Active_Area);
    def.unbounded_bounds = true;
    def.spawn_transform.m[12] = 100.0f;
    Scene_Decoration* scene = Spawn_Scene(def);
    ASSERT_NE(scene, nullptr);
    scene->Activate();
    AA_Box box;
    scene->Get_Meshes().Get(0).m_mesh->Get_Local_Bounds(box);
    EXPECT_EQ(box.m_min.x, -10000.0f);
    EXPECT_EQ(box.m_max.z, 10000.0f);
    // The step moves the scene's bounds to its place and gives them to its view object.
    Step(500.0f, 0.0f);
    const Entity_View* view = scene->Get_View();
    ASSERT_NE(view, nullptr);
    const JQZ_ORVO::AA_Box_2D& bounds = scene->Get_Bounds();
    EXPECT_EQ(view->m_box.min_x, bounds.min_x + 100.0f);
    EXPECT_EQ(view->m_box.max_y, bounds.max_y);
}

} // namespace
