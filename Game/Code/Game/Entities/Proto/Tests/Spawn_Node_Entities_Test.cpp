// Tests of the entities a protoscene's tagged nodes create, with the values the nodes give them.
#include "Proto_Test_Support.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"

using namespace Proto_Test;
using JQZ_ORVO::Ref_Ptr;

namespace {

/// An entity whose bound bool sits right before guard bytes that nothing binds.
class Flag_Entity : public Entity_Base {
public:
    Flag_Entity(u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation) : Entity_Base(obj_id, position, rotation, 0)
    {
        m_accessor.Add_Bool(Md5("flag"), &m_flag);
        m_accessor.Add_Float(Md5("speed"), &m_speed);
        m_accessor.Add_Int(Md5("count"), &m_count);
        m_accessor.Add_Int(Md5("ignored"), &m_ignored);
    }
    struct {
        bool m_flag_storage;
        unsigned char m_guard[3];
    } m_pack = {false, {0xAA, 0xAA, 0xAA}};
    bool& m_flag = m_pack.m_flag_storage;
    float m_speed = 0.0f;
    JQZ_ORVO::s32 m_count = 0;
    JQZ_ORVO::s32 m_ignored = -1;
};

class Flag_Factory : public Entity_Factory {
public:
    Entity_Base* Create_Entity(u32 def_id, u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation) override
    {
        if (def_id != Md5("tag_node"))
            return nullptr;
        m_made = new Flag_Entity(obj_id, position, rotation);
        return m_made;
    }
    Flag_Entity* m_made = nullptr;
};

class Spawn_Node_Entities_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        m_level_services.collision = m_collision.Get();
        m_level_services.protoscenes = this;
        Set_Event_Managers(&m_events, &m_system_events);
        m_level_services.events = &m_events;
        m_manager = std::make_unique<Entity_Manager>(m_level_services, &m_factory);
    }
    void TearDown() override
    {
        m_manager.reset();
        Set_Event_Managers(nullptr, nullptr);
        Proto_Fixture::TearDown();
    }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    Flag_Factory m_factory;
    /// The level the entities run in; it outlives them.
    Level_Services m_level_services;
    std::unique_ptr<Entity_Manager> m_manager;
};

} // namespace

TEST_F(Spawn_Node_Entities_Test, Tagged_Nodes_Create_Their_Entities_With_The_Node_Values)
{
    Ref_Ptr<Protoscene_Helper> helper(new Protoscene_Helper(&m_scene_level));
    ASSERT_TRUE(helper->Load(Md5("proto_a"), true, nullptr, 0, 0, {1.0f, 1.0f}));
    m_level->Update(0.0f);
    helper->Spawn_Node_Entities(m_manager.get(), {10.0f, 20.0f}, 0xFFFF);
    Flag_Entity* made = m_factory.m_made;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Get_Position().x, 12.0f); // the node's (2, 1) added to the position
    EXPECT_EQ(made->Get_Position().y, 21.0f);
    EXPECT_EQ(made->m_speed, 2.5f);
    EXPECT_EQ(made->m_count, 42);
    EXPECT_EQ(made->m_ignored, -1); // a value of another type is not stored
    EXPECT_TRUE(made->m_flag);
    // The bool took its own byte only.
    EXPECT_EQ(std::vector<int>(made->m_pack.m_guard, made->m_pack.m_guard + 3), std::vector<int>({0xAA, 0xAA, 0xAA}));
}
