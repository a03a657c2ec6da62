// Tests of the actor script's attachment functions on an actor's attached objects.
#include "Proto_Test_Support.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entity_Kinds.h"
#include "Scripting/Scripting.h"
#include "Scripting/Scripting_Impl.h"

#include "lua.h"

#include <cstring>

using namespace Proto_Test;

namespace {

// Lua chunks are run against a real enemy actor, and the C++ side is then asked whether its
// attached object changed. The script text defines two actor kinds and is stored before the
// definition manager initializes. The carrier's Init saves its actor object in the global kept,
// which the chunks call. SetUp therefore has to initialize the actor and create its protoscene and
// attached objects before a test body runs. Failed chunks leave a message in the captured log, so
// the tests read the log as well as the object.
const char k_Carrier[] = R"(
    ACTOR_Register_Def({
        actor_type = "carrier",
        has_dual_identity = true,
        attached_objs = { { proto_id = "proto_a", flow_align = 4 } },
        __main_actor_def__ = { Init = function(p, actor) kept = actor end, Update = function() end },
        states_table = { { __state_name__ = "only" } },
        start_state_id_INT = 0,
    })
    ACTOR_Register_Def({
        actor_type = "hatchery",
        has_dual_identity = true,
        attached_objs = { { proto_id = "proto_a", spawn_entity_type = "carrier" } },
        __main_actor_def__ = { Init = function() end, Update = function() end },
        states_table = { { __state_name__ = "only" } },
        start_state_id_INT = 0,
    })
)";

class Attached_Obj_Lua_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        m_level_services.collision = m_collision.Get();
        m_level_services.protoscenes = this;
        Create_Scripting(m_scripting);
        Create_Event_Manager(m_events, false);
        Set_Event_Managers(m_events.Get(), nullptr);
        m_level_services.events = m_events.Get();
        // Stored under the Md5 of its script name and ahead of Initialize, so both definitions
        // exist when actors are created by type name. The length leaves out the closing zero.
        static_cast<Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Md5("system.entity_defs.lua"), static_cast<u32>(std::strlen(k_Carrier)), k_Carrier);
        m_defs = Entity_Def_Manager::Create(Game_Entity_Kinds());
        m_level_services.entity_defs = m_defs.Get();
        // The definition script, and so the actor's, acts for this level.
        m_defs->Set_Level(&m_level_services);
        m_defs->Initialize();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, m_defs.Get());
        // The cast gives null both when nothing was created and when the entity is of another
        // class, so the assertion after it covers both.
        m_actor = dynamic_cast<Actor_Enemy*>(m_entities->Create_Entity(Md5("carrier"), {0.0f, 0.0f}, 0.0f, 0xFFFFu));
        ASSERT_NE(m_actor, nullptr);
        m_actor->Initialize(); // the script's Init keeps the actor object
        ASSERT_TRUE(m_actor->Is_Initialized());
        m_actor->Create_Protoscene_At(Md5("proto_a"), true, nullptr, 0, 0, {1.0f, 1.0f});
        m_actor->Create_Attached_Objs();
        ASSERT_NE(m_actor->Get_Attached_Obj(0), nullptr);
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const std::string& line : m_log->Texts())
                std::printf("log: %s\n", line.c_str());
        // Users go before what they point to: the entities hold the definition manager's pointer.
        // The global event manager pointers are cleared before the manager they name is released.
        m_entities.reset();
        m_defs.Reset();
        m_scripting.Reset();
        Set_Event_Managers(nullptr, nullptr);
        m_events.Reset();
        Proto_Fixture::TearDown();
    }
    // The global kept lives in the definition manager's script, so the chunks must be evaluated in
    // that same script.
    void Evaluate(const char* chunk) { m_scripting->Evaluate_String(chunk, &m_defs->Get_Script()); }

    JQZ_ORVO::Owner_Ptr<Scripting> m_scripting;
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_events;
    JQZ_ORVO::Owner_Ptr<Entity_Def_Manager> m_defs;
    /// The level the entities run in; it outlives them.
    Level_Services m_level_services;
    std::unique_ptr<Entity_Manager> m_entities;
    // Not owned by the fixture; it comes from m_entities and must not be used after that is reset.
    Actor_Enemy* m_actor = nullptr;
};

} // namespace

