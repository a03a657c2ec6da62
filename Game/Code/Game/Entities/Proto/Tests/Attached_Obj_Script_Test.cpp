// Tests of the actor script's attached-object members that reach the anim script, particles,
// spawner, blend animation and detaching: good calls and their effects, bad arguments and their
// errors.
#include "Anim_Proto_Support.h"
#include "Attached_Test_Support.h"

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

#include <cmath>
#include <cstring>

using namespace Proto_Test;
using namespace Attached_Test;
using JQZ_ORVO::Owner_Ptr;

namespace {

const char k_Rider[] = R"(
    ACTOR_Register_Def({
        actor_type = "rider",
        attached_objs = { { proto_id = "proto_a", particle_id = "sparks", count = 2, spawn_entity_type = "rider",
                            blend_anim_id = "wobble", rot_mode = 0 } },
        __main_actor_def__ = { Init = function(p, actor) kept = actor end, Update = function() end },
        states_table = { { __state_name__ = "only" } },
        start_state_id_INT = 0,
    })
)";

class Attached_Obj_Script_Test : public Proto_Fixture {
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
        m_level_services.particles = &m_particles;
        // Finder is a plain function without access to the fixture, so it reaches this fixture's
        // list through a static pointer. Both must be set before Create_Attached_Objs, which leads
        // to the call of Finder.
        s_recorders = &m_recorders;
        Set_Attached_Blend_Finder(&Finder);
        static_cast<Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Md5("system.entity_defs.lua"), static_cast<u32>(std::strlen(k_Rider)), k_Rider);
        m_defs = Entity_Def_Manager::Create(Game_Entity_Kinds());
        m_level_services.entity_defs = m_defs.Get();
        // The definition script, and so the actor's, acts for this level.
        m_defs->Set_Level(&m_level_services);
        m_defs->Initialize();
        // This entry supplies the velocity (3, 5) that the detach check at the end of the first
        // test reads back.
        m_defs->Get_Hit_Reactions().Set(0, 1, true, false, {3.0f, 5.0f});
        m_entities = std::make_unique<Entity_Manager>(m_level_services, m_defs.Get());
        m_actor = dynamic_cast<Actor_Enemy*>(m_entities->Create_Entity(Md5("rider"), {0.0f, 0.0f}, 0.0f, 0xFFFFu));
        ASSERT_NE(m_actor, nullptr);
        m_actor->Initialize(); // the script's Init keeps the actor object
        m_actor->Create_Protoscene_At(Md5("proto_a"), true, nullptr, 0, 0, {1.0f, 1.0f});
        m_actor->Create_Attached_Objs();
        m_object = m_actor->Get_Attached_Obj(0);
        ASSERT_NE(m_object, nullptr);
        // Two instances come from count = 2 and one animator from the single blend_anim_id. The
        // tests index m_recorders[0] without a further check, so setup stops here if it is
        // missing.
        ASSERT_EQ(m_particles.m_instances.size(), 2u);
        ASSERT_EQ(m_recorders.size(), 1u);
    }
    void TearDown() override
    {
        m_entities.reset();
        m_defs.Reset();
        m_scripting.Reset();
        // The finder and the static pointer outlive the fixture object, so they are cleared to
        // keep a later test from writing into a dead list.
        Set_Attached_Blend_Finder(nullptr);
        s_recorders = nullptr;
        Set_Event_Managers(nullptr, nullptr);
        m_events.Reset();
        Proto_Fixture::TearDown();
    }
    std::string Description() override { return Anim_Proto_Description(); }

    // The out pointer takes ownership of the new animator, while the list keeps a plain pointer to
    // it for reading the recorded calls.
    static void Finder(Owner_Ptr<Blend_Animator>& out, Protoscene_Helper& proto, u32 id, bool)
    {
        auto* animator = new Recording_Animator(proto.Get_Root_Transform_Node()->Get_System_Id(), id);
        s_recorders->push_back(animator);
        out.Reset(animator);
    }

    lua_State* L() { return m_defs->Get_Script().Get_Lua_State(); }
    void Evaluate(const std::string& chunk) { m_scripting->Evaluate_String(chunk.c_str(), &m_defs->Get_Script()); }
    // The value of expression as text.
    std::string Eval(const std::string& expression)
    {
        // Numbers are written with %g, so a count reads "2" whatever its number type, and a call
        // that returns nothing becomes "nil".
        Evaluate("local v = " + expression +
                 "; result_text = type(v) == 'number' and string.format('%g', v) or tostring(v)");
        lua_getglobal(L(), "result_text");
        // lua_tostring gives null for a value that is neither string nor number, and a std::string
        // must not be built from null; such a value becomes "error".
        std::string text = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "error";
        // Balances lua_getglobal, so the Lua stack does not grow from one case to the next.
        lua_pop(L(), 1);
        return text;
    }
    // The error chunk raises (empty when none).
    std::string Error_Of(const std::string& chunk)
    {
        // pcall catches the error inside Lua, so the outer chunk runs to its end and can store the
        // message. Success stores an empty string, which also replaces the message of an earlier
        // call.
        Evaluate("local ok, message = pcall(function() " + chunk +
                 " end); error_text = ok and '' or tostring(message)");
        lua_getglobal(L(), "error_text");
        std::string text = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "error";
        lua_pop(L(), 1);
        return text;
    }
    // Searches the current events for the id. NaN compares unequal to everything, itself included,
    // so a missing event fails any EXPECT_EQ on the result.
    float Event_Value(u32 id) const
    {
        const DG_Anim_Script_Component* anim = m_object->Get_Proto()->Get_Anim_Script();
        for (u32 i = 0; i < anim->Get_Event_Count(); ++i)
            if (anim->Get_Events()[i].m_id == id)
                return anim->Get_Events()[i].m_value;
        return std::nanf("");
    }

    static inline std::vector<Recording_Animator*>* s_recorders = nullptr;
    JQZ_ORVO::Owner_Ptr<Scripting> m_scripting;
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_events;
    Recording_Particles m_particles;
    // Plain pointers to animators owned elsewhere, usable while the attached object that holds
    // them exists.
    std::vector<Recording_Animator*> m_recorders;
    JQZ_ORVO::Owner_Ptr<Entity_Def_Manager> m_defs;
    /// The level the entities run in; it outlives them.
    Level_Services m_level_services;
    std::unique_ptr<Entity_Manager> m_entities;
    Actor_Enemy* m_actor = nullptr;
    Attached_Obj* m_object = nullptr;
};

} // namespace

