// Lua_Table_Walk: a table's entries by position, without what has no value to read (built into Lua's
// library: cmake/Lua_Table_Walk.cpp).
#pragma once

struct lua_State;

/// As lua_next, but by position: position starts at 0 and is kept by the caller between calls.
/// Pushes the next entry's key and value and returns 1, or returns 0 (pushing nothing) after the
/// last. Entries whose value is nil or a C function are passed over. The table is at index, a
/// negative stack index; the stack needs room for two more values, and the table must gain no key
/// during the walk (its positions follow its layout).
int Lua_Next_Value(lua_State* L, int index, int* position);
