// Enemies over a real packed scene: a dual figure shows the look of its alignment, a definition's
// mesh box size reaches every mesh, and limbs are found (and faded) by their mesh ids.
#include "Game/Entities/Proto/Tests/Proto_Test_Support.h"
#include "World_Fixture.h"

#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Scenery/Tridex_Mesh_Node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace JQZ_ORVO;
using Proto_Test::Hex;
using Proto_Test::Md5;

namespace {

// The scene's two meshes: mesh 0 is the "arm", in the "dark" look; mesh 1 the "body", in the "light".
const char k_Scene_Definitions[] = R"(
    local function def(name, extra)
        local d = { actor_type = name, protoscene_id = "proto_a", move_mode = MOVE_MODE_NONE, health = 2,
            has_changing_dir_anim = false, flow_align = FLOW_ALIGN_LIGHT,
            __main_actor_def__ = { Init = function() end, Update = function() end } }
        for k, v in pairs(extra) do d[k] = v end
        ACTOR_Register_Def(d)
    end
    def("twin", { has_dual_identity = true })
    def("single", { has_dual_identity = false })
    def("tall", { mesh_bb_size = 3, scale = Vec3(2, 2, 2) })
    def("limbed", { limb_ids = { "arm" } })
)";

// Joins two fixtures: one reads the packed scene, the other runs the entities. The fixture itself
// is the services' source of scenes, so an enemy made in the world gets its scene from here.
class Enemy_Scene_Test : public Proto_Test::Proto_Fixture, protected Actor_Test::World {
protected:
    void SetUp() override
    {
        // The scene side comes first, since its collision manager goes into the services, and the
        // services are filled before the world opens on them.
        Proto_Fixture::SetUp();
        m_level_services.protoscenes = this;
        m_level_services.collision = m_collision.Get();
        Open_World();
        Build_World(k_Scene_Definitions);
    }
    void TearDown() override
    {
        // The world closes while the fixture that supplies its scenes is still set up.
        Close_World();
        Proto_Fixture::TearDown();
    }

    // Edits the text of the stock scene so that its meshes and subsets carry hashed names: mesh
    // ids 7 and 8 become "arm" and "body", and subsets 3 and 5 become "dark" and "light". The
    // definitions can then refer to them by name.
    std::string Description() override
    {
        std::string s = Proto_Test::Proto_A_Description();
        const auto swap = [&s](const std::string& from, const std::string& to) {
            const size_t at = s.find(from);
            // Fails here if the stock description no longer has the expected text, instead of
            // leaving a scene without the names.
            ASSERT_NE(at, std::string::npos) << from;
            s.replace(at, from.size(), to);
        };
        // The attribute in front of the number keeps a swap from hitting the same number somewhere
        // else in the text.
        const std::string mesh = Hex(Proto_Test::Mesh_Id_Attribute) + " 1 ";
        const std::string subset = Hex(Proto_Test::Subset_Attribute) + " 1 ";
        swap(mesh + Hex(7), mesh + Hex(Md5("arm")));
        swap(subset + Hex(3), subset + Hex(Md5("dark")));
        swap(mesh + Hex(8), mesh + Hex(Md5("body")));
        swap(subset + Hex(5), subset + Hex(Md5("light")));
        return s;
    }

    // An enemy of the definition, initialized and on screen (so its scene shows).
    Actor_Enemy* Spawn(const char* definition)
    {
        // The cast gives null both when nothing was created and when the definition made something
        // other than an enemy.
        auto* enemy = dynamic_cast<Actor_Enemy*>(m_entities->Create_Entity(Md5(definition), Vec2{0.0f, 0.0f}, 0.0f, 0xFFFFu));
        EXPECT_NE(enemy, nullptr);
        if (enemy == nullptr)
            return nullptr;
        m_entities->Initialize();
        // Brings the enemy on screen by hand, as no view is moved over it here.
        enemy->Screen_Activate();
        EXPECT_NE(enemy->Get_Proto(), nullptr);
        EXPECT_EQ(enemy->Get_Proto()->Get_Mesh_Data().Get_Count(), 2u) << "the scene was not read";
        return enemy;
    }

};

