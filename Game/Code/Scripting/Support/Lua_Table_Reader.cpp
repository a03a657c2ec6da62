// Lua table reader: lookups with defaults, stepping into and out of sub-tables.
#include "Scripting/Support/Lua_Table_Reader.h"

#include "Scripting/Script_Math.h"

#include "Exceptions/Assert.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstdint>
#include <cstdio>

namespace {

// The text of a string, or of a number printed in its shortest form ("7", "2.5"): ids are made
// from these texts, and the name of 7 is "7".
JQZ_ORVO::String Text_Of_Top(lua_State* L)
{
    if (lua_type(L, -1) == LUA_TNUMBER) {
        char text[64];
        std::snprintf(text, sizeof text, "%.14g", static_cast<double>(lua_tonumber(L, -1)));
        return JQZ_ORVO::String(text);
    }
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        return JQZ_ORVO::String(text, text + length);
    }
    return JQZ_ORVO::String();
}

} // namespace

Lua_Table_Reader::Lua_Table_Reader(lua_State* state, int index) : m_state(state)
{
    // Pseudo-indices (globals, registry) stay as they are; relative ones become absolute.
    m_current = (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(state) + 1 + index : index;
}

Lua_Table_Reader::~Lua_Table_Reader()
{
    while (!m_enclosing.Is_Empty())
        Pop_Table();
}

// A current value that is no table reads as an empty table: every reader gives its default.
void Lua_Table_Reader::Get_Value()
{
    if (lua_istable(m_state, m_current))
        lua_gettable(m_state, m_current);
    else {
        lua_pop(m_state, 1);
        lua_pushnil(m_state);
    }
}

void Lua_Table_Reader::Get_Raw_Value()
{
    if (lua_istable(m_state, m_current))
        lua_rawget(m_state, m_current);
    else {
        lua_pop(m_state, 1);
        lua_pushnil(m_state);
    }
}

bool Lua_Table_Reader::Get_Bool(const char* name, bool default_value)
{
    lua_pushstring(m_state, name);
    Get_Value();
    const bool value = lua_isboolean(m_state, -1) ? lua_toboolean(m_state, -1) != 0 : default_value;
    lua_pop(m_state, 1);
    return value;
}

float Lua_Table_Reader::Get_Float(const char* name, float default_value)
{
    lua_pushstring(m_state, name);
    Get_Value();
    const float value = lua_isnumber(m_state, -1) ? static_cast<float>(lua_tonumber(m_state, -1)) : default_value;
    lua_pop(m_state, 1);
    return value;
}

JQZ_ORVO::String Lua_Table_Reader::Get_String(const char* name)
{
    lua_pushstring(m_state, name);
    Get_Value();
    JQZ_ORVO::String text = Text_Of_Top(m_state);
    lua_pop(m_state, 1);
    return text;
}

JQZ_ORVO::String Lua_Table_Reader::Get_String_At(int index)
{
    lua_pushinteger(m_state, index);
    Get_Value();
    JQZ_ORVO::String text = Text_Of_Top(m_state);
    lua_pop(m_state, 1);
    return text;
}

JQZ_Core_Dec_2005::MiniMD5_Id Lua_Table_Reader::Get_Id(const char* name, JQZ_Core_Dec_2005::MiniMD5_Id default_id)
{
    if (!Has_Key(name))
        return default_id;
    // An id made in the script (minimd5_from_hex, generate_minimd5) is the id itself.
    lua_pushstring(m_state, name);
    Get_Value();
    const bool is_id = lua_type(m_state, -1) == LUA_TLIGHTUSERDATA;
    const auto id =
        static_cast<JQZ_Core_Dec_2005::MiniMD5_Id>(reinterpret_cast<std::uintptr_t>(lua_touserdata(m_state, -1)));
    lua_pop(m_state, 1);
    if (is_id)
        return id;
    return JQZ_Core_Dec_2005::Generate_MiniMD5(Get_String(name));
}

JQZ_ORVO::Vec2 Lua_Table_Reader::Get_Vec2(const char* name, const JQZ_ORVO::Vec2& default_value)
{
    const JQZ_ORVO::Vec3 v = Get_Vec3(name, JQZ_ORVO::Vec3{default_value.x, default_value.y, 0.0f});
    return JQZ_ORVO::Vec2{v.x, v.y};
}

JQZ_ORVO::Vec3 Lua_Table_Reader::Get_Vec3(const char* name, const JQZ_ORVO::Vec3& default_value)
{
    if (!Has_Key(name))
        return default_value;
    lua_pushstring(m_state, name);
    Get_Value();
    const JQZ_ORVO::Vec3 v = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(m_state, lua_gettop(m_state));
    lua_pop(m_state, 1);
    return v;
}

int Lua_Table_Reader::Get_Key_Type(const char* name)
{
    lua_pushstring(m_state, name);
    Get_Raw_Value();
    const int type = lua_type(m_state, -1);
    lua_pop(m_state, 1);
    return type;
}

bool Lua_Table_Reader::Has_Key(const char* name)
{
    return Get_Key_Type(name) > LUA_TNIL;
}

bool Lua_Table_Reader::Is_Function(const char* name)
{
    return Get_Key_Type(name) == LUA_TFUNCTION;
}

int Lua_Table_Reader::Get_Ref(const char* name)
{
    lua_pushstring(m_state, name);
    Get_Value();
    return luaL_ref(m_state, LUA_REGISTRYINDEX);
}

int Lua_Table_Reader::Get_Ref_With_Default(const char* name, int)
{
    return Get_Ref(name);
}

bool Lua_Table_Reader::Enter_Pushed_Table()
{
    if (!lua_istable(m_state, -1))
        return false;
    m_enclosing.Append(m_current);
    m_current = lua_gettop(m_state);
    return true;
}

bool Lua_Table_Reader::Push_Table(const char* name)
{
    lua_pushstring(m_state, name);
    Get_Value();
    return Enter_Pushed_Table();
}

bool Lua_Table_Reader::Push_Table_At(int index)
{
    lua_pushinteger(m_state, index);
    Get_Value();
    return Enter_Pushed_Table();
}

void Lua_Table_Reader::Pop_Table()
{
    if (m_enclosing.Is_Empty()) {
        // At the outermost table only a value a failed push left above it can go.
        const bool above = m_current > 0 && lua_gettop(m_state) > m_current;
        JQZ_ASSERT(above);
        if (above)
            lua_pop(m_state, 1);
        return;
    }
    const JQZ_ORVO::s32 left = m_current;
    lua_pop(m_state, 1);
    m_current = m_enclosing.Back();
    m_enclosing.Pop_Back();
    // The value popped was one a failed push left (the nil after a list's last entry): the table
    // being left is on top now and goes too, so that every walk leaves the stack as it found it.
    if (lua_gettop(m_state) == left)
        lua_pop(m_state, 1);
}
