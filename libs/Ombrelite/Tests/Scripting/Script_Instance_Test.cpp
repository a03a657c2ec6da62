// Script instances: starting, errors, globals, calls in and out with format strings, engine functions.
#include "Script_Test_Support.h"

#include "Engine/Global_Debug_Indicators.h"
#include "Engine/MiniMD5_Registry.h"
#include "Render/Shader_Param.h"

#include "Core/MiniMD5.h"
#include "Exceptions/Assertion.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <stdexcept>

namespace {

using JQZ_Ombrelite_Jul_2007::Script_Instance;
using Script_Test::Only_Line;
using Script_Test::Test_Instance;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The log capture is declared before the instance, so it is in place when the instance is built
// and still there when the instance is destroyed. The instance has no Lua state until a test calls
// Start.
class Script_Instance_Test : public ::testing::Test {
protected:
    // A result of 0 means the calls before it removed whatever they had pushed. It needs a live
    // state, so it cannot be used before Start or after Close.
    int Stack_Top() { return lua_gettop(m_instance.Get_Lua_State()); }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{Script_Test::Log_Slot, Script_Test::Log_Flags};
    Test_Instance m_instance;
};

// ---- Starting ----------------------------------------------------------------------------------

TEST_F(Script_Instance_Test, Start_Runs_The_Text_Once_After_Registering)
{
    // The count would be 2 if the text ran twice in one state, and kind would be "nil" if the
    // engine functions were registered after the text ran.
    EXPECT_TRUE(m_instance.Start("count = (count or 0) + 1 kind = type(map_range)"));
    EXPECT_EQ(m_instance.m_registrations, 1);
    EXPECT_EQ(m_instance.Get_Global_Number("count"), 1.0);
    EXPECT_EQ(m_instance.Get_Global_String("kind"), "function");
    // Start was given no id here, so this is the default of the test instance; it turns up again
    // in log lines as decimal 4660.
    EXPECT_EQ(m_instance.Get_Impl()->Get_Script_Id(), 0x1234u);
    EXPECT_EQ(m_instance.Eval("return type(rawget(_G, '(@)'))"), "userdata");
    EXPECT_TRUE(m_log->Lines().empty());
}

TEST_F(Script_Instance_Test, A_Syntax_Error_Is_Logged_And_The_State_Stays_Usable)
{
    EXPECT_FALSE(m_instance.Start("x = = 1"));
    ASSERT_NE(m_instance.Get_Lua_State(), nullptr);
    EXPECT_THAT(Only_Line(*m_log), StartsWith("LUA PARSE ERROR: [string \"script\"]:1"));
    EXPECT_EQ(m_log->Lines().back().m_channel, JQZ_Core_Dec_2005::Log_Channel_Error);
    // The engine functions are registered although the script never compiled: 5 is halfway through
    // 0 to 10, so it maps to 150, halfway through 100 to 200.
    EXPECT_EQ(m_instance.Eval("return map_range(5, 0, 10, 100, 200)"), "150.00000000000000");
    EXPECT_EQ(Stack_Top(), 0);
}

TEST_F(Script_Instance_Test, A_Run_Time_Error_Keeps_What_Ran_Before_It)
{
    EXPECT_FALSE(m_instance.Start("before = 1 error('boom') after = 1", 0x80000001u));
    // The id is logged as a signed 32-bit number: 0x80000001 is 2147483649, and taking off 2^32
    // gives -2147483647. "<startup>" fills the place where a failed Call puts the function name.
    EXPECT_THAT(Only_Line(*m_log), StartsWith("LUA ERROR (-2147483647, <startup>): "));
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("boom"));
    // Kind 1 is a number and kind 0 is what an unset global gives, so the assignment before the
    // error stands and the one after it never ran.
    EXPECT_EQ(m_instance.Get_Global_Kind("before"), 1);
    EXPECT_EQ(m_instance.Get_Global_Kind("after"), 0);
}

