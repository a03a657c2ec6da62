// The engine's standard script functions: minimd5 ids, logging, shader params, includes, debug shapes.
#include "Scripting/Script_Instance.h"

#include "Engine/Global_Debug_Indicators.h"
#include "Engine/MiniMD5_Registry.h"
#include "Render/Shader_Param.h"
#include "Scripting/Script_Math.h"
#include "Scripting/Scripting.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include "lauxlib.h"
#include "lua.h"

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::Vec3;

namespace {

// Gives Lua scripts access to engine services through functions registered on a script instance. A
// handler receives the Lua state, the argument count and the instance, and returns how many
// results it pushed. Arguments go through checking helpers such as luaL_checknumber, which raise a
// Lua error instead of returning on bad input, so the code after them can use the values directly.
// Handlers that look up a service through Instance() skip the work or push a substitute when there
// is none.
float Number_Arg(lua_State* L, int arg) { return static_cast<float>(luaL_checknumber(L, arg)); }

int Shader_Param_Set(lua_State* L, int n, Script_Instance*)
{
    // luaL_argerror does not return. The explicit count also refuses surplus arguments, which the
    // checks below would not notice.
    if (n != 2)
        luaL_argerror(L, 2, "2 arguments required: name, value.");
    const char* name = luaL_checkstring(L, 1);
    const float value = Number_Arg(L, 2);
    Set_Shader_Param(JQZ_ORVO::String(name), value);
    return 0;
}

int Generate_Minimd5(lua_State* L, int, Script_Instance*)
{
    Lua_Push_Minimd5(L, JQZ_Core_Dec_2005::Generate_MiniMD5(luaL_checkstring(L, 1)));
    return 1;
}

int Generate_Nullmd5(lua_State* L, int, Script_Instance*)
{
    Lua_Push_Minimd5(L, 0);
    return 1;
}

int Get_Minimd5_String(lua_State* L, int, Script_Instance*)
{
    const JQZ_Core_Dec_2005::MiniMD5_Id id = Lua_Check_Minimd5(L, 1);
    MiniMD5_Registry* registry = MiniMD5_Registry::Instance();
    // Scripts get a string even without a registry, and its text differs from the one passed for
    // ids that have no name.
    lua_pushstring(L, registry ? registry->Get_Name(id, "<unknown>") : "<unknown - reversing disabled>");
    return 1;
}

// The script's text is logged as it is: it is never a format.
void Log_Text(lua_State* L, bool enabled, JQZ_ORVO::s32 channel)
{
    // Checked before the enabled test, so a call with a bad argument raises an error even while
    // the channel is switched off.
    const char* text = luaL_checkstring(L, 1);
    if (!enabled)
        return;
    // Log_Printf takes no channel argument, so the channel has to be selected just before it.
    JQZ_Core_Dec_2005::Select_Log_Channel(channel);
    JQZ_Core_Dec_2005::Log_Printf("%s", text);
}

int Debug_Log(lua_State* L, int, Script_Instance*)
{
    Log_Text(L, JQZ_Core_Dec_2005::g_log_normal_enabled, JQZ_Core_Dec_2005::Log_Channel_Normal);
    return 0;
}

int Debug_Warning(lua_State* L, int, Script_Instance*)
{
    Log_Text(L, JQZ_Core_Dec_2005::g_log_warning_enabled, JQZ_Core_Dec_2005::Log_Channel_Warning);
    return 0;
}

int Debug_Error(lua_State* L, int, Script_Instance*)
{
    Log_Text(L, JQZ_Core_Dec_2005::g_log_error_enabled, JQZ_Core_Dec_2005::Log_Channel_Error);
    return 0;
}

int Debug_Value_Set(lua_State* L, int n, Script_Instance*)
{
    if (n != 2)
        luaL_argerror(L, 1, "2 arguments required (name, value).");
    luaL_checkstring(L, 1);
    luaL_checknumber(L, 2);
    return 0;
}

int Run_Script(lua_State* L, int n, Script_Instance* instance)
{
    if (n != 1)
        luaL_argerror(L, 1, "1 arguments required: include(script_name).");
    const char* name = luaL_checkstring(L, 1);
    // The calling instance is passed along with the name. Without the scripting service the call
    // does nothing and raises no error.
    if (Scripting* service = Scripting::Instance())
        service->Run_Script_By_Name(name, instance);
    return 0;
}

// Maps v linearly from a..b to c..d and holds it at the ends: 15 from 10..20 to 0..100 gives t =
// 0.5 and 50, while 25 gives 100.
float Map_Range_Value(float v, float a, float b, float c, float d)
{
    if (c == d)
        return c;
    float t;
    // An empty source range would divide by zero, so it acts as a step: d from b upwards, c below.
    if (a == b)
        t = v >= b ? 1.0f : 0.0f;
    else {
        // Either direction of the source works: with a = 20 and b = 10, v = 18 gives 1 - 8 / 10 =
        // 0.2, and v = 20 gives 0, so a still maps to c.
        t = a > b ? 1.0f - (v - b) / (a - b) : (v - a) / (b - a);
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    return c + (d - c) * t;
}

int Map_Range(lua_State* L, int n, Script_Instance*)
{
    if (n != 5)
        luaL_argerror(L, 1, "5 arguments required (val, srcmin, srcmax, destmin, destmax).");
    const float v = Number_Arg(L, 1), a = Number_Arg(L, 2), b = Number_Arg(L, 3);
    const float c = Number_Arg(L, 4), d = Number_Arg(L, 5);
    lua_pushnumber(L, Map_Range_Value(v, a, b, c, d));
    return 1;
}

int Draw_Debug_Arrow(lua_State* L, int, Script_Instance*)
{
    const Vec3 from = Lua_Check_Vec3(L, 1);
    const Vec3 direction = Lua_Check_Vec3(L, 2);
    const float size = Number_Arg(L, 3);
    const Vec3 colour = Lua_Check_Vec3(L, 4);
    // The limit applies to the squared length, so directions shorter than 0.1 are not drawn:
    // (0.05, 0, 0) gives 0.0025. The arguments are checked before this, so a bad colour is an
    // error even when no arrow appears.
    if (JQZ_ORVO::Length_Sq(direction) >= 0.01f)
        if (Global_Debug_Indicators* indicators = Global_Debug_Indicators::Instance())
            indicators->Draw_Arrow(from, direction, size, colour, 1.0f);
    return 0;
}

int Draw_Debug_Sphere(lua_State* L, int, Script_Instance*)
{
    const Vec3 centre = Lua_Check_Vec3(L, 1);
    const float radius = Number_Arg(L, 2);
    // The colour is fixed to 1, 1, 1; unlike the arrow, this function takes none from the script.
    if (Global_Debug_Indicators* indicators = Global_Debug_Indicators::Instance())
        indicators->Draw_Sphere(centre, radius, Vec3{1.0f, 1.0f, 1.0f});
    return 0;
}

} // namespace

// The instance must not be null, as it is used without a test. The strings are the names scripts
// call, so changing one breaks the scripts that use it.
void Register_Engine_Script_Functions(Script_Instance* instance)
{
    instance->Register_Instance_Function("shader_param_set", Shader_Param_Set);
    instance->Register_Instance_Function("generate_minimd5", Generate_Minimd5);
    instance->Register_Instance_Function("generate_nullmd5", Generate_Nullmd5);
    instance->Register_Instance_Function("get_minimd5_string", Get_Minimd5_String);
    instance->Register_Instance_Function("debug_log", Debug_Log);
    instance->Register_Instance_Function("debug_warning", Debug_Warning);
    instance->Register_Instance_Function("debug_error", Debug_Error);
    instance->Register_Instance_Function("debug_value_set", Debug_Value_Set);
    instance->Register_Instance_Function("run_script", Run_Script);
    instance->Register_Instance_Function("map_range", Map_Range);
    instance->Register_Instance_Function("draw_debug_arrow", Draw_Debug_Arrow);
    instance->Register_Instance_Function("draw_debug_sphere", Draw_Debug_Sphere);
}

} // namespace JQZ_Ombrelite_Jul_2007
