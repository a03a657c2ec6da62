// Tests of an attached object's blend animation: the animator drives the weights of a blend mesh
// through the script's play, pause, looping and time calls, and the light/dark pair swaps looks
// and carries the playing animation over.
#include "Proto_Test_Support.h"

#include "Animations/Blend_Animator.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Core/Entity_Base.h"

#include "Attached_Test_Support.h"
#include "Blend_Test_Block.h"
#include "Weight_Keeping_Blend_Object.h"

#include <memory>
#include <vector>

using namespace Proto_Test;
using JQZ_Core_Dec_2005::Blend_Animation_Data;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using Attached_Test::Recording_Animator;

namespace {

class Blend_Carrier : public Entity_Base {
public:
    Blend_Carrier() : Entity_Base(1, {0.0f, 0.0f}, 0.0f, 0) {}
};

struct Finder_Call {
    Protoscene_Helper* proto;
    u32 id;
    bool global;
};

class Attached_Blend_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        m_owner.Set_Level(&m_scene_level);
        Set_Event_Managers(&m_events, &m_system_events);
        s_test = this;
        Set_Attached_Blend_Finder(&Finder);
    }
    void TearDown() override
    {
        Set_Attached_Blend_Finder(nullptr);
        s_test = nullptr;
        m_targets.clear();
        Set_Event_Managers(nullptr, nullptr);
        Proto_Fixture::TearDown();
    }

    // Makes a real animator over a recording blend mesh in the protoscene's graph, or a recording
    // animator when m_record is set.
    static void Finder(Owner_Ptr<Blend_Animator>& out, Protoscene_Helper& proto, u32 id, bool global)
    {
        Attached_Blend_Test& t = *s_test;
        t.m_finder_calls.push_back({&proto, id, global});
        const u32 system_id = proto.Get_Root_Transform_Node()->Get_System_Id();
        if (t.m_record) {
            auto* animator = new Recording_Animator(system_id, id);
            t.m_recorders.push_back(animator);
            out.Reset(animator);
            return;
        }
        Animate_Weight_Keeping_Mesh(out, system_id, t.m_block, t.m_targets);
    }

    static inline Attached_Blend_Test* s_test = nullptr;
    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    Blend_Carrier m_owner;
    Blend_Test_Block m_block;
    bool m_record = false;
    std::vector<Finder_Call> m_finder_calls;
    std::vector<std::unique_ptr<Weight_Keeping_Blend_Object>> m_targets;
    std::vector<Recording_Animator*> m_recorders;
};

} // namespace

TEST_F(Attached_Blend_Test, The_Script_Calls_Drive_The_Blend_Weights)
{
    Attached_Obj_Info info;
    info.proto_md5 = Md5("proto_a");
    info.blend_anim_id = Md5("wobble");
    info.global_blend_anim = false;
    Attached_Obj object(&m_owner, info);
    ASSERT_EQ(m_finder_calls.size(), 1u);
    EXPECT_EQ(m_finder_calls[0].proto, object.Get_Proto());
    EXPECT_EQ(m_finder_calls[0].id, Md5("wobble"));
    EXPECT_FALSE(m_finder_calls[0].global);
    ASSERT_NE(object.Get_Animator(), nullptr);
    const std::vector<float>& weights = m_targets[0]->m_weights;

    // Time as a fraction of the 0.4 s length, clamped; targets 9 and 7 get channels 9 and 7.
    object.Pause_Blend_Anim();
    struct Case {
        float fraction;
        std::vector<float> expected;
    };
    for (const Case& k : {Case{0.5f, {30.0f, 2.0f}}, Case{-1.0f, {10.0f, 0.0f}}, Case{3.0f, {50.0f, 4.0f}},
                          Case{0.25f, {20.0f, 1.0f}}}) {
        object.Set_Blend_Anim_Time(k.fraction);
        m_level->Update(0.05f); // paused: the time does not move
        EXPECT_EQ(weights, k.expected) << k.fraction;
    }

    // From 0.1 s, playing at twice the rate: 0.1 s later it is at 0.3 s.
    object.Play_Blend_Anim(2.0f);
    m_level->Update(0.1f);
    EXPECT_NEAR(weights[0], 40.0f, 1e-4f);
    // Looping carries on past the end: 0.3 + 2 x 0.1 = 0.5 wraps to 0.1.
    object.Set_Blend_Anim_Looping(true);
    m_level->Update(0.1f);
    EXPECT_NEAR(weights[0], 20.0f, 1e-4f);
}