TEST_F(Script_Instance_Test, Restart_Makes_A_Fresh_State_With_Id_Zero_Without_A_Service)
{
    ASSERT_TRUE(m_instance.Start("x = 1"));
    int owner = 0;
    m_instance.Set_Owner_Pointer(&owner);
    EXPECT_EQ(m_instance.Get_Owner_Pointer(), &owner);
    // Restart registers the functions a second time in the new state, but the owner pointer, the
    // global x and the id 0x1234 are not carried over. An owner that is needed after a restart has
    // to be set again.
    m_instance.Restart();
    EXPECT_EQ(m_instance.m_registrations, 2);
    EXPECT_EQ(m_instance.Get_Impl()->Get_Script_Id(), 0u);
    EXPECT_EQ(m_instance.Get_Owner_Pointer(), nullptr);
    EXPECT_EQ(m_instance.Get_Global_Kind("x"), 0);
}

TEST_F(Script_Instance_Test, Without_A_State_Everything_Is_Neutral)
{
    // Before Start there is no state at all, so these calls must check for that themselves:
    // setters do nothing, getters give null or 0, and Call returns false.
    EXPECT_EQ(m_instance.Get_Lua_State(), nullptr);
    m_instance.Set_Global_Int("x", 1);
    m_instance.Register_Instance_Function("f", nullptr);
    EXPECT_EQ(m_instance.Get_Owner_Pointer(), nullptr);
    EXPECT_EQ(m_instance.Collect_Garbage(), 0);
    EXPECT_FALSE(m_instance.Call("f", ""));
    ASSERT_TRUE(m_instance.Start("x = 1"));
    m_instance.Close();
    EXPECT_EQ(m_instance.Get_Lua_State(), nullptr);
    // Close drops the state but keeps the script id, so the id alone does not tell whether a
    // script is running.
    EXPECT_EQ(m_instance.Get_Impl()->Get_Script_Id(), 0x1234u);
    EXPECT_FALSE(m_instance.Call("f", ""));
}

// ---- Globals -----------------------------------------------------------------------------------

TEST_F(Script_Instance_Test, Globals)
{
    ASSERT_TRUE(m_instance.Start("s_num = '2.5' s_text = 'abc' b = true t = {} n = 1/3"));
    // Ints become 32-bit floats on the way in, so 2^24 + 1 is read back below as 16777216.
    m_instance.Set_Global_Int("i", 16777217);
    m_instance.Set_Global_Float("f", 0.25f);
    m_instance.Set_Global_Bool("flag", true);
    m_instance.Set_Global_String("str", "hello");
    // b held true from the script; after a null text it reads as kind 0, number 0 and empty text.
    m_instance.Set_Global_String("b", nullptr);

    struct Case {
        const char* name;
        int kind;
        double number;
        const char* text;
    };
    // Kind 1 covers numbers and also strings that convert to one, kind 2 the other strings, kind 0
    // everything else, including booleans, tables and unset names. The string '2.5' therefore has
    // kind 1 and number 2.5, yet its text stays "2.5" and does not take the 14-decimal format. The
    // expected 1/3 is computed as a float first, because a double 1/3 would differ from the stored
    // value.
    const Case cases[] = {
        {"i", 1, 16777216.0, "16777216.00000000000000"},
        {"f", 1, 0.25, "0.25000000000000"},
        {"n", 1, static_cast<double>(1.0f / 3.0f), "0.33333334326744"},
        {"s_num", 1, 2.5, "2.5"},
        {"s_text", 2, 0.0, "abc"},
        {"str", 2, 0.0, "hello"},
        {"flag", 0, 0.0, ""},
        {"t", 0, 0.0, ""},
        {"b", 0, 0.0, ""},
        {"missing", 0, 0.0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_instance.Get_Global_Kind(c.name), c.kind) << c.name;
        EXPECT_EQ(m_instance.Get_Global_Number(c.name), c.number) << c.name;
        EXPECT_EQ(m_instance.Get_Global_String(c.name), c.text) << c.name;
    }
    // The flag really is a boolean in Lua; it is just the host's number and text readers that
    // treat it as nothing.
    EXPECT_EQ(m_instance.Eval("return tostring(flag)"), "true");
    EXPECT_EQ(Stack_Top(), 0);
}

