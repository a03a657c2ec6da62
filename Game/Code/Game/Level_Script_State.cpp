// Level_Script: the script's values offered to the step hash (its globals, the tables under them and
// the upvalues of its functions).
#include "Game/Level_Script.h"

#include "Game/Entities/Core/Entity_State_Visitor.h"

#include "lua.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Deeper tables are left out; it also ends the walk of tables that hold themselves.
constexpr int Script_State_Max_Depth = 5;

// One value found by the walk: where it was reached from and its bytes (type first).
struct Script_State_Value {
    std::string m_path;
    std::string m_bytes;
};

class Script_State_Walk {
public:
    explicit Script_State_Walk(lua_State* state) : m_state(state) {}

    // The value at the top of the stack, reached by path; the stack is left as it was.
    void Visit_Value(const std::string& path, int depth)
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

    std::vector<Script_State_Value>& Values() { return m_values; }

private:
    void Add(const std::string& path, char type, const void* data, size_t size)
    {
        std::string bytes(1, type);
        bytes.append(static_cast<const char*>(data), size);
        m_values.push_back({path, std::move(bytes)});
    }

    void Visit_Table(const std::string& path, int depth)
    {
        lua_State* L = m_state;
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            std::string key;
            if (lua_type(L, -2) == LUA_TSTRING) {
                size_t size = 0;
                const char* text = lua_tolstring(L, -2, &size);
                key.assign(text, size);
            } else if (lua_type(L, -2) == LUA_TNUMBER) {
                const lua_Number number = lua_tonumber(L, -2);
                key.assign("#");
                key.append(reinterpret_cast<const char*>(&number), sizeof number);
            }
            // Tables and functions as keys are addresses, which differ between machines; the
            // globals table under its own name is walked once, as the root; the instance keeps its
            // own addresses in globals named in parentheses, and IS_HOST tells each machine its role.
            const bool skipped =
                key.empty() || key == "_G" || (depth == 1 && (key[0] == '(' || key == "IS_HOST"));
            if (!skipped)
                Visit_Value(path + '\x1F' + key, depth);
            lua_pop(L, 1);
        }
    }

    void Visit_Upvalues(const std::string& path, int depth)
    {
        lua_State* L = m_state;
        for (int i = 1;; ++i) {
            const char* name = lua_getupvalue(L, -1, i);
            if (name == nullptr)
                break;
            Visit_Value(path + '\x1E' + name, depth);
            lua_pop(L, 1);
        }
    }

    lua_State* m_state;
    std::vector<Script_State_Value> m_values;
};

} // namespace

void Level_Script::Record_State(Entity_State_Recorder& recorder, u32 owner_id) const
{
    lua_State* L = Get_Lua_State();
    const u32 head[2] = {m_script_id, u32(m_entered)};
    recorder.Record(owner_id, 1, head, sizeof head, 0);
    if (L == nullptr || m_script_id == 0)
        return;
    const int top = lua_gettop(L);
    Script_State_Walk walk(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    walk.Visit_Value(std::string(), 0);
    lua_settop(L, top);
    // In the order of the paths: the order a table hands out its keys follows addresses.
    std::vector<Script_State_Value>& values = walk.Values();
    std::sort(values.begin(), values.end(),
              [](const Script_State_Value& a, const Script_State_Value& b) { return a.m_path < b.m_path; });
    std::string record;
    for (const Script_State_Value& value : values) {
        const u32 sizes[2] = {u32(value.m_path.size()), u32(value.m_bytes.size())};
        record.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
        record += value.m_path;
        record += value.m_bytes;
    }
    recorder.Record(owner_id, 2, record.data(), u32(record.size()), 0);
}
