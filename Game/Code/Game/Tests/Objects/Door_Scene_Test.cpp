// A door over a scene with an animation script: its width sets how fast that script runs; the body
// under it is the scene's collision mesh.
#include "Anim_Proto_Support.h"

#include "Engine/DG_Anim_Script_Component.h"
#include "Game/Collision/Collision_Body.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Core/Level_Services.h"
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
        m_level_services.collision = m_collision.Get();
        m_level_services.protoscenes = this;
        Set_Event_Managers(&m_events, &m_system_events);
        m_level_services.events = &m_events;
        m_saved_proto_id = g_door_default_proto_id;
        g_door_default_proto_id = Md5("proto_a");
    }
    void TearDown() override
    {
        g_door_default_proto_id = m_saved_proto_id;
        Set_Event_Managers(nullptr, nullptr);
        Proto_Fixture::TearDown();
    }
    // "proto_a" with the animation and, on its root, a collision mesh of two boxes that make an L
    // well inside the scene's bounds; "proto_b" the same scene without the mesh.
    std::string Description() override
    {
        std::string s = Anim_Proto_Description();
        const auto replace = [&s](const std::string& from, const std::string& to) {
            const size_t at = s.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                s.replace(at, from.size(), to);
        };
        replace("  entry 0 \"proto_a\" scene\n", "  entry 0 \"proto_a\" scene\n  entry 0 \"proto_b\" bare\n");
        const size_t scene = s.find("block scene SCNE\n");
        const size_t end = s.find("block geom GEOM\n");
        std::string bare = s.substr(scene, end - scene);
        bare.replace(0, std::string("block scene").size(), "block bare");
        replace("  depends anim\n", "  depends anim\n  depends under\n");
        replace("label root\n  u16 0 6\n", "label root\n  u16 0 7\n");
        replace("  u32 109\n  blockid anim\n", "  u32 109\n  blockid anim\n  u32 150\n  blockid under\n");
        return s + bare + "block under OBBT\n  collision_mesh surface=0\n  collision_box 0 0 1 3\n  collision_box 1 0 2 1\n";
    }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    u32 m_saved_proto_id = 0;
    /// The doors' level: the collision world and the scenes.
    Level_Services m_level_services;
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
        door->Set_Level(&m_scene_level);
        door->Initialize();
        ASSERT_TRUE(door->Has_Anim_Script()) << "the door's scene carries the script";
        EXPECT_FLOAT_EQ(c.time_scale, door->Get_Proto()->Get_Anim_Script()->Get_Time_Scale());
    }
}

// The body under a door is its scene's collision mesh as the scene is made: a door drawn wider,
// taller, narrower or mirrored keeps the mesh's own size and side.
TEST_F(Door_Scene_Test, The_Body_Under_A_Door_Is_Its_Scenes_Collision_Mesh_Whatever_The_Doors_Scale)
{
    struct Case {
        float scale_x, scale_y;
    };
    const Case cases[] = {{1.0f, 1.0f}, {2.0f, 1.0f}, {1.0f, 3.0f}, {0.5f, 0.5f}, {-1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale_x << " x " << c.scale_y);
        auto door = std::make_unique<Door_Obj>(0x41, JQZ_ORVO::Vec2{5.0f, 1.0f}, 0.0f);
        door->Set_Level(&m_level_services);
        ASSERT_TRUE(door->Set_Attribute(Md5("scale_x"), Lua_Attribute_Value::Number(c.scale_x)));
        ASSERT_TRUE(door->Set_Attribute(Md5("scale_y"), Lua_Attribute_Value::Number(c.scale_y)));
        door->Initialize();
        const Collision_Body* body = door->Get_Under_Door_Body();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->Get_Shape_Count(), 2u) << "the mesh's two boxes, not the scene's bounds";
        // In the world, the door standing at (5, 1): the L's boxes (0, 0)-(1, 3) and (1, 0)-(2, 1).
        const JQZ_ORVO::AA_Box_2D box = body->Get_World_Box();
        EXPECT_FLOAT_EQ(box.min_x, 5.0f);
        EXPECT_FLOAT_EQ(box.min_y, 1.0f);
        EXPECT_FLOAT_EQ(box.max_x, 7.0f);
        EXPECT_FLOAT_EQ(box.max_y, 4.0f);
        EXPECT_FALSE(body->Has_Physics_Body()) << "not solid while the door is shut";
    }
}

TEST_F(Door_Scene_Test, A_Door_Whose_Scene_Has_No_Collision_Mesh_Has_No_Body_Under_It_And_Still_Opens_And_Closes)
{
    g_door_default_proto_id = Md5("proto_b");
    auto door = std::make_unique<Door_Obj>(0x42, JQZ_ORVO::Vec2{0.0f, 0.0f}, 0.0f);
    door->Set_Level(&m_scene_level);
    door->Initialize();
    ASSERT_TRUE(door->Has_Proto());
    EXPECT_EQ(door->Get_Under_Door_Body(), nullptr);
    door->Snap_Activate();
    door->Enter_Deactivating();
    EXPECT_FALSE(door->Is_Waiting_To_Close());
    door->Update(1.0f / 60.0f);
}
