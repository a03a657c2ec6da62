// Level_Script: the script's values offered to the step hash (its globals, the tables under them and
// the upvalues of its functions).
#include "Game/Level_Script.h"

#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Scripting/Support/Lua_Enums.h"
#include "Scripting/Support/Script_State_Walk.h"

#include "lua.h"

#include <cstddef>
#include <cstring>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// The standard libraries the states open: tables of C functions and constants that no step changes.
constexpr const char* Script_State_Libraries[] = {"string", "table", "math", "coroutine", "debug", "os", "io"};

} // namespace

void Level_Script::Record_State(Entity_State_Recorder& recorder, u32 owner_id) const
{
    lua_State* L = Get_Lua_State();
    const u32 head[2] = {m_script_id, u32(m_entered)};
    recorder.Record(owner_id, 1, head, sizeof head, 0);
    if (L == nullptr || m_script_id == 0)
        return;
    const int top = lua_gettop(L);
    if (!m_constants_walked) {
        m_constants_walked = true;
        auto walk_once = [&](const char* name) {
            lua_getfield(L, LUA_GLOBALSINDEX, name);
            if (lua_istable(L, -1)) {
                const u64 path = Script_State_Walk::Global_Path(name);
                Script_State_Walk walk(L);
                walk.Visit_Value(path, 1);
                m_constant_walks.push_back({lua_topointer(L, -1), path, walk.Get_Count(), walk.Get_Sum()});
            }
            lua_pop(L, 1);
        };
        for (unsigned i = 0; Get_Lua_Enum_Name(i) != nullptr; ++i)
            walk_once(Get_Lua_Enum_Name(i));
        for (const char* name : Script_State_Libraries)
            walk_once(name);
    }
    Script_State_Walk walk(L, &m_constant_walks);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    walk.Visit_Value(0, 0);
    lua_settop(L, top);
    const u64 record[2] = {walk.Get_Count(), walk.Get_Sum()};
    recorder.Record(owner_id, 2, record, sizeof record, 0);
}
