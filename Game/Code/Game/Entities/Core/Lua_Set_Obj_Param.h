// Lua_Set_Obj_Param: the body of the Lua setters of the static attributes.
#pragma once

class Lua_Accessor;
struct lua_State;

/// The body of the Lua attribute setters: argument 1 the name (string), argument 2 the value.
/// Bool attributes take a boolean, a number (1 is true) or the string "true"; int and id
/// attributes take numbers, id attributes also a string (its minimd5); float attributes a
/// number. Wrong arguments raise a Lua error; a name the map lacks is logged and ignored.
int Lua_Set_Obj_Param(lua_State* state, const Lua_Accessor& map);
