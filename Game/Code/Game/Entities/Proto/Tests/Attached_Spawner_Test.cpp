// Tests of the attached spawner: spawning on demand at the attachment point, the polarity it gives,
// and the entity_spawn listener that hands the spawned entities to it.
#include "Entity_Test_Support.h"

#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Actors/Entity_Generator.h"

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

// The journal entities of this binary save nothing of their own.
void Journal_Entity::Visit_State(Entity_State_Visitor& visitor) { Entity_Base::Visit_State(visitor); }
void Journal_Entity::Restore_State(Entity_State_Visitor& visitor) { Entity_Base::Restore_State(visitor); }

namespace {

constexpr u32 Spawned_Type = 7; // the journal factory makes a plain entity of obj type 7
constexpr u32 Owner_Def = 0xC0FFEE;

class Spawner_Carrier : public Entity_Base {
public:
    Spawner_Carrier() : Entity_Base(1, {5.0f, 6.0f}, 0.0f, 0)
    {
        m_facing_dir = -1;
        Set_Definition_Id(Owner_Def);
    }
};

class Attached_Spawner_Test : public Entity_Fixture {
protected:
    void SetUp() override
    {
        Entity_Fixture::SetUp();
        m_owner.Set_Level(&m_level_services);
        m_manager->Initialize(); // run time: creations are announced by entity_spawn
    }
    static Attached_Obj_Info Info(s32 spawn_flow_align, s32 flow_align)
    {
        Attached_Obj_Info info;
        info.spawn_type_md5 = Spawned_Type;
        info.spawn_flow_align = spawn_flow_align;
        info.flow_align = flow_align;
        info.offset = {0.5f, 0.25f, 0.0f};
        info.rot_mode = 0;
        return info;
    }

    Spawner_Carrier m_owner;
};

} // namespace

TEST_F(Attached_Spawner_Test, Spawns_At_The_Attachment_With_Velocity_And_Takes_The_Announced_Entity)
{
    m_owner.Set_Flow_Align_Raw(1);
    Attached_Obj object(&m_owner, Info(4, -1), true);
    Attached_Obj other(&m_owner, Info(1, 4), true);
    ASSERT_NE(object.Get_Generator(), nullptr);
    EXPECT_GT(object.Get_Generator()->Get_Obj_Id(), Attached_Obj::first_spawner_id);
    EXPECT_EQ(other.Get_Generator()->Get_Obj_Id(), object.Get_Generator()->Get_Obj_Id() + 1);

    Entity_Base* child = object.Spawn_Entity({2.0f, 3.0f});
    ASSERT_NE(child, nullptr);
    // Facing -1: the offset's x is mirrored.
    EXPECT_FLOAT_EQ(child->Get_Position().x, 4.5f);
    EXPECT_FLOAT_EQ(child->Get_Position().y, 6.25f);
    EXPECT_EQ(child->Get_Velocity().x, 2.0f);
    EXPECT_EQ(child->Get_Velocity().y, 3.0f);
    EXPECT_EQ(child->Get_Spare_Word(), Owner_Def);
    EXPECT_EQ(object.Get_Spawned_Count(), 1u);
    EXPECT_EQ(other.Get_Spawned_Count(), 0u);
    EXPECT_EQ(child->Get_Flow_Align(), Flow_Align::UNDEFINED);

    // The announcement reaches only the spawner it names: the child takes its polarity (dark).
    Dispatch();
    EXPECT_EQ(child->Get_Flow_Align(), Flow_Align::DARK);

    // An entity that goes is no longer counted.
    child->Kill();
    Dispatch();
    EXPECT_EQ(object.Get_Spawned_Count(), 0u);
}

TEST_F(Attached_Spawner_Test, The_Spawner_Polarity_Comes_From_Its_Own_Setting_Then_The_Object_Then_The_Owner)
{
    struct Case {
        s32 spawn_flow_align, flow_align, owner;
        s32 expected;
    };
    for (const Case& k : {Case{1, -1, 0, 1}, Case{0, 1, -1, 0}, Case{4, -1, 1, -1}, Case{4, 4, 1, 1},
                          Case{2, 4, -1, -1}}) {
        m_owner.Set_Flow_Align_Raw(k.owner);
        Attached_Obj object(&m_owner, Info(k.spawn_flow_align, k.flow_align), true);
        EXPECT_EQ(object.Get_Generator()->Get_Flow_Align(), k.expected)
            << k.spawn_flow_align << " " << k.flow_align << " " << k.owner;
    }
}

TEST_F(Attached_Spawner_Test, A_Polarity_Change_Reaches_A_Spawner_Without_Its_Own_Only_With_Dual_Identity)
{
    m_owner.Set_Flow_Align_Raw(-1);
    struct Case {
        s32 spawn_flow_align;
        bool dual;
        s32 expected;
    };
    for (const Case& k : {Case{4, true, 1}, Case{-1, true, -1}, Case{4, false, -1}}) {
        Attached_Obj object(&m_owner, Info(k.spawn_flow_align, 4), k.dual);
        object.Set_Flow_Align(Flow_Align::SWAP);
        object.Apply_Flow_Align();
        EXPECT_EQ(object.Get_Generator()->Get_Flow_Align(), k.expected) << k.spawn_flow_align << " " << k.dual;
    }
}

TEST_F(Attached_Spawner_Test, Without_A_Spawn_Type_Nothing_Is_Spawned)
{
    Attached_Obj_Info none = Info(4, 4);
    none.spawn_type_md5 = 0;
    Attached_Obj plain(&m_owner, none, true);
    EXPECT_EQ(plain.Get_Generator(), nullptr);
    EXPECT_EQ(plain.Spawn_Entity({1.0f, 1.0f}), nullptr);
    EXPECT_EQ(plain.Get_Spawned_Count(), 0u);
}
