// The global functions and constant tables that every gameplay script state shares.
#pragma once

struct lua_State;

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

/// Engine queries, bit operations, entity lookups, game events, rumble, camera shake, sounds, the
/// transform builder, and the global EVENT_ENTITY_DEATH.
void Register_Lua_Helpers(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
/// The thirteen constant tables (ENUM_hit_behavior ... KEYS) as globals.
void Register_Lua_Enums(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
/// The script function "minimd5_from_hex" (text "0x" and 1 to 8 hexadecimal digits): that id as the
/// minimd5 value scripts pass around, for ids the data knows only by their number.
int Lua_Minimd5_From_Hex(lua_State* L, int n, JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