TEST_F(Attached_Blend_Test, Without_An_Animation_The_Calls_Do_Nothing)
{
    Attached_Obj_Info info;
    info.proto_md5 = Md5("proto_a");
    Attached_Obj object(&m_owner, info);
    EXPECT_TRUE(m_finder_calls.empty());
    EXPECT_EQ(object.Get_Animator(), nullptr);
    object.Play_Blend_Anim(1.0f);
    object.Pause_Blend_Anim();
    object.Set_Blend_Anim_Looping(true);
    object.Set_Blend_Anim_Time(0.5f);
}

TEST_F(Attached_Blend_Test, The_Light_Dark_Pair_Swaps_Looks_And_Carries_The_Playing_Animation_Over)
{
    m_record = true;
    m_owner.Set_Flow_Align_Raw(1);
    Attached_Obj_Info info;
    info.proto_md5 = Md5("proto_a");
    info.align_blend_anim_haxor = true;
    info.blend_mesh_ids[0] = Md5("proto_a");
    info.blend_mesh_ids[1] = Md5("proto_a");
    info.blend_anim_ids[0] = 100;
    info.blend_anim_ids[1] = 101;
    Attached_Obj object(&m_owner, info, true);
    ASSERT_EQ(m_recorders.size(), 2u);
    Recording_Animator& dark = *m_recorders[0];
    Recording_Animator& light = *m_recorders[1];
    EXPECT_EQ(dark.m_anim_id, 100u);
    EXPECT_TRUE(m_finder_calls[0].global);

    // The owner is light: the light look is current and shown, the dark one waits hidden.
    ASSERT_NE(object.Get_Proto(), nullptr);
    EXPECT_EQ(object.Get_Animator(), &light);
    EXPECT_TRUE(object.Get_Proto()->Is_Visible());
    Protoscene_Helper* light_proto = object.Get_Proto();
    ASSERT_NE(object.Get_Spare_Proto(0), nullptr);
    EXPECT_FALSE(object.Get_Spare_Proto(0)->Is_Visible());
    EXPECT_EQ(object.Get_Spare_Proto(1), nullptr);
    EXPECT_TRUE(light.m_calls.empty()); // nothing played yet: nothing to carry over

    object.Set_Blend_Anim_Looping(true);
    object.Play_Blend_Anim(1.5f);
    object.Set_Flow_Align(Flow_Align::DARK);
    object.Apply_Flow_Align();
    EXPECT_EQ(object.Get_Animator(), &dark);
    EXPECT_TRUE(object.Get_Proto()->Is_Visible());
    EXPECT_EQ(object.Get_Spare_Proto(1), light_proto);
    EXPECT_FALSE(light_proto->Is_Visible());
    EXPECT_EQ(dark.m_calls, (std::vector<std::string>{"loop on", "play 1.500000"}));

    // Applying the same look again changes nothing; the way back shows the light one again.
    object.Apply_Flow_Align();
    EXPECT_EQ(object.Get_Animator(), &dark);
    object.Set_Flow_Align(Flow_Align::LIGHT);
    object.Apply_Flow_Align();
    EXPECT_EQ(object.Get_Proto(), light_proto);
    EXPECT_TRUE(light_proto->Is_Visible());
    EXPECT_EQ(light.m_calls, (std::vector<std::string>{"loop on", "play 1.500000", "loop on", "play 1.500000"}));
}
