// Lua_Enums: the constant tables that every gameplay script state shares.
#pragma once

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

/// The thirteen constant tables (ENUM_hit_behavior ... KEYS) as globals.
void Register_Lua_Enums(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
/// The global name of constant table index (in registration order), or null past the last.
const char* Get_Lua_Enum_Name(unsigned index);
