// Level script functions of the decorations: argument checks, then the decoration manager's call.
#include "Scripting/Bindings/Level_Script_Deco_Functions.h"

#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Decor/Scene_Decoration.h"
#include "Scripting/Bindings/Level_Script_Functions.h"
#include "Scripting/Support/Lua_Checked_Number.h"
#include "Scripting/Support/Lua_Error.h"

#include "K_Olva/Default/Transforms_Default.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Math.h"

#include "lauxlib.h"
#include "lua.h"

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Lua_Check_Mtx44;
using JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3;
using JQZ_Ombrelite_Jul_2007::Lua_Check_Minimd5;
using JQZ_Ombrelite_Jul_2007::Lua_Push_Vec3;
using JQZ_Ombrelite_Jul_2007::Script_Instance;

namespace {

// The node of argument 1: it must name a decoration of the current level. The error ends the call,
// so the manager returned is never null.
Decoration_Manager& Check_Node(lua_State* state, u32& node, Script_Instance* instance)
{
    // Written before the lookup, so the error text below can name the id and the caller has its
    // node once this returns.
    node = Lua_Check_Minimd5(state, 1);
    Decoration_Manager* decorations = Level_Decorations(Script_Level(instance));
    // A level without a decoration manager gives the same message as an unknown node.
    if (decorations == nullptr || !decorations->Exists(node))
        Lua_Error_Printf(state, "Could not find node '%s'", Decoration_Id_Name(node));
    return *decorations;
}

int Lua_Activate_Point_Sound(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 1, "Need 1 parameter (nodemd5)");
    u32 node;
    // The call relies on the C++17 order of evaluation: the object expression, which fills node,
    // runs before node is read as the argument. The other one-line calls on Check_Node's result
    // need the same.
    Check_Node(state, node, instance).Activate_Point_Audio(node);
    return 0;
}

int Lua_Shutdown_Point_Sound(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 1, "Need 1 parameter (nodemd5)");
    u32 node;
    Check_Node(state, node, instance).Shutdown_Point_Audio(node);
    return 0;
}

int Lua_Set_Anim_Rate(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need 2 parameters");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    // Argument 2 is read after the node check, so with both arguments bad the script sees the node
    // error first.
    decorations.Set_Anim_Rate(node, static_cast<float>(luaL_checknumber(state, 2)));
    return 0;
}

int Lua_Check_Anim_Event(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need 2 parameters");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    // The event is given as an id here, while ENGINE_send_anim_event takes its action as text. The
    // one value pushed matches the returned count of 1.
    lua_pushboolean(state, decorations.Check_Anim_Event(node, Lua_Check_Minimd5(state, 2)));
    return 1;
}

int Lua_Send_Anim_Event(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need 2 parameters");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    // luaL_checkstring also accepts a number and turns it into its text, so only other types raise
    // an error.
    decorations.Call_Anim_Action(node, luaL_checkstring(state, 2));
    return 0;
}

int Lua_Set_Visibility(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need 2 parameter");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    // Lua truth applies: only false, nil or a missing value hides the decoration. A script that
    // passes 0 shows it.
    decorations.Set_Visibility(node, lua_toboolean(state, 2) != 0);
    return 0;
}

// Goes round Check_Node: an unknown node raises no error here, and without a decoration manager
// the call does nothing. Both ids are still checked first, so a malformed argument is reported
// either way.
int Lua_Set_Visibility_Subset(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need at least 2 parameters");
    const u32 node = Lua_Check_Minimd5(state, 1);
    const u32 subset = Lua_Check_Minimd5(state, 2);
    if (Decoration_Manager* decorations = Level_Decorations(Script_Level(instance)))
        decorations->Set_Visibility_Subset(node, subset);
    return 0;
}

int Lua_Set_Transform(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need 2 parameters");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    decorations.Set_Decoration_Transform(node, Lua_Check_Mtx44(state, 2));
    return 0;
}

int Lua_Set_Location(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need 2 parameters");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    // The matrix is built from the position alone, so a rotation or scale set earlier is not
    // carried into it. To keep them, a script has to pass a full matrix to
    // ENGINE_set_deco_transform.
    decorations.Set_Decoration_Transform(node, Mtx44_Translation(Lua_Check_Vec3(state, 2)));
    return 0;
}

int Lua_Set_Rot_Z(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need 2 parameters");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    const float angle = static_cast<float>(luaL_checknumber(state, 2));
    // Preset so that the matrix below is built from defined numbers even if Get_Location writes
    // nothing.
    Vec3 position{0.0f, 0.0f, 0.0f};
    // The present position has to be fetched before the transform is replaced, or the turn would
    // also move the decoration to the origin.
    decorations.Get_Location(position, node);
    // Degrees to radians, with 0.0055555557 as 1/180: an angle of 90 gives about 1.5708.
    const float radians = angle * 3.1415927f * 0.0055555557f;
    // The angle is absolute, not added to the last one: calls with 30 and then 45 pass a turn of
    // 45 degrees, not 75. Only the position is taken from the old placement.
    decorations.Set_Decoration_Transform(node, Mtx44_Rot_Z(radians) * Mtx44_Translation(position));
    return 0;
}

