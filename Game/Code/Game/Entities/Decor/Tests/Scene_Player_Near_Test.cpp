// Tests of a scene decoration's step with an animation script: the player-near reaction once per
// approach of any player, and the animation switched off by the camera's distance.
#include "Decor_Test_Support.h"

#include <gtest/gtest.h>

using namespace Decor_Test;

namespace {

class Scene_Player_Near_Test : public Decor_Fixture {
protected:
    std::string Description() override { return Anim_Deco_Scene_Description(); }

    Scene_Decoration* Spawn_Scene(float z, float shutdown_override)
    {
        Decoration_Def def = Scene_Def("deco", Deco_Activate_Always);
        def.reaction_particle_asset_md5 = Md5("dust");
        def.spawn_transform.m[14] = z;
        def.animation_shutdown_distance_override = shutdown_override;
        auto* scene = static_cast<Scene_Decoration*>(m_manager->Spawn(def));
        EXPECT_NE(scene, nullptr);
        EXPECT_NE(scene->Get_Anim_Script(), nullptr);
        return scene;
    }
    // The number of "player_near" actions the script has seen, after one level update; -1 when
    // the script did not run.
    float Near_Count(const Scene_Decoration& scene)
    {
        m_level->Update(1.0f / 60.0f);
        const DG_Anim_Script_Component* anim = scene.Get_Anim_Script();
        for (u32 i = 0; anim != nullptr && i < anim->Get_Event_Count(); ++i)
            if (anim->Get_Events()[i].m_id == 502)
                return anim->Get_Events()[i].m_value;
        return -1.0f;
    }
};

TEST_F(Scene_Player_Near_Test, Any_Player_Within_Half_A_Unit_Reacts_Once_Per_Approach)
{
    Scene_Decoration* scene = Spawn_Scene(0.0f, -1.0f);
    ASSERT_NE(scene, nullptr);
    const std::vector<float> camera = {0.0f, 0.0f, -74.0f};
    Step_With({10.0f, 0.0f}, camera);
    EXPECT_EQ(Near_Count(*scene), 0.0f);
    EXPECT_FALSE(scene->Is_Player_Near());

    // Steps of the approach: the players' positions, then the reactions and the near flag.
    struct Point {
        std::vector<float> players;
        float reactions;
        bool near;
    };
    const Point walk[] = {
        {{0.49f, 0.0f}, 1, true},               // the first player comes within 0.5
        {{0.0f, 0.3f}, 1, true},                // still near: nothing again
        {{10.0f, 0.0f, 0.1f, 0.0f}, 1, true},   // the first leaves while the second is near
        {{10.0f, 0.0f, 0.5f, 0.0f}, 1, false},  // exactly 0.5 away is not near
        {{10.0f, 0.0f, 0.0f, -0.2f}, 2, true},  // a new approach
    };
    for (const Point& p : walk) {
        Step_With(p.players, camera);
        EXPECT_EQ(m_particles.Count("one_shot"), static_cast<size_t>(p.reactions));
        EXPECT_EQ(Near_Count(*scene), p.reactions);
        EXPECT_EQ(scene->Is_Player_Near(), p.near);
    }
    const Particle_Recorder::Call& call = m_particles.m_calls.back();
    EXPECT_EQ(call.id, Md5("dust"));
    EXPECT_EQ(call.layer, 2);
    EXPECT_EQ(call.slot, -1);
}

// A scene's depth, its override and the camera's distance in x and y: whether it animates.
struct Shutdown_Case {
    float z;
    float override_distance;
    float camera_x;
    bool animates;
};

class Animation_Shutdown : public Scene_Player_Near_Test, public ::testing::WithParamInterface<Shutdown_Case> {};

TEST_P(Animation_Shutdown, Stops_Far_Scenery_By_Its_Depth_Or_Override)
{
    const Shutdown_Case& c = GetParam();
    Scene_Decoration* scene = Spawn_Scene(c.z, c.override_distance);
    ASSERT_NE(scene, nullptr);
    Step_With({100.0f, 100.0f}, {c.camera_x, 0.0f, -74.0f});
    m_level->Update(1.0f / 60.0f); // a script's first update runs in any case
    scene->Get_Anim_Script()->Clear_Events();
    EXPECT_EQ(Near_Count(*scene) >= 0.0f, c.animates);
    EXPECT_EQ(m_manager->Check_Anim_Event(Md5("deco"), 502), c.animates);
}

INSTANTIATE_TEST_SUITE_P(Table, Animation_Shutdown,
                         ::testing::Values(Shutdown_Case{-5.0f, -1.0f, 29.9f, true},
                                           Shutdown_Case{-5.0f, -1.0f, 30.0f, false},
                                           Shutdown_Case{20.0f, -1.0f, 89.9f, true},
                                           Shutdown_Case{20.0f, -1.0f, 90.0f, false},
                                           Shutdown_Case{0.0f, 5.0f, 4.9f, true},
                                           Shutdown_Case{0.0f, 5.0f, 5.0f, false},
                                           Shutdown_Case{20.0f, 0.0f, 60.0f, true}));

} // namespace
