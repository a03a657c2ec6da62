// Script_State_Walk: a Lua value reduced to a count and an order-free sum of its parts (the values
// under its tables and in its functions' upvalues), for the step hash: the same values give the same
// sum on every machine, whatever addresses their tables have.
#pragma once

#include "Base/Types.h"
#include "Scripting/Support/Lua_Table_Walk.h"

#include "lua.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Deeper tables are left out; it also ends the walk of tables that hold themselves.
inline constexpr int Script_State_Max_Depth = 5;

// Bytes into a 64-bit value one at a time (keys and values are short).
inline JQZ_ORVO::u64 Script_State_Fold(JQZ_ORVO::u64 hash, const void* data, size_t size)
{
    const JQZ_ORVO::u8* bytes = static_cast<const JQZ_ORVO::u8*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

// Every bit of x reaches every bit of the result.
inline JQZ_ORVO::u64 Script_State_Mix(JQZ_ORVO::u64 x)
{
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 29;
    x *= 0x9E3779B97F4A7C15ull;
    return x ^ (x >> 32);
}

// How a value is reached from its parent: under a table's key (text, number or id) or as a
// function's upvalue.
enum Script_State_Step : JQZ_ORVO::u8 {
    script_step_key_text = 1,
    script_step_key_number,
    script_step_upvalue,
    script_step_key_id
};

// Walks the values under the value at the top of the stack. Each value is reduced to one 64-bit
// word of its path (the keys that reach it) and its bytes; the words are summed, so the result
// does not depend on the order a table hands out its keys (which follows addresses), and no path
// is ever built or sorted.
class Script_State_Walk {
    using u64 = JQZ_ORVO::u64;
    using u8 = JQZ_ORVO::u8;
public:
    /// constants: the parts of tables already walked, added in place of walking them again.
    template <class Constant_Walk>
    Script_State_Walk(lua_State* state, const std::vector<Constant_Walk>* constants) : m_state(state)
    {
        if (constants != nullptr)
            for (const Constant_Walk& c : *constants)
                m_constants.push_back({c.m_table, c.m_path, c.m_count, c.m_sum});
    }
    explicit Script_State_Walk(lua_State* state) : m_state(state) {}

    // Whether the value at the top of the stack offers anything: most globals are the libraries'
    // C functions, whose keys are then never hashed.
    bool Has_Values(int depth) const
    {
        lua_State* L = m_state;
        switch (lua_type(L, -1)) {
        case LUA_TNUMBER:
        case LUA_TBOOLEAN:
        case LUA_TSTRING:
        case LUA_TLIGHTUSERDATA:
            return true;
        case LUA_TTABLE:
            return depth < Script_State_Max_Depth;
        case LUA_TFUNCTION:
            return !lua_iscfunction(L, -1) && depth < Script_State_Max_Depth;
        default:
            return false;
        }
    }

    // The value at the top of the stack, reached by path; the stack is left as it was.
    void Visit_Value(u64 path, int depth)
    {
        lua_State* L = m_state;
        switch (lua_type(L, -1)) {
        case LUA_TNUMBER: {
            const lua_Number number = lua_tonumber(L, -1);
            Add(path, 'n', &number, sizeof number);
            break;
        }
        case LUA_TBOOLEAN: {
            const char flag = lua_toboolean(L, -1) != 0 ? 1 : 0;
            Add(path, 'b', &flag, 1);
            break;
        }
        case LUA_TSTRING: {
            size_t size = 0;
            const char* text = lua_tolstring(L, -1, &size);
            Add(path, 's', text, size);
            break;
        }
        case LUA_TLIGHTUSERDATA: {
            // Ids travel as light userdata.
            const u64 id = static_cast<u64>(reinterpret_cast<uintptr_t>(lua_touserdata(L, -1)));
            Add(path, 'i', &id, sizeof id);
            break;
        }
        case LUA_TTABLE:
            if (depth < Script_State_Max_Depth)
                Visit_Table(path, depth + 1);
            break;
        case LUA_TFUNCTION:
            if (!lua_iscfunction(L, -1) && depth < Script_State_Max_Depth)
                Visit_Upvalues(path, depth + 1);
            break;
        default:
            // Userdata and threads have no value of their own to compare.
            break;
        }
    }

    u64 Get_Count() const { return m_count; }
    u64 Get_Sum() const { return m_sum; }

private:
    static u64 Child_Path(u64 path, Script_State_Step step, const void* key, size_t size)
    {
        const u8 tag = step;
        return Script_State_Mix(Script_State_Fold(Script_State_Fold(path, &tag, 1), key, size) ^ size);
    }

    void Add(u64 path, char type, const void* data, size_t size)
    {
        const u64 value = Script_State_Mix(Script_State_Fold(Script_State_Fold(0xCBF29CE484222325ull, &type, 1), data, size));
        m_sum += Script_State_Mix(path ^ value);
        ++m_count;
    }

    void Visit_Table(u64 path, int depth)
    {
        lua_State* L = m_state;
        // By position, past the C functions (the bound functions, most of the globals), which
        // have nothing to offer: a global that stops holding one is met and walked.
        if (!lua_checkstack(L, 2))
            return;
        int position = 0;
        while (Lua_Next_Value(L, -1, &position) != 0) {
            if (Has_Values(depth)) {
                // Tables and functions as keys are addresses, which differ between machines; the
                // globals table under its own name is walked once, as the root; the instance keeps
                // its own addresses in globals named in parentheses, and IS_HOST tells each machine
                // its role.
                if (lua_type(L, -2) == LUA_TSTRING) {
                    size_t size = 0;
                    const char* text = lua_tolstring(L, -2, &size);
                    const bool skipped = size == 0 || (size == 2 && std::memcmp(text, "_G", 2) == 0) ||
                                         (depth == 1 && (text[0] == '(' || (size == 7 && std::memcmp(text, "IS_HOST", 7) == 0)));
                    if (!skipped) {
                        const u64 child = Child_Path(path, script_step_key_text, text, size);
                        if (depth != 1 || !Add_Constant(child))
                            Visit_Value(child, depth);
                    }
                } else if (lua_type(L, -2) == LUA_TNUMBER) {
                    const lua_Number number = lua_tonumber(L, -2);
                    Visit_Value(Child_Path(path, script_step_key_number, &number, sizeof number), depth);
                } else if (lua_type(L, -2) == LUA_TLIGHTUSERDATA) {
                    // Ids (generate_minimd5's) key tables as light userdata; the id is the same on
                    // both machines.
                    const u64 id = static_cast<u64>(reinterpret_cast<uintptr_t>(lua_touserdata(L, -2)));
                    Visit_Value(Child_Path(path, script_step_key_id, &id, sizeof id), depth);
                }
            }
            lua_pop(L, 2);
        }
    }

    void Visit_Upvalues(u64 path, int depth)
    {
        lua_State* L = m_state;
        for (int i = 1;; ++i) {
            const char* name = lua_getupvalue(L, -1, i);
            if (name == nullptr)
                break;
            if (Has_Values(depth))
                Visit_Value(Child_Path(path, script_step_upvalue, name, std::strlen(name)), depth);
            lua_pop(L, 1);
        }
    }

    // A global holding a table already walked under the same path: its part added as it was.
    bool Add_Constant(u64 path)
    {
        if (m_constants.empty() || !lua_istable(m_state, -1))
            return false;
        const void* table = lua_topointer(m_state, -1);
        for (const Constant& c : m_constants) {
            if (c.table == table && c.path == path) {
                m_count += c.count;
                m_sum += c.sum;
                return true;
            }
        }
        return false;
    }

    struct Constant {
        const void* table;
        u64 path, count, sum;
    };
    lua_State* m_state;
    std::vector<Constant> m_constants;
    u64 m_count = 0;
    u64 m_sum = 0;

public:
    static u64 Global_Path(const char* name)
    {
        return Child_Path(0, script_step_key_text, name, std::strlen(name));
    }
};

