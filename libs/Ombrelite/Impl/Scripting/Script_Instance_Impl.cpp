// Script instances: starting states, globals, calls into scripts with format strings, minimd5 ids.
#include "Scripting/Script_Instance_Impl.h"

#include "Scripting/Script_Instance.h"
#include "Scripting/Scripting_Impl.h"

#include "Lua_Pattern_Guard.h"

#include "Core/Log.h"
#include "Exceptions/Assert.h"
#include "Exceptions/Exception.h"

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_Core_Dec_2005::MiniMD5_Id;
using JQZ_ORVO::u32;

namespace {

// The message on top of the stack; an error object that is not text is described instead.
const char* Error_Text(lua_State* L)
{
    // A number counts as text as well: lua_tostring turns it into a string in place. The pointer
    // belongs to the value on the stack, so callers log it before they pop.
    const char* text = lua_tostring(L, -1);
    return text ? text : "(error object is not a string)";
}

// Globals are read and written raw: a script's metatable on its globals never runs from the
// host, where its errors would be unprotected.
void Set_Global_Raw(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    // The value to store is already on top, while lua_rawset wants the key below it: [value, name]
    // becomes [name, value], and the store pops both.
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// Leaves one value on the stack, nil when the global is not set; the caller has to pop it.
void Get_Global_Raw(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Puts the stack back to its height on entry, whichever way the caller leaves.
class Stack_Guard {
public:
    explicit Stack_Guard(lua_State* L) noexcept : m_state(L), m_top(lua_gettop(L)) {}
    ~Stack_Guard() { lua_settop(m_state, m_top); }
    Stack_Guard(const Stack_Guard&) = delete;
    Stack_Guard& operator=(const Stack_Guard&) = delete;
    int Top() const noexcept { return m_top; }

private:
    lua_State* m_state;
    int m_top;
};

// Opens the libraries and lets the owner register its functions, inside a protected call so
// that running out of memory there is an error, not the end of the process.
int Prepare_State(lua_State* L)
{
    // Start passes its own pointer to lua_cpcall, which delivers it as a light userdata at index
    // 1.
    auto* impl = static_cast<Script_Instance_Impl*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    const lua_CFunction openers[] = {luaopen_base, luaopen_table, luaopen_string, luaopen_math, luaopen_debug};
    for (lua_CFunction open : openers) {
        open(L);
        // Drops whatever the opener left, so that each one starts with an empty stack.
        lua_settop(L, 0);
    }
    Guard_Lua_Patterns(L);
    // The name is no Lua identifier, so an ordinary variable in a script cannot clash with it.
    lua_pushlightuserdata(L, impl);
    Set_Global_Raw(L, "(@)");
    // Registration reaches the state through Get_Lua_State, so Start has to set m_state before it
    // runs this function.
    impl->Get_Owner()->Register_Functions(L);
    lua_settop(L, 0);
    return 0;
}

// Calls an instance function from its closure. Host exceptions become Lua errors here, so
// they never cross Lua's own frames.
int Instance_Function_Trampoline(lua_State* L)
{
    // The upvalues have the order in which Register_Instance_Function pushes them: the instance
    // first, then the function.
    auto* instance = static_cast<Script_Instance*>(lua_touserdata(L, lua_upvalueindex(1)));
    auto function = reinterpret_cast<Instance_Function>(lua_touserdata(L, lua_upvalueindex(2)));
    // Plain characters, because lua_error may jump out of this frame without running destructors.
    // A longer message is cut to fit.
    char failure[512];
    try {
        return function(L, lua_gettop(L), instance);
    } catch (const JQZ_ORVO::Exception& e) {
        std::snprintf(failure, sizeof failure, "host exception: %s", e.Get_Message());
    } catch (const std::exception& e) {
        std::snprintf(failure, sizeof failure, "host exception: %s", e.what());
    }
    // Reached only after a catch block has ended, so the exception object is already destroyed
    // when lua_error leaves.
    lua_pushstring(L, failure);
    return lua_error(L);
}

// Reads and pushes the argument letters of format; returns the letter count, or -1 for an
// unknown letter. Stops at '>' or the end.
int Push_Arguments(lua_State* L, const char*& format, va_list& args)
{
    int arg_count = 0;
    // Both format and args are references: the caller goes on from the letter and the variadic
    // argument at which this loop stops.
    for (; *format && *format != '>'; ++format) {
        switch (*format) {
        // Variadic arguments arrive promoted, bool as int and float as double, so they have to be
        // read at those types.
        case 'b': lua_pushboolean(L, va_arg(args, int) != 0); break;
        case 'f': lua_pushnumber(L, static_cast<lua_Number>(va_arg(args, double))); break;
        case 'i': lua_pushnumber(L, static_cast<lua_Number>(va_arg(args, int))); break;
        case 'm': Lua_Push_Minimd5(L, va_arg(args, MiniMD5_Id)); break;
        case 's': {
            const char* text = va_arg(args, const char*);
            if (text)
                lua_pushstring(L, text);
            else
                lua_pushnil(L);
            break;
        }
        default: return -1;
        }
        ++arg_count;
        JQZ_ASSERT(arg_count < 16);
        // Makes room for the next letter's push. On failure the values pushed so far stay on the
        // stack, and the guard in Call removes them.
        if (!lua_checkstack(L, 1)) {
            JQZ_LOG_ERROR("Out of lua stack space!\n");
            return -1;
        }
    }
    return arg_count;
}

// Stores the result at index through the next pointer of args; false when it has the wrong type.
bool Store_Result(lua_State* L, int index, char letter, va_list& args)
{
    switch (letter) {
    case 'b':
        // Only a real boolean will do: nil, which is also what a missing result becomes, is
        // refused and not read as false.
        if (!lua_isboolean(L, index))
            return false;
        *va_arg(args, bool*) = lua_toboolean(L, index) != 0;
        return true;
    case 'f':
        // lua_isnumber also accepts a string that reads as a number, so "12" passes here and for
        // 'i'.
        if (!lua_isnumber(L, index))
            return false;
        *va_arg(args, float*) = static_cast<float>(lua_tonumber(L, index));
        return true;
    case 'i': {
        if (!lua_isnumber(L, index))
            return false;
        // The fraction is dropped towards zero, so 3.9 is stored as 3. The upper bound is
        // exclusive because 2147483648 has an exact float form and 2147483647 has not.
        const lua_Number n = lua_tonumber(L, index);
        // Outside the int range (or not a number) the conversion has no defined value.
        if (!(n >= -2147483648.0f && n < 2147483648.0f))
            return false;
        *va_arg(args, JQZ_ORVO::s32*) = static_cast<JQZ_ORVO::s32>(n);
        return true;
    }
    case 's': {
        if (!lua_isstring(L, index))
            return false;
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        // The copy outlives the Lua value and belongs to the caller, who releases it with
        // std::free. For "abc" it takes 4 bytes, the last one for the terminator.
        char* copy = static_cast<char*>(std::malloc(length + 1));
        if (!copy)
            return false;
        std::memcpy(copy, text, length);
        copy[length] = 0;
        *va_arg(args, char**) = copy;
        return true;
    }
    default: return false;
    }
}

} // namespace

// ---- Script_Instance_Impl ----------------------------------------------------------------------

Script_Instance_Impl::~Script_Instance_Impl()
{
    Close();
}

// Can be called repeatedly: the pointer is cleared after closing, and the Script_Instance methods
// test it before they touch Lua.
void Script_Instance_Impl::Close() noexcept
{
    if (m_state) {
        lua_close(m_state);
        m_state = nullptr;
    }
}

bool Script_Instance_Impl::Start(MiniMD5_Id id, u32 length, const char* text)
{
    // Stored before anything can fail, so that a later Restart tries the same script again.
    m_script_id = id;
    Close();
    m_state = luaL_newstate();
    if (!m_state)
        return false;
    lua_State* L = m_state;

    // From here on a failure returns false but leaves the new state open, with whatever was
    // registered in it up to that point.
    if (lua_cpcall(L, Prepare_State, this) != 0) {
        JQZ_LOG_ERROR("LUA ERROR (%d, <startup>): %s\n", static_cast<int>(id), Error_Text(L));
        lua_settop(L, 0);
        return false;
    }
    // With length 0 the text pointer is not used, so it may be null; the empty chunk loads and
    // runs without doing anything.
    if (luaL_loadbuffer(L, length ? text : "", length, "script") != 0) {
        JQZ_LOG_ERROR("LUA PARSE ERROR: %s\n", Error_Text(L));
        lua_pop(L, 1);
        return false;
    }
    // Runs the top level of the script, which is what defines the global functions that Call looks
    // up later.
    if (lua_pcall(L, 0, 0, 0) != 0) {
        JQZ_LOG_ERROR("LUA ERROR (%d, <startup>): %s\n", static_cast<int>(id), Error_Text(L));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// ---- Script_Instance ---------------------------------------------------------------------------

Script_Instance::Script_Instance() : m_impl(new Script_Instance_Impl(this)) {}

Script_Instance::~Script_Instance()
{
    // The service has to forget this instance while m_impl still exists; deleting m_impl then
    // closes the Lua state.
    if (Scripting_Impl* service = m_impl->Get_Service())
        service->Remove_Instance(this);
    delete m_impl;
}

lua_State* Script_Instance::Get_Lua_State() const noexcept
{
    return m_impl->Get_State();
}

// Adds nothing by itself. Prepare_State calls it on every start, so functions registered through
// it are there again after a restart.
void Script_Instance::Register_Functions(lua_State*) {}

int Script_Instance::Collect_Garbage()
{
    if (lua_State* L = Get_Lua_State())
        lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// The pointer lives in the globals of the current state, so a restart loses it and it has to be
// set again.
void Script_Instance::Set_Owner_Pointer(void* owner)
{
    if (lua_State* L = Get_Lua_State()) {
        lua_pushlightuserdata(L, owner);
        Set_Global_Raw(L, "(@@)");
    }
}

void* Script_Instance::Get_Owner_Pointer()
{
    lua_State* L = Get_Lua_State();
    if (!L)
        return nullptr;
    Get_Global_Raw(L, "(@@)");
    // A script can overwrite the global; anything but a light userdata there reads as null.
    void* owner = lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return owner;
}

void Script_Instance::Close()
{
    m_impl->Close();
}

// Starts the same script again from the service's current text. Without a service, an id or any
// text it starts an empty script under id 0, and a further Restart then has no id to look up
// either.
void Script_Instance::Restart()
{
    Scripting_Impl* service = m_impl->Get_Service();
    const MiniMD5_Id id = m_impl->Get_Script_Id();
    if (service && id != 0) {
        const JQZ_ORVO::String text = service->Get_Script_Text(id);
        if (!text.Is_Empty()) {
            m_impl->Start(id, text.Length(), text.C_Str());
            return;
        }
    }
    m_impl->Start(0, 0, "");
}

void Script_Instance::Register_Instance_Function(const char* name, Instance_Function function)
{
    if (lua_State* L = Get_Lua_State()) {
        // The closure holds a bare pointer to this instance. The destructor closes the state, so
        // the closure does not outlive the instance.
        lua_pushlightuserdata(L, this);
        lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
        lua_pushcclosure(L, Instance_Function_Trampoline, 2);
        Set_Global_Raw(L, name);
    }
}

// The function is entered directly, without the trampoline, so it has to keep host exceptions from
// leaving it.
void Script_Instance::Register_C_Function(const char* name, Lua_C_Function function)
{
    if (lua_State* L = Get_Lua_State()) {
        lua_pushcfunction(L, function);
        Set_Global_Raw(L, name);
    }
}


void Script_Instance::Set_Global_String(const char* name, const char* text)
{
    if (lua_State* L = Get_Lua_State()) {
        // Null text stores nil, which removes the global.
        if (text)
            lua_pushstring(L, text);
        else
            lua_pushnil(L);
        Set_Global_Raw(L, name);
    }
}

void Script_Instance::Set_Global_Bool(const char* name, bool value)
{
    if (lua_State* L = Get_Lua_State()) {
        lua_pushboolean(L, value);
        Set_Global_Raw(L, name);
    }
}

void Script_Instance::Set_Global_Float(const char* name, float value)
{
    if (lua_State* L = Get_Lua_State()) {
        lua_pushnumber(L, value);
        Set_Global_Raw(L, name);
    }
}

void Script_Instance::Set_Global_Int(const char* name, int value)
{
    if (lua_State* L = Get_Lua_State()) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        Set_Global_Raw(L, name);
    }
}

int Script_Instance::Get_Global_Kind(const char* name)
{
    lua_State* L = Get_Lua_State();
    JQZ_ASSERT(L);
    if (!L)
        return 0;
    Get_Global_Raw(L, name);
    // The number test comes first because lua_isstring is true for numbers too. A numeric string
    // such as "12" therefore also gives 1.
    const int kind = lua_isnumber(L, -1) ? 1 : (lua_isstring(L, -1) ? 2 : 0);
    lua_pop(L, 1);
    return kind;
}

double Script_Instance::Get_Global_Number(const char* name)
{
    lua_State* L = Get_Lua_State();
    JQZ_ASSERT(L);
    if (!L)
        return 0.0;
    Get_Global_Raw(L, name);
    // Gives 0 for a missing or non-numeric global; Get_Global_Kind tells that apart from a real 0.
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

JQZ_ORVO::String Script_Instance::Get_Global_String(const char* name)
{
    lua_State* L = Get_Lua_State();
    JQZ_ASSERT(L);
    if (!L)
        return JQZ_ORVO::String();
    Get_Global_Raw(L, name);
    size_t length = 0;
    const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &length) : nullptr;
    // Copied before the pop, since the text belongs to Lua. Using the length keeps zero bytes
    // inside the string.
    JQZ_ORVO::String result = text ? JQZ_ORVO::String(text, text + length) : JQZ_ORVO::String();
    lua_pop(L, 1);
    return result;
}

// Letters before '>' are arguments, letters after it are results stored through pointers.
// Call("F", "fi>b", 0.5f, 3, &done) pushes F and two numbers, asks for one result and writes it to
// done. A global that is not set fails in lua_pcall as a call of nil, is logged and gives false.
bool Script_Instance::Call(const char* function, const char* format, ...)
{
    lua_State* L = Get_Lua_State();
    if (!L)
        return false;
    const Stack_Guard guard(L);

    va_list args;
    va_start(args, format);
    struct Va_End {
        va_list& list;
        ~Va_End() { va_end(list); }
    } va_end_guard{args};

    lua_pushstring(L, function);
    lua_rawget(L, LUA_GLOBALSINDEX);

    const char* letters = format ? format : "";
    const int arg_count = Push_Arguments(L, letters, args);
    if (arg_count < 0)
        return false;
    // Without a '>' the letters end here, so the result count is 0.
    const char* result_letters = *letters == '>' ? letters + 1 : letters;
    const int result_count = static_cast<int>(std::strlen(result_letters));

    // lua_pcall fills missing results with nil and drops extra ones, so exactly result_count
    // values lie above guard.Top().
    if (lua_pcall(L, arg_count, result_count, 0) != 0) {
        JQZ_LOG_ERROR("LUA ERROR (%d, %s): %s\n", static_cast<int>(m_impl->Get_Script_Id()), function, Error_Text(L));
        return false;
    }
    // Results are stored from left to right until one fails. Those already written stay written,
    // so after a false return the caller still owns any string copied before the failure.
    for (int i = 0; i < result_count; ++i)
        if (!Store_Result(L, guard.Top() + 1 + i, result_letters[i], args))
            return false;
    return true;
}

// ---- Free helpers ------------------------------------------------------------------------------

bool Lua_Stack_Call(lua_State* state, int arg_count, int result_count)
{
    // Expects the function and its arguments on the stack. On success the results are left for the
    // caller; on failure the stack is as high as before the function was pushed.
    if (lua_pcall(state, arg_count, result_count, 0) != 0) {
        JQZ_LOG_ERROR("LUA ERROR (Stack_Call): %s\n", Error_Text(state));
        lua_pop(state, 1);
        return false;
    }
    return true;
}

bool Lua_To_Light_Id(lua_State* state, int index, u32& id)
{
    if (!lua_islightuserdata(state, index))
        return false;
    const JQZ_ORVO::u64 value = reinterpret_cast<std::uintptr_t>(lua_touserdata(state, index));
    // Ids have 32 bits, so a wider pointer value is no id. On a false return id is left as it was.
    if (value > 0xFFFFFFFFu)
        return false;
    id = static_cast<u32>(value);
    return true;
}

MiniMD5_Id Lua_Check_Minimd5(lua_State* state, int arg)
{
    MiniMD5_Id id = 0;
    if (!Lua_To_Light_Id(state, arg, id)) {
        // Formatted by hand: Lua's own formatter does not know every directive.
        char text[128];
        std::snprintf(text, sizeof text, "Expected lightuserdata (minimd5), instead of '%s' (at param %d)",
                      luaL_typename(state, arg), arg);
        lua_pushstring(state, text);
        lua_error(state);
    }
    return id;
}

void Lua_Push_Minimd5(lua_State* state, MiniMD5_Id id)
{
    // The id itself is the pointer value and is not to be dereferenced. Equal ids compare equal in
    // Lua, and id 0 is still a light userdata, not nil, so a script's "if id" is true for it.
    lua_pushlightuserdata(state, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
}

} // namespace JQZ_Ombrelite_Jul_2007