// The figure's alignment is matched against the subset names. LIGHT leaves the body, DARK the arm,
// and NEUTRAL matches neither, so both are hidden. Without has_dual_identity the alignment plays
// no part and both meshes show.
TEST_F(Enemy_Scene_Test, A_Dual_Figure_Shows_The_Look_Of_Its_Alignment)
{
    struct Case {
        const char* definition;
        s32 alignment;
        bool arm_shown, body_shown; ///< the dark and the light mesh
    };
    const Case cases[] = {
        {"twin", Flow_Align::LIGHT, false, true},
        {"twin", Flow_Align::DARK, true, false},
        {"twin", Flow_Align::NEUTRAL, false, false},
        {"single", Flow_Align::DARK, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.definition) + " " + std::to_string(c.alignment));
        Actor_Enemy* enemy = Spawn(c.definition);
        ASSERT_NE(enemy, nullptr);
        ASSERT_EQ(enemy->Get_Proto()->Get_Mesh_Data().Get_Count(), 2u);
        // Sets the value directly, without an event, and the meshes must follow at once: nothing
        // is dispatched before they are read.
        enemy->Set_Flow_Align_Raw(c.alignment);
        const Proto_Mesh_Set& meshes = enemy->Get_Proto()->Get_Mesh_Data();
        EXPECT_EQ(meshes.Is_Entry_Shown(0), c.arm_shown);
        EXPECT_EQ(meshes.Is_Entry_Shown(1), c.body_shown);
        enemy->Kill();
    }
}

// The size works as a half extent: 3 times the scale of 2 is 6, so the box runs from -6 to 6 on
// the sides checked.
TEST_F(Enemy_Scene_Test, The_Definitions_Mesh_Box_Size_Reaches_Every_Mesh_Scaled)
{
    Actor_Enemy* plain = Spawn("single");
    Actor_Enemy* tall = Spawn("tall");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(tall, nullptr);
    ASSERT_EQ(tall->Get_Proto()->Get_Mesh_Data().Get_Count(), 2u);
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        JQZ_Ombrelite_Jul_2007::AA_Box box;
        tall->Get_Proto()->Get_Mesh_Data().Get_Entry(i).m_mesh.Get()->Get_Local_Bounds(box);
        // 3 times the x scale of 2.
        EXPECT_EQ(box.m_min.x, -6.0f);
        EXPECT_EQ(box.m_max.y, 6.0f);
        EXPECT_EQ(box.m_max.z, 6.0f);
        JQZ_Ombrelite_Jul_2007::AA_Box own;
        // Without this check the test could pass on a mesh whose own box happened to reach 6.
        plain->Get_Proto()->Get_Mesh_Data().Get_Entry(i).m_mesh.Get()->Get_Local_Bounds(own);
        EXPECT_NE(own.m_max.x, 6.0f) << "without a size the mesh keeps its own box";
    }
}

// Follows one limb from its untouched state, through the request to fade and the death that sets
// the fade going, to the changed factors. The body is watched too, to show that the fade picks
// meshes by id.
TEST_F(Enemy_Scene_Test, Limbs_Start_Unmarked_And_Fade_By_Their_Mesh_Ids)
{
    Actor_Enemy* enemy = Spawn("limbed");
    ASSERT_NE(enemy, nullptr);
    const Proto_Mesh_Set& meshes = enemy->Get_Proto()->Get_Mesh_Data();
    ASSERT_EQ(meshes.Get_Count(), 2u);
    // Ties entry 0 to the arm, which the index checks below depend on.
    ASSERT_EQ(meshes.Get_Entry(0).m_mesh_id, Md5("arm"));
    EXPECT_FALSE(meshes.Get_Entry(0).m_override);
    EXPECT_EQ(meshes.Get_Entry(0).m_multiply[0], 1.0f);
    // Called before the killing hit; the fade is seen after the death.
    enemy->Fade_Limbs(1.0f);
    Damage_Info kill{};
    // More than the definition's health of 2, so this single hit kills.
    kill.m_damage = 10.0f;
    kill.m_reserved_id = -1;
    kill.m_attacker_id = 0xFFFF;
    kill.m_attack_type = 1;
    kill.m_flow_align = 3;
    enemy->Receive_Damage(kill);
    ASSERT_TRUE(enemy->Is_Death_Fading());
    // Thirty steps of 1/60 make half a second, enough for the last factor to have dropped below
    // its starting value.
    for (int i = 0; i < 30; ++i)
        enemy->Update(1.0f / 60.0f);
    EXPECT_TRUE(meshes.Get_Entry(0).m_override);
    EXPECT_LT(meshes.Get_Entry(0).m_multiply[3], 1.0f) << "the arm fades";
    EXPECT_FALSE(meshes.Get_Entry(1).m_override) << "the body is no limb";
}

} // namespace
