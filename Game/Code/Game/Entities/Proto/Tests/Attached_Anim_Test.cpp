// Tests of an attached object's anim script forwarding: inputs, named function calls and the
// events of the last update, with a packed animation script running in the protoscene.
#include "Anim_Proto_Support.h"

#include "Engine/Anim_Lisp_Interpreter.h"
#include "Engine/Anim_Script_Format.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Core/Entity_Base.h"

using namespace Proto_Test;

namespace {

class Carrier : public Entity_Base {
public:
    Carrier() : Entity_Base(1, {0.0f, 0.0f}, 0.0f, 0) {}
};

class Attached_Anim_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        m_owner.Set_Level(&m_scene_level);
        Set_Event_Managers(&m_events, &m_system_events);
    }
    void TearDown() override
    {
        Set_Event_Managers(nullptr, nullptr);
        Proto_Fixture::TearDown();
    }
    std::string Description() override { return Anim_Proto_Description(); }

    // The value of event id from the script's last update (NaN when it raised none).
    static float Event_Value(const Attached_Obj& object, u32 id)
    {
        const DG_Anim_Script_Component* anim = object.Get_Proto()->Get_Anim_Script();
        for (u32 i = 0; i < anim->Get_Event_Count(); ++i)
            if (anim->Get_Events()[i].m_id == id)
                return anim->Get_Events()[i].m_value;
        return std::nanf("");
    }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    Carrier m_owner;
};

} // namespace

TEST_F(Attached_Anim_Test, Inputs_And_Calls_Reach_The_Script_And_Its_Events_Come_Back)
{
    Attached_Obj_Info info;
    info.proto_md5 = Md5("proto_a");
    Attached_Obj object(&m_owner, info);
    ASSERT_NE(object.Get_Proto(), nullptr);
    ASSERT_TRUE(object.Get_Proto()->Has_Anim_Script());

    m_level->Update(1.0f / 60.0f);
    EXPECT_TRUE(object.Has_Anim_Event(500));
    EXPECT_FALSE(object.Has_Anim_Event(503));
    EXPECT_EQ(Event_Value(object, 500), JQZ_Ombrelite_Jul_2007::Anim_Script_Name_Key("calm"));
    EXPECT_EQ(Event_Value(object, 502), 0.0f);

    object.Set_Anim_Input("stance", "angry");
    object.Set_Anim_Number("speed", 2.5f);
    object.Post_Anim_Event("poke");
    object.Set_Anim_Input("no_such_input", "angry"); // unknown names change nothing
    object.Post_Anim_Event("no_such_function");
    m_level->Update(1.0f / 60.0f);
    EXPECT_EQ(Event_Value(object, 500), JQZ_Ombrelite_Jul_2007::Anim_Script_Name_Key("angry"));
    EXPECT_EQ(Event_Value(object, 501), 2.5f);
    EXPECT_EQ(Event_Value(object, 502), 1.0f);

    // A hidden object's script does not run: its old events no longer count.
    object.Set_Visible(false);
    EXPECT_FALSE(object.Has_Anim_Event(500));
    object.Set_Visible(true);
    EXPECT_TRUE(object.Has_Anim_Event(500));
}

TEST_F(Attached_Anim_Test, Without_A_Protoscene_Or_Script_The_Calls_Do_Nothing)
{
    Attached_Obj_Info none;
    Attached_Obj bare(&m_owner, none);
    bare.Set_Anim_Input("stance", "angry");
    bare.Set_Anim_Number("speed", 1.0f);
    bare.Post_Anim_Event("poke");
    bare.Post_Anim_Event(nullptr);
    EXPECT_FALSE(bare.Has_Anim_Event(500));
}

TEST_F(Attached_Anim_Test, The_Owner_Skeleton_Comes_From_Its_Anim_Script_And_Carries_The_Object)
{
    m_owner.Create_Protoscene_At(Md5("proto_a"), true, nullptr, 0, 0, {1.0f, 1.0f});
    Protoscene_Helper& owner_proto = *m_owner.Get_Proto();
    ASSERT_NE(owner_proto.Get_Bone_Set(), nullptr);
    EXPECT_EQ(owner_proto.Get_Bone_Set()->Get_Bone_Count(), 2u);
    EXPECT_EQ(owner_proto.Find_Bone_Index(Md5("hand")), 1);
    EXPECT_EQ(owner_proto.Find_Bone_Index(Md5("foot")), -1);
    EXPECT_EQ(owner_proto.Get_Bone_Set()->Get_Parent(1), 0u);

    Attached_Obj_Info info;
    info.bone_id = Md5("hand");
    info.rot_mode = ROTATE_NONE;
    Attached_Obj object(&m_owner, info);
    EXPECT_EQ(object.Get_Bone_Index(), 1);
    m_level->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(object.Get_World_Transform().m[12], 0.0f); // nothing plays: the rest pose

    // The owner's script starts the animation; its pose moves the object with the hand.
    Anim_Lisp_Interpreter::Call_By_Name(*owner_proto.Get_Anim_Script()->Get_Context(), "go");
    m_level->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(owner_proto.Get_Bone_Matrix(1).m[12], 1.0f);
    EXPECT_FLOAT_EQ(object.Get_World_Transform().m[12], 1.0f);
    EXPECT_FLOAT_EQ(object.Get_World_Transform().m[13], 2.0f);
}
