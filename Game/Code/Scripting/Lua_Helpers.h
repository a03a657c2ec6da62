// The global functions and constant tables that every gameplay script state shares.
#pragma once

#include "Util/Lua_Minimd5.h"

struct lua_State;

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

/// Engine queries, bit operations, entity lookups, game events, rumble, camera shake, sounds, the
/// transform builder, and the global EVENT_ENTITY_DEATH.
void Register_Lua_Helpers(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
/// The thirteen constant tables (ENUM_hit_behavior ... KEYS) as globals.
void Register_Lua_Enums(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
