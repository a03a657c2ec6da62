// Shader_Effect_Script: Lua tables are read into the control's records by key; a value of the wrong
// type is a Lua error, an unknown key a warning, and nothing is written past a record's capacity.
#include "Views/Shader_Effect_Script.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Scripting/Support/Config_Table_Util.h"
#include "Scripting/Scripting.h"
#include "Scripting/Support/Lua_Checked_Number.h"
#include "System/Game_Resources.h"
#include "Views/Shader_Effect_Control.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Script_Instance;

namespace {

constexpr u32 Effect_Script_Resource = 2;

// One member of a record read from Lua: its key, its Lua type, and how the value on top of the
// stack goes into the record.
template <class T>
struct Field {
    const char* key;
    int lua_type;
    void (*set)(T& record, lua_State* state, int value);
};

float Number(lua_State* state, int value) { return static_cast<float>(lua_tonumber(state, value)); }

template <class T, size_t N>
void Read_Record(lua_State* state, int index, T& record, const Field<T> (&fields)[N])
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(state) + 1 + index;
    luaL_checktype(state, index, LUA_TTABLE);
    lua_pushnil(state);
    while (lua_next(state, index)) {
        lua_pushvalue(state, -2); // the key is read from a copy: converting it would derail lua_next
        const char* key = luaL_checkstring(state, -1);
        lua_pushvalue(state, -2);
        const int value = lua_gettop(state);
        const Field<T>* field = nullptr;
        for (const Field<T>& f : fields)
            if (std::strcmp(f.key, key) == 0) {
                field = &f;
                break;
            }
        if (!field) {
            JQZ_LOG_WARNING("Could not find member '%s' in the C++ table structure.", key);
        } else {
            if (lua_type(state, value) != field->lua_type)
                Raise_Member_Type_Error(state, key, lua_typename(state, field->lua_type));
            field->set(record, state, value);
        }
        lua_pop(state, 3);
    }
}

// Appends one element per value of the list at value (its keys are not read), each filled by
// read; past the list's capacity the rest are left out with an error line.
template <class List, class Read>
void Read_List(lua_State* state, int value, const char* key, List& list, Read read)
{
    lua_pushnil(state);
    while (lua_next(state, value)) {
        if (lua_type(state, -1) != LUA_TTABLE)
            Raise_Member_Type_Error(state, key, "table");
        if (list.Is_Full()) {
            JQZ_LOG_ERROR("Member '%s' holds at most %u entries; the rest are left out.", key, list.Capacity());
            lua_pop(state, 2);
            break;
        }
        typename std::remove_reference_t<decltype(*list.begin())> element;
        read(state, lua_gettop(state), element);
        list.Append(element);
        lua_pop(state, 1);
    }
}

const Field<Track_Node> g_node_fields[] = {
    {"value", LUA_TNUMBER, [](Track_Node& r, lua_State* s, int v) { r.value = Number(s, v); }},
    {"time", LUA_TNUMBER, [](Track_Node& r, lua_State* s, int v) { r.time = Number(s, v); }},
};

void Read_Node(lua_State* state, int index, Track_Node& node) { Read_Record(state, index, node, g_node_fields); }

const Field<Param_Track> g_param_fields[] = {
    {"param_id", LUA_TNUMBER, [](Param_Track& r, lua_State* s, int) { r.param_id = Member_Int_Of_Top(s); }},
    {"cosine_interpolation", LUA_TBOOLEAN,
     [](Param_Track& r, lua_State* s, int v) { r.cosine_interpolation = lua_toboolean(s, v) ? 1 : 0; }},
    {"nodes", LUA_TTABLE, [](Param_Track& r, lua_State* s, int v) { Read_List(s, v, "nodes", r.nodes, Read_Node); }},
};

void Read_Param(lua_State* state, int index, Param_Track& param) { Read_Record(state, index, param, g_param_fields); }

const Field<Effect_Track> g_track_fields[] = {
    {"type", LUA_TNUMBER, [](Effect_Track& r, lua_State* s, int) { r.type = Member_Int_Of_Top(s); }},
    {"params", LUA_TTABLE,
     [](Effect_Track& r, lua_State* s, int v) { Read_List(s, v, "params", r.params, Read_Param); }},
};

void Read_Track(lua_State* state, int index, Effect_Track& track) { Read_Record(state, index, track, g_track_fields); }

const Field<Effect_Def> g_effect_fields[] = {
    {"total_time", LUA_TNUMBER, [](Effect_Def& r, lua_State* s, int v) { r.total_time = Number(s, v); }},
    {"looping", LUA_TBOOLEAN, [](Effect_Def& r, lua_State* s, int v) { r.looping = lua_toboolean(s, v) ? 1 : 0; }},
    {"priority", LUA_TNUMBER, [](Effect_Def& r, lua_State* s, int) { r.priority = Member_Int_Of_Top(s); }},
    {"tracks", LUA_TTABLE,
     [](Effect_Def& r, lua_State* s, int v) { Read_List(s, v, "tracks", r.tracks, Read_Track); }},
};

