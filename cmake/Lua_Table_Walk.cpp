// A table's entries by position, built into Lua's library beside its table code, whose parts it
// reads as lua_next does. lua_next finds the key it was given again on every call (a hash lookup
// per entry); this one keeps its place in the table instead, and passes over what has no value of
// its own to read: nil slots and C functions (the bound functions that fill the globals). Declared
// for the game in Game/Code/Scripting/Support/Lua_Table_Walk.h; both sides are C++, so a
// signature that differs fails to link.
#include "lobject.h"
#include "lstate.h"
#include "ltable.h"

namespace {

bool Lua_Walk_Wanted(const TValue* value)
{
    return !ttisnil(value) && !(ttisfunction(value) && clvalue(value)->c.isC);
}

void Lua_Walk_Push(lua_State* L, const TValue* key, const TValue* value)
{
    setobj2s(L, L->top, key);
    setobj2s(L, L->top + 1, value);
    L->top += 2;
}

} // namespace

int Lua_Next_Value(lua_State* L, int index, int* position)
{
    // A stack index below the top (the walk needs the table where it is, not a pseudo-index).
    api_check(L, index < 0 && index > LUA_REGISTRYINDEX && L->top + 1 < L->ci->top);
    const Table* table = hvalue(L->top + index);
    int at = *position;
    for (; at < table->sizearray; ++at) {
        if (Lua_Walk_Wanted(&table->array[at])) {
            TValue key;
            setnvalue(&key, cast_num(at + 1));
            Lua_Walk_Push(L, &key, &table->array[at]);
            *position = at + 1;
            return 1;
        }
    }
    for (int node = at - table->sizearray; node < sizenode(table); ++node) {
        const Node* n = gnode(table, node);
        if (Lua_Walk_Wanted(gval(n))) {
            Lua_Walk_Push(L, key2tval(n), gval(n));
            *position = table->sizearray + node + 1;
            return 1;
        }
    }
    *position = table->sizearray + sizenode(table);
    return 0;
}
