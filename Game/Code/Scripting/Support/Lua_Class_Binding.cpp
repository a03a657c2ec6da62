// The class-binding runtime: push, member lookup, call dispatch, usage text and data pockets.
//
// Scripts can reach metatables and upvalues through the debug library, so nothing a script hands
// back is trusted: a userdata is taken for a bound object only when this runtime made it (a
// weak-keyed registry table lists them), and a member closure's entry must lie inside that
// object's class table.
#include "Scripting/Support/Lua_Class_Binding.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using namespace JQZ_ORVO;

namespace {

const char k_Pocket_Key[] = "zrt_dpm";
const char k_Pocket_Metatable[] = "mt_zrt_dpm";
// Registry key of the table of every bound userdata of the state (weak keys).
const char k_Made_Key[] = "82HZ1_made";

// Pushes the state's table of bound userdata, creating it when missing.
void Push_Made_Table(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, k_Made_Key);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, k_Made_Key);
}

// The class-wide fields live in the first entry.
Lua_Class_Entry& Head(Lua_Class_Entry* table) { return table[0]; }

// The userdata at index when it carries a bound class's metatable and a sound block.
Lua_Bound_Object* Check_Block(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        return nullptr;
    const int absolute = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    Push_Made_Table(L);
    lua_pushvalue(L, absolute);
    lua_rawget(L, -2);
    const bool made = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return made ? static_cast<Lua_Bound_Object*>(lua_touserdata(L, absolute)) : nullptr;
}

// Every class table pushed so far, with its entry count.
std::map<const Lua_Class_Entry*, s32>& Known_Classes()
{
    static std::map<const Lua_Class_Entry*, s32> classes;
    return classes;
}

// The entry when it lies in a known class table, else null.
const Lua_Class_Entry* Find_Known_Entry(const Lua_Class_Entry* entry)
{
    for (const auto& [table, count] : Known_Classes())
        if (entry >= table && entry < table + count)
            return entry;
    return nullptr;
}

// The first entry of the known class table holding entry.
const Lua_Class_Entry* Class_Of(const Lua_Class_Entry* entry)
{
    for (const auto& [table, count] : Known_Classes())
        if (entry >= table && entry < table + count)
            return table;
    return entry;
}

bool Is_Alive(Lua_Bound_Object* block)
{
    const Lua_Class_Entry::Alive_Test alive = Head(block->class_table).alive;
    return alive == nullptr || alive(block->object);
}

int Collect(lua_State* L)
{
    if (Lua_Bound_Object* block = Check_Block(L, 1))
        --Head(block->class_table).live_count;
    return 0;
}

std::string Usage_Text(const Lua_Class_Entry* table, s32 count)
{
    std::string text = table[0].class_name.C_Str();
    text += " members:\n";
    char line[512];
    for (s32 j = 0; j < count; ++j) {
        const Lua_Class_Entry& e = table[j];
        std::snprintf(line, sizeof line, e.is_function ? "%2d) FUNCTION '%s', %d args:\n    " : "%2d) ENUM '%s' = %d:\n    ",
                      static_cast<int>(j + 1), e.name, static_cast<int>(e.value));
        text += line;
        text += e.help != nullptr ? e.help : "";
        text += "\n\n";
    }
    return text;
}

// Raises an argument error whose text is formatted here (Lua's own formatter would print %d
// as a float).
[[noreturn]] void Arg_Error(lua_State* L, int arg, const std::string& text)
{
    luaL_argerror(L, arg, text.c_str());
    __builtin_unreachable();
}

int Dispatch(lua_State* L)
{
    const Lua_Class_Entry* entry = static_cast<const Lua_Class_Entry*>(lua_touserdata(L, lua_upvalueindex(1)));
    Lua_Bound_Object* block = Lua_To_Bound_Object(L, 1);
    const bool entry_in_class = block != nullptr && entry >= block->class_table &&
                                entry < block->class_table + block->entry_count && entry->is_function;
    if (!entry_in_class) {
        // The entry's names are read only from an entry known to be sound.
        const Lua_Class_Entry* named = entry_in_class ? entry : Find_Known_Entry(entry);
        char text[512];
        std::snprintf(text, sizeof text,
                      "Func '%s'::'%s' got did not get a 'self' pointer. Perhaps you called it with '.' instead of ':'?",
                      named != nullptr ? Class_Of(named)->class_name.C_Str() : "?", named != nullptr ? named->name : "?");
        Arg_Error(L, 1, text);
    }
    lua_remove(L, 1);
    const int n = lua_gettop(L);
    if (n != entry->value && entry->value >= 0) {
        char text[1024];
        std::snprintf(text, sizeof text, "Func '%s'::'%s' got %d args, expected %d. Usage: %s",
                      Head(block->class_table).class_name.C_Str(), entry->name, n, static_cast<int>(entry->value),
                      entry->help != nullptr ? entry->help : "");
        Arg_Error(L, 0, text);
    }
    if (!Is_Alive(block)) {
        switch (entry->gone) {
        case Lua_Gone_False:
            lua_pushboolean(L, 0);
            return 1;
        case Lua_Gone_Zero:
            lua_pushinteger(L, 0);
            return 1;
        case Lua_Gone_Argument:
            return n > 0 ? 1 : 0;
        case Lua_Gone_Nil:
            lua_pushnil(L);
            return 1;
        case Lua_Gone_Nothing:
        default:
            return 0;
        }
    }
    return entry->callback(block->object, L);
}

