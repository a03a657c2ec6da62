// Lua errors whose text the C library formats.
#include "Scripting/Support/Lua_Error.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstdarg>
#include <cstdio>

// Formats messages with the C library and raises them, or a wrong argument count, as Lua errors.
void Lua_Error_Printf(lua_State* state, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Level 1 is the caller of the running C function; its position goes before the text.
    luaL_where(state, 1);
    lua_pushstring(state, text);
    lua_concat(state, 2);
    lua_error(state);
    __builtin_unreachable();
}

void Lua_Check_Arg_Count(lua_State* state, int count, int expected, const char* message)
{
    if (count != expected)
        luaL_argerror(state, expected, message);
}
