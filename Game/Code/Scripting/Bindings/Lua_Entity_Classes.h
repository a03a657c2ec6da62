// The bound classes of entities created from scripts (Lua_Actor_Enemy, Lua_Generator,
// Lua_Level_Obj ...) and ENTITY_create.
#pragma once

#include "Base/Types.h"

struct lua_State;
struct Level_Services;

/// Creates an entity of the definition through the level's entity manager and pushes it as a bound
/// object of the class that fits its type; nil when no entity could be created.
int Lua_Push_Entity(lua_State* state, Level_Services* level, JQZ_ORVO::u32 def_id, float x, float y, float rotation);
/// ENTITY_create(name, position, rotation) for a script that runs for level: nil for a definition
/// the game does not know.
int Lua_ENTITY_create(lua_State* state, Level_Services* level);
