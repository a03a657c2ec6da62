// Lua errors whose text the C library formats: Lua's own formatter writes %d as a float here.
#pragma once

struct lua_State;

/// Formats the message (cut at 511 bytes) and raises it as a Lua error; never returns.
[[noreturn]] void Lua_Error_Printf(lua_State* state, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// The standard argument error at argument expected, with the message, unless count is expected.
void Lua_Check_Arg_Count(lua_State* state, int count, int expected, const char* message);
