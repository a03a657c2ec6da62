// Actor states driven by Lua across steps: entering, updating, requested changes through the
// actor_change_state event, parameter tables, hits and deaths, errors; and the look-at matrix.
#include "World_Fixture.h"

#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Actor_States.h"

#include <gtest/gtest.h>

#include <string>

using namespace JQZ_ORVO;
using Actor_Test::Id;

namespace {

// A Lua walker actor with two states writes notes from its callbacks into the global trace, and
// the tests read that string to prove which callbacks ran and in what order. The fixture runs this
// script, places the walker and initializes the entities, so both first Inits are in the trace
// when a test body starts. Tests steer the script through globals such as next_state, step it with
// Update and let posted events take effect with Dispatch. The look-at matrix test at the end
// stands apart and uses no world.
const char k_Walker[] = R"(
    trace = ""
    function note(s) trace = trace .. s .. ";" end
    ACTOR_Register_Def({
        actor_type = "walker", health = 10,
        __main_actor_def__ = {
            Local_Params = { hits = 0 },
            Init = function(p, actor) note("main_init:" .. tostring(p.base == nil)) end,
            Update = function(p, actor, dt)
                note("main_update")
                in_idle = actor:Is_In_State(0)
                if next_state then actor:Set_Next_State(next_state); next_state = nil end
                if disable then actor:Disable_State_Update() end
            end,
            On_Hit = function(p, actor)
                p.hits = p.hits + 1
                note(string.format("hit%d", p.hits))
                if request_on_hit then actor:Set_Next_State(request_on_hit) end
            end,
            On_Killed = function(p, actor) note("killed") end,
        },
        states_table = {
            { __state_name__ = "idle", Local_Params = { t = 0 },
              Init = function(p, actor)
                  note(string.format("idle_init:%d:%s:%d", p.t, tostring(p.base ~= nil), p.extra or 0))
                  p.t = 5
                  p.extra = (p.extra or 0) + 1
              end,
              Update = function(p, actor, dt) note(string.format("idle_update:%.2f", dt)) end,
              On_Exit = function(p, actor) note("idle_exit") end },
            { __state_name__ = "chase",
              Init = function(p, actor) note("chase_init") end,
              Update = function(p, actor, dt) note("chase_update"); if bad then error("boom") end end },
        },
        start_state_id_INT = 0,
    })
)";

class Actor_States_Test : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(k_Walker);
        m_walker = dynamic_cast<Actor_Enemy*>(Place("walker"));
        ASSERT_NE(m_walker, nullptr);
        m_entities->Initialize();
    }

    // The trace since the last call.
    std::string Trace()
    {
        // The script only appends to trace, so the length seen last time marks where the new notes
        // begin; a shortened trace would make substr throw. With "a;" already read and "a;b;" now
        // stored, m_seen is 2 and the result is "b;".
        const std::string all = m_manager->Get_Script().Get_Global_String("trace").C_Str();
        const std::string fresh = all.substr(m_seen);
        m_seen = all.size();
        return fresh;
    }
    Actor_State_Handler& Handler() { return *m_walker->Get_State_Handler(); }

    Actor_Enemy* m_walker = nullptr;
    size_t m_seen = 0;
};

TEST_F(Actor_States_Test, Restart_Runs_The_Main_Init_Then_Enters_The_Start_State)
{
    EXPECT_EQ(Trace(), "main_init:true;idle_init:0:true:0;") << "the state's parameters have a base, the main's none";
    EXPECT_EQ(Handler().Get_Cur_State_Id(), 0u);
    EXPECT_EQ(Handler().Get_Next_State_Id(), Actor_State_No_Change);
    m_walker->Update(0.5f);
    EXPECT_EQ(Trace(), "idle_update:0.50;main_update;");
    lua_getglobal(L(), "in_idle");
    EXPECT_TRUE(lua_toboolean(L(), -1)) << "Is_In_State answers for the current state";
    lua_pop(L(), 1);
}

TEST_F(Actor_States_Test, A_Requested_Change_Travels_Through_The_Event)
{
    Trace();
    // The walker stands at (7, 8) when it asks for the change and is moved to (0, 0) before the
    // dispatch, so ending at (7, 8) shows that the request's position is kept.
    m_walker->Set_Position(Vec2{7, 8});
    Evaluate("next_state = 1");
    m_walker->Update(0.25f);
    EXPECT_EQ(Trace(), "idle_update:0.25;main_update;");
    EXPECT_EQ(Handler().Get_Cur_State_Id(), 0u) << "the change waits for the dispatch";
    EXPECT_EQ(Handler().Get_Next_State_Id(), Actor_State_No_Change);
    m_walker->Set_Position(Vec2{0, 0});
    Dispatch();
    EXPECT_EQ(Trace(), "idle_exit;chase_init;");
    EXPECT_EQ(Handler().Get_Cur_State_Id(), 1u);
    EXPECT_EQ(Handler().Get_Prev_State_Id(), 0u);
    EXPECT_EQ(m_walker->Get_Position(), (Vec2{7, 8})) << "placed where the request was made";
    m_walker->Update(0.25f);
    EXPECT_EQ(Trace(), "chase_update;main_update;");
}

TEST_F(Actor_States_Test, Requesting_The_Current_State_Enters_It_Again_With_Fresh_Defaults)
{
    Trace();
    // The first Init left t at 5 and extra at 1. Entering idle again reports t as 0, from
    // Local_Params, and extra as 1, since Local_Params has no such key to put back.
    Evaluate("next_state = 0");
    m_walker->Update(0.1f);
    Dispatch();
    // No exit; t is back at its default, the key the script added survives.
    EXPECT_EQ(Trace(), "idle_update:0.10;main_update;idle_init:0:true:1;");
}

