// Script_Instance: one running Lua script with a state of its own, its globals and calls into it.
#pragma once

#include "Base/Types.h"
#include "Core/MiniMD5.h"
#include "String/String.h"

struct lua_State;

namespace JQZ_Ombrelite_Jul_2007 {

class Script_Instance;
class Script_Instance_Impl;

/// A host function bound to an instance: (state, argument count, instance) -> results pushed.
using Instance_Function = int (*)(lua_State* state, int arg_count, Script_Instance* instance);

/// A plain Lua C function.
using Lua_C_Function = int (*)(lua_State* state);

/// Every script-driven part of the game derives from this and registers its functions in
/// Register_Functions, which runs on every (re)start of the state. Main thread only.
class Script_Instance {
public:
    /// No state, script id 0, no service.
    Script_Instance();
    Script_Instance(const Script_Instance&) = delete;
    Script_Instance& operator=(const Script_Instance&) = delete;

    /// Called on every start after the libraries and "(@)" are set, before the text runs.
    virtual void Register_Functions(lua_State* state);
    /// A full garbage collection of the state; returns 0.
    virtual int Collect_Garbage();
    /// Sets the global "(@@)" to owner (light userdata); a restart drops it.
    virtual void Set_Owner_Pointer(void* owner);
    /// The pointer in "(@@)"; null without a state or when it is not light userdata.
    virtual void* Get_Owner_Pointer();
    /// Closes the state; the script id and the service stay.
    virtual void Close();
    /// Starts the state again with the service's current text of the script (or empty).
    virtual void Restart();
    /// Sets global name to a closure that calls function with (state, argument count, this).
    virtual void Register_Instance_Function(const char* name, Instance_Function function);
    /// Sets global name to a plain C function.
    virtual void Register_C_Function(const char* name, Lua_C_Function function);
    /// Global name = text (null gives nil).
    virtual void Set_Global_String(const char* name, const char* text);
    /// Global name = value.
    virtual void Set_Global_Bool(const char* name, bool value);
    /// Global name = value.
    virtual void Set_Global_Float(const char* name, float value);
    /// Global name = value as a number.
    virtual void Set_Global_Int(const char* name, int value);
    /// 1 for a number or numeric string, 2 for another string, 0 otherwise.
    virtual int Get_Global_Kind(const char* name);
    /// The global as a number (0 when it is not convertible).
    virtual double Get_Global_Number(const char* name);
    /// The global's text (numbers converted; anything else gives "").
    virtual JQZ_ORVO::String Get_Global_String(const char* name);
    /// Calls a global function. format: argument letters b f i m s, then '>' and result letters
    /// b f i s; results are stored through the pointers that follow the arguments. The state's
    /// stack is left as it was. Returns true on success.
    virtual bool Call(const char* function, const char* format, ...);
    /// Leaves the service, closes the state.
    virtual ~Script_Instance();

    /// The state (null while closed).
    lua_State* Get_Lua_State() const noexcept;
    /// The implementation object.
    Script_Instance_Impl* Get_Impl() const noexcept { return m_impl; }

private:
    Script_Instance_Impl* m_impl;
};

/// lua_pcall without a message handler; an error is logged "LUA ERROR (Stack_Call): %s" and
/// popped, and false returned.
bool Lua_Stack_Call(lua_State* state, int arg_count, int result_count);

/// The 32-bit id (a minimd5 or an object id) that the light userdata at index carries, into id;
/// false, with id untouched, for any other value and for a light userdata wider than 32 bits: ids
/// are pushed as whole values, so that one is an address, never an id.
bool Lua_To_Light_Id(lua_State* state, int index, JQZ_ORVO::u32& id);

/// The minimd5 id carried by argument arg (light userdata); anything else raises a Lua error.
JQZ_Core_Dec_2005::MiniMD5_Id Lua_Check_Minimd5(lua_State* state, int arg);

/// Pushes id as light userdata.
void Lua_Push_Minimd5(lua_State* state, JQZ_Core_Dec_2005::MiniMD5_Id id);

/// Registers the engine's script functions (shader_param_set ... draw_debug_sphere) on instance.
void Register_Engine_Script_Functions(Script_Instance* instance);

} // namespace JQZ_Ombrelite_Jul_2007
