// A door over a scene with an animation script: its width sets how fast that script runs.
#include "Anim_Proto_Support.h"

#include "Engine/DG_Anim_Script_Component.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Core/Lua_Accessor.h"
#include "Game/Entities/Level_Obj_Defs/Door_Obj.h"

#include <memory>

using namespace Proto_Test;

namespace {

class Door_Scene_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        Set_Event_Managers(&m_events, &m_system_events);
        m_saved_proto_id = g_door_default_proto_id;
        g_door_default_proto_id = Md5("proto_a");
    }
    void TearDown() override
    {
        g_door_default_proto_id = m_saved_proto_id;
        Set_Event_Managers(nullptr, nullptr);
        Proto_Fixture::TearDown();
    }
    std::string Description() override { return Anim_Proto_Description(); }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    u32 m_saved_proto_id = 0;
};

} // namespace

TEST_F(Door_Scene_Test, A_Doors_Animation_Runs_At_One_Over_Its_Width)
{
    struct Case {
        float scale_x;
        float time_scale;
    };
    const Case cases[] = {
        {1.0f, 1.0f},
        {2.0f, 0.5f},  // twice as wide: half as fast
        {0.5f, 2.0f},  // half as wide: twice as fast
        {-2.0f, 0.5f}, // mirrored: the same speed, never backwards
        {0.0f, 1.0f},  // no width: the script's own rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale_x);
        auto door = std::make_unique<Door_Obj>(0x40, JQZ_ORVO::Vec2{0.0f, 0.0f}, 0.0f);
        ASSERT_TRUE(door->Set_Attribute(Md5("scale_x"), Lua_Attribute_Value::Number(c.scale_x)));
        door->Initialize();
        ASSERT_TRUE(door->Has_Anim_Script()) << "the door's scene carries the script";
        EXPECT_FLOAT_EQ(c.time_scale, door->Get_Proto()->Get_Anim_Script()->Get_Time_Scale());
    }
}