// A script's metatable on its globals never runs from the host's reads and writes, where its
// errors would be unprotected.
TEST_F(Script_Instance_Test, Globals_Are_Read_Raw)
{
    // Lua calls __index and __newindex for names that are absent from the table, so the checks
    // below use names the script has not set. An ordinary read or write of them would raise
    // 'strict' with no protected call around it.
    ASSERT_TRUE(m_instance.Start("setmetatable(_G, {__index = function() error('strict') end, "
                                 "__newindex = function() error('strict') end})"));
    EXPECT_EQ(m_instance.Get_Global_Kind("nothing"), 0);
    EXPECT_EQ(m_instance.Get_Owner_Pointer(), nullptr);
    // "late" is a new name, the very case that would trigger __newindex; the value must still land
    // in the table itself, or the next read would not find it.
    m_instance.Set_Global_Int("late", 3);
    EXPECT_EQ(m_instance.Get_Global_Number("late"), 3.0);
}

// ---- Call --------------------------------------------------------------------------------------

class Script_Call : public Script_Instance_Test {
protected:
    void SetUp() override
    {
        // The helpers keep nil arguments visible: select('#', ...) counts them, and the extra
        // parentheses around select(i, ...) cut its results to one value before type sees them. In
        // deep, the + 1 keeps the call from being a tail call, so each level holds its stack frame
        // until the stack runs out.
        ASSERT_TRUE(m_instance.Start(R"(
            function none() called = (called or 0) + 1 end
            function echo(...) return ... end
            function kinds(...)
                local t = {}
                for i = 1, select('#', ...) do t[#t + 1] = type((select(i, ...))) end
                return table.concat(t, ',')
            end
            function values() return true, 2.9, -2.9, 'text', 7 end
            function ret(v) return v end
            function count(...) return select('#', ...) end
            function fail() error('failed here') end
            function is_death(id) return id == generate_minimd5('entity_death') end
            function deep(n) return deep(n + 1) + 1 end
        )"));
    }
};

TEST_F(Script_Call, Argument_Formats)
{
    char* kinds = nullptr;
    // Letters before '>' describe arguments passed by value, letters after it results passed as
    // pointers. The arguments are variadic, so nothing converts them to the type the letter
    // expects: 'f' takes a double such as 0.5, 'b' and 'i' an int, 'm' an unsigned id. A mismatch
    // between letter and argument is not caught by the compiler.
    ASSERT_TRUE(m_instance.Call("kinds", "bfims>s", 1, 0.5, 3, 0xABCDu, "x", &kinds));
    EXPECT_STREQ(kinds, "boolean,number,number,userdata,string");
    // A string result is a copy that the caller owns and must release with std::free; it does not
    // depend on the Lua value it came from.
    std::free(kinds);

    // A null text is passed as nil, not as an empty string, and still counts as an argument.
    ASSERT_TRUE(m_instance.Call("kinds", "s>s", static_cast<const char*>(nullptr), &kinds));
    EXPECT_STREQ(kinds, "nil");
    std::free(kinds);

    ASSERT_TRUE(m_instance.Call("none", ""));
    EXPECT_EQ(m_instance.Get_Global_Number("called"), 1.0);

    int n = -1;
    // A format that starts with '>' passes no arguments, so count sees 0. The -1 set beforehand
    // shows that the result was really written.
    ASSERT_TRUE(m_instance.Call("count", ">i", &n));
    EXPECT_EQ(n, 0);
    // Without a '>' the function's return value is dropped, and the stack must still end up empty.
    ASSERT_TRUE(m_instance.Call("count", "s", "only"));
    EXPECT_EQ(Stack_Top(), 0);
}

TEST_F(Script_Call, Values_Cross_Both_Ways)
{
    bool b = false;
    float f = 0;
    int i = 0, j = 0;
    char* s = nullptr;
    // The double 16777217.0 becomes a Lua float on the way in and comes back as 16777216; the int
    // 0 given for 'b' arrives as false.
    ASSERT_TRUE(m_instance.Call("echo", "bfis>bfis", 0, 16777217.0, -7, "txt", &b, &f, &i, &s));
    EXPECT_FALSE(b);
    EXPECT_EQ(f, 16777216.0f);
    EXPECT_EQ(i, -7);
    EXPECT_STREQ(s, "txt");
    std::free(s);

    // Both 'f' results go to the same variable, so the later one, -2.9, is what remains.
    ASSERT_TRUE(m_instance.Call("values", ">bffsi", &b, &f, &f, &s, &i));
    EXPECT_TRUE(b);
    EXPECT_EQ(f, -2.9f);
    std::free(s);

    // Taking fewer results than the function returns is allowed. For 'i' the fraction is cut
    // towards zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would give -3.
    ASSERT_TRUE(m_instance.Call("values", ">bii", &b, &i, &j));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, -2);

    // Numbers cross as text for 's', and numeric strings as numbers for 'f' and 'i'.
    ASSERT_TRUE(m_instance.Call("ret", "f>s", 1.0 / 3.0, &s));
    // The text has the digits of the float nearest to 1/3, so it parts from 0.3333... after the
    // seventh decimal.
    EXPECT_STREQ(s, "0.33333334326744");
    std::free(s);
    ASSERT_TRUE(m_instance.Call("ret", "s>i", "12", &i));
    EXPECT_EQ(i, 12);

    // An id goes in as the light userdata that generate_minimd5 makes.
    ASSERT_TRUE(m_instance.Call("is_death", "m>b", JQZ_Core_Dec_2005::Generate_MiniMD5("ENTITY_DEATH"), &b));
    // The ids match although the host hashed upper case and the script lower case, so letter case
    // plays no part in an id.
    EXPECT_TRUE(b);
    EXPECT_EQ(Stack_Top(), 0);
}

// One call that must be refused: the script function to run and the result format that does not
// fit what it returns.
struct Bad_Result_Case {
    const char* function;
    const char* format;
};

TEST_F(Script_Call, Results_Of_The_Wrong_Kind_Fail_With_The_Stack_Balanced)
{
    const Bad_Result_Case cases[] = {
        {"values", ">f"},      // boolean read as a float
        {"values", ">bb"},     // number read as a boolean
        {"ret", ">b"},         // nil read as a boolean
        {"values", ">bfffm"},  // 'm' is no result letter
        {"values", ">bfx"},    // unknown letter
        {"ret", ">i"},         // nil read as an int
    };
    for (const Bad_Result_Case& c : cases) {
        bool b = false;
        float f = 0;
        void* p = nullptr;
        // The same five pointers are passed for every format, and some do not match their letter:
        // ">f" would write a float through the bool pointer. That works because Call checks a
        // value before it stores it, so each case must fail no later than the first mismatched
        // pointer. Keep to this when adding a case.
        EXPECT_FALSE(m_instance.Call(c.function, c.format, &b, &f, &f, &f, &p)) << c.format;
        EXPECT_EQ(Stack_Top(), 0) << c.format;
    }
    // A result that does not fit is reported by the return value alone; the log is kept for script
    // errors.
    EXPECT_TRUE(m_log->Lines().empty());
}

TEST_F(Script_Call, Out_Of_Range_Ints_Fail)
{
    int i = 0;
    // 3e9 lies above the largest int, 2147483647, and -3e9 below the smallest. The value is
    // refused, not wrapped or clamped.
    EXPECT_FALSE(m_instance.Call("ret", "f>i", 3e9, &i));
    EXPECT_FALSE(m_instance.Call("ret", "f>i", -3e9, &i));
    EXPECT_TRUE(m_instance.Call("ret", "f>i", -2147483648.0, &i));
    // Written as a subtraction because 2147483648 does not fit an int, so -2147483648 would not be
    // an int literal. The limit itself, -2^31, is exact as a float and is accepted.
    EXPECT_EQ(i, -2147483647 - 1);
}

TEST_F(Script_Call, Unknown_Argument_Letter_Fails_Before_Calling)
{
    // The 'b' is valid and comes first, so the bad 'q' is met with one argument already handled.
    // The function must not run with half its arguments, and the stack must be cleared again.
    EXPECT_FALSE(m_instance.Call("none", "bq", 1, 2));
    EXPECT_EQ(m_instance.Get_Global_Kind("called"), 0);
    EXPECT_EQ(Stack_Top(), 0);
}

TEST_F(Script_Call, Errors_Are_Logged_With_Id_And_Function)
{
    EXPECT_FALSE(m_instance.Call("undefined_function", ""));
    // 4660 is the id 0x1234 in decimal. Calling an unset global is an ordinary logged error with
    // the requested name in it.
    EXPECT_THAT(Only_Line(*m_log), StartsWith("LUA ERROR (4660, undefined_function): "));
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("attempt to call a nil value"));
    // The capture keeps collecting, so it is emptied after each error for the next check to see a
    // single line.
    m_log->Clear();

