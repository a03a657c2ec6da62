// Fill_Table: copies the fields of a Lua table into a record through its Member_Info.
#pragma once

#include "Scripting/Support/Member_Info.h"
#include "Scripting/Script_Math.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstdint>

/// Raises "Member '%s' is of type '%s', but got type '%s'." for the value on top of the stack.
[[noreturn]] void Raise_Member_Type_Error(lua_State* state, const char* key, const char* expected);

/// The Lua type a member of that type code is filled from.
int Lua_Type_Of_Member(JQZ_ORVO::u32 type);

/// The number on top of the stack as an int: truncated, saturated at the int range, NaN gives 0.
JQZ_ORVO::s32 Member_Int_Of_Top(lua_State* state);

/// Fills record from the table at index (relative allowed): each string key names a member,
/// whose value must have the member's Lua type (else a Lua error; members filled before it keep
/// their values). Unknown keys are logged as warnings; members the table does not name keep
/// their values. A non-table at index raises the standard argument error.
template <class T>
void Fill_Table(T& record, lua_State* state, int index)
{
    using Info = Member_Info<T>;
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(state) + 1 + index;
    luaL_checktype(state, index, LUA_TTABLE);

    lua_pushnil(state);
    while (lua_next(state, index)) {
        // The key is read from a copy: converting the key itself would derail lua_next.
        lua_pushvalue(state, -2);
        const char* key = luaL_checkstring(state, -1);
        lua_pushvalue(state, -2); // the value, on top
        const int value = lua_gettop(state);
        const typename Info::Member_Variable_Base* member = Info::Find(key);
        if (!member) {
            JQZ_LOG_WARNING("Could not find member '%s' in the C++ table structure.", key);
        } else {
            const JQZ_ORVO::u32 type = member->Get_Type();
            // An id made in the script (minimd5_from_hex, generate_minimd5) is the id itself.
            const bool script_id = type == Member_Type_Id && lua_type(state, value) == LUA_TLIGHTUSERDATA;
            if (!script_id && lua_type(state, value) != Lua_Type_Of_Member(type))
                Raise_Member_Type_Error(state, key, lua_typename(state, Lua_Type_Of_Member(type)));
            switch (type) {
            case Member_Type_Int: {
                const JQZ_ORVO::s32 v = Member_Int_Of_Top(state);
                member->Set(record, &v);
                break;
            }
            case Member_Type_Float: {
                const float v = static_cast<float>(lua_tonumber(state, value));
                member->Set(record, &v);
                break;
            }
            case Member_Type_Id: {
                if (script_id) {
                    const auto v = static_cast<JQZ_Core_Dec_2005::MiniMD5_Id>(
                        reinterpret_cast<std::uintptr_t>(lua_touserdata(state, value)));
                    member->Set(record, &v);
                    break;
                }
                size_t length = 0;
                const char* text = lua_tolstring(state, value, &length);
                const JQZ_Core_Dec_2005::MiniMD5_Id v = length ? JQZ_Core_Dec_2005::Generate_MiniMD5(text) : 0;
                member->Set(record, &v);
                break;
            }
            case Member_Type_Bool: {
                const bool v = lua_toboolean(state, value) != 0;
                member->Set(record, &v);
                break;
            }
            case Member_Type_String: {
                size_t length = 0;
                const char* text = lua_tolstring(state, value, &length);
                const JQZ_ORVO::String v(text, text + length);
                member->Set(record, &v);
                break;
            }
            case Member_Type_Vec3: {
                const JQZ_ORVO::Vec3 v = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(state, value);
                member->Set(record, &v);
                break;
            }
            case Member_Type_Mtx44: {
                const JQZ_ORVO::Mtx44 v = JQZ_Ombrelite_Jul_2007::Lua_Check_Mtx44(state, value);
                member->Set(record, &v);
                break;
            }
            default: // a nested table: no element type to fill, the member stays as it is
                lua_pushnil(state);
                while (lua_next(state, value)) {
                    JQZ_LOG_ERROR("Fill_Table: Trying to fill a table, but there's no table type specified for Member_Info");
                    lua_pop(state, 1);
                }
                break;
            }
        }
        lua_pop(state, 3); // value, key copy, value
    }
}
