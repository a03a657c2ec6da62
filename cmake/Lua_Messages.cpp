// Lua's message formatter (lua_pushfstring, luaL_error and the core's own messages), built in place
// of the one in lobject.c, which the build renames (cmake/Lua.cmake). That one turns a "%d" into a
// Lua number, so with our "%.14f" number format "bad argument #3" and "chunk:12:" came out as
// "#3.00000000000000" and "chunk:12.00000000000000:". This one keeps the documented contract of
// lua_pushfstring ("%%", "%s", "%c", "%d", "%f", "%p") with "%d" as decimal digits; "%f" still
// goes through the number format, as script numbers do.
#include "ldo.h"
#include "lobject.h"
#include "lstate.h"
#include "lstring.h"
#include "lvm.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

void Push_Text(lua_State* L, const char* text, size_t length)
{
    setsvalue2s(L, L->top, luaS_newlstr(L, text, length));
    incr_top(L);
}

} // namespace

const char* luaO_pushvfstring(lua_State* L, const char* fmt, va_list argp)
{
    // The pieces go on the stack as Lua strings (a "%f" as a number) and are joined at the end.
    int pieces = 1;
    Push_Text(L, "", 0);
    for (const char* e = std::strchr(fmt, '%'); e; e = std::strchr(fmt, '%')) {
        Push_Text(L, fmt, size_t(e - fmt));
        ++pieces;
        char text[4 * sizeof(void*) + 16];
        text[0] = '\0';
        switch (e[1]) {
        case 's': {
            const char* s = va_arg(argp, const char*);
            if (!s)
                s = "(null)";
            Push_Text(L, s, std::strlen(s));
            break;
        }
        case 'c':
            text[0] = char(va_arg(argp, int));
            Push_Text(L, text, 1);
            break;
        case 'd':
            std::snprintf(text, sizeof text, "%d", va_arg(argp, int));
            Push_Text(L, text, std::strlen(text));
            break;
        case 'f':
            setnvalue(L->top, cast_num(va_arg(argp, l_uacNumber)));
            incr_top(L);
            break;
        case 'p':
            std::snprintf(text, sizeof text, "%p", va_arg(argp, void*));
            Push_Text(L, text, std::strlen(text));
            break;
        case '%':
            Push_Text(L, "%", 1);
            break;
        default:
            // An unknown conversion stands as written; a '%' ending the format ends it.
            text[0] = '%';
            text[1] = e[1];
            Push_Text(L, text, e[1] ? 2 : 1);
            break;
        }
        ++pieces;
        fmt = e[1] ? e + 2 : e + 1;
    }
    Push_Text(L, fmt, std::strlen(fmt));
    luaV_concat(L, pieces + 1, cast_int(L->top - L->base) - 1);
    L->top -= pieces;
    return svalue(L->top - 1);
}

const char* luaO_pushfstring(lua_State* L, const char* fmt, ...)
{
    va_list argp;
    va_start(argp, fmt);
    const char* message = luaO_pushvfstring(L, fmt, argp);
    va_end(argp);
    return message;
}