    EXPECT_FALSE(m_instance.Call("fail", ""));
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("failed here"));
    m_log->Clear();

    // Deep recursion is an error like any other; the state goes on working.
    EXPECT_FALSE(m_instance.Call("deep", "i", 1));
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("stack overflow"));
    EXPECT_EQ(Stack_Top(), 0);
    int n = 0;
    // After the overflow a plain call with three arguments must still work, which shows that the
    // error gave back the stack it had used.
    EXPECT_TRUE(m_instance.Call("count", "iii>i", 1, 2, 3, &n));
    EXPECT_EQ(n, 3);
}

// The string matcher recurses once per pattern item: overlong patterns are refused, not run.
TEST_F(Script_Call, Overlong_Patterns_Are_Errors_Not_Crashes)
{
    ASSERT_TRUE(m_instance.Start(R"(
        function matches(n) return ('xb'):find(string.rep('a?', n) .. 'b') end
        function normal() local s = ('key = value'):gsub('%s', '') return s .. select(3, ('x12'):find('(%d+)')) end
    )"));
    int start = 0;
    // 2000 times 'a?' plus 'b' is 4001 characters, just within the limit of 4096. At the 'x' every
    // optional 'a' matches nothing and 'b' fails; at the next character 'b' matches, so the
    // position is 2.
    ASSERT_TRUE(m_instance.Call("matches", "i>i", 2000, &start));
    EXPECT_EQ(start, 2);
    // 200000 repeats give 400001 characters, which must be refused before matching starts.
    EXPECT_FALSE(m_instance.Call("matches", "i>i", 200000, &start));
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("pattern too long (more than 4096 characters)"));
    char* s = nullptr;
    ASSERT_TRUE(m_instance.Call("normal", ">s", &s));
    // The gsub removes both blanks, giving "key=value". find returns start, end and capture, so
    // select(3, ...) picks the capture "12".
    EXPECT_STREQ(s, "key=value12");
    std::free(s);
}

