// The class-binding runtime: game objects handed to Lua as typed userdata with bound functions,
// integer constants, a "usage" listing and strict argument counts.
#pragma once

#include "Base/Types.h"
#include "String/String.h"

struct lua_State;

/// What a function member answers when its game object is gone.
enum Lua_Gone_Answer : JQZ_ORVO::u8 {
    Lua_Gone_Nothing = 0,  ///< no result
    Lua_Gone_False = 1,    ///< false
    Lua_Gone_Zero = 2,     ///< 0
    Lua_Gone_Argument = 3, ///< its last argument, as a live object's member that returns its argument
    Lua_Gone_Nil = 4,      ///< nil
};

/// One member of a bound class; a class is a static array of these. The last four fields are
/// used in the first entry only, where they hold the class-wide values.
struct Lua_Class_Entry {
    /// A function member's host function: the bound object's object pointer and the state; returns
    /// the number of results pushed.
    using Callback = int (*)(void* object, lua_State* state);
    /// Answers whether the game object behind object still exists (null: always).
    using Alive_Test = bool (*)(void* object);

    bool is_function;        ///< true: function member, false: integer constant
    JQZ_ORVO::s32 value;     ///< function: exact argument count (-1 any); constant: its value
    const char* name;        ///< member name (case-sensitive)
    Callback callback;       ///< function members only
    const char* help;        ///< shown by "usage" and in argument errors
    Lua_Gone_Answer gone;    ///< function members: the answer when the object is gone
    JQZ_ORVO::String metatable_name; ///< empty until the class is first pushed
    JQZ_ORVO::String class_name;     ///< set at the first push
    JQZ_ORVO::s32 live_count;        ///< userdata of the class not yet collected
    Alive_Test alive;                ///< first entry: the class's test of its objects
};

/// The block of a bound object's userdata; the inline storage follows it.
struct Lua_Bound_Object {
    void* object;                 ///< the game object, or the inline storage
    Lua_Class_Entry* class_table; ///< the class's entries
    JQZ_ORVO::s32 entry_count;    ///< entries of that table
};
static_assert(sizeof(Lua_Bound_Object) == JQZ_ORVO::By_Pointer_Size(12, 24), "a bound object's header is three words");

/// Pushes a new bound object of the class (with a data pocket: a proxy table holding it) and
/// returns its object pointer (the inline storage when object is null).
void* Lua_Push_Bound_Object(lua_State* state, Lua_Class_Entry* class_table, JQZ_ORVO::s32 entry_count, void* object,
                            JQZ_ORVO::u32 inline_size, bool with_data_pocket, const char* class_name);
/// The same with no object and 4 bytes of inline storage; returns the storage's address.
void* Lua_Push_New_Bound_Object(lua_State* state, Lua_Class_Entry* class_table, JQZ_ORVO::s32 entry_count,
                                bool with_data_pocket, const char* class_name);
/// The bound object at stack slot index (the userdata, or a proxy table's "__udata"); null when
/// the value is neither or its block is not one this runtime made.
Lua_Bound_Object* Lua_To_Bound_Object(lua_State* state, int index);
/// Pushes the data pocket of the address (a new table stored when create, else nil, when it has none).
void Lua_Get_Data_Pocket(lua_State* state, const void* address, bool create);
