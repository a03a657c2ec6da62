// Obj_Param_Map: typed parameters reached by name id, and the Lua setter body that writes them.
#pragma once

#include "Base/Types.h"
#include "Core/MiniMD5.h"

#include <map>

struct lua_State;

/// Kinds of a parameter's storage.
enum Obj_Param_Type : JQZ_ORVO::s32 {
    Obj_Param_Int = 1,   ///< signed 32-bit
    Obj_Param_Id = 2,    ///< unsigned 32-bit: a minimd5 id or a count
    Obj_Param_Float = 3, ///< 32-bit float
    Obj_Param_Bool = 4,  ///< bool
};

/// One bound parameter.
struct Obj_Param {
    JQZ_Core_Dec_2005::MiniMD5_Id name_id; ///< minimd5 of the parameter's name
    void* address;                         ///< its storage
    JQZ_ORVO::s32 type;                    ///< an Obj_Param_Type
};

/// From a name id to typed storage that outlives the map. Main thread only.
class Obj_Param_Map {
public:
    /// Binds name_id to the storage, replacing an earlier binding of the same id.
    void Add_Int(JQZ_Core_Dec_2005::MiniMD5_Id name_id, JQZ_ORVO::s32* address);
    void Add_Id(JQZ_Core_Dec_2005::MiniMD5_Id name_id, JQZ_ORVO::u32* address);
    void Add_Float(JQZ_Core_Dec_2005::MiniMD5_Id name_id, float* address);
    void Add_Bool(JQZ_Core_Dec_2005::MiniMD5_Id name_id, bool* address);
    /// Forgets every binding.
    void Clear() { m_params.clear(); }
    /// Number of bindings.
    JQZ_ORVO::u32 Size() const { return static_cast<JQZ_ORVO::u32>(m_params.size()); }
    /// The binding of name_id, or null.
    const Obj_Param* Find(JQZ_Core_Dec_2005::MiniMD5_Id name_id) const;
    /// True when name_id is bound with that type.
    bool Is_Param(JQZ_Core_Dec_2005::MiniMD5_Id name_id, JQZ_ORVO::s32 type) const;
    /// Each setter writes only a parameter of its own type; false when there is none.
    bool Set_Int(JQZ_Core_Dec_2005::MiniMD5_Id name_id, JQZ_ORVO::s32 value);
    bool Set_Id(JQZ_Core_Dec_2005::MiniMD5_Id name_id, JQZ_ORVO::u32 value);
    bool Set_Float(JQZ_Core_Dec_2005::MiniMD5_Id name_id, float value);
    bool Set_Bool(JQZ_Core_Dec_2005::MiniMD5_Id name_id, bool value);

private:
    void Add(JQZ_Core_Dec_2005::MiniMD5_Id name_id, void* address, JQZ_ORVO::s32 type);

    std::map<JQZ_Core_Dec_2005::MiniMD5_Id, Obj_Param> m_params;
};

/// The body of the Lua attribute setters: argument 1 the name (string), argument 2 the value.
/// Bool parameters take a boolean, a number (1 is true) or the string "true"; int and id
/// parameters take numbers, id parameters also a string (its minimd5); float parameters a
/// number. Wrong arguments raise a Lua error; a name the map lacks is logged and ignored.
int Lua_Set_Obj_Param(lua_State* state, Obj_Param_Map& map);
