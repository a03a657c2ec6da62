// Obj_Param_Map: bindings, typed setters and the Lua setter body with its conversions.
#include "Scripting/Obj_Param_Map.h"

#include "Core/Log.h"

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
    // Casting a double outside the target range is undefined in C++, so the limits are tested
    // first: 1e10 gives 2147483647, while 3.9 reaches the cast and gives 3.
    if (v >= 2147483647.0)
        return 2147483647;
    // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int
    // literal.
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<s32>(v);
}

// Truncation toward zero to 64 bits, low 32 bits kept (NaN and values beyond 64 bits give 0).
u32 Number_To_Id(double v)
{
    if (std::isnan(v) || v >= 9.2233720368547758e18 || v <= -9.2233720368547758e18)
        return 0;
    // Going through a signed 64-bit value lets negative numbers wrap instead of being undefined:
    // -1 becomes 4294967295, and 4294967297 becomes 1.
    return static_cast<u32>(static_cast<u64>(static_cast<s64>(v)));
}

} // namespace

// Stores the address without owning it. Only the four typed functions below call it, so the type
// tag matches the real pointer type, and the casts in the setters depend on that.
void Obj_Param_Map::Add(MiniMD5_Id name_id, void* address, s32 type)
{
    m_params[name_id] = Obj_Param{name_id, address, type};
}

void Obj_Param_Map::Add_Int(MiniMD5_Id name_id, s32* address) { Add(name_id, address, Obj_Param_Int); }
void Obj_Param_Map::Add_Id(MiniMD5_Id name_id, u32* address) { Add(name_id, address, Obj_Param_Id); }
void Obj_Param_Map::Add_Float(MiniMD5_Id name_id, float* address) { Add(name_id, address, Obj_Param_Float); }
void Obj_Param_Map::Add_Bool(MiniMD5_Id name_id, bool* address) { Add(name_id, address, Obj_Param_Bool); }

// The pointer leads into the map's own node. It survives adding other names but not Clear.
const Obj_Param* Obj_Param_Map::Find(MiniMD5_Id name_id) const
{
    const auto it = m_params.find(name_id);
    return it == m_params.end() ? nullptr : &it->second;
}

bool Obj_Param_Map::Is_Param(MiniMD5_Id name_id, s32 type) const
{
    const Obj_Param* param = Find(name_id);
    return param != nullptr && param->type == type;
}

// Is_Param also proves that the name is bound, so the second Find cannot return null. The other
// setters follow the same pattern.
bool Obj_Param_Map::Set_Int(MiniMD5_Id name_id, s32 value)
{
    if (!Is_Param(name_id, Obj_Param_Int))
        return false;
    *static_cast<s32*>(Find(name_id)->address) = value;
    return true;
}

bool Obj_Param_Map::Set_Id(MiniMD5_Id name_id, u32 value)
{
    if (!Is_Param(name_id, Obj_Param_Id))
        return false;
    *static_cast<u32*>(Find(name_id)->address) = value;
    return true;
}

bool Obj_Param_Map::Set_Float(MiniMD5_Id name_id, float value)
{
    if (!Is_Param(name_id, Obj_Param_Float))
        return false;
    *static_cast<float*>(Find(name_id)->address) = value;
    return true;
}

bool Obj_Param_Map::Set_Bool(MiniMD5_Id name_id, bool value)
{
    if (!Is_Param(name_id, Obj_Param_Bool))
        return false;
    *static_cast<bool*>(Find(name_id)->address) = value;
    return true;
}

int Lua_Set_Obj_Param(lua_State* state, Obj_Param_Map& map)
{
    if (lua_gettop(state) != 2)
        return luaL_error(state, "Need 2 parameters");
    const char* name = luaL_checkstring(state, 1);
    const MiniMD5_Id id = JQZ_Core_Dec_2005::Generate_MiniMD5(name);
    const Obj_Param* param = map.Find(id);
    // An unknown name ends the call before the value's type is looked at, so it is not an error
    // even with an unsuitable value.
    if (param == nullptr) {
        JQZ_LOG_ERROR("Unknown attribute '%s' ignored", name);
        return 0;
    }
    // lua_type gives the actual type without conversion, so the string "5" is not accepted for an
    // int or float parameter.
    const int kind = lua_type(state, 2);
    switch (param->type) {
    // A number is true only when it equals 1, so 2 stores false. Any string other than "true" also
    // stores false without an error.
    case Obj_Param_Bool:
        if (kind == LUA_TBOOLEAN)
            map.Set_Bool(id, lua_toboolean(state, 2) != 0);
        else if (kind == LUA_TNUMBER)
            map.Set_Bool(id, lua_tonumber(state, 2) == 1);
        else if (kind == LUA_TSTRING)
            map.Set_Bool(id, std::strcmp(lua_tostring(state, 2), "true") == 0);
        else
            return luaL_error(state, "Attribute '%s' takes a boolean", name);
        break;
    // A string is hashed even when it holds digits: "12" stores the hash of that text, while the
    // number 12 stores 12.
    case Obj_Param_Id:
        if (kind == LUA_TNUMBER)
            map.Set_Id(id, Number_To_Id(lua_tonumber(state, 2)));
        else if (kind == LUA_TSTRING)
            map.Set_Id(id, JQZ_Core_Dec_2005::Generate_MiniMD5(lua_tostring(state, 2)));
        else
            return luaL_error(state, "Attribute '%s' takes a number or a string", name);
        break;
    case Obj_Param_Int:
        if (kind != LUA_TNUMBER)
            return luaL_error(state, "Attribute '%s' takes a number", name);
        // Fractions are cut off and large values saturate, so a script number of any size can be
        // stored.
        map.Set_Int(id, Number_To_Int(lua_tonumber(state, 2)));
        break;
    case Obj_Param_Float:
    default:
        if (kind != LUA_TNUMBER)
            return luaL_error(state, "Attribute '%s' takes a number", name);
        map.Set_Float(id, static_cast<float>(lua_tonumber(state, 2)));
        break;
    }
    return 0;
}
