// The class-binding runtime on a class of the test's own: constants, live counts, data pockets,
// proxies and what members answer once their object is gone.
#include "Bindings_Test_Support.h"

using namespace JQZ_ORVO;
using namespace Bindings_Test;

namespace {

// The object is an int; negative values count as gone.
bool Alive(void* object) { return *static_cast<s32*>(object) >= 0; }
// Puts the stored number on the stack, so a call that wrongly reached a gone probe would show its
// negative value.
int Get(void* object, lua_State* L)
{
    lua_pushinteger(L, *static_cast<s32*>(object));
    return 1;
}
int Echo(void*, lua_State* L) { return lua_gettop(L) > 0 ? 1 : 0; }

// A true first field makes a function, whose second field is the argument count after self, -1
// taking any number; false makes a constant of that value. Only the first row carries Alive, yet
// it decides for the whole class.
Lua_Class_Entry g_probe[] = {
    {true, 0, "Get", &Get, "Get() the value", Lua_Gone_Nil, {}, {}, 0, &Alive},
    {false, 42, "ANSWER", nullptr, "a constant", Lua_Gone_Nothing, {}, {}, 0, nullptr},
    {true, 0, "Is", &Get, "", Lua_Gone_False, {}, {}, 0, nullptr},
    {true, 0, "Count", &Get, "", Lua_Gone_Zero, {}, {}, 0, nullptr},
    {true, -1, "Echo", &Echo, "", Lua_Gone_Argument, {}, {}, 0, nullptr},
    {true, 0, "Poke", &Get, "", Lua_Gone_Nothing, {}, {}, 0, nullptr},
};
constexpr s32 k_Probe_Count = 6;

class Lua_Class_Binding_Test : public Fixture {
protected:
    // Leaves the new object on the Lua stack for the caller to name with lua_setglobal.
    s32* Push_Probe(s32 value, bool pocket)
    {
        s32* storage = static_cast<s32*>(Lua_Push_Bound_Object(L, g_probe, k_Probe_Count, nullptr, 4, pocket, "Probe"));
        *storage = value;
        return storage;
    }
};

TEST_F(Lua_Class_Binding_Test, Constants_Usage_And_Live_Count)
{
    Push_Probe(7, false);
    lua_setglobal(L, "a");
    EXPECT_EQ(Eval("a.ANSWER"), "42");
    EXPECT_EQ(Eval("a:Get()"), "7");
    // Both sides are cut to 80 characters, which covers the header, the first member and the start
    // of the second.
    EXPECT_EQ(Eval("a.usage:sub(1, 80)"),
              std::string("Probe members:\n 1) FUNCTION 'Get', 0 args:\n    Get() the value\n\n 2) ENUM 'ANSWER' = 42:\n ")
                  .substr(0, 80));
    // A baseline is needed because "a" is still alive and g_probe is shared by the tests of this
    // file.
    const s32 before = g_probe[0].live_count;
    Push_Probe(1, false);
    lua_setglobal(L, "b");
    Push_Probe(2, false);
    lua_setglobal(L, "c");
    EXPECT_EQ(g_probe[0].live_count, before + 2);
    // The globals are cleared first, since a full collection frees only what nothing refers to.
    ASSERT_EQ(Push("b = nil c = nil collectgarbage('collect')"), "");
    EXPECT_EQ(g_probe[0].live_count, before);
}

TEST_F(Lua_Class_Binding_Test, A_Proxy_Carries_Its_Object_And_Data_Pocket)
{
    s32* storage = Push_Probe(5, true);
    ASSERT_TRUE(lua_istable(L, -1));
    Lua_Bound_Object* block = Lua_To_Bound_Object(L, -1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->object, storage);
    lua_setglobal(L, "p");
    EXPECT_EQ(Eval("p:Get()"), "5");
    EXPECT_EQ(Eval("type(p.data_pocket)"), "table");
    ASSERT_EQ(Push("p.data_pocket.note = 'kept'"), "");
    // Passing false looks up without creating, so finding the note proves the script wrote to this
    // same pocket.
    Lua_Get_Data_Pocket(L, storage, false);
    lua_getfield(L, -1, "note");
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    lua_pop(L, 2);
    // Pockets belong to addresses: another address has none until asked to create one.
    int other = 0;
    Lua_Get_Data_Pocket(L, &other, false);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    Push_Probe(6, false);
    lua_setglobal(L, "q");
    EXPECT_EQ(Eval("q.data_pocket"), "nil");
}

TEST_F(Lua_Class_Binding_Test, Members_Of_A_Gone_Object_Answer_By_Their_Kind)
{
    // With -1 stored, Alive fails and the callbacks are skipped: Count() gives 0, where Get would
    // have pushed -1.
    Push_Probe(-1, false);
    lua_setglobal(L, "gone");
    struct Case {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        {"gone:Get()", "nil"},   {"gone:Is()", "false"}, {"gone:Count()", "0"},
        {"gone:Echo(3)", "3"},   {"gone:Poke()", "nil"}, {"gone.ANSWER", "42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
    // The argument count is checked before the object's state, so a wrong call raises even here.
    EXPECT_NE(Eval("gone:Get(1)").find("got 1 args, expected 0"), std::string::npos);
}

} // namespace