TEST_F(Attached_Obj_Script_Test, Each_Member_Reaches_The_Indexed_Object)
{
    // The anim script: inputs and a called function show in the next update's events.
    Evaluate("kept:Set_Obj_Anim_Input(0, 'stance', 'angry') kept:Set_Obj_Anim_Number(0, 'speed', 2.5) "
             "kept:Post_Attached_Anim_Event(0, 'poke')");
    m_level->Update(1.0f / 60.0f);
    // A text input arrives as the key computed from the name, a number input arrives unchanged.
    EXPECT_EQ(Event_Value(500), JQZ_Ombrelite_Jul_2007::Anim_Script_Name_Key("angry"));
    EXPECT_EQ(Event_Value(501), 2.5f);
    EXPECT_EQ(Event_Value(502), 1.0f);

    struct Case {
        const char* expression;
        const char* result;
    };
    // The order matters: the count is 0, the two Spawn_Entity calls follow, and the next count is
    // 2. The blend animation cases likewise fix the order of the recorded calls checked below.
    const Case cases[] = {
        {"kept:Check_Attached_Anim_Event(0, generate_minimd5('ready'))", "true"},
        {"kept:Check_Attached_Anim_Event(0, generate_minimd5('never'))", "false"},
        {"kept:Get_Entity_Count(0)", "0"},
        {"kept:Spawn_Entity(0, Vec3(1, 2, 0))", "nil"},
        {"kept:Spawn_Entity(0)", "nil"},
        {"kept:Get_Entity_Count(0)", "2"},
        {"kept:Set_Pfx_Rate(0, 0.5)", "nil"},
        {"kept:Spawn_Particle(0)", "nil"},
        {"kept:Obj_Blend_Anim_Set_Looping(0, true)", "nil"},
        {"kept:Obj_Blend_Anim_Play(0, 1.5)", "nil"},
        {"kept:Obj_Blend_Anim_Pause(0)", "nil"},
        {"kept:Obj_Blend_Anim_Set_Time(0, 0.25)", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;

    const JQZ_ORVO::Vector<u32>& spawned = m_object->Get_Generator()->Get_Active_Entities();
    ASSERT_EQ(spawned.Size(), 2u);
    // Vec3(1, 2, 0) became the velocity of the first spawned entity; the second call passed no
    // vector and its entity has x velocity 0.
    EXPECT_EQ(m_entities->Get_Entity(spawned[0])->Get_Velocity().x, 1.0f);
    EXPECT_EQ(m_entities->Get_Entity(spawned[0])->Get_Velocity().y, 2.0f);
    EXPECT_EQ(m_entities->Get_Entity(spawned[1])->Get_Velocity().x, 0.0f);
    for (const auto& instance : m_particles.m_instances)
        EXPECT_EQ(instance->m_rate, 0.5f);
    // The one-shot is recorded apart from the two persistent instances, whose rate was set to 0.5.
    EXPECT_EQ(m_particles.m_one_shots.size(), 1u);
    // The recording animator is 2 s long: a quarter is 0.5 s.
    EXPECT_EQ(m_recorders[0]->m_calls, (std::vector<std::string>{"loop on", "play 1.500000", "pause", "time 0.500000"}));

    // Detaching uses the actor's last hit: attack type 2 counts as 1, from the left (-1).
    Damage_Info& hit = m_actor->Get_State_Handler()->Get_Actor_Data().m_damage;
    hit.m_attack_type = 2;
    hit.m_attack_dir = -1.0f;
    Evaluate("kept:Detach_Obj(0)");
    EXPECT_TRUE(m_object->Is_Detached());
    // With a hit direction of -1 the table's (3, 5) comes through with its signs unchanged.
    EXPECT_EQ(m_object->Get_Detach_Velocity().x, 3.0f);
    EXPECT_EQ(m_object->Get_Detach_Velocity().y, 5.0f);
}

TEST_F(Attached_Obj_Script_Test, Bad_Arguments_Are_Script_Errors_That_Change_Nothing)
{
    struct Case {
        const char* chunk;
        const char* error;
    };
    // The argument counts in the messages leave out the actor before the colon:
    // kept:Set_Obj_Anim_Input(0, 'stance') passes three values to Lua and is reported as 2. The
    // vector of Spawn_Entity may be left out, as the first test does, but a second argument of
    // another type is an error.
    const Case cases[] = {
        {"kept:Detach_Obj(1)", "Attached object 1 out of range"},
        {"kept:Get_Entity_Count(-1)", "Attached object -1 out of range"},
        {"kept:Spawn_Particle('first')", "number expected, got string"},
        {"kept:Set_Obj_Anim_Input(0, 'stance')", "'Set_Obj_Anim_Input' got 2 args, expected 3"},
        {"kept:Set_Obj_Anim_Input(0, {}, 'calm')", "string expected, got table"},
        {"kept:Set_Obj_Anim_Number(0, 'speed')", "'Set_Obj_Anim_Number' got 2 args, expected 3"},
        {"kept:Check_Attached_Anim_Event(0, 'ready')", "Expected lightuserdata (minimd5), instead of 'string'"},
        {"kept:Obj_Blend_Anim_Play(0, 'fast')", "number expected, got string"},
        {"kept:Obj_Blend_Anim_Set_Time(0)", "'Obj_Blend_Anim_Set_Time' got 1 args, expected 2"},
        {"kept:Spawn_Entity(0, 5)", "vec3_mt expected"},
        {"kept:Spawn_Entity()", "number expected, got no value"},
    };
    for (const Case& c : cases) {
        const std::string error = Error_Of(c.chunk);
        // A substring is searched for because Lua may put the chunk name and line in front of the
        // message.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.chunk << "\n got: " << error;
    }
    // SetUp builds a new actor for each test, so these untouched values can be compared with zero
    // and empty.
    EXPECT_FALSE(m_object->Is_Detached());
    EXPECT_EQ(m_object->Get_Spawned_Count(), 0u);
    EXPECT_TRUE(m_particles.m_one_shots.empty());
    EXPECT_TRUE(m_recorders[0]->m_calls.empty());
}