TEST_F(Script_Call, At_Most_Fifteen_Arguments)
{
    int n = 0;
    // Fifteen is the largest count the check "arg_count < 16" lets through; the result pointer
    // does not count as an argument.
    ASSERT_TRUE(m_instance.Call("count", "iiiiiiiiiiiiiii>i", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, &n));
    EXPECT_EQ(n, 15);
    // Too many arguments is a mistake in the host's code, not in the script, so it ends in a
    // thrown assertion where other failures return false. If nothing is thrown, the line after the
    // call fails the test.
    try {
        m_instance.Call("count", "iiiiiiiiiiiiiiii>i", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, &n);
        ADD_FAILURE() << "no assertion";
    } catch (const JQZ_ORVO::Assertion& a) {
        EXPECT_THAT(a.Get_Message(), HasSubstr("arg_count < 16. "));
    }
    EXPECT_EQ(Stack_Top(), 0);
}

TEST_F(Script_Call, Coroutines)
{
    // The two coroutines differ in how an error comes out: a function made by coroutine.wrap
    // raises it in its caller, while coroutine.resume catches it and returns false with the
    // message.
    ASSERT_TRUE(m_instance.Start(R"(
        gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i * 10) end return 'done' end)
        co = coroutine.create(function(a) local b = coroutine.yield(a + 1) error('inside ' .. b) end)
        function step(x) return coroutine.resume(co, x) end
    )"));
    int i = 0;
    for (int expected : {10, 20, 30}) {
        ASSERT_TRUE(m_instance.Call("gen", ">i", &i));
        EXPECT_EQ(i, expected);
    }
    char* s = nullptr;
    ASSERT_TRUE(m_instance.Call("gen", ">s", &s));
    EXPECT_STREQ(s, "done");
    std::free(s);
    // The fourth call returned 'done' and ended the coroutine, so a fifth raises an error inside
    // Call, which logs it and returns false.
    EXPECT_FALSE(m_instance.Call("gen", ""));
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("cannot resume dead coroutine"));

    bool ok = false;
    // The first resume passes 1 as a; the coroutine yields a + 1, so step returns true and 2.
    ASSERT_TRUE(m_instance.Call("step", "i>bi", 1, &ok, &i));
    EXPECT_TRUE(ok);
    EXPECT_EQ(i, 2);
    // This resume makes 'x' the value of the yield, and the coroutine then fails with it. Call
    // itself succeeds, because step returned normally; the failure shows in ok and s.
    ASSERT_TRUE(m_instance.Call("step", "s>bs", "x", &ok, &s));
    EXPECT_FALSE(ok);
    EXPECT_THAT(s, HasSubstr("inside x"));
    std::free(s);
    EXPECT_EQ(Stack_Top(), 0);
}

