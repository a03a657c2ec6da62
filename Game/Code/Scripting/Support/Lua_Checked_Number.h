// Whole numbers taken from scripts, checked: NaN and values past the target's range are script errors.
#pragma once

#include "Base/Types.h"

#include <lua.h>

/// The number n truncated toward zero into out when it is not NaN and the result lies in
/// [lo, hi]; false (out untouched) otherwise. The limits are compared as doubles, so a float
/// just past a 32-bit bound is never rounded into it.
bool Lua_Number_To_Integer(lua_Number n, JQZ_ORVO::s64 lo, JQZ_ORVO::s64 hi, JQZ_ORVO::s64& out);

/// The number at argument arg (a number or a string Lua reads as one) truncated toward zero; a
/// script error naming the argument when it is none, NaN or outside [lo, hi]. Never returns then.
JQZ_ORVO::s64 Lua_Check_Integer(lua_State* L, int arg, JQZ_ORVO::s64 lo, JQZ_ORVO::s64 hi);

/// Lua_Check_Integer for the range of a signed 32-bit value.
JQZ_ORVO::s32 Lua_Check_S32(lua_State* L, int arg);

/// Lua_Check_Integer for the range of an unsigned 32-bit value (masks, bit sets, ids).
JQZ_ORVO::u32 Lua_Check_U32(lua_State* L, int arg);

/// Lua_Check_S32 when the argument is given (not none or nil), else fallback.
JQZ_ORVO::s32 Lua_Opt_S32(lua_State* L, int arg, JQZ_ORVO::s32 fallback);
