// A node on the last boss's wheel is found by the players' attacks through its own hit box, which
// follows it round the wheel and goes when the node dies; a platform's square grid is made in the
// level's render world.
#include "Object_Test_Support.h"
#include "Recording_Test_Device.h"

#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Entities/Bosses/Boss_Chaos.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Gfx_Effects/Attracted_Texture.h"

#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"

#include <gtest/gtest.h>

#include <vector>

using namespace JQZ_ORVO;
using namespace Object_Test;

namespace {

// The plain entity stands in for the boss. The factory builds the same entity for any id without a
// case of its own, so the value only has to differ from the three part ids.
constexpr u32 plain_definition = 3;
constexpr u32 platform_definition = 0x358A1FFBu;

// The tests static_cast what Make returns, so each case must build exactly the class its test
// casts to; a changed pairing would not be caught at run time.
class Node_Factory : public Entity_Factory {
public:
    Entity_Base* Create_Entity(u32 def_id, u32 obj_id, const Vec2& position, float rotation) override
    {
        switch (def_id) {
        case Chaos_Node::beam_definition: return new Chaos_Beam(obj_id, position, rotation);
        case Boss_Chaos::node_definition: return new Chaos_Node(obj_id, position, rotation);
        case platform_definition: return new Chaos_Platform(obj_id, position, rotation);
        // An unlisted id gives a plain entity instead of null, and that entity is given
        // plain_definition whatever id was asked for.
        default: return new Level_Obj_Entity(static_cast<s32>(plain_definition), obj_id, position, rotation, 0);
        }
    }
};

class Chaos_Node_Hit_Test : public Object_Fixture {
protected:
    void SetUp() override
    {
        Object_Fixture::SetUp();
        // This follows the base set-up so that the manager left in m_entities is the one that
        // builds through m_nodes.
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_nodes);
    }
    void TearDown() override
    {
        // The swing was made in the fixture's collision world, so its reference is dropped before
        // the base tears down. Left to the member's destructor, it would be held until after the
        // base TearDown had run.
        m_swing.Reset();
        Object_Fixture::TearDown();
    }
    // Creates an entity and brings it to life by hand, first Initialize and then Screen_Activate,
    // since no level does it here. Callers get the entity already active and only have to set a
    // parent or a position.
    Entity_Base* Make(u32 definition, const Vec2& at)
    {
        Entity_Base* entity = m_entities->Create_Entity(definition, at, 0.0f, 0xFFFFu);
        EXPECT_NE(entity, nullptr);
        entity->Initialize();
        entity->Screen_Activate();
        return entity;
    }
    // A player's swing: a small attack box at a point, as the attack handler makes them.
    void Swing_At(const Vec2& at)
    {
        // The box is made on the first call and kept, so later calls only move it. A test can
        // therefore swing at several points without old boxes staying behind to add overlaps.
        if (!m_swing) {
            Create_Collision_Object(m_swing, group_player_attack, nullptr, m_level_services.collision);
            ASSERT_TRUE(m_swing);
            m_swing->Set_Box_Size(0.5f, 0.5f);
            m_swing->Enable();
        }
        m_swing->Set_Transform(at, 0.0f);
    }
    // Which entities the swing overlaps after a collision step.
    std::vector<Entity_Base*> Struck()
    {
        // The overlap list is read only after a step and a report, so a transform set just before
        // by Swing_At or by the node's update is what counts. The list holds every group, hence
        // the filter below.
        m_collision->Step(Player_Test::Step);
        m_collision->Report_Overlaps();
        std::vector<Entity_Base*> out;
        for (Collision_Object* const* it = m_swing->Overlaps_Begin(); it != m_swing->Overlaps_End(); ++it)
            if ((*it)->Get_Group() == group_enemy_part)
                out.push_back((*it)->Get_Owner());
        return out;
    }

    // The entity manager keeps building through this factory's address, so the factory must stay
    // alive as long as entities are made.
    Node_Factory m_nodes;
    Ref_Ptr<Collision_Object> m_swing;
};

