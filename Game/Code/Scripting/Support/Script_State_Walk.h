// Script_State_Walk: a Lua value reduced to a count and an order-free sum of its parts (the values
// under its tables and in its functions' upvalues), for the step hash: the same values give the same
// sum on every machine, whatever addresses their tables have.
#pragma once

#include "Base/Types.h"

#include "lua.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Deeper tables are left out.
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

// Walks the values under a value. Each value is reduced to one 64-bit word of its path (the keys
// that reach it) and its bytes; the words are summed, so the result does not depend on the order a
// table hands out its keys (which follows addresses), and no path is ever built or sorted.
//
// A table or function that several paths reach (an alias, a shared upvalue, a cycle, the globals
// table kept in a global) is walked once, level by level from the root, under the least of the
// paths that reach it at the least depth: a choice that does not depend on the order of the keys.
// Each other path adds a reference to that one instead.
//
// What differs between machines by design is left out wherever it is met, whatever path reaches
// it: the entries the script instance keeps for itself (its own addresses, in names that begin with
// a parenthesis, and IS_HOST, which tells each machine its role), in the globals or in any copy of
// them, and every address a script can lay hands on. Ids are 32-bit light userdata; the instance's
// own addresses are known by value, and on 64-bit builds (position independent, so no address fits
// in 32 bits) light userdata wider than an id is an address too, as a value or as a key.
class Script_State_Walk {
    using u64 = JQZ_ORVO::u64;
    using u32 = JQZ_ORVO::u32;
public:
    /// constants: the parts of tables already walked, added in place of walking them again when
    /// the globals hold them under the name they were walked under.
    template <class Constant_Walk>
    Script_State_Walk(lua_State* state, const std::vector<Constant_Walk>* constants) : m_state(state)
    {
        if (constants != nullptr)
            for (const Constant_Walk& c : *constants)
                m_constants.push_back({c.m_table, c.m_path, c.m_count, c.m_sum});
        Note_Instance_Addresses();
    }
    explicit Script_State_Walk(lua_State* state) : m_state(state) { Note_Instance_Addresses(); }

    /// The value at the top of the stack, reached by path at depth, with all under it; the stack is
    /// left as it was. Later calls on the same walk know what earlier ones met (a table met again
    /// adds a reference), so the values an earlier call walked must still be alive.
    void Visit_Value(u64 path, int depth);

    u64 Get_Count() const { return m_count; }
    u64 Get_Sum() const { return m_sum; }

    static u64 Global_Path(const char* name);

private:
    // A table or a Lua function met, walked once.
    struct Node {
        const void* m_object;
        u64 m_path;        // the least path reaching it at its depth
        int m_level;       // the depth its entries are met at
        int m_constant;    // a kept part that may stand for it, or -1
        bool m_walked;
        bool m_path_taken; // a path equal to m_path was met (the one that needs no reference)
    };
    struct Edge {
        u64 m_path;
        u32 m_node;
    };
    struct Constant {
        const void* table;
        u64 path, count, sum;
    };

    void Note_Instance_Addresses();
    bool Is_Address(const void* light) const;
    bool Has_Values(int depth) const;
    void Add(u64 path, char type, const void* data, size_t size);
    void Visit_Entry(u64 path, int depth, bool constant_allowed);
    void Reach(u64 path, int level, bool constant_allowed);
    void Walk_Node(u32 index);
    void Walk_Table(const Node& node);
    void Walk_Upvalues(const Node& node);
    int Find_Constant(const void* table, u64 path) const;

    lua_State* m_state;
    // The light userdata the instance keeps under its own names: addresses on every build.
    const void* m_instance_addresses[2] = {};
    std::vector<Constant> m_constants;
    std::vector<Node> m_nodes;
    std::unordered_map<const void*, u32> m_node_index;
    std::vector<Edge> m_edges;
    // During a Visit_Value: where its root is on the stack, the first node it met, and the stack
    // index of the table holding the values of the others (0 when the root is no table or function).
    int m_root = 0;
    u32 m_first = 0;
    int m_store = 0;
    u64 m_count = 0;
    u64 m_sum = 0;
};