TEST_F(Attached_Obj_Lua_Test, The_Script_Reaches_The_Attached_Object_By_Index)
{
    Attached_Obj& object = *m_actor->Get_Attached_Obj(0);
    Evaluate("kept:Set_Obj_Visible(0, false)");
    EXPECT_FALSE(object.Get_Proto()->Is_Visible());
    Evaluate("kept:Set_Obj_Flow_Align(0, -1)");
    EXPECT_EQ(object.Get_Own_Flow_Align(), -1);
    // The swap negates the -1 set just before, so the result 1 depends on the order of these
    // chunks.
    Evaluate("kept:Swap_Obj_Flow_Align(0)");
    EXPECT_EQ(object.Get_Own_Flow_Align(), 1);
    Evaluate("kept:Set_Obj_Col_Mult(0, 0.5)");
    // The single number 0.5 multiplies the first three components and leaves the fourth at 1.
    const Proto_Mesh_Entry& entry = object.Get_Proto()->Get_Mesh_Data().Get_Entry(0);
    EXPECT_EQ(std::vector<float>(entry.m_applied_multiply, entry.m_applied_multiply + 4),
              std::vector<float>({0.5f, 0.5f, 0.5f, 1.0f}));
    Evaluate("kept:Set_Obj_Collidable(0, true)");
    m_actor->Get_Attached_Obj(0)->Update(0.0f);
    EXPECT_TRUE(object.Get_Proto()->Get_Collision_Object()->Has_Physics_Body());
    // A chunk that raises an error does not stop the test by itself, so this one check covers all
    // the chunks above.
    EXPECT_FALSE(m_log->Contains("LUA ERROR"));
}

TEST_F(Attached_Obj_Lua_Test, A_New_Polarity_Of_The_Owner_Reaches_Its_Attached_Spawner)
{
    Actor_Enemy* hatchery =
        dynamic_cast<Actor_Enemy*>(m_entities->Create_Entity(Md5("hatchery"), {0.0f, 0.0f}, 0.0f, 0xFFFFu));
    ASSERT_NE(hatchery, nullptr);
    hatchery->Create_Protoscene_At(Md5("proto_a"), true, nullptr, 0, 0, {1.0f, 1.0f});
    hatchery->Create_Attached_Objs();
    const Entity_Generator* spawner = hatchery->Get_Attached_Obj(0)->Get_Generator();
    ASSERT_NE(spawner, nullptr);
    // Each value differs from the one before, so a spawner that kept an old polarity would fail at
    // the next step.
    for (const JQZ_ORVO::s32 polarity : {1, -1, 0}) {
        hatchery->Set_Flow_Align(polarity);
        EXPECT_EQ(spawner->Get_Flow_Align(), polarity);
    }
}

TEST_F(Attached_Obj_Lua_Test, An_Index_The_Actor_Lacks_Is_A_Script_Error)
{
    // The carrier has one attached object, so 0 is its sole valid index: 1 is just past the end,
    // -1 is below the start and 0.5e9 is a far too large whole number.
    for (const char* chunk : {"kept:Set_Obj_Visible(1, true)", "kept:Set_Obj_Flow_Align(-1, 1)",
                              "kept:Swap_Obj_Flow_Align(0.5e9)"}) {
        // Without clearing, the message of an earlier chunk would satisfy the check for a later
        // one.
        m_log->Clear();
        Evaluate(chunk);
        EXPECT_TRUE(m_log->Contains("out of range")) << chunk;
    }
    EXPECT_TRUE(m_actor->Get_Attached_Obj(0)->Get_Proto()->Is_Visible());
}
