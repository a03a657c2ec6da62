// The script side of path points: the Add_Point body that object bindings share.
#pragma once

struct lua_State;
class Obj_Mover;

/// Add_Point of generators, level objects and enemies. Arguments from first_arg on: Vec3 position,
/// rotation, index (1-based; 0 appends), name, wait, interpolation, speed, duration. An index
/// outside the mover's point list raises a Lua error and stores nothing. No results.
int Lua_Obj_Mover_Add_Point(lua_State* state, Obj_Mover* mover, int first_arg);
