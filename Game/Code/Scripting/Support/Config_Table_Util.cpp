// The non-template parts of Fill_Table: type codes to Lua types, the type error, int conversion.
#include "Scripting/Support/Config_Table_Util.h"

#include <cmath>
#include <cstdio>

void Raise_Member_Type_Error(lua_State* state, const char* key, const char* expected)
{
    char text[512];
    std::snprintf(text, sizeof text, "Member '%s' is of type '%s', but got type '%s'.", key, expected,
                  luaL_typename(state, -1));
    // Lua makes its own copy of the text, so the local buffer may vanish when lua_error unwinds
    // this frame.
    lua_pushstring(state, text);
    lua_error(state);
    __builtin_unreachable();
}

int Lua_Type_Of_Member(JQZ_ORVO::u32 type)
{
    switch (type) {
    case Member_Type_Int:
    case Member_Type_Float: return LUA_TNUMBER;
    case Member_Type_Id:
    case Member_Type_String: return LUA_TSTRING;
    case Member_Type_Bool: return LUA_TBOOLEAN;
    case Member_Type_Vec3:
    case Member_Type_Mtx44: return LUA_TUSERDATA;
    default: return LUA_TTABLE;
    }
}

JQZ_ORVO::s32 Member_Int_Of_Top(lua_State* state)
{
    const lua_Number n = lua_tonumber(state, -1);
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(n))
        return 0;
    if (n <= -2147483648.0f)
        return -2147483647 - 1;
    // 2147483647 has no exact float, so the bound is 2 to the 31st with >=; anything below it
    // truncates safely, 3.9 to 3 and -3.9 to -3.
    if (n >= 2147483648.0f)
        return 2147483647;
    return static_cast<JQZ_ORVO::s32>(n);
}