int Lua_Set_Alpha(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need 2 parameters");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    decorations.Set_Decoration_Alpha(node, static_cast<float>(luaL_checknumber(state, 2)));
    return 0;
}

int Lua_Get_Location(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 1, "Need 1 parameter");
    u32 node;
    Vec3 position{0.0f, 0.0f, 0.0f};
    Check_Node(state, node, instance).Get_Location(position, node);
    // The script gets a single vector value, not three numbers, hence the count of 1.
    Lua_Push_Vec3(state, position);
    return 1;
}

int Lua_Get_Location_Sub(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need 2 parameters");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    Vec3 position{0.0f, 0.0f, 0.0f};
    // Only the decoration itself was checked to exist; the part named by argument 2 was not. If
    // the manager writes nothing for it, the script reads the zeros preset above.
    decorations.Get_Sub_Location(position, node, Lua_Check_Minimd5(state, 2));
    Lua_Push_Vec3(state, position);
    return 1;
}

int Lua_Get_Layer(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 1, "Need 1 parameter");
    u32 node;
    // Check_Node runs before the push, so on an error nothing has been pushed as a result.
    lua_pushinteger(state, Check_Node(state, node, instance).Get_Layer(node));
    return 1;
}

// Fills a Decoration_Def from three required and two optional arguments and hands it to the
// manager. The arguments are checked even when there is no manager, so a bad call fails in the
// same way with or without one.
int Lua_Spawn_Decoration(lua_State* state, int count, Script_Instance* instance)
{
    if (count < 3)
        luaL_argerror(state, 3, "Need at least 3 parameters");
    Decoration_Def def;
    def.node_name_md5 = Lua_Check_Minimd5(state, 1);
    def.asset_md5 = Lua_Check_Minimd5(state, 2);
    // Only a position can be given, so the decoration starts without a rotation or scale of its
    // own. ENGINE_set_deco_transform can set these afterwards.
    def.spawn_transform = Mtx44_Translation(Lua_Check_Vec3(state, 3));
    // An explicit nil counts as not given, which lets a script skip the blend asset and still
    // choose a layer, as in (name, asset, position, nil, 3).
    if (count >= 4 && !lua_isnil(state, 4))
        def.blend_asset_md5 = Lua_Check_Minimd5(state, 4);
    Decoration_Manager* decorations = Level_Decorations(Script_Level(instance));
    // The layer comes from argument 5 if given, else from the gameplay layer of the level's
    // resources. With neither, the definition keeps its own default, which has no effect as
    // nothing is spawned then.
    if (count >= 5 && !lua_isnil(state, 5))
        def.layer_idx = Lua_Check_S32(state, 5);
    else if (decorations != nullptr)
        def.layer_idx = decorations->Get_Resources().Get_Gameplay_Layer();
    // These three settings are the same for each decoration spawned from a script; the arguments
    // cannot change them.
    def.activation_type = Deco_Activate_Always;
    def.kind = Deco_Scene;
    def.unbounded_bounds = true;
    if (decorations != nullptr)
        decorations->Spawn(def);
    return 0;
}

int Lua_Kill_Decoration(lua_State* state, int, Script_Instance* instance)
{
    // Does not use Check_Node, so a script may name a decoration that is already gone without
    // getting the "Could not find node" error.
    const u32 node = Lua_Check_Minimd5(state, 1);
    if (Decoration_Manager* decorations = Level_Decorations(Script_Level(instance)))
        decorations->Kill(node);
    return 0;
}

int Lua_Play_Blend_Anim(lua_State* state, int count, Script_Instance* instance)
{
    if (count < 1)
        luaL_argerror(state, 1, "Need at least 1 parameter (nodemd5, <rate> <looped>)");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    // The default of 1.0 applies only when argument 2 is left out. An explicit nil fails in
    // luaL_checknumber, so a looped animation needs its rate written out, as in (node, 1, true).
    const float rate = count >= 2 ? static_cast<float>(luaL_checknumber(state, 2)) : 1.0f;
    // Plays once unless argument 3 is given and true by Lua's rules, where 0 also counts as true.
    const bool looped = count >= 3 && lua_toboolean(state, 3) != 0;
    decorations.Play_Blend_Animation(node, rate, looped);
    return 0;
}

int Lua_Stop_Blend_Anim(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 1, "Need 1 parameter (nodemd5)");
    u32 node;
    Check_Node(state, node, instance).Stop_Blend_Animation(node);
    return 0;
}