// ---- Host functions ----------------------------------------------------------------------------

int Report_Call(lua_State* L, int n, Script_Instance* instance)
{
    // n is the number of arguments the script passed. The second value tells whether the instance
    // handed in is the one that owns this state; the return value 2 is the number of results
    // pushed.
    lua_pushinteger(L, n);
    lua_pushboolean(L, instance->Get_Lua_State() == L);
    return 2;
}

// Lets a C++ exception out of a host function, to be turned into a Lua error by the wrapper around
// instance functions.
int Throwing(lua_State*, int, Script_Instance*)
{
    throw std::runtime_error("host broke");
}

int Plain(lua_State* L)
{
    lua_pushstring(L, "plain");
    return 1;
}

TEST_F(Script_Instance_Test, Host_Functions)
{
    // Even an empty script is needed here: without a state, registering a function does nothing.
    ASSERT_TRUE(m_instance.Start(""));
    m_instance.Register_Instance_Function("report", Report_Call);
    m_instance.Register_Instance_Function("throwing", Throwing);
    m_instance.Register_C_Function("plain", Plain);
    // The nil in the middle counts, so report sees three arguments, not one or two.
    EXPECT_EQ(m_instance.Eval("local n, same = report(1, nil, 3) return n .. tostring(same)"), "3.00000000000000true");
    EXPECT_EQ(m_instance.Eval("return plain()"), "plain");
    // A host exception becomes a Lua error instead of crossing Lua's frames.
    EXPECT_THAT(m_instance.Eval("return pcall(throwing) and 'caught' or select(2, pcall(throwing))"),
                HasSubstr("host exception: host broke"));
    // With no pcall in the script, the converted exception travels up to Call and is logged like
    // any script error.
    EXPECT_FALSE(m_instance.Call("throwing", ""));
    EXPECT_THAT(Only_Line(*m_log), HasSubstr("host exception: host broke"));
}

// ---- Engine functions --------------------------------------------------------------------------

struct Map_Range_Case {
    const char* args;
    const char* expected;
};

TEST_F(Script_Instance_Test, Map_Range)
{
    ASSERT_TRUE(m_instance.Start(""));
    // Values outside the source range are clamped: -5 gives 100 and 15 gives 200. A source range
    // may run backwards: in 10 to 0, 5 is still halfway, and 12 lies before the start and gives
    // 100. When both source ends are equal there is nothing to divide by, and the range acts as a
    // step: 3 is below 4 and gives the first end, 4 gives the second.
    const Map_Range_Case cases[] = {
        {"5, 0, 10, 100, 200", "150.00000000000000"},  {"-5, 0, 10, 100, 200", "100.00000000000000"},
        {"15, 0, 10, 100, 200", "200.00000000000000"}, {"5, 10, 0, 100, 200", "150.00000000000000"},
        {"12, 10, 0, 100, 200", "100.00000000000000"}, {"3, 4, 4, 0, 1", "0.00000000000000"},
        {"4, 4, 4, 0, 1", "1.00000000000000"},         {"123, 0, 10, 7, 7", "7.00000000000000"},
    };
    for (const Map_Range_Case& c : cases)
        EXPECT_EQ(m_instance.Eval((std::string("return map_range(") + c.args + ")").c_str()), c.expected) << c.args;
    EXPECT_THAT(m_instance.Eval("return map_range(1, 2, 3, 4)"),
                HasSubstr("to 'map_range' (5 arguments required (val, srcmin, srcmax, destmin, destmax).)"));
    EXPECT_THAT(m_instance.Eval("return map_range(1, 2, 3, 4, 'x')"), HasSubstr("number expected, got string"));
}