TEST_F(Chaos_Node_Hit_Test, A_Swing_Reaches_The_Node_Through_Its_Hit_Box_Wherever_The_Wheel_Puts_It)
{
    Entity_Base* boss = Make(plain_definition, {0.0f, 0.0f});
    auto* node = static_cast<Chaos_Node*>(Make(Boss_Chaos::node_definition, {0.0f, 10.0f}));
    // The parent gives the node the centre its frame turns about. Both tests put the boss at the
    // origin, so positions on the wheel can be read straight from the node's coordinates.
    node->Set_Parent(*boss);
    ASSERT_NE(node->Get_Collision_Object(), nullptr) << "the node has a hit box";
    EXPECT_EQ(node->Get_Collision_Object()->Get_Group(), group_enemy_part);
    EXPECT_NE(node->Get_Proto(), nullptr) << "the node has its scene";

    struct Case {
        const char* name;
        Vec2 node;
        Vec2 swing;
        bool struck;
    };
    // The box is 2 x 2 about a point one unit below the node (in its own turned frame).
    const Case cases[] = {
        {"on the node, above the boss", {0.0f, 10.0f}, {0.0f, 9.5f}, true},
        {"the box's lower edge", {0.0f, 10.0f}, {0.0f, 8.2f}, true},
        {"below the box", {0.0f, 10.0f}, {0.0f, 7.0f}, false},
        {"beside it", {0.0f, 10.0f}, {3.0f, 9.0f}, false},
        {"moved round the wheel", {10.0f, 0.0f}, {9.5f, 0.0f}, true},
        {"where it was before the move", {10.0f, 0.0f}, {0.0f, 9.0f}, false},
    };
    // One node and one swing serve all the cases in order. At (0, 10) the box is centred on (0, 9)
    // and covers y 8 to 10, so a swing at y 8.2 lands and one at y 7 does not. At (10, 0) the
    // centre has turned to (9, 0), which the swing at (9.5, 0) reaches, while the old centre (0,
    // 9) is now empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position is set before both updates, so the hit box has followed the node by the
        // time Struck steps the collision.
        node->Set_Position(c.node);
        node->Update(Player_Test::Step);
        node->Update_Graphics(Player_Test::Step);
        Swing_At(c.swing);
        const std::vector<Entity_Base*> struck = Struck();
        EXPECT_EQ(struck.size(), c.struck ? 1u : 0u);
        // The size check above does not end the test when it fails, so an empty list has to be
        // kept away from struck[0].
        if (!struck.empty()) {
            EXPECT_EQ(struck[0], node);
        }
    }
}

TEST_F(Chaos_Node_Hit_Test, A_Dying_Node_Takes_No_More_Swings)
{
    Entity_Base* boss = Make(plain_definition, {0.0f, 0.0f});
    auto* node = static_cast<Chaos_Node*>(Make(Boss_Chaos::node_definition, {0.0f, 10.0f}));
    node->Set_Parent(*boss);
    node->Update_Graphics(Player_Test::Step);
    Swing_At({0.0f, 9.5f});
    // The living node must be struck first; otherwise the empty result at the end would prove
    // nothing.
    ASSERT_EQ(Struck().size(), 1u);
    Damage_Info lethal{};
    // One point more than the current health kills the node whatever health it starts with.
    lethal.m_damage = node->Get_Health() + 1.0f;
    node->Apply_Damage(lethal);
    node->On_Death(lethal);
    // The swing has not moved since the first hit, so only the death can have emptied the list.
    EXPECT_TRUE(Struck().empty());
}

TEST_F(Chaos_Node_Hit_Test, A_Platforms_Grid_Is_Made_In_The_Levels_Render_World)
{
    // Offers a gameplay level and nothing else: no scene stream, and each scene lookup leaves the
    // handle empty. A mesh on the platform can then only come from the level itself.
    class Level_Source : public Protoscene_Source {
    public:
        Level_Source()
            : m_level(JQZ_Ombrelite_Jul_2007::Get_Component_Id_Registry().New_Id(),
                      JQZ_Ombrelite_Jul_2007::AA_Box{{-500, -500, -500}, {500, 500, 500}})
        {
        }
        JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Scene_Stream() override { return nullptr; }
        JQZ_Ombrelite_Jul_2007::Level* Get_Gameplay_Level() override { return &m_level; }
        void Find_Scene(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, u32, bool) override { out.Reset(); }
        JQZ_Ombrelite_Jul_2007::Level m_level;
    };
    Test_Device::Recording_Device device;
    // The device is created before the level and released after the inner scope has destroyed it,
    // so whatever the grid makes has a device for its whole life.
    ASSERT_EQ(D3D_OK, device.Create());
    {
        Level_Source source;
        m_level_services.protoscenes = &source;
        auto* platform = static_cast<Chaos_Platform*>(Make(platform_definition, {0.0f, 0.0f}));
        ASSERT_NE(platform->Get_Texture(), nullptr);
        EXPECT_NE(platform->Get_Texture()->Get_Mesh(), nullptr);
        // The order matters: the entities go first, while the level their grid was made in still
        // exists, and then the services forget the source before it leaves scope.
        m_entities.reset();
        m_level_services.protoscenes = nullptr;
    }
    device.Release();
    // Outside a level there is nothing to draw in, and nothing breaks.
    m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_nodes);
    auto* bare = static_cast<Chaos_Platform*>(Make(platform_definition, {0.0f, 0.0f}));
    // The texture object exists even without a source of levels; only its mesh is missing.
    ASSERT_NE(bare->Get_Texture(), nullptr);
    EXPECT_EQ(bare->Get_Texture()->Get_Mesh(), nullptr);
}

} // namespace
