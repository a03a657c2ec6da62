// A stomp switch's shaft of light: a second scene whose blend animation raises the shaft as the
// switch is enabled and lowers it, four times as fast, as it is disabled; snapped states put the
// shaft at once at its top or its foot. The animation drives a blend mesh that keeps the weights.
#include "Proto_Test_Support.h"

#include "Animations/Blend_Animator.h"
#include "Engine/Component_Id_Registry.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Level_Obj_Defs/Switch_Obj.h"
#include "Game/Entities/Proto/Attached_Obj.h"

#include "Blend_Test_Block.h"
#include "Weight_Keeping_Blend_Object.h"

#include <memory>
#include <vector>

using namespace Proto_Test;
using JQZ_Core_Dec_2005::Blend_Animation_Data;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;

namespace {


class Switch_Light_Shaft_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        Set_Event_Managers(&m_events, &m_system_events);
        s_test = this;
        Set_Attached_Blend_Finder(&Finder);
        m_saved_switch = g_switch_stomp_default_proto_id;
        m_saved_shaft = g_switch_stomp_lightshaft_proto_id;
        m_saved_anim = g_switch_stomp_lightshaft_blend_anim_id;
        g_switch_stomp_default_proto_id = Md5("proto_a");
        g_switch_stomp_lightshaft_proto_id = Md5("proto_a");
        g_switch_stomp_lightshaft_blend_anim_id = Md5("shaft_rise");
    }
    void TearDown() override
    {
        m_switch.reset();
        g_switch_stomp_default_proto_id = m_saved_switch;
        g_switch_stomp_lightshaft_proto_id = m_saved_shaft;
        g_switch_stomp_lightshaft_blend_anim_id = m_saved_anim;
        Set_Attached_Blend_Finder(nullptr);
        s_test = nullptr;
        m_targets.clear();
        Set_Event_Managers(nullptr, nullptr);
        Proto_Fixture::TearDown();
    }

    // The shaft's animation, a real animator over a weight-keeping blend mesh, when the switch asks
    // for the shaft's animation among the global resources.
    static void Finder(Owner_Ptr<Blend_Animator>& out, Protoscene_Helper& proto, u32 id, bool global)
    {
        Switch_Light_Shaft_Test& t = *s_test;
        if (id != Md5("shaft_rise") || !global)
            return;
        const u32 system_id = proto.Get_Root_Transform_Node()->Get_System_Id();
        Animate_Weight_Keeping_Mesh(out, system_id, t.m_block, t.m_targets);
    }

    void Make_Stomp_Switch()
    {
        m_switch = std::make_unique<Switch_Obj>(0x41, JQZ_ORVO::Vec2{0.0f, 0.0f}, 0.0f);
        m_switch->Set_Attribute(Md5("stomp_mode"), Lua_Attribute_Value::Number(1.0f));
        m_switch->Set_Level(&m_scene_level);
        m_switch->Initialize();
    }

    // The switch's state steps and the scene graph's update (which plays the animators) for a while.
    void Run(float seconds)
    {
        constexpr float Dt = 1.0f / 60.0f;
        for (float t = 0.0f; t < seconds - 0.5f * Dt; t += Dt) {
            m_switch->Update(Dt);
            m_switch->Update_Graphics(Dt);
            m_level->Update(Dt);
        }
    }

    // How far the shaft stands, 0 (its foot) to 1 (its top), from the weight of channel 9.
    float Shaft() const
    {
        const std::vector<float>& w = m_targets.at(0)->m_weights;
        return w.empty() ? -1.0f : (w[0] - 10.0f) / 40.0f;
    }

    static inline Switch_Light_Shaft_Test* s_test = nullptr;
    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    Blend_Test_Block m_block;
    std::vector<std::unique_ptr<Weight_Keeping_Blend_Object>> m_targets;
    std::unique_ptr<Switch_Obj> m_switch;
    u32 m_saved_switch = 0;
    u32 m_saved_shaft = 0;
    u32 m_saved_anim = 0;
};

} // namespace

TEST_F(Switch_Light_Shaft_Test, Enabling_Raises_The_Shaft_At_Its_Pace_And_Disabling_Lowers_It_Four_Times_Faster)
{
    Make_Stomp_Switch();
    ASSERT_NE(nullptr, m_switch->Get_Light_Shaft()) << "a stomp switch has its shaft";
    ASSERT_NE(nullptr, m_switch->Get_Light_Shaft_Animation());
    ASSERT_EQ(1u, m_targets.size());
    // A switch that is not a stomp switch has none.
    {
        Switch_Obj plain(0x42, JQZ_ORVO::Vec2{4.0f, 0.0f}, 0.0f);
        plain.Set_Level(&m_scene_level);
        plain.Initialize();
        EXPECT_EQ(nullptr, plain.Get_Light_Shaft());
        EXPECT_EQ(1u, m_targets.size());
    }

    // Disabled first, then enabled: the shaft rises at 0.8 of the animation's pace (its 0.4 s take
    // 0.5 s), and stays up.
    m_switch->Disable();
    Run(0.5f);
    ASSERT_FALSE(m_switch->Is_Enabled());
    EXPECT_NEAR(0.0f, Shaft(), 0.01f) << "off: at its foot";
    m_switch->Enable();
    Run(0.25f);
    const float half = Shaft();
    EXPECT_GT(half, 0.25f) << "on its way up";
    EXPECT_LT(half, 0.75f) << "not up yet";
    Run(0.5f);
    EXPECT_NEAR(1.0f, Shaft(), 0.01f) << "up, and held there";
    EXPECT_TRUE(m_switch->Is_Enabled());

    // Disabled: down at 3.2 times the pace, so within 0.125 s; a quarter of the rise's time in.
    m_switch->Disable();
    Run(1.0f / 15.0f);
    const float falling = Shaft();
    EXPECT_GT(falling, 0.1f) << "on its way down";
    EXPECT_LT(falling, 0.75f);
    Run(0.2f);
    EXPECT_NEAR(0.0f, Shaft(), 0.01f) << "down, and held there";
    EXPECT_FALSE(m_switch->Is_Enabled());
}

TEST_F(Switch_Light_Shaft_Test, Snapped_States_Put_The_Shaft_At_Its_Top_Or_Foot_At_Once)
{
    Make_Stomp_Switch();
    ASSERT_EQ(1u, m_targets.size());
    struct Snap {
        const char* what;
        bool (Switch_Obj::*snap)();
        float shaft;
    };
    const Snap snaps[] = {
        {"disable", &Switch_Obj::Snap_Disable, 0.0f},   {"enable", &Switch_Obj::Snap_Enable, 1.0f},
        {"disable again", &Switch_Obj::Snap_Disable, 0.0f}, {"activate", &Switch_Obj::Snap_Activate, 1.0f},
        {"disable once more", &Switch_Obj::Snap_Disable, 0.0f}, {"deactivate", &Switch_Obj::Snap_Deactivate, 1.0f},
    };
    for (const Snap& s : snaps) {
        (m_switch.get()->*s.snap)();
        // The graph's next update shows it; the animation is held, so later ones keep it.
        Run(1.0f / 60.0f);
        EXPECT_NEAR(s.shaft, Shaft(), 0.01f) << s.what;
        Run(0.3f);
        EXPECT_NEAR(s.shaft, Shaft(), 0.01f) << s.what << ", held";
    }
}
