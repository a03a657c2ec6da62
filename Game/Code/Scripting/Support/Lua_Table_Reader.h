// Lua_Table_Reader: reads values with defaults out of nested Lua tables on the stack.
#pragma once

#include "Base/Types.h"
#include "Containers/Vector.h"
#include "Core/MiniMD5.h"
#include "K_Olva/Vec2.h"
#include "K_Olva/Vec3.h"
#include "String/String.h"

struct lua_State;

/// Reads the table at a stack position and steps into sub-tables by key or index and back out.
/// It reads through recorded stack positions and never copies a table. Every reader leaves the
/// Lua stack as it found it. Built on the user's stack frame; main thread only.
class Lua_Table_Reader {
public:
    /// Reads the table at index (relative indices are made absolute); no enclosing tables.
    Lua_Table_Reader(lua_State* state, int index);
    Lua_Table_Reader(const Lua_Table_Reader&) = delete;
    Lua_Table_Reader& operator=(const Lua_Table_Reader&) = delete;
    /// Pops out of every sub-table entered.
    ~Lua_Table_Reader();

    /// The boolean under name, else default_value.
    bool Get_Bool(const char* name, bool default_value);
    /// The number (or numeric string) under name, else default_value.
    float Get_Float(const char* name, float default_value);
    /// The text of the string or number under name, else "".
    JQZ_ORVO::String Get_String(const char* name);
    /// The text of the string or number at index, else "".
    JQZ_ORVO::String Get_String_At(int index);
    /// The id under name (an id value as it is, else the minimd5 id of the text) when the key holds
    /// a value, else default_id.
    JQZ_Core_Dec_2005::MiniMD5_Id Get_Id(const char* name, JQZ_Core_Dec_2005::MiniMD5_Id default_id);
    /// x and y of the Vec3 under name (another kind raises a Lua error), else default_value.
    JQZ_ORVO::Vec2 Get_Vec2(const char* name, const JQZ_ORVO::Vec2& default_value);
    /// The Vec3 under name (another kind raises a Lua error), else default_value.
    JQZ_ORVO::Vec3 Get_Vec3(const char* name, const JQZ_ORVO::Vec3& default_value);
    /// The Lua type code of the value under name (raw lookup).
    int Get_Key_Type(const char* name);
    /// True when name holds a value (raw lookup).
    bool Has_Key(const char* name);
    /// True when name holds a function (raw lookup).
    bool Is_Function(const char* name);
    /// Moves the value under name into the registry; its reference (LUA_REFNIL for nil).
    int Get_Ref(const char* name);
    /// The same as Get_Ref; default_value is not used.
    int Get_Ref_With_Default(const char* name, int default_value);

    /// Pushes the value under name; a table becomes the current table (true), anything else
    /// stays on the stack (false): the next Pop_Table takes it and leaves the current table.
    bool Push_Table(const char* name);
    /// The same with an integer key.
    bool Push_Table_At(int index);
    /// Pops one value (the current table, or what a failed push left above it) and returns to the
    /// enclosing table; a table left behind on top of the stack goes too. At the outermost table it
    /// only pops what a failed push left.
    void Pop_Table();

private:
    // Pushes current[key] for the key on top of the stack (replacing the key); nil when the
    // current value is no table.
    void Get_Value();
    void Get_Raw_Value();
    bool Enter_Pushed_Table();

    JQZ_ORVO::Vector<JQZ_ORVO::s32> m_enclosing;
    JQZ_ORVO::s32 m_current;
    lua_State* m_state;
};
