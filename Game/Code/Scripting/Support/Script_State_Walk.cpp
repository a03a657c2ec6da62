// Script_State_Walk: breadth first, so that every table is walked once, at the least depth that
// reaches it, under a path that does not depend on the order keys are handed out in.
#include "Scripting/Support/Script_State_Walk.h"

#include "Scripting/Support/Lua_Table_Walk.h"

#include <cstdint>
#include <cstring>
#include <iterator>

using namespace JQZ_ORVO;

namespace {

u64 Child_Path(u64 path, Script_State_Step step, const void* key, size_t size)
{
    const u8 tag = step;
    return Script_State_Mix(Script_State_Fold(Script_State_Fold(path, &tag, 1), key, size) ^ size);
}

// The names the script instance keeps in its globals for itself: its own addresses, under names in
// parentheses, and IS_HOST, which differs between the two machines by design. A script that copies
// its globals copies them under the same names.
bool Is_Instance_Entry(const char* text, size_t size)
{
    return text[0] == '(' || (size == 7 && std::memcmp(text, "IS_HOST", 7) == 0);
}

// The names the instance keeps its own address and its owner's under.
constexpr const char* Instance_Address_Names[] = {"(@)", "(@@)"};

} // namespace

void Script_State_Walk::Note_Instance_Addresses()
{
    lua_State* L = m_state;
    if (!lua_checkstack(L, 2))
        return;
    for (size_t i = 0; i < std::size(Instance_Address_Names); ++i) {
        lua_pushstring(L, Instance_Address_Names[i]);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_islightuserdata(L, -1))
            m_instance_addresses[i] = lua_touserdata(L, -1);
        lua_pop(L, 1);
    }
}

// An address differs between machines (and between runs): the instance's own, under whatever name a
// script copied it to, or anything wider than an id. Null is id 0.
bool Script_State_Walk::Is_Address(const void* light) const
{
    if (light == nullptr)
        return false;
    for (const void* address : m_instance_addresses)
        if (light == address)
            return true;
    return (reinterpret_cast<uintptr_t>(light) >> 16 >> 16) != 0;
}

u64 Script_State_Walk::Global_Path(const char* name)
{
    return Child_Path(0, script_step_key_text, name, std::strlen(name));
}

bool Script_State_Walk::Has_Values(int depth) const
{
    lua_State* L = m_state;
    switch (lua_type(L, -1)) {
    case LUA_TNUMBER:
    case LUA_TBOOLEAN:
    case LUA_TSTRING:
        return true;
    case LUA_TLIGHTUSERDATA:
        return !Is_Address(lua_touserdata(L, -1));
    case LUA_TTABLE:
        return depth < Script_State_Max_Depth;
    case LUA_TFUNCTION:
        return !lua_iscfunction(L, -1) && depth < Script_State_Max_Depth;
    default:
        // Userdata and threads have no value of their own to compare.
        return false;
    }
}

void Script_State_Walk::Add(u64 path, char type, const void* data, size_t size)
{
    const u64 value = Script_State_Mix(Script_State_Fold(Script_State_Fold(0xCBF29CE484222325ull, &type, 1), data, size));
    m_sum += Script_State_Mix(path ^ value);
    ++m_count;
}

void Script_State_Walk::Visit_Value(u64 path, int depth)
{
    lua_State* L = m_state;
    // Above the root: the table of nodes, a node, a key, a value and its copy, and one spare.
    if (!lua_checkstack(L, 6))
        return;
    m_root = lua_gettop(L);
    m_first = u32(m_nodes.size());
    m_store = 0;
    const size_t first_edge = m_edges.size();
    if (!Has_Values(depth))
        return;
    if (lua_istable(L, -1) || lua_isfunction(L, -1)) {
        // The table that keeps the nodes met until their depth is walked, made before anything is
        // read: making it may run the collector (and a script's finalizer with it), which must not
        // change a table while its entries are read. Filling it never does.
        lua_createtable(L, 0, 0);
        m_store = m_root + 1;
        lua_pushvalue(L, m_root);
    }
    Visit_Entry(path, depth, false);
    lua_settop(L, m_store != 0 ? m_store : m_root);
    for (u32 i = m_first; i < m_nodes.size(); ++i)
        Walk_Node(i);
    lua_settop(L, m_root);
    m_store = 0;
    // A path that reached a node other than the one it was walked under adds where it leads. All
    // paths to a node under one path are alike, so which of them needs no reference is no choice.
    for (size_t i = first_edge; i < m_edges.size(); ++i) {
        Node& node = m_nodes[m_edges[i].m_node];
        if (m_edges[i].m_path == node.m_path && !node.m_path_taken)
            node.m_path_taken = true;
        else
            Add(m_edges[i].m_path, 'r', &node.m_path, sizeof node.m_path);
    }
    m_edges.resize(first_edge);
}

