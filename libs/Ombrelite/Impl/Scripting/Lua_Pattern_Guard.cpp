// Pattern guard: Lua 5.1's matcher recurses once per pattern item without a limit, so a long
// pattern from a script would overflow the C stack; such patterns are refused as Lua errors.
#include "Lua_Pattern_Guard.h"

#include "Lua_Raise.h"

#include "lauxlib.h"
#include "lua.h"

#include <initializer_list>

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

int Guarded_Match(lua_State* L)
{
    if (lua_type(L, 2) == LUA_TSTRING && lua_objlen(L, 2) > k_Max_Lua_Pattern_Length)
        Lua_Raise(L, "pattern too long (more than %u characters)", k_Max_Lua_Pattern_Length);
    const int base = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, base, LUA_MULTRET);
    return lua_gettop(L);
}

} // namespace

void Guard_Lua_Patterns(lua_State* state)
{
    lua_getfield(state, LUA_GLOBALSINDEX, "string");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    for (const char* name : {"find", "match", "gmatch", "gsub"}) {
        lua_getfield(state, -1, name);
        lua_pushcclosure(state, Guarded_Match, 1);
        lua_setfield(state, -2, name);
    }
    lua_pop(state, 1);
}

} // namespace JQZ_Ombrelite_Jul_2007
