// The actor's Lua object on a live actor: reads and writes round trips, checks, and a kept
// object after the actor is gone.
#include "Actor_Test_Support.h"

#include "Game/Entities/Actor_Enemy.h"

#include <gtest/gtest.h>

#include <string>

using namespace JQZ_ORVO;
using Actor_Test::Id;

namespace {

// Drives a placed enemy through the Lua object that its Init hook received and stored in the
// global `kept`. SetUp builds a world with one "keeper" definition, places that actor and
// initializes the entities; the tests then run Lua on `kept` and compare the outcome with text or
// with the C++ actor. Eval and Error_Of carry results back through Lua globals, so they arrive as
// strings. One test uses the live actor, one the argument checks, and one the object after the
// actor was killed.
class Lua_Actor_Info_Test : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(R"(
            ACTOR_Register_Def({ actor_type = "keeper", health = 10,
                __main_actor_def__ = { Init = function(p, actor) kept = actor end, Update = function() end },
                states_table = { { __state_name__ = "only" } } })
        )");
        m_actor = dynamic_cast<Actor_Enemy*>(Place("keeper"));
        ASSERT_NE(m_actor, nullptr);
        m_entities->Initialize();
    }
    // The value of expression as text ("error: ..." on an error).
    std::string Eval(const std::string& expression)
    {
        // Numbers go through %g, so 3.0 reads as "3"; other values go through tostring, so a call
        // that returns nothing reads as "nil". `local v` keeps just the first result of the
        // expression.
        Evaluate(("local v = " + expression +
                  "; result_text = type(v) == 'number' and string.format('%g', v) or tostring(v)").c_str());
        lua_getglobal(L(), "result_text");
        std::string text = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "error";
        lua_pop(L(), 1);
        // Clearing the global keeps this answer from being read as the next one if that chunk
        // stops before its assignment; a nil result_text reads as "error".
        Evaluate("result_text = nil");
        return text;
    }
    std::string Error_Of(const std::string& chunk)
    {
        // The inner pcall keeps the error in Lua, and tostring makes message a string even when
        // the chunk succeeds ("nil"), so lua_tostring below has text to return.
        Evaluate(("ok, message = pcall(function() " + chunk + " end); message = tostring(message)").c_str());
        lua_getglobal(L(), "message");
        std::string text = lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return text;
    }

    Actor_Enemy* m_actor = nullptr;
};

TEST_F(Lua_Actor_Info_Test, Writes_Reach_The_Actor_And_Reads_Answer_From_It)
{
    struct Case {
        const char* chunk; // run first (may be empty)
        const char* expression;
        const char* result;
    };
    // The rows share one actor and run in order: a row with an empty chunk reads what earlier rows
    // left, as Get_Vel_Y gives the -2 set in the first row. Setting health 80 under a maximum of
    // 50 reads back 50, and a speed of 0.05 gives direction -1, not 1.
    const Case cases[] = {
        {"kept:Set_Vel(3, -2)", "kept:Get_Vel_X()", "3"},
        {"", "kept:Get_Vel_Y()", "-2"},
        {"", "kept:Get_Move_Dir()", "1"},
        {"", "kept:Has_Stopped_Moving()", "false"},
        {"kept:Set_Vel(0.05, 0)", "kept:Get_Move_Dir()", "-1"},
        {"kept:Set_Vel(0, 0)", "kept:Has_Stopped_Moving()", "true"},
        {"kept:Set_Health_Max(50) kept:Set_Health(80)", "kept:Get_Health()", "50"},
        {"", "kept:Get_Health_Max()", "50"},
        {"", "kept:Is_Alive()", "true"},
        {"kept:Set_Health(0)", "kept:Is_Alive()", "false"},
        {"", "kept:Set_Offscreen_Kill(true)", "true"},
        {"", "kept:Get_Num_Points()", "0"},
        {"", "kept:Get_Path_Point(generate_minimd5('nowhere'))", "nil"},
        {"", "kept:In_Path_Point(generate_minimd5('nowhere'))", "false"},
        {"", "kept:Is_Event_Triggered()", "false"},
        {"", "kept:Is_In_State(0)", "true"},
        {"", "kept:Is_In_State(1)", "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chunk) + " | " + c.expression);
        if (*c.chunk != 0)
            Evaluate(c.chunk);
        EXPECT_EQ(Eval(c.expression), c.result);
    }
    // The row above saw only the value returned to Lua; this confirms that the flag reached the
    // C++ actor.
    EXPECT_TRUE(m_actor->Get_Offscreen_Kill());
    // Starting from a rotation other than zero makes the reset visible.
    m_actor->Set_Rotation(2.0f);
    Evaluate("kept:Reset_Rotation()");
    EXPECT_EQ(m_actor->Get_Rotation(), 0.0f);
    Evaluate("kept:Disable_State_Update()");
    EXPECT_TRUE(m_actor->Get_State_Handler()->Is_State_Update_Disabled());
    EXPECT_FALSE(Logged("LUA ERROR"));
}

TEST_F(Lua_Actor_Info_Test, Usage_Counts_And_Types_Are_Checked)
{
    const std::string usage = Eval("kept.usage");
    // Only the start of the usage text is compared, so members listed later can change freely. A
    // shorter text fails the comparison, since substr from 0 just returns what there is.
    const std::string head = "Lua_Actor_Info members:\n 1) FUNCTION 'Kill', 0 args:\n    just removes us, stops all FX etc\n\n";
    EXPECT_EQ(usage.substr(0, head.size()), head);
    struct Case {
        const char* chunk;
        const char* error;
    };
    // The self argument is not counted: kept:Set_Vel(1) is reported as 1 argument. Calling with a
    // dot passes no self at all, and an unknown member raises an error when it is read, before any
    // call.
    const Case cases[] = {
        {"kept:Set_Vel(1)", "Func 'Lua_Actor_Info'::'Set_Vel' got 1 args, expected 2. Usage: Set_Vel(x, y) Sets our velocity"},
        {"kept:Set_Health('lots')", "number expected, got string"},
        {"kept:Play_Sfx('boom')", "Expected lightuserdata (minimd5), instead of 'string'"},
        {"kept:Set_Next_State(-1)", "State index -1 out of range"},
        {"kept.Get_Health()", "did not get a 'self' pointer"},
        {"local x = kept.Fly", "No such member 'Fly' in given object."},
    };
    for (const Case& c : cases) {
        const std::string error = Error_Of(c.chunk);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.chunk << "\n got: " << error;
    }
}

TEST_F(Lua_Actor_Info_Test, A_Kept_Object_Answers_As_A_Dead_Actor_Once_It_Is_Gone)
{
    // The global `kept` still holds the Lua object afterwards, so the rows below test that object,
    // not a nil variable. m_actor is not used again in this test.
    m_actor->Kill();
    Dispatch();
    struct Case {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        {"kept:Is_Alive()", "false"},       {"kept:Get_Health()", "0"},          {"kept:Get_Vel_X()", "0"},
        {"kept:Set_Offscreen_Kill(true)", "true"}, {"kept:Get_Path_Point(generate_minimd5('a'))", "nil"},
        {"kept:Set_Vel(1, 2)", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
    EXPECT_FALSE(Logged("LUA ERROR"));
}

} // namespace
