// Bounds the patterns of Lua's string matching, whose recursion depth grows with the pattern.
#pragma once

struct lua_State;

namespace JQZ_Ombrelite_Jul_2007 {

/// Longest pattern string.find, match, gmatch and gsub accept; longer ones are a Lua error.
constexpr unsigned k_Max_Lua_Pattern_Length = 4096;

/// Wraps the four matching functions of the opened string library with the length check.
void Guard_Lua_Patterns(lua_State* state);

} // namespace JQZ_Ombrelite_Jul_2007