// The value at the top of the stack, met at depth under path: a number, flag, text or id is added,
// a table or function is reached.
void Script_State_Walk::Visit_Entry(u64 path, int depth, bool constant_allowed)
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
        // Ids travel as light userdata (Has_Values let no address through).
        const u64 id = static_cast<u64>(reinterpret_cast<uintptr_t>(lua_touserdata(L, -1)));
        Add(path, 'i', &id, sizeof id);
        break;
    }
    case LUA_TTABLE:
    case LUA_TFUNCTION:
        // Has_Values let through only what may be walked at this depth.
        Reach(path, depth + 1, constant_allowed);
        break;
    default:
        break;
    }
}

// The table or function at the top of the stack, reached under path with its entries at level.
void Script_State_Walk::Reach(u64 path, int level, bool constant_allowed)
{
    lua_State* L = m_state;
    const void* object = lua_topointer(L, -1);
    const auto found = m_node_index.find(object);
    u32 index = 0;
    if (found == m_node_index.end()) {
        index = u32(m_nodes.size());
        m_node_index.emplace(object, index);
        m_nodes.push_back({object, path, level, -1, false, false});
        // Kept until its depth is walked (the root stays where it is on the stack).
        if (index != m_first && m_store != 0) {
            lua_pushvalue(L, -1);
            lua_rawseti(L, m_store, int(index - m_first));
        }
    } else {
        index = found->second;
        // Another path at the depth it was first met, before that depth is walked: the least wins.
        Node& node = m_nodes[index];
        if (!node.m_walked && node.m_level == level && path < node.m_path)
            node.m_path = path;
    }
    m_edges.push_back({path, index});
    if (constant_allowed && lua_istable(L, -1)) {
        const int constant = Find_Constant(object, path);
        if (constant >= 0)
            m_nodes[index].m_constant = constant;
    }
}

void Script_State_Walk::Walk_Node(u32 index)
{
    lua_State* L = m_state;
    Node& node = m_nodes[index];
    node.m_walked = true;
    // A constant table under the name it was walked under: its part as it was.
    if (node.m_constant >= 0 && m_constants[size_t(node.m_constant)].path == node.m_path) {
        m_count += m_constants[size_t(node.m_constant)].count;
        m_sum += m_constants[size_t(node.m_constant)].sum;
        return;
    }
    if (index == m_first)
        lua_pushvalue(L, m_root);
    else
        lua_rawgeti(L, m_store, int(index - m_first));
    // Copied: walking adds nodes, which may move the vector.
    const Node walked = node;
    if (lua_istable(L, -1))
        Walk_Table(walked);
    else if (lua_isfunction(L, -1))
        Walk_Upvalues(walked);
    lua_pop(L, 1);
}

void Script_State_Walk::Walk_Table(const Node& node)
{
    lua_State* L = m_state;
    // By position, past the C functions (the bound functions, most of the globals), which have
    // nothing to offer: a global that stops holding one is met and walked.
    int position = 0;
    while (Lua_Next_Value(L, -1, &position) != 0) {
        if (Has_Values(node.m_level)) {
            // Tables and functions as keys are addresses, which differ between machines.
            if (lua_type(L, -2) == LUA_TSTRING) {
                size_t size = 0;
                const char* text = lua_tolstring(L, -2, &size);
                if (size != 0 && !Is_Instance_Entry(text, size))
                    Visit_Entry(Child_Path(node.m_path, script_step_key_text, text, size), node.m_level,
                                node.m_level == 1);
            } else if (lua_type(L, -2) == LUA_TNUMBER) {
                const lua_Number number = lua_tonumber(L, -2);
                Visit_Entry(Child_Path(node.m_path, script_step_key_number, &number, sizeof number), node.m_level, false);
            } else if (lua_type(L, -2) == LUA_TLIGHTUSERDATA && !Is_Address(lua_touserdata(L, -2))) {
                // Ids (generate_minimd5's) key tables as light userdata; the id is the same on
                // both machines. Addresses as keys are passed over, like tables.
                const u64 id = static_cast<u64>(reinterpret_cast<uintptr_t>(lua_touserdata(L, -2)));
                Visit_Entry(Child_Path(node.m_path, script_step_key_id, &id, sizeof id), node.m_level, false);
            }
        }
        lua_pop(L, 2);
    }
}

void Script_State_Walk::Walk_Upvalues(const Node& node)
{
    lua_State* L = m_state;
    for (int i = 1;; ++i) {
        const char* name = lua_getupvalue(L, -1, i);
        if (name == nullptr)
            break;
        if (Has_Values(node.m_level))
            Visit_Entry(Child_Path(node.m_path, script_step_upvalue, name, std::strlen(name)), node.m_level, false);
        lua_pop(L, 1);
    }
}

int Script_State_Walk::Find_Constant(const void* table, u64 path) const
{
    for (size_t i = 0; i < m_constants.size(); ++i)
        if (m_constants[i].table == table && m_constants[i].path == path)
            return int(i);
    return -1;
}
