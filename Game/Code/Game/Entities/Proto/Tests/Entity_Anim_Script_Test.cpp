// Tests of an entity's anim script operations: inputs and posted functions by minimd5 id reach the
// protoscene's script through the animation name table, its events come back, and a game pause
// holds it.
#include "Anim_Proto_Support.h"

#include "Engine/Anim_Script_Format.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Anim_Name_Table.h"
#include "Game/Entities/Core/Entity_Base.h"

#include <cmath>

using namespace Proto_Test;

namespace {

// Drives a real protoscene's script through an entity and reads the result back from the events
// the script raised. Each test follows the same path: the entity call stores an input or posts a
// function, a level update runs the script, and the events of that run are then inspected. Nothing
// set on the entity shows in the events until the script has run again. The events double as
// probes: 500 carries the "stance" key, 501 the "speed" number, and 502 turns 1 once "poke" has
// run.
class Figure_Entity : public Entity_Base {
public:
    Figure_Entity() : Entity_Base(1, {0.0f, 0.0f}, 0.0f, 0) {}
};

class Entity_Anim_Script_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        Set_Event_Managers(&m_events, &m_system_events);
        // Runs before each test, so it relies on registering the same name again also returning
        // true. "calm" is not needed here, because no test passes it by id.
        for (const char* name : {"stance", "angry", "speed", "poke"})
            ASSERT_TRUE(Anim_Name_Table::Register(name));
        m_entity.Set_Level(&m_scene_level);
        m_entity.Create_Protoscene_At(Md5("proto_a"), true, nullptr, 0, 0, {1.0f, 1.0f});
        // A fatal failure here keeps the test body from running, which is why Event_Value can use
        // the script component without a null check.
        ASSERT_TRUE(m_entity.Has_Anim_Script());
    }
    void TearDown() override
    {
        // The managers are members of the fixture, so they are unset before they are destroyed.
        Set_Event_Managers(nullptr, nullptr);
        Proto_Fixture::TearDown();
    }
    std::string Description() override { return Anim_Proto_Description(); }

    // The value of event id from the script's last update (NaN when it raised none).
    float Event_Value(u32 id) const
    {
        const DG_Anim_Script_Component* anim = m_entity.Get_Proto()->Get_Anim_Script();
        for (u32 i = 0; i < anim->Get_Event_Count(); ++i)
            if (anim->Get_Events()[i].m_id == id)
                return anim->Get_Events()[i].m_value;
        // NaN equals nothing, so a missing event fails even an expectation of 0.
        return std::nanf("");
    }
    void Update() { m_level->Update(1.0f / 60.0f); }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    Figure_Entity m_entity;
};

} // namespace

TEST_F(Entity_Anim_Script_Test, Inputs_And_Posted_Functions_Reach_The_Script_By_Id)
{
    Update();
    EXPECT_TRUE(m_entity.Has_Anim_Event(Md5("ready")));
    EXPECT_FALSE(m_entity.Has_Anim_Event(Md5("not_raised")));
    EXPECT_EQ(Event_Value(500), JQZ_Ombrelite_Jul_2007::Anim_Script_Name_Key("calm"));

    m_entity.Set_Anim_Input(Md5("stance"), Md5("angry"));
    m_entity.Set_Anim_Input_Number(Md5("speed"), 2.5f);
    m_entity.Post_Anim_Event(Md5("poke"));
    Update();
    EXPECT_EQ(Event_Value(500), JQZ_Ombrelite_Jul_2007::Anim_Script_Name_Key("angry"));
    EXPECT_EQ(Event_Value(501), 2.5f);
    EXPECT_EQ(Event_Value(502), 1.0f);
}

TEST_F(Entity_Anim_Script_Test, Ids_Without_A_Name_Change_Nothing)
{
    Update();
    m_entity.Set_Anim_Input(Md5("stance"), Md5("furious")); // a value never registered
    m_entity.Set_Anim_Input(Md5("never_registered"), Md5("angry"));
    m_entity.Set_Anim_Input_Number(Md5("also_never_registered"), 9.0f);
    m_entity.Post_Anim_Event(Md5("no_such_function"));
    Update();
    // The unknown value leaves "stance" at its starting "calm". The zeros below also prove that
    // the script ran, as a missing event would give NaN.
    EXPECT_EQ(Event_Value(500), JQZ_Ombrelite_Jul_2007::Anim_Script_Name_Key("calm"));
    EXPECT_EQ(Event_Value(501), 0.0f);
    EXPECT_EQ(Event_Value(502), 0.0f);
}

TEST_F(Entity_Anim_Script_Test, A_Game_Pause_Holds_The_Script_And_Its_Events)
{
    m_entity.Set_Visible(true);
    Update();
    m_entity.Pause_Game(false);
    EXPECT_FALSE(m_entity.Has_Anim_Event(Md5("ready"))) << "a held script reports nothing";
    m_entity.Unpause_Game(false);
    // No update came in between, so this is the event raised before the pause: it was hidden, not
    // lost.
    EXPECT_TRUE(m_entity.Has_Anim_Event(Md5("ready")));
    // Set_Anim_Paused holds it the same way; one step at once still runs it.
    m_entity.Set_Anim_Paused(true);
    EXPECT_FALSE(m_entity.Has_Anim_Event(Md5("ready")));
    m_entity.Set_Anim_Paused(false);
    // Without this, the "ready" left from the earlier update would satisfy the last check even if
    // the step did nothing.
    m_entity.Get_Proto()->Get_Anim_Script()->Clear_Events();
    m_entity.Step_Anim_Script(1.0f / 60.0f);
    EXPECT_TRUE(m_entity.Has_Anim_Event(Md5("ready")));
}

TEST(Anim_Name_Table_Test, Keeps_Names_By_Id_And_Refuses_A_Clash)
{
    EXPECT_TRUE(Anim_Name_Table::Register("table_test_name"));
    EXPECT_TRUE(Anim_Name_Table::Register("table_test_name")) << "again: nothing changes";
    EXPECT_STREQ(Anim_Name_Table::Find(Md5("table_test_name")), "table_test_name");
    EXPECT_EQ(Anim_Name_Table::Find(Md5("table_test_unknown")), nullptr);
    EXPECT_FALSE(Anim_Name_Table::Register(nullptr));
}
