// String id look-ups by name and the tag ids the stored text blocks carry.
#include "System/Localization/Localization_Ids.h"

#include "Core/MiniMD5.h"
#include "Scripting/Script_Instance.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstdio>
#include <cstring>

namespace Localization_Ids {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Translates between string ids, their names and the hashed tag ids, and offers the name look-up
// to Lua. The first Get_Tag_Id call hashes a name for each id into a table kept for the rest of
// the run; name look-ups read g_string_id_names directly and do not need that table.
struct Tag_Id_Table {
    u32 ids[l10n__ID_COUNT__];
    Tag_Id_Table()
    {
        for (s32 i = 0; i < l10n__ID_COUNT__; ++i) {
            if (g_string_id_names[i]) {
                ids[i] = JQZ_Core_Dec_2005::Generate_MiniMD5(g_string_id_names[i]);
            } else {
                char name[32];
                std::snprintf(name, sizeof(name), "l10n_unused_%d", static_cast<int>(i));
                ids[i] = JQZ_Core_Dec_2005::Generate_MiniMD5(name);
            }
        }
    }
};

} // namespace

u32 Get_Tag_Id(u32 string_id)
{
    static const Tag_Id_Table table;
    // A negative id cast to u32 becomes a huge number, so it also fails the range test and gives
    // 0.
    return string_id < u32(l10n__ID_COUNT__) ? table.ids[string_id] : 0;
}

const char* Get_Name(s32 string_id)
{
    return string_id >= 0 && string_id < l10n__ID_COUNT__ ? g_string_id_names[string_id] : nullptr;
}

s32 Find_String_Id(const char* name)
{
    if (!name)
        return -1;
    for (s32 i = 0; i < l10n__ID_COUNT__; ++i)
        if (g_string_id_names[i] && std::strcmp(g_string_id_names[i], name) == 0)
            return i;
    return -1;
}

int Lua_Get_String_Id(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance*)
{
    // luaL_checkstring raises a Lua error for an argument that is neither string nor number, so
    // null never reaches Find_String_Id from here.
    lua_pushnumber(state, lua_Number(Find_String_Id(luaL_checkstring(state, 1))));
    return 1;
}

void Register_Lua(JQZ_Ombrelite_Jul_2007::Script_Instance& instance)
{
    instance.Register_Instance_Function("LOCALIZATION_get_string_id", Lua_Get_String_Id);
}

} // namespace Localization_Ids
