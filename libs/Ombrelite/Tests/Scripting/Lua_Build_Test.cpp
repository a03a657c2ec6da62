// Lua as the program builds it: 32-bit float numbers printed with "%.14f", only some libraries.
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs chunk in a fresh state with the program's libraries; returns what it returned as text.
std::string Eval(const char* chunk)
{
    lua_State* L = luaL_newstate();
    // The base opener also brings the coroutine table, so five openers are enough for the six
    // groups of functions the tests touch.
    const lua_CFunction openers[] = {luaopen_base, luaopen_table, luaopen_string, luaopen_math, luaopen_debug};
    for (lua_CFunction open : openers) {
        lua_pushcfunction(L, open);
        lua_call(L, 0, 0);
    }
    std::string result;
    // A failed load skips the call; either failure leaves its message on top of the stack. The
    // call asks for one result, so a chunk that returns nothing yields nil and ends up as the type
    // name "nil".
    if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + lua_tostring(L, -1);
    else if (const char* text = lua_tostring(L, -1))
        result = text;
    else
        result = luaL_typename(L, -1);
    // The text from lua_tostring belongs to the state, so it has to be copied into result before
    // this close.
    lua_close(L);
    return result;
}

TEST(Lua_Build, Numbers_Are_Floats)
{
    static_assert(sizeof(lua_Number) == 4, "Lua numbers are 32-bit floats");
    EXPECT_EQ(Eval("return tostring(1/3)"), "0.33333334326744");
    // 16777217 is 2^24 + 1, which a 32-bit float cannot hold; it rounds to 16777216.
    EXPECT_EQ(Eval("return tostring(16777217)"), "16777216.00000000000000");
    EXPECT_EQ(Eval("return tostring(16777216 + 1 == 16777216)"), "true");
    EXPECT_EQ(Eval("return tostring(tonumber('2.5') * 2)"), "5.00000000000000");
}

TEST(Lua_Build, Largest_Floats_Print_Whole)
{
    // Sign, 39 digits, point and 14 decimals make 55 characters, which the number-to-text buffer
    // must hold.
    EXPECT_EQ(Eval("return tostring(-3.4028234e38)"), "-340282346638528859811704183484516925440.00000000000000");
    EXPECT_EQ(Eval("return tostring(1e39)"), "inf");
    EXPECT_EQ(Eval("return ('x'):rep(3) .. 3.4e38"), "xxx339999995214436424907732413799364296704.00000000000000");
}

// Whole numbers in Lua's own messages (argument numbers, line numbers, counts) are printed as
// whole numbers; only script numbers take the float format.
TEST(Lua_Build, Messages_Print_Whole_Numbers_As_Such)
{
    struct Case {
        const char* chunk;
        const char* message;
    };
    // The chunk's own text serves as its name, cut to the first line when there are more.
    // Functions called straight from pcall have no name or position to report, hence '?' and the
    // bare "at 2.5...".
    const Case cases[] = {
        {"return string.sub('abc', 1, {})", "error: [string \"return string.sub('abc', 1, {})\"]:1: bad argument #3 to "
                                            "'sub' (number expected, got table)"},
        {"return select(2, pcall(string.rep))", "bad argument #1 to '?' (string expected, got no value)"},
        {"local t = {}\nreturn t.x.y", "error: [string \"local t = {}...\"]:2: attempt to index field 'x' (a nil value)"},
        {"return select(2, loadstring('x = = 1', 'chunk'))", "[string \"chunk\"]:1: unexpected symbol near '='"},
        {"return select(2, pcall(error, 'at ' .. 2.5))", "at 2.50000000000000"},
        {"return string.format('%d|%5.1f|%s', 3, 2.25, 7)", "3|  2.2|7.00000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.message) << c.chunk;
}

TEST(Lua_Build, Only_The_Program_Libraries)
{
    EXPECT_EQ(Eval("return type(io)"), "nil");
    EXPECT_EQ(Eval("return type(os)"), "nil");
    EXPECT_EQ(Eval("return type(require)"), "nil");
    EXPECT_EQ(Eval("return type(coroutine.wrap) .. type(table.insert) .. type(string.format) .. type(math.sin) .. type(debug.traceback)"),
              "functionfunctionfunctionfunctionfunction");
}

} // namespace