TEST_F(Actor_States_Test, A_Request_Made_In_On_Hit_Is_Posted_At_The_Next_Update)
{
    Trace();
    Evaluate("request_on_hit = 1");
    Entity_Damage_Event damage{};
    damage.m_obj_type = m_walker->Get_Obj_Type();
    damage.m_obj_id = m_walker->Get_Obj_Id();
    damage.m_info.m_damage = 1.0f;
    m_events->Post(Event_Ids::entity_damage, &damage, sizeof(damage), 0x1);
    Dispatch();
    EXPECT_EQ(Trace(), "hit1;");
    EXPECT_EQ(m_walker->Get_State_Handler()->Get_Actor_Data().m_damage.m_damage, 1.0f) << "the hit is the script's to read";
    // Past the hit's stop.
    m_walker->Update(0.3f);
    // The request was made in On_Hit, outside a step. This Update posts it instead of running the
    // scripts, and the next Dispatch makes the change.
    EXPECT_EQ(Trace(), "") << "neither Update runs while a change is pending";
    Dispatch();
    EXPECT_EQ(Trace(), "idle_exit;chase_init;");
}

TEST_F(Actor_States_Test, Errors_In_A_State_Are_Logged_And_The_Step_Goes_On)
{
    Evaluate("next_state = 1");
    m_walker->Update(0.1f);
    Dispatch();
    Trace();
    Evaluate("bad = true");
    m_log->Clear();
    m_walker->Update(0.1f);
    // The state notes chase_update before it raises the error, and main_update after it shows that
    // the failure did not cut the step short.
    EXPECT_EQ(Trace(), "chase_update;main_update;");
    EXPECT_TRUE(m_log->Contains(JQZ_Core_Dec_2005::Log_Channel_Error, "boom"));
    EXPECT_EQ(Handler().Get_Cur_State_Id(), 1u);
}

TEST_F(Actor_States_Test, A_State_That_Does_Not_Exist_Is_Not_Entered)
{
    Trace();
    // The table holds states 0 and 1. Both steps are read in one trace at the end: no idle_exit or
    // idle_init in it shows that idle was neither left nor entered again.
    Evaluate("next_state = 7");
    m_walker->Update(0.1f);
    Dispatch();
    EXPECT_TRUE(m_log->Contains("no state 7"));
    EXPECT_EQ(Handler().Get_Cur_State_Id(), 0u);
    m_walker->Update(0.1f);
    EXPECT_EQ(Trace(), "idle_update:0.10;main_update;idle_update:0.10;main_update;");
}

TEST_F(Actor_States_Test, Disabled_Updates_Stop_The_Machine)
{
    // The flag is read inside the main Update, so the first step still runs its scripts and its
    // notes are dropped; the second step must add none.
    Evaluate("disable = true");
    m_walker->Update(0.1f);
    Trace();
    m_walker->Update(0.1f);
    EXPECT_EQ(Trace(), "");
    EXPECT_TRUE(Handler().Is_State_Update_Disabled());
}

TEST_F(Actor_States_Test, The_Killing_Blow_Reaches_On_Killed)
{
    Trace();
    Kill_By_Damage(m_walker);
    EXPECT_EQ(Trace(), "killed;") << "a lethal hit goes to On_Killed only";
    EXPECT_TRUE(m_walker->Is_Death_Processed());
}

TEST_F(Actor_States_Test, A_Kept_Actor_Object_Reaches_Nothing_After_The_Actor_Is_Gone)
{
    // Init stores the actor object in a Lua global, so the script can still call it after the
    // entity behind it is deleted.
    Evaluate(R"(
        ACTOR_Register_Def({ actor_type = "keeper",
            __main_actor_def__ = { Init = function(p, actor) kept = actor end, Update = function() end },
            states_table = { { __state_name__ = "only" } } })
    )");
    Entity_Base* keeper = m_entities->Create_Entity(Id("keeper"), Vec2{0, 0}, 0.0f, 0xFFFFu);
    ASSERT_NE(keeper, nullptr);
    Dispatch(); // initialized at run time
    keeper->Kill();
    Dispatch(); // removed and deleted
    m_log->Clear();
    Evaluate("kept:Set_Next_State(0); gone = kept:Is_In_State(0)");
    EXPECT_FALSE(m_log->Contains("LUA ERROR"));
    lua_getglobal(L(), "gone");
    // lua_toboolean alone would also read nil as false, and gone stays nil if the chunk fails
    // before the assignment.
    EXPECT_TRUE(lua_isboolean(L(), -1) && !lua_toboolean(L(), -1));
    lua_pop(L(), 1);
}

// For the eye (1, 2, 3) and target (5, 2, 3) the forward row is (1, 0, 0), and up crossed with
// forward gives the side (0, 0, -1). When the target is at the eye, or up lies along the view, no
// side can be derived, and the expected rotation is the identity with the eye kept in the last
// row.
TEST(Build_Look_At_Matrix_Test, Rows_Are_Side_Up_Forward_And_Eye)
{
    struct Case {
        const char* name;
        Vec3 eye, target, up;
        float rows[16];
    };
    const Case cases[] = {
        {"looking down z", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"looking down x from (1, 2, 3)", {1, 2, 3}, {5, 2, 3}, {0, 1, 0},
         {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1}},
        {"target at the eye", {4, 5, 6}, {4, 5, 6}, {0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}},
        {"up along the view", {0, 0, 0}, {0, 3, 0}, {0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mtx44 m;
        Build_Look_At_Matrix(m, c.eye, c.target, c.up);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m.m[i], c.rows[i], 1e-6f) << i;
    }
}

} // namespace
