// Whole numbers taken from scripts, checked before any conversion can leave its range.
#include "Scripting/Support/Lua_Checked_Number.h"

#include <lauxlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

using namespace JQZ_ORVO;

bool Lua_Number_To_Integer(lua_Number n, s64 lo, s64 hi, s64& out)
{
    const double whole = std::trunc(static_cast<double>(n));
    // NaN fails both comparisons. Every float in range is a whole double exactly representable
    // as an s64, so the conversion below stays defined.
    if (!(whole >= static_cast<double>(lo) && whole <= static_cast<double>(hi)))
        return false;
    out = static_cast<s64>(whole);
    return out >= lo && out <= hi;
}

s64 Lua_Check_Integer(lua_State* L, int arg, s64 lo, s64 hi)
{
    const lua_Number n = luaL_checknumber(L, arg);
    s64 value = 0;
    if (!Lua_Number_To_Integer(n, lo, hi, value)) {
        // 0/0 is a negative NaN on x86: the message names it without a sign.
        char got[32];
        if (std::isnan(n))
            std::snprintf(got, sizeof got, "nan");
        else
            std::snprintf(got, sizeof got, "%.14g", static_cast<double>(n));
        char message[128];
        std::snprintf(message, sizeof message, "whole number from %lld to %lld expected, got %s",
                      static_cast<long long>(lo), static_cast<long long>(hi), got);
        luaL_argerror(L, arg, message);
    }
    return value;
}

s32 Lua_Check_S32(lua_State* L, int arg)
{
    return static_cast<s32>(Lua_Check_Integer(L, arg, INT32_MIN, INT32_MAX));
}

u32 Lua_Check_U32(lua_State* L, int arg)
{
    return static_cast<u32>(Lua_Check_Integer(L, arg, 0, UINT32_MAX));
}

s32 Lua_Opt_S32(lua_State* L, int arg, s32 fallback)
{
    return lua_isnoneornil(L, arg) ? fallback : Lua_Check_S32(L, arg);
}
