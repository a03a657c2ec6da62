// A generator tree over a scene with a fruit node: the fruit named there is made once, as the tree's
// child, and hangs on its node wherever the tree stands; a collectable fruit does not float off it.
#include "Proto_Test_Support.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Generator_Tree.h"

#include <memory>

using namespace Proto_Test;
using JQZ_ORVO::Vec2;

namespace {

// "tree" is a generator tree; the fruit its scene names ("tag_node") is a collectable.
class Tree_Factory : public Entity_Factory {
public:
    Entity_Base* Create_Entity(u32 def_id, u32 obj_id, const Vec2& position, float rotation) override
    {
        if (def_id == Md5("tree"))
            return new Generator_Tree(obj_id, position, rotation);
        if (def_id == Md5("tag_node"))
            return new Collectable_Obj(obj_id, position, rotation);
        return nullptr;
    }
};

class Tree_Fruit_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        m_level_services.collision = m_collision.Get();
        m_level_services.protoscenes = this;
        Create_Event_Manager(m_events, false);
        Set_Event_Managers(m_events.Get(), nullptr);
        m_level_services.events = m_events.Get();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_factory);
    }
    void TearDown() override
    {
        m_entities.reset();
        Set_Event_Managers(nullptr, nullptr);
        m_events.Reset();
        Proto_Fixture::TearDown();
    }
    // proto_a is also the tree's scene: its node tagged "tag_node" at (2, 1) names the fruit.
    std::string Description() override
    {
        std::string s = Proto_A_Description();
        const std::string entry = "  entry 0 \"proto_a\" scene\n";
        s.insert(s.find(entry) + entry.size(), "  entry 0 id:0x8F6457C2 scene\n");
        return s;
    }

    JQZ_ORVO::Owner_Ptr<Event_Manager> m_events;
    Tree_Factory m_factory;
    Level_Services m_level_services;
    std::unique_ptr<Entity_Manager> m_entities;
};

} // namespace

TEST_F(Tree_Fruit_Test, The_Fruit_Is_Made_Once_As_The_Trees_Child_And_Hangs_On_Its_Node)
{
    auto* tree = static_cast<Generator_Tree*>(m_entities->Create_Entity(Md5("tree"), Vec2{10.0f, -4.0f}, 0.0f, 0xFFFFu));
    ASSERT_NE(nullptr, tree);
    m_entities->Initialize();
    ASSERT_TRUE(tree->Has_Proto());
    ASSERT_EQ(1u, tree->Get_Child_Count()) << "one fruit node, one fruit";
    auto* fruit = dynamic_cast<Collectable_Obj*>(tree->Get_Child(0));
    ASSERT_NE(nullptr, fruit);
    EXPECT_TRUE(fruit->Has_Parent()) << "the tree's child has a parent";

    // Both stepped, the fruit after the tree: it stays on its node, not floating about the trunk.
    for (int i = 0; i < 90; ++i) {
        tree->Update_Transform();
        m_level->Update(0.0f);
        tree->Update(1.0f / 60.0f);
        fruit->Update(1.0f / 60.0f);
    }
    EXPECT_FLOAT_EQ(12.0f, fruit->Get_Position().x);
    EXPECT_FLOAT_EQ(-3.0f, fruit->Get_Position().y);

    // The tree moved: the fruit goes with its node.
    tree->Set_Position({-5.0f, 0.0f});
    tree->Update_Transform();
    m_level->Update(0.0f);
    tree->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(-3.0f, fruit->Get_Position().x);
    EXPECT_FLOAT_EQ(1.0f, fruit->Get_Position().y);
}
