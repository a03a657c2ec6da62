// Lua_Actor_Info: the actor's Lua object, the bound class of the actor script API.
#pragma once

struct lua_State;

/// Makes the actor's object from its Lua_Actor_Data (light userdata at index 1) and answers it; the
/// game's entity kinds hand it to the definitions.
int Lua_Make_Actor_Info(lua_State* state);