// A config of kind: defaults, then the table's keys by parameter name.
void Read_Config(lua_State* state, int index, s32 kind, float (&values)[Max_Config_Params], u32& count)
{
    const Shader_Config_Layout& layout = Get_Config_Layout(kind);
    count = layout.count;
    for (u32 i = 0; i < count; ++i)
        values[i] = layout.defaults[i];
    luaL_checktype(state, index, LUA_TTABLE);
    lua_pushnil(state);
    while (lua_next(state, index)) {
        lua_pushvalue(state, -2);
        const char* key = luaL_checkstring(state, -1);
        lua_pushvalue(state, -2);
        u32 param = count;
        for (u32 i = 0; i < count; ++i)
            if (std::strcmp(layout.names[i], key) == 0) {
                param = i;
                break;
            }
        if (param == count) {
            JQZ_LOG_WARNING("Could not find member '%s' in the C++ table structure.", key);
        } else {
            if (lua_type(state, -1) != LUA_TNUMBER)
                Raise_Member_Type_Error(state, key, lua_typename(state, LUA_TNUMBER));
            values[param] = static_cast<float>(lua_tonumber(state, -1));
        }
        lua_pop(state, 3);
    }
}

int Lua_Set_Param_Table(lua_State* state, int arg_count, Script_Instance*)
{
    if (arg_count != 3)
        return luaL_argerror(state, 3, "3 arguments required: effect_id, effect_type, effect_param_table.");
    const JQZ_Core_Dec_2005::MiniMD5_Id id = JQZ_Core_Dec_2005::Generate_MiniMD5(luaL_checkstring(state, 1));
    const s32 kind = Lua_Check_S32(state, 2);
    if (kind < 0 || kind >= Config_Kind_Count)
        return luaL_error(state, "Unknown effect type");
    float values[Max_Config_Params];
    u32 count = 0;
    Read_Config(state, 3, kind, values, count);
    Shader_Effect_Control::Store_Script_Config(id, kind, values, count);
    return 0;
}

int Lua_Update_Params(lua_State*, int, Script_Instance*)
{
    Shader_Effect_Control::Mark_Params_Dirty();
    return 0;
}

// Drops the tracks and parameter tracks that name no override slot, so that only playable curves
// are stored; each with an error line.
void Check_Curves(const char* name, Effect_Def& definition)
{
    Effect_Def checked = definition;
    checked.tracks.Clear();
    for (const Effect_Track& track : definition.tracks) {
        if (track.type < 0 || track.type >= Config_Kind_Count) {
            JQZ_LOG_ERROR("Effect '%s': track type %d is no config kind (0 to 4); the track is left out.", name,
                          track.type);
            continue;
        }
        Effect_Track& kept = checked.tracks.Append(track);
        kept.params.Clear();
        for (const Param_Track& param : track.params) {
            if (param.param_id < 0 || u32(param.param_id) >= Override_Params_Per_Kind) {
                JQZ_LOG_ERROR("Effect '%s': param_id %d is outside 0 to 15; the parameter track is left out.", name,
                              param.param_id);
                continue;
            }
            kept.params.Append(param);
        }
    }
    definition = checked;
}

int Lua_Define_Effect(lua_State* state, int, Script_Instance*)
{
    const char* name = luaL_checkstring(state, 1);
    Effect_Def definition;
    Read_Effect_Def(state, 2, definition);
    JQZ_LOG("Loaded effect '%s'. Time %f. Tracks %d.: ", name, static_cast<double>(definition.total_time),
            static_cast<int>(definition.tracks.Size()));
    if (definition.priority < 0 || u32(definition.priority) >= Effect_Channel_Count) {
        JQZ_LOG_ERROR("Effect '%s': priority %d is no effect channel (0 to 5); the effect is not stored.", name,
                      definition.priority);
        return 0;
    }
    Check_Curves(name, definition);
    Shader_Effect_Control::Store_Effect(JQZ_Core_Dec_2005::Generate_MiniMD5(name), definition);
    return 0;
}

int Lua_Effect_Control_Begin(lua_State*, int, Script_Instance*)
{
    Shader_Effect_Control::Clear_Effects();
    return 0;
}

int Lua_Set_Debug_Spawn(lua_State* state, int, Script_Instance*)
{
    Shader_Effect_Control::Set_Debug_Spawn(JQZ_Ombrelite_Jul_2007::Lua_Check_Minimd5(state, 1));
    return 0;
}

} // namespace

void Read_Effect_Def(lua_State* state, int index, Effect_Def& definition)
{
    Read_Record(state, index, definition, g_effect_fields);
}

void Shader_Effect_Script::Register_Functions(lua_State*)
{
    JQZ_Ombrelite_Jul_2007::Register_Engine_Script_Functions(this);
    Set_Owner_Pointer(this);
    Set_Global_Int("bloom", Config_Kind_Bloom);
    Set_Global_Int("rim", Config_Kind_Rim);
    Set_Global_Int("radial", Config_Kind_Radial);
    Set_Global_Int("color", Config_Kind_Color);
    Set_Global_Int("camera", Config_Kind_Camera);
    for (s32 kind : {Config_Kind_Bloom, Config_Kind_Radial, Config_Kind_Color, Config_Kind_Camera}) {
        const Shader_Config_Layout& layout = Get_Config_Layout(kind);
        for (u32 i = 0; i < layout.count; ++i)
            Set_Global_Int(layout.names[i], static_cast<int>(i));
    }
    Register_Instance_Function("set_param_table", Lua_Set_Param_Table);
    Register_Instance_Function("update_params", Lua_Update_Params);
    Register_Instance_Function("define_effect", Lua_Define_Effect);
    Register_Instance_Function("effect_control_begin", Lua_Effect_Control_Begin);
    Register_Instance_Function("set_debug_spawn", Lua_Set_Debug_Spawn);
}

bool Shader_Effect_Script::Run()
{
    JQZ_Ombrelite_Jul_2007::Scripting* scripting = JQZ_Ombrelite_Jul_2007::Scripting::Instance();
    const bool ran = scripting && scripting->Start_Instance(Get_Game_Resource(Effect_Script_Resource), this);
    Collect_Garbage();
    return ran;
}
