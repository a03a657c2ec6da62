// A switch over a scene with a glow part: the part is drawn in the switch's glow colour (its flow's
// colour, as bright as the switch glows), the rest of the scene in the switch's own colours.
#include "Proto_Test_Support.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Level_Obj_Defs/Switch_Obj.h"
#include "Scenery/Tridex_Mesh_Node.h"
#include "Scenery/Tridex_Object.h"

#include <memory>

using namespace Proto_Test;

namespace {

class Switch_Glow_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        Set_Event_Managers(&m_events, &m_system_events);
        m_saved_proto_id = g_switch_default_proto_id;
        g_switch_default_proto_id = Md5("proto_a");
    }
    void TearDown() override
    {
        g_switch_default_proto_id = m_saved_proto_id;
        Set_Event_Managers(nullptr, nullptr);
        Proto_Fixture::TearDown();
    }
    // proto_a whose first mesh node is the switch's glow part ("item_id" "glow").
    std::string Description() override
    {
        std::string s = Proto_A_Description();
        const std::string mesh_id = "  u32 0 " + Hex(Mesh_Id_Attribute) + " 1 " + Hex(7) + "\n";
        const size_t at = s.find(mesh_id);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            s.insert(at + mesh_id.size(), "  u32 0 " + Hex(Md5("item_id")) + " 1 " + Hex(Md5("glow")) + "\n");
        return s;
    }
    // The colour the first object of mesh entry i reads when drawn.
    static const float* Drawn_Color(const Switch_Obj& s, JQZ_ORVO::u32 i)
    {
        auto* node = static_cast<Tridex_Mesh_Node_Impl_ST*>(s.Get_Proto()->Get_Mesh_Data().Get_Entry(i).m_mesh.Get());
        return node != nullptr && node->Get_Object_Count() > 0 ? node->Get_Object(0)->m_first_color : nullptr;
    }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    u32 m_saved_proto_id = 0;
};

} // namespace

TEST_F(Switch_Glow_Test, The_Glow_Part_Reads_The_Glow_Colour_And_The_Rest_The_Switchs_Own)
{
    auto s = std::make_unique<Switch_Obj>(0x41, JQZ_ORVO::Vec2{0.0f, 0.0f}, 0.0f);
    s->Set_Level(&m_scene_level);
    s->Initialize();
    ASSERT_TRUE(s->Has_Proto());
    ASSERT_EQ(2u, s->Get_Proto()->Get_Mesh_Data().Get_Count());
    EXPECT_EQ(1u, s->Get_Glow_Mesh_Count()) << "one node is marked as the glow part";
    s->Update_Graphics(1.0f / 60.0f);

    ASSERT_NE(nullptr, Drawn_Color(*s, 0));
    ASSERT_NE(nullptr, Drawn_Color(*s, 1));
    EXPECT_EQ(s->Get_Glow_Color(), Drawn_Color(*s, 0)) << "the glow part reads the switch's glow colour itself";
    EXPECT_NE(s->Get_Glow_Color(), Drawn_Color(*s, 1));
    // The neutral flow's colour (1, 0.8, 0): the glow part keeps its hue, its alpha the brightness;
    // the body is the colour times the brightness.
    const float* glow = s->Get_Glow_Color();
    const float* body = Drawn_Color(*s, 1);
    const float brightness = s->Get_Glow().Value() * s->Get_Pulse().Value() * s->Get_Blink_Factor();
    EXPECT_FLOAT_EQ(1.0f, glow[0]);
    EXPECT_FLOAT_EQ(0.8f, glow[1]);
    EXPECT_FLOAT_EQ(brightness, glow[3]);
    EXPECT_FLOAT_EQ(brightness, body[0]);
    EXPECT_FLOAT_EQ(0.8f * brightness, body[1]);
    EXPECT_FLOAT_EQ(1.0f, body[3]);

    // Disabled, the glow fades to a tenth: the part follows without being bound again.
    s->Snap_Disable();
    s->Update_Graphics(1.0f / 60.0f);
    EXPECT_EQ(s->Get_Glow_Color(), Drawn_Color(*s, 0));
    EXPECT_LT(Drawn_Color(*s, 0)[3], 0.11f);

    // A switch gone leaves its glow part reading no memory of its own.
    // (The scene is kept, so its part outlives the switch.)
    const JQZ_ORVO::Ref_Ptr<Protoscene_Helper> scene(s->Get_Proto());
    auto* part = static_cast<Tridex_Mesh_Node_Impl_ST*>(scene->Get_Mesh_Data().Get_Entry(0).m_mesh.Get());
    const float* const glow_colour = s->Get_Glow_Color();
    s.reset();
    EXPECT_NE(glow_colour, part->Get_Object(0)->m_first_color);
}
