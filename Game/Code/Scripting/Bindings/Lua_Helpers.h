// The global functions that every gameplay script state shares, with the constant tables of Lua_Enums.
#pragma once

#include "Scripting/Support/Lua_Enums.h"
#include "Util/Lua_Minimd5.h"

struct lua_State;

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

/// Engine queries, bit operations, entity lookups, game events, rumble, camera shake, sounds, the
/// transform builder, and the global EVENT_ENTITY_DEATH.
void Register_Lua_Helpers(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