int Lua_Set_Blend_Anim_Time(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need 2 parameters (nodemd5, time)");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    decorations.Set_Blend_Animation_Time(node, static_cast<float>(luaL_checknumber(state, 2)));
    return 0;
}

int Lua_Attached_Particle_Fire(lua_State* state, int count, Script_Instance* instance)
{
    // The count must be exact, as it alone decides below whether there is an offset.
    if (count != 2 && count != 3)
        luaL_argerror(state, 3, "Need 2 parameters");
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    const u32 effect = Lua_Check_Minimd5(state, 2);
    // Argument 3 is read only when three were passed. An explicit nil there still goes to
    // Lua_Check_Vec3 and does not select the zero offset.
    const Vec3 offset = count == 3 ? Lua_Check_Vec3(state, 3) : Vec3{0.0f, 0.0f, 0.0f};
    decorations.Attached_Deco_Particle_Fire(node, effect, offset);
    return 0;
}

int Lua_Attached_Particle_Kill(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 1, "Need 1 parameter");
    u32 node;
    Check_Node(state, node, instance).Attached_Deco_Particle_Kill(node);
    return 0;
}

int Lua_Particle_Fire(lua_State* state, int, Script_Instance* instance)
{
    u32 node;
    // The argument count is not looked at, so extra arguments are ignored; a missing node still
    // fails inside Check_Node. Unlike ENGINE_attached_deco_particle_fire, no effect is named: the
    // node is all the manager gets.
    Check_Node(state, node, instance).Fire_Decoration_Particle(node);
    return 0;
}

int Lua_Particle_Kill(lua_State* state, int count, Script_Instance* instance)
{
    u32 node;
    Decoration_Manager& decorations = Check_Node(state, node, instance);
    // The flag counts only with exactly two arguments: (node, true) passes true, while (node) and
    // (node, true, 1) pass false.
    decorations.Kill_Decoration_Particle(node, count == 2 && lua_toboolean(state, 2) != 0);
    return 0;
}

} // namespace

// The quoted names are what level scripts call, so changing one breaks the scripts that use it,
// while the C++ functions can be renamed freely. Each function returns the number of results it
// pushed for the script.
void Register_Level_Script_Deco_Functions(Script_Instance& script)
{
    script.Register_Instance_Function("AUDIO_activate_deco_point_sound", Lua_Activate_Point_Sound);
    script.Register_Instance_Function("AUDIO_shutdown_deco_point_sound", Lua_Shutdown_Point_Sound);
    script.Register_Instance_Function("ENGINE_set_anim_rate", Lua_Set_Anim_Rate);
    script.Register_Instance_Function("ENGINE_check_anim_event", Lua_Check_Anim_Event);
    script.Register_Instance_Function("ENGINE_send_anim_event", Lua_Send_Anim_Event);
    script.Register_Instance_Function("ENGINE_set_deco_visibility", Lua_Set_Visibility);
    script.Register_Instance_Function("ENGINE_set_deco_visibility_subset", Lua_Set_Visibility_Subset);
    script.Register_Instance_Function("ENGINE_set_deco_transform", Lua_Set_Transform);
    script.Register_Instance_Function("ENGINE_set_deco_location", Lua_Set_Location);
    script.Register_Instance_Function("ENGINE_set_deco_rot_z", Lua_Set_Rot_Z);
    script.Register_Instance_Function("ENGINE_set_deco_alpha", Lua_Set_Alpha);
    script.Register_Instance_Function("ENGINE_get_deco_location", Lua_Get_Location);
    script.Register_Instance_Function("ENGINE_get_deco_location_sub", Lua_Get_Location_Sub);
    script.Register_Instance_Function("ENGINE_get_deco_layer", Lua_Get_Layer);
    script.Register_Instance_Function("ENGINE_spawn_decoration", Lua_Spawn_Decoration);
    script.Register_Instance_Function("ENGINE_kill_decoration", Lua_Kill_Decoration);
    script.Register_Instance_Function("ENGINE_deco_play_blend_anim", Lua_Play_Blend_Anim);
    script.Register_Instance_Function("ENGINE_deco_stop_blend_anim", Lua_Stop_Blend_Anim);
    script.Register_Instance_Function("ENGINE_deco_set_blend_anim_time", Lua_Set_Blend_Anim_Time);
    script.Register_Instance_Function("ENGINE_attached_deco_particle_fire", Lua_Attached_Particle_Fire);
    script.Register_Instance_Function("ENGINE_attached_deco_particle_kill", Lua_Attached_Particle_Kill);
    script.Register_Instance_Function("ENGINE_deco_particle_fire", Lua_Particle_Fire);
    script.Register_Instance_Function("ENGINE_deco_particle_kill", Lua_Particle_Kill);
}
