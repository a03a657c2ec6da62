// Lua_Minimd5: the script function that turns a hexadecimal id into the id value scripts pass.
#pragma once

struct lua_State;

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

/// The script function "minimd5_from_hex" (text "0x" and 1 to 8 hexadecimal digits): that id as the
/// minimd5 value scripts pass around, for ids the data knows only by their number.
int Lua_Minimd5_From_Hex(lua_State* L, int n, JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
