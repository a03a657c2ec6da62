// Lua_Set_Obj_Param: Lua values converted into the typed storage of a static attribute.
#include "Game/Entities/Core/Lua_Set_Obj_Param.h"

#include "Game/Entities/Core/Lua_Accessor.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::MiniMD5_Id;

namespace {

// Truncation toward zero that saturates instead of leaving the range (NaN gives 0).
s32 Number_To_Int(double v)
{
    if (std::isnan(v))
        return 0;
    // Every s32 is exact in a double, so both limits can be compared directly and the cast below
    // sees only values it can represent.
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<s32>(v);
}

// Truncation toward zero to 64 bits, low 32 bits kept (NaN and values beyond 64 bits give 0).
u32 Number_To_Id(double v)
{
    if (std::isnan(v) || v >= 9.2233720368547758e18 || v <= -9.2233720368547758e18)
        return 0;
    // The signed step lets negative numbers wrap: -1 gives 0xFFFFFFFF, and 4294967297 gives 1.
    return static_cast<u32>(static_cast<u64>(static_cast<s64>(v)));
}

} // namespace

// Hashes the name, finds its record and writes straight to the member's address instead of going
// through Lua_Accessor_Record::Set, whose conversions differ: the number 2 makes a bool false here
// but true there, and NaN makes an int 0 here but INT32_MIN there. The 0 returned is the count of
// Lua results.
int Lua_Set_Obj_Param(lua_State* state, const Lua_Accessor& map)
{
    if (lua_gettop(state) != 2)
        return luaL_error(state, "Need 2 parameters");
    const char* name = luaL_checkstring(state, 1);
    const MiniMD5_Id id = JQZ_Core_Dec_2005::Generate_MiniMD5(name);
    const Lua_Accessor_Record* param = map.Find(id);
    // This comes before the value is looked at, so an unknown name raises no error even with a
    // value of the wrong type.
    if (param == nullptr) {
        JQZ_LOG_ERROR("Unknown attribute '%s' ignored", name);
        return 0;
    }
    // The actual type decides, without Lua's string-to-number coercion: the string "5" is hashed
    // for an id and refused for an int or float.
    const int kind = lua_type(state, 2);
    void* const address = param->m_address;
    switch (param->m_kind) {
    // Only exactly 1 counts as true among numbers, and the string match is case-sensitive, so
    // "True" stores false.
    case Lua_Accessor_Record::kind_bool:
        if (kind == LUA_TBOOLEAN)
            *static_cast<bool*>(address) = lua_toboolean(state, 2) != 0;
        else if (kind == LUA_TNUMBER)
            *static_cast<bool*>(address) = lua_tonumber(state, 2) == 1;
        else if (kind == LUA_TSTRING)
            *static_cast<bool*>(address) = std::strcmp(lua_tostring(state, 2), "true") == 0;
        else
            return luaL_error(state, "Attribute '%s' takes a boolean", name);
        break;
    case Lua_Accessor_Record::kind_id:
        if (kind == LUA_TNUMBER)
            *static_cast<u32*>(address) = Number_To_Id(lua_tonumber(state, 2));
        else if (kind == LUA_TSTRING)
            *static_cast<u32*>(address) = JQZ_Core_Dec_2005::Generate_MiniMD5(lua_tostring(state, 2));
        else
            return luaL_error(state, "Attribute '%s' takes a number or a string", name);
        break;
    case Lua_Accessor_Record::kind_int:
        if (kind != LUA_TNUMBER)
            return luaL_error(state, "Attribute '%s' takes a number", name);
        *static_cast<s32*>(address) = Number_To_Int(lua_tonumber(state, 2));
        break;
    case Lua_Accessor_Record::kind_float:
    default:
        if (kind != LUA_TNUMBER)
            return luaL_error(state, "Attribute '%s' takes a number", name);
        *static_cast<float*>(address) = static_cast<float>(lua_tonumber(state, 2));
        break;
    }
    return 0;
}
