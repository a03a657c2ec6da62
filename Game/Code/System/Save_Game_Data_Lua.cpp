// The game variables script and the SERIALIZED_GLOBAL functions of the saved world state.
#include "System/Save_Game_Data_Impl.h"

#include "Core/Log.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Scripting.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Connects the save record to Lua in two ways. While a record is being built, a temporary script
// instance runs the game variables script, whose define calls add elements to that record. Level
// scripts later call the get, set and once functions, which ask the installed source for the
// current record at each call and look the name up among its declared globals. This source pointer
// is the one state shared between calls; while it is null, reads give 0 or false and writes are
// dropped.
Current_Save_Game_Source g_current_source = nullptr;

// The temporary instance that runs the game variables script with the define functions.
class Game_Variables_Instance final : public Script_Instance {
public:
    explicit Game_Variables_Instance(Save_Game_Data_Impl* record) : m_record(record) {}

    void Register_Functions(lua_State*) override
    {
        // Must be a Save_Game_Data_Impl pointer, as the define functions cast the owner pointer
        // back to that type.
        Set_Owner_Pointer(m_record);
        Register_Instance_Function("SERIALIZED_GLOBAL_define_int", Define_Int);
        Register_Instance_Function("SERIALIZED_GLOBAL_define_bool", Define_Bool);
    }

private:
    // The name is checked here: a script is data, and must not reach the serializer's assertions.
    static const char* Checked_Name(lua_State* L, Save_Game_Data_Impl* record)
    {
        const char* name = luaL_checkstring(L, 1);
        // luaL_argerror does not return, so a name that fails a check ends the define call before
        // the record is changed.
        if (std::strlen(name) > Stored_Data_Serializer::Max_Name_Length)
            luaL_argerror(L, 1, "The data element name is too long.");
        if (!*name)
            luaL_argerror(L, 1, "The data element name is empty.");
        // Searches the whole serializer, so the name of a fixed element such as "m_time_played" is
        // refused as well as a global declared earlier.
        if (record->Get_Serializer().Find_Element(name))
            luaL_argerror(L, 1, "Duplicate data element.");
        return name;
    }

    static int Define_Int(lua_State* L, int n, Script_Instance* instance)
    {
        if (n != 2)
            luaL_argerror(L, 2, "Need 2 parameters");
        auto* record = static_cast<Save_Game_Data_Impl*>(instance->Get_Owner_Pointer());
        const char* name = Checked_Name(L, record);
        // lua_tointeger raises no error: a value that is not a number is stored as 0.
        record->Define_Int(name, static_cast<s32>(lua_tointeger(L, 2)));
        return 0;
    }

    static int Define_Bool(lua_State* L, int n, Script_Instance* instance)
    {
        if (n != 2)
            luaL_argerror(L, 2, "Need 2 parameters");
        auto* record = static_cast<Save_Game_Data_Impl*>(instance->Get_Owner_Pointer());
        const char* name = Checked_Name(L, record);
        // Lua truth applies: nil and false give false, while the number 0 gives true.
        record->Define_Bool(name, lua_toboolean(L, 2) != 0);
        return 0;
    }

    Save_Game_Data_Impl* m_record;
};

// The current record, or null (then a line says why).
Save_Game_Data_Impl* Current_Record(Ref_Ptr<Save_Game_Data>& holder, const char* function)
{
    if (g_current_source)
        g_current_source(holder);
    if (!holder) {
        JQZ_LOG_ERROR("%s: there is no current save game.", function);
        return nullptr;
    }
    // The pointer is borrowed: the caller's holder keeps the record alive while it is used. The
    // cast requires the source to supply a Save_Game_Data_Impl.
    return static_cast<Save_Game_Data_Impl*>(holder.Get());
}

// The holders of script-declared globals only: another element (or an unknown name) is never
// read or written as one of them.
Save_Game_Data::Value<s32>* Int_Global(lua_State* L, Ref_Ptr<Save_Game_Data>& holder, const char* function)
{
    // Read before the holder is filled: a Lua error may leave by longjmp, which would skip the
    // holder's destructor and leak its reference.
    const char* name = luaL_checkstring(L, 1);
    Save_Game_Data_Impl* record = Current_Record(holder, function);
    if (!record)
        return nullptr;
    Save_Game_Data::Value<s32>* value = record->Find_Int(name);
    if (!value)
        JQZ_LOG_ERROR("%s: '%s' is not a declared integer global.", function, name);
    return value;
}