TEST_F(Script_Instance_Test, Minimd5_Functions)
{
    ASSERT_TRUE(m_instance.Start(""));
    lua_State* L = m_instance.Get_Lua_State();
    EXPECT_EQ(m_instance.Eval("return generate_minimd5('Entity_Death') == generate_minimd5('ENTITY_DEATH')"), "true");
    EXPECT_EQ(m_instance.Eval("return type(generate_nullmd5())"), "userdata");

    // The two results stay on the stack in order, the id at -2 and the null id at -1, until
    // lua_settop clears them.
    ASSERT_EQ(luaL_dostring(L, "return generate_minimd5('entity_death'), generate_nullmd5()"), 0);
    EXPECT_EQ(JQZ_Ombrelite_Jul_2007::Lua_Check_Minimd5(L, -2), JQZ_Core_Dec_2005::Generate_MiniMD5("ENTITY_DEATH"));
    EXPECT_EQ(JQZ_Ombrelite_Jul_2007::Lua_Check_Minimd5(L, -1), 0u);
    lua_settop(L, 0);

    EXPECT_EQ(m_instance.Eval("return get_minimd5_string(generate_nullmd5())"), "<unknown - reversing disabled>");
    {
        // The braces limit the registry's life to this check. Without one the text is "<unknown -
        // reversing disabled>", as checked just above; with one, an id it does not know gives
        // "<unknown>".
        JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::MiniMD5_Registry> registry;
        JQZ_Ombrelite_Jul_2007::Create_MiniMD5_Registry(registry);
        EXPECT_EQ(m_instance.Eval("return get_minimd5_string(generate_minimd5('a'))"), "<unknown>");
    }
    // A plain number is refused even though ids are numbers on the host side; the next check shows
    // that a missing argument is reported as 'no value', not as nil.
    EXPECT_EQ(m_instance.Eval("return select(2, pcall(get_minimd5_string, 3))"),
              "Expected lightuserdata (minimd5), instead of 'number' (at param 1)");
    EXPECT_EQ(m_instance.Eval("return select(2, pcall(get_minimd5_string))"),
              "Expected lightuserdata (minimd5), instead of 'no value' (at param 1)");
}

TEST_F(Script_Instance_Test, Debug_Log_Functions_Log_The_Text_Unchanged)
{
    ASSERT_TRUE(m_instance.Start("debug_log('100%') debug_warning('%s %d %n') debug_error('bad')"));
    // The texts must not be used as format strings: '%s', '%d' and '%n' would then make the logger
    // read or write through arguments that were never passed.
    ASSERT_EQ(m_log->Lines().size(), 3u);
    EXPECT_EQ(m_log->Lines()[0].m_text, "100%");
    EXPECT_EQ(m_log->Lines()[0].m_channel, JQZ_Core_Dec_2005::Log_Channel_Normal);
    EXPECT_EQ(m_log->Lines()[1].m_text, "%s %d %n");
    EXPECT_EQ(m_log->Lines()[1].m_channel, JQZ_Core_Dec_2005::Log_Channel_Warning);
    EXPECT_EQ(m_log->Lines()[2].m_text, "bad");
    EXPECT_EQ(m_log->Lines()[2].m_channel, JQZ_Core_Dec_2005::Log_Channel_Error);
    EXPECT_THAT(m_instance.Eval("debug_log({})"), HasSubstr("string expected, got table"));
}

struct Arg_Error_Case {
    const char* chunk;
    const char* expected;
};

