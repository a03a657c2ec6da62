// Lua_Minimd5: checks the hexadecimal text and pushes the id.
#include "Util/Lua_Minimd5.h"

#include "Base/Types.h"
#include "Scripting/Script_Instance.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>

// An id whose name the data does not know, written as "0x" and one to eight hexadecimal digits:
// Lua numbers are 32-bit floats and cannot carry it, so it comes as the same light userdata as a
// named id.
int Lua_Minimd5_From_Hex(lua_State* L, int, JQZ_Ombrelite_Jul_2007::Script_Instance*)
{
    const char* text = luaL_checkstring(L, 1);
    const size_t length = std::strlen(text);
    bool valid = length > 2 && length <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    JQZ_ORVO::u32 id = 0;
    for (size_t i = 2; valid && i < length; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        valid = digit >= 0;
        id = id << 4 | static_cast<JQZ_ORVO::u32>(digit);
    }
    if (!valid)
        luaL_argerror(L, 1, "0x and 1 to 8 hexadecimal digits expected");
    JQZ_Ombrelite_Jul_2007::Lua_Push_Minimd5(L, id);
    return 1;
}
