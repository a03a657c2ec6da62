// Raising Lua errors whose text is formatted by the C library (bounded), not by Lua's formatter.
#pragma once

struct lua_State;

namespace JQZ_Ombrelite_Jul_2007 {

/// Formats the message (cut at 1023 bytes) and raises it as a Lua error; never returns.
[[noreturn]] void Lua_Raise(lua_State* state, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace JQZ_Ombrelite_Jul_2007