int Lookup(lua_State* L)
{
    const char* key = luaL_checkstring(L, 2);
    Lua_Bound_Object* block = Lua_To_Bound_Object(L, 1);
    if (block == nullptr)
        return luaL_error(L, "No such member '%s' in given object.", key);
    for (s32 j = 0; j < block->entry_count; ++j) {
        Lua_Class_Entry& e = block->class_table[j];
        if (std::strcmp(e.name, key) != 0)
            continue;
        if (e.is_function) {
            lua_pushlightuserdata(L, &e);
            lua_pushcclosure(L, Dispatch, 1);
        } else {
            lua_pushinteger(L, e.value);
        }
        return 1;
    }
    if (std::strcmp(key, "usage") == 0) {
        const std::string text = Usage_Text(block->class_table, block->entry_count);
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    }
    if (std::strcmp(key, "data_pocket") == 0) {
        Lua_Get_Data_Pocket(L, block->object, false);
        return 1;
    }
    return luaL_error(L, "No such member '%s' in given object.", key);
}

} // namespace

void* Lua_Push_Bound_Object(lua_State* L, Lua_Class_Entry* class_table, s32 entry_count, void* object, u32 inline_size,
                            bool with_data_pocket, const char* class_name)
{
    if (with_data_pocket)
        lua_newtable(L);
    Lua_Bound_Object* block = static_cast<Lua_Bound_Object*>(lua_newuserdata(L, sizeof(Lua_Bound_Object) + inline_size));
    void* storage = block + 1;
    if (inline_size > 0)
        std::memset(storage, 0, inline_size);
    block->object = object != nullptr ? object : storage;
    block->class_table = class_table;
    block->entry_count = entry_count;
    Lua_Class_Entry& head = Head(class_table);
    if (head.metatable_name.Is_Empty()) {
        head.metatable_name = JQZ_ORVO::String::Format("82HZ1_%s", class_name);
        head.class_name = class_name;
    }
    Known_Classes()[class_table] = entry_count;
    if (luaL_newmetatable(L, head.metatable_name.C_Str()) != 0) {
        head.live_count = 0;
        lua_pushstring(L, "__gc");
        lua_pushcfunction(L, Collect);
        lua_rawset(L, -3);
        lua_pushstring(L, "__index");
        lua_pushcfunction(L, Lookup);
        lua_rawset(L, -3);
    }
    lua_setmetatable(L, -2);
    Push_Made_Table(L);
    lua_pushvalue(L, -2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    if (with_data_pocket) {
        // proxy, userdata
        lua_pushstring(L, "__udata");
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
        lua_pop(L, 1);
        lua_pushstring(L, "__datapocket");
        Lua_Get_Data_Pocket(L, block->object, true);
        lua_rawset(L, -3);
        luaL_getmetatable(L, head.metatable_name.C_Str());
        lua_setmetatable(L, -2);
    }
    ++head.live_count;
    return block->object;
}

void* Lua_Push_New_Bound_Object(lua_State* L, Lua_Class_Entry* class_table, s32 entry_count, bool with_data_pocket,
                                const char* class_name)
{
    return Lua_Push_Bound_Object(L, class_table, entry_count, nullptr, 4, with_data_pocket, class_name);
}

Lua_Bound_Object* Lua_To_Bound_Object(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TUSERDATA)
        return Check_Block(L, index);
    if (lua_type(L, index) != LUA_TTABLE)
        return nullptr;
    lua_pushstring(L, "__udata");
    lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    Lua_Bound_Object* block = Check_Block(L, -1);
    lua_pop(L, 1);
    return block;
}

void Lua_Get_Data_Pocket(lua_State* L, const void* address, bool create)
{
    lua_getfield(L, LUA_REGISTRYINDEX, k_Pocket_Key);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, k_Pocket_Key);
        luaL_newmetatable(L, k_Pocket_Metatable);
        lua_pushstring(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    // Keyed by the address itself (light userdata, whole): an address does not survive the float
    // number type.
    lua_pushlightuserdata(L, const_cast<void*>(address));
    lua_rawget(L, -2);
    if (lua_isnil(L, -1) && create) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<void*>(address));
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}
