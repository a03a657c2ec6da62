// A node of the last boss's wheel plays its scene's blend animation of its own name, looped, and
// starts it again from its beginning when it has stood still for more than 1.2 s.
#include "Proto_Test_Support.h"

#include "Animations/Blend_Animator.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Proto/Attached_Obj.h"

#include "Blend_Test_Block.h"
#include "Weight_Keeping_Blend_Object.h"

#include <memory>
#include <vector>

using namespace Proto_Test;
using JQZ_ORVO::Owner_Ptr;

namespace {

constexpr float Node_Step = 1.0f / 60.0f;

class Chaos_Node_Blend_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        Set_Event_Managers(&m_events, &m_system_events);
        s_test = this;
        Set_Attached_Blend_Finder(&Finder);
    }
    void TearDown() override
    {
        m_node.reset();
        Set_Attached_Blend_Finder(nullptr);
        s_test = nullptr;
        m_targets.clear();
        Set_Event_Managers(nullptr, nullptr);
        Proto_Fixture::TearDown();
    }
    // "proto_a" under the node's scene id.
    std::string Description() override
    {
        std::string s = Proto_A_Description();
        const std::string from = "entry 0 \"proto_a\" scene";
        s.replace(s.find(from), from.size(), "entry 0 id:" + Hex(Chaos_Node::scene_id) + " scene");
        return s;
    }

    // Every animation the node asks for; the one of its scene's name among the global resources is
    // a real animator over a weight-keeping blend mesh.
    static void Finder(Owner_Ptr<Blend_Animator>& out, Protoscene_Helper& proto, u32 id, bool global)
    {
        Chaos_Node_Blend_Test& t = *s_test;
        t.m_asked.push_back(id);
        if (id != Chaos_Node::scene_id || !global || proto.Get_Root_Transform_Node() == nullptr)
            return;
        Animate_Weight_Keeping_Mesh(out, proto.Get_Root_Transform_Node()->Get_System_Id(), t.m_block, t.m_targets);
    }

    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds - 0.5f * Node_Step; t += Node_Step) {
            m_node->Update(Node_Step);
            m_level->Update(Node_Step);
        }
    }
    float Weight() const { return m_targets.at(0)->m_weights.empty() ? -1.0f : m_targets.at(0)->m_weights[0]; }

    static inline Chaos_Node_Blend_Test* s_test = nullptr;
    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    Blend_Test_Block m_block;
    std::vector<std::unique_ptr<Weight_Keeping_Blend_Object>> m_targets;
    std::vector<u32> m_asked;
    std::unique_ptr<Chaos_Node> m_node;
};

} // namespace

TEST_F(Chaos_Node_Blend_Test, The_Node_Loops_Its_Scenes_Animation_And_Restarts_It_After_Standing_Still)
{
    m_node = std::make_unique<Chaos_Node>(0x45, JQZ_ORVO::Vec2{0.0f, 0.0f}, 0.0f);
    m_node->Set_Level(&m_scene_level);
    m_node->Initialize();
    ASSERT_TRUE(m_node->Has_Proto());
    ASSERT_EQ(m_asked, std::vector<u32>{Chaos_Node::scene_id});
    Blend_Animator* animation = m_node->Get_Blend_Animation();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->Is_Playing());

    // 0.4 s long: after a second and a quarter it has wrapped and still runs.
    Run(1.25f);
    EXPECT_TRUE(animation->Is_Playing()) << "looped";
    EXPECT_NEAR(Weight(), 10.0f + 40.0f * (0.05f / 0.4f), 2.0f) << "a twentieth of a second into its fourth round";

    // Held still: it stays where it stood for 1.2 s, then starts again from its beginning.
    animation->Set_Time(0.2f);
    animation->Pause();
    Run(1.0f);
    EXPECT_FALSE(animation->Is_Playing());
    EXPECT_NEAR(Weight(), 30.0f, 1e-3f);
    Run(0.25f);
    EXPECT_TRUE(animation->Is_Playing()) << "restarted after 1.2 s standing still";
    EXPECT_LT(Weight(), 30.0f) << "from its beginning";
}

TEST_F(Chaos_Node_Blend_Test, A_Node_Whose_Scene_Has_No_Animation_Plays_None)
{
    Set_Attached_Blend_Finder(nullptr);
    m_node = std::make_unique<Chaos_Node>(0x46, JQZ_ORVO::Vec2{0.0f, 0.0f}, 0.0f);
    m_node->Set_Level(&m_scene_level);
    m_node->Initialize();
    EXPECT_EQ(m_node->Get_Blend_Animation(), nullptr);
    Run(2.0f);
}