Save_Game_Data::Value<bool>* Bool_Global(lua_State* L, Ref_Ptr<Save_Game_Data>& holder, const char* function)
{
    const char* name = luaL_checkstring(L, 1);
    Save_Game_Data_Impl* record = Current_Record(holder, function);
    if (!record)
        return nullptr;
    Save_Game_Data::Value<bool>* value = record->Find_Bool(name);
    if (!value)
        JQZ_LOG_ERROR("%s: '%s' is not a declared boolean global.", function, name);
    return value;
}

int Get_Int(lua_State* L, int n, Script_Instance*)
{
    if (n != 1)
        luaL_argerror(L, 1, "Need 1 parameter");
    Ref_Ptr<Save_Game_Data> holder;
    Save_Game_Data::Value<s32>* value = Int_Global(L, holder, "SERIALIZED_GLOBAL_get_int");
    // A script cannot tell a stored 0 from a failed lookup; only the log shows the difference.
    lua_pushinteger(L, value ? value->Get() : 0);
    return 1;
}

int Set_Int(lua_State* L, int n, Script_Instance*)
{
    if (n != 2)
        luaL_argerror(L, 2, "Need 2 parameters");
    Ref_Ptr<Save_Game_Data> holder;
    if (Save_Game_Data::Value<s32>* value = Int_Global(L, holder, "SERIALIZED_GLOBAL_set_int"))
        value->Set(static_cast<s32>(lua_tointeger(L, 2)));
    return 0;
}

int Get_Bool(lua_State* L, int n, Script_Instance*)
{
    if (n != 1)
        luaL_argerror(L, 1, "Need 1 parameter");
    Ref_Ptr<Save_Game_Data> holder;
    Save_Game_Data::Value<bool>* value = Bool_Global(L, holder, "SERIALIZED_GLOBAL_get_bool");
    lua_pushboolean(L, value && value->Get());
    return 1;
}

int Set_Bool(lua_State* L, int n, Script_Instance*)
{
    if (n != 2)
        luaL_argerror(L, 2, "Need 2 parameters");
    Ref_Ptr<Save_Game_Data> holder;
    if (Save_Game_Data::Value<bool>* value = Bool_Global(L, holder, "SERIALIZED_GLOBAL_set_bool"))
        value->Set(lua_toboolean(L, 2) != 0);
    return 0;
}

// Tests and sets a boolean global in one call. With false stored, the first call stores true and
// returns true; the next finds true and returns false. An undeclared name also returns false, so a
// step guarded by it does not run. Setting the global back to false arms it again.
int Once(lua_State* L, int n, Script_Instance*)
{
    if (n != 1)
        luaL_argerror(L, 1, "Need 1 parameters");
    Ref_Ptr<Save_Game_Data> holder;
    Save_Game_Data::Value<bool>* value = Bool_Global(L, holder, "SERIALIZED_GLOBAL_once");
    const bool first = value && !value->Get();
    if (first)
        value->Set(true);
    lua_pushboolean(L, first);
    return 1;
}

} // namespace

void Set_Current_Save_Game_Source(Current_Save_Game_Source source) { g_current_source = source; }

// The fixed elements must be registered before this runs, or the duplicate check would not see
// their names.
void Save_Game_Data_Impl::Run_Game_Variables_Script()
{
    Scripting* scripting = Scripting::Instance();
    if (!scripting)
        return;
    Game_Variables_Instance instance(this);
    scripting->Start_Instance_By_Name("system.game_variables.lua", &instance);
    instance.Collect_Garbage();
}

void Save_Game_Data_Impl::Register_Lua_Functions(Script_Instance* instance)
{
    // The define functions are not offered here: an element added later would make the image
    // differ from the size measured at construction.
    instance->Register_Instance_Function("SERIALIZED_GLOBAL_get_int", Get_Int);
    instance->Register_Instance_Function("SERIALIZED_GLOBAL_set_int", Set_Int);
    instance->Register_Instance_Function("SERIALIZED_GLOBAL_get_bool", Get_Bool);
    instance->Register_Instance_Function("SERIALIZED_GLOBAL_set_bool", Set_Bool);
    instance->Register_Instance_Function("SERIALIZED_GLOBAL_once", Once);
}