TEST_F(Script_Instance_Test, Argument_Count_Errors)
{
    ASSERT_TRUE(m_instance.Start(""));
    // The expected texts are fragments, because the full message also carries a position and
    // argument number. Both a wrong count and a wrong type are covered, and a number in place of a
    // vector is named by the metatable that was expected.
    const Arg_Error_Case cases[] = {
        {"shader_param_set('a')", "to 'shader_param_set' (2 arguments required: name, value.)"},
        {"shader_param_set('a', 'b')", "number expected, got string"},
        {"debug_value_set('a')", "to 'debug_value_set' (2 arguments required (name, value).)"},
        {"run_script()", "to 'run_script' (1 arguments required: include(script_name).)"},
        {"run_script(1, 2)", "to 'run_script' (1 arguments required: include(script_name).)"},
        {"draw_debug_arrow(Vec3(), 1, 1, Vec3())", "(vec3_mt expected)"},
        {"draw_debug_sphere(Vec3(), 'r')", "number expected"},
    };
    for (const Arg_Error_Case& c : cases)
        EXPECT_THAT(m_instance.Eval(c.chunk), HasSubstr(c.expected)) << c.chunk;
    // With correct arguments, a debug value or a script name that leads nowhere must not stop the
    // calling script.
    EXPECT_EQ(m_instance.Eval("debug_value_set('a', 1) run_script('nothing') return 'ok'"), "ok");
}

TEST_F(Script_Instance_Test, Shader_Param_Set)
{
    // The parameter is given the address of this variable, so both are static and the pointer
    // stays valid after the test has ended.
    static float s_value = 1.0f;
    static const JQZ_Ombrelite_Jul_2007::Shader_Param s_param("shader__test__value", &s_value);
    ASSERT_TRUE(m_instance.Start("shader_param_set('shader__test__value', 0.5) shader_param_set('shader__TEST__value', 2)"));
    // The second call would have set 2. Parameter names, unlike ids, are matched with their letter
    // case, so it finds nothing, logs a warning and leaves 0.5 in place.
    EXPECT_EQ(s_value, 0.5f);
    EXPECT_EQ(Only_Line(*m_log), "Warning: Could not set shader param 'shader__TEST__value' (not found).");
}

// Notes each shape as a line of text. Nothing in the test below hands the object over: creating
// one is enough for the script functions to draw to it.
class Recording_Indicators : public JQZ_Ombrelite_Jul_2007::Global_Debug_Indicators {
public:
    void Begin() override {}
    void End() override {}
    void Draw_Arrow(const JQZ_ORVO::Vec3& origin, const JQZ_ORVO::Vec3& direction, float size,
                    const JQZ_ORVO::Vec3& colour, float weight) override
    {
        // One component is taken from each vector, a different one each time, so swapped arguments
        // would change the text.
        m_calls.push_back("arrow " + std::to_string(origin.x) + " " + std::to_string(direction.y) + " " +
                          std::to_string(size) + " " + std::to_string(colour.z) + " " + std::to_string(weight));
    }
    void Draw_Sphere(const JQZ_ORVO::Vec3& centre, float radius, const JQZ_ORVO::Vec3& colour) override
    {
        // The three colour components are added up, so a sphere in (1, 1, 1) ends in 3.000000.
        m_calls.push_back("sphere " + std::to_string(centre.y) + " " + std::to_string(radius) + " " +
                          std::to_string(colour.x + colour.y + colour.z));
    }
    std::vector<std::string> m_calls;
};

TEST_F(Script_Instance_Test, Debug_Shapes_Reach_The_Indicators)
{
    ASSERT_TRUE(m_instance.Start(""));
    // No indicators exist yet, so the draw call must quietly do nothing and let the script go on.
    EXPECT_EQ(m_instance.Eval("draw_debug_sphere(Vec3(), 1) return 'no indicators'"), "no indicators");
    Recording_Indicators indicators;
    EXPECT_EQ(m_instance.Eval("draw_debug_arrow(Vec3(1, 0, 0), Vec3(0, 0.2, 0), 3, Vec3(0, 0, 4)) "
                              "draw_debug_arrow(Vec3(1, 0, 0), Vec3(0, 0.09, 0), 3, Vec3(0, 0, 4)) "
                              "draw_debug_sphere(Vec3(0, 5, 0), 2)"),
              "nil");
    // Three shapes were asked for and two are expected: the arrow with a direction of length 0.09
    // is left out, the one of length 0.2 is drawn. The final 1 of the arrow is the weight the
    // script function supplies itself, and the sphere's 3 comes from the white it uses when no
    // colour is given.
    const std::vector<std::string> expected = {"arrow 1.000000 0.200000 3.000000 4.000000 1.000000",
                                               "sphere 5.000000 2.000000 3.000000"};
    EXPECT_EQ(indicators.m_calls, expected);
}

} // namespace
