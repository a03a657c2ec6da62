// Lua errors with C-formatted texts: "%f" must print as the C library prints it.
#include "Lua_Raise.h"

#include "lua.h"

#include <cstdarg>
#include <cstdio>

namespace JQZ_Ombrelite_Jul_2007 {

void Lua_Raise(lua_State* state, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    lua_pushstring(state, text);
    lua_error(state);
    __builtin_unreachable();
}

} // namespace JQZ_Ombrelite_Jul_2007
