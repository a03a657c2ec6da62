// The entity classes' tables and members. A bound entity holds the entity's obj id and level (see
// Lua_Entity_Ref): an entity removed while a script keeps its object is then simply gone, and
// members called on it do nothing.
#include "Scripting/Bindings/Lua_Entity_Classes.h"

#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Level_Obj_Defs/Text_Sign_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Trail.h"
#include "Game/Entities/Actors/Obj_Mover.h"
#include "Scripting/Support/Lua_Checked_Number.h"
#include "Scripting/Support/Lua_Class_Binding.h"
#include "Scripting/Support/Lua_Error.h"
#include "Scripting/Bindings/Lua_Entity_Ref.h"
#include "Scripting/Bindings/Lua_Game_Services.h"

#include "Core/MiniMD5.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Math.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

Entity_Base* Entity_Of(void* object) { return Lua_Ref_Entity(object); }

bool Entity_Alive(void* object) { return Entity_Of(object) != nullptr; }

// Scripts may pass any number: the integer part saturated to the 32-bit range, NaN as 0.
s32 Saturate_Int(lua_Number value)
{
    if (!(value == value))
        return 0;
    if (value >= static_cast<lua_Number>(2147483647.0))
        return 2147483647;
    if (value <= static_cast<lua_Number>(-2147483648.0))
        return static_cast<s32>(-2147483647 - 1);
    return static_cast<s32>(value);
}

// An id: unsigned values up to 2^32 - 1 as they are, negative ones as their 32-bit pattern.
u32 Saturate_Id(lua_Number value)
{
    if (!(value == value))
        return 0;
    if (value >= static_cast<lua_Number>(4294967295.0))
        return 0xFFFFFFFFu;
    if (value < 0)
        return static_cast<u32>(Saturate_Int(value));
    return static_cast<u32>(static_cast<s64>(value));
}

int Set_Obj_Param(void* object, lua_State* L)
{
    Entity_Base* entity = Entity_Of(object);
    if (entity == nullptr)
        return 0;
    const char* name = lua_tostring(L, 1);
    const Lua_Accessor_Record* record = entity->Get_Accessor().Find(Generate_MiniMD5(name != nullptr ? name : ""));
    // An attribute the entity does not bind takes nothing.
    if (record == nullptr)
        return 0;
    switch (record->m_kind) {
    case Lua_Accessor_Record::kind_bool: {
        bool value = false;
        if (lua_type(L, 2) == LUA_TBOOLEAN)
            value = lua_toboolean(L, 2) != 0;
        else if (lua_type(L, 2) == LUA_TNUMBER)
            value = lua_tonumber(L, 2) == 1;
        else if (lua_type(L, 2) == LUA_TSTRING)
            value = std::strcmp(lua_tostring(L, 2), "true") == 0;
        *static_cast<bool*>(record->m_address) = value;
        break;
    }
    case Lua_Accessor_Record::kind_int:
        *static_cast<s32*>(record->m_address) = Saturate_Int(lua_tonumber(L, 2));
        break;
    case Lua_Accessor_Record::kind_id:
        if (lua_type(L, 2) == LUA_TNUMBER)
            *static_cast<u32*>(record->m_address) = Saturate_Id(lua_tonumber(L, 2));
        else if (lua_type(L, 2) == LUA_TSTRING)
            *static_cast<u32*>(record->m_address) = Generate_MiniMD5(lua_tostring(L, 2));
        // An id the data knows only by its number arrives as a minimd5 value.
        else if (u32 id = 0; JQZ_Ombrelite_Jul_2007::Lua_To_Light_Id(L, 2, id))
            *static_cast<u32*>(record->m_address) = id;
        else
            *static_cast<u32*>(record->m_address) = 0;
        break;
    case Lua_Accessor_Record::kind_float:
    default:
        *static_cast<float*>(record->m_address) = static_cast<float>(lua_tonumber(L, 2));
        break;
    }
    return 0;
}

Obj_Mover* Mover_Of(Entity_Base* entity)
{
    if (Actor_Enemy* actor = dynamic_cast<Actor_Enemy*>(entity))
        return &actor->Get_Path_Mover();
    if (Entity_Generator* generator = dynamic_cast<Entity_Generator*>(entity))
        return &generator->Get_Mover();
    if (Obj_Mover_Owner* owner = dynamic_cast<Obj_Mover_Owner*>(entity))
        return &owner->Get_Path_Mover();
    return nullptr;
}

// A point's name: a string is hashed, a minimd5 light id is taken as it is.
u32 Check_Point_Name(lua_State* L, int arg)
{
    if (lua_isstring(L, arg))
        return Generate_MiniMD5(lua_tostring(L, arg));
    u32 id = 0;
    if (!JQZ_Ombrelite_Jul_2007::Lua_To_Light_Id(L, arg, id))
        luaL_argerror(L, arg, lua_pushfstring(L, "string or minimd5 expected, got %s", luaL_typename(L, arg)));
    return id;
}

// Arguments: Vec3 position, rotation, index (1-based; 0 appends), name, then wait, interpolation,
// speed and duration, each of which may be nil (the interpolation then is the mover's default).
int Add_Control_Node(void* object, lua_State* L)
{
    const Vec3 position = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(L, 1);
    const float rot_z = static_cast<float>(luaL_checknumber(L, 2));
    const lua_Number index = luaL_checknumber(L, 3);
    const u32 name_id = Check_Point_Name(L, 4);
    const float delay = static_cast<float>(luaL_optnumber(L, 5, 0.0));
    const bool default_mode = lua_isnoneornil(L, 6);
    const lua_Number adjust_mode = default_mode ? 0.0 : luaL_checknumber(L, 6);
    const float move_speed = static_cast<float>(luaL_optnumber(L, 7, 0.0));
    const float move_time = static_cast<float>(luaL_optnumber(L, 8, 0.0));
    // Only the mover's interpolation kinds: any other number (NaN, huge) would be stored and
    // later steer the path through an unknown case.
    if (!(adjust_mode >= static_cast<lua_Number>(Interpolation_Linear) &&
          adjust_mode <= static_cast<lua_Number>(Interpolation_Spline) && adjust_mode == std::floor(adjust_mode)))
        Lua_Error_Printf(L, "Interpolation kind %g out of range (0 to %d)", static_cast<double>(adjust_mode),
                         static_cast<int>(Interpolation_Spline));
    Obj_Mover* mover = Mover_Of(Entity_Of(object));
    // An object without a path of its own has nowhere to put the point.
    if (mover == nullptr)
        return 0;
    // Scripts number points from 1 (0 appends); the list has room for Max_Points of them.
    if (!(index >= 0.0 && index <= static_cast<lua_Number>(Obj_Mover::Max_Points)))
        Lua_Error_Printf(L, "Path point index %.0f out of range (1 to %d)", static_cast<double>(index),
                         static_cast<int>(Obj_Mover::Max_Points));
    Obj_Mover_Point* point = mover->Add_Point(Vec2{position.x, position.y}, 1.0f, static_cast<s32>(index) - 1);
    if (point == nullptr)
        Lua_Error_Printf(L, "Path point index %.0f out of range (1 to %d)", static_cast<double>(index),
                         static_cast<int>(Obj_Mover::Max_Points));
    point->rotation = rot_z;
    point->wait_time = delay;
    point->speed = move_speed;
    point->interpolation = default_mode ? mover->Data().default_interpolation : static_cast<s32>(adjust_mode);
    point->name_id = name_id;
    if (move_time > 0.0f) {
        point->duration = move_time;
        point->inv_duration = 1.0f / move_time;
    }
    return 0;
}

int Set_Size(void* object, lua_State* L)
{
    const float width = static_cast<float>(luaL_checknumber(L, 1));
    const float height = static_cast<float>(luaL_checknumber(L, 2));
    if (Level_Obj_Entity* level_obj = dynamic_cast<Level_Obj_Entity*>(Entity_Of(object)))
        level_obj->Set_Box_Size(width, height);
    return 0;
}

// An object for the chaos wheel to make and turn: where it starts, its speed in degrees per second,
// its layer and its definition's name.
int Chaos_Add_Point(void* object, lua_State* L)
{
    const float* position = static_cast<const float*>(luaL_checkudata(L, 1, "vec3_mt"));
    const float speed = static_cast<float>(luaL_checknumber(L, 2));
    const s32 layer = Lua_Check_S32(L, 3);
    const char* definition = luaL_checkstring(L, 4);
    if (!(layer >= 1 && layer <= static_cast<s32>(Chaos_Rotater::max_layer_count)))
        Lua_Error_Printf(L, "Add_Point: layer %d is not one of 1 to %u", static_cast<int>(layer),
                         Chaos_Rotater::max_layer_count);
    if (Chaos_Rotater* wheel = dynamic_cast<Chaos_Rotater*>(Entity_Of(object)))
        wheel->Add_Target_Point(Vec2{position[0], position[1]}, speed, static_cast<u32>(layer),
                                Generate_MiniMD5(definition));
    return 0;
}

int Trail_Add_Point(void* object, lua_State* L)
{
    const float* position = static_cast<const float*>(luaL_checkudata(L, 1, "vec3_mt"));
    const bool marked = Lua_Check_S32(L, 2) != 0;
    const char* event_name = luaL_optstring(L, 3, "");
    if (Trail* trail = dynamic_cast<Trail*>(Entity_Of(object)))
        trail->Add_Point(Vec2{position[0], position[1]}, marked, event_name[0] != '\0' ? Generate_MiniMD5(event_name) : 0);
    return 0;
}

int Set_Text(void* object, lua_State* L)
{
    const char* text = luaL_checkstring(L, 1);
    if (Text_Sign_Obj* sign = dynamic_cast<Text_Sign_Obj*>(Entity_Of(object)))
        sign->Set_Text(text);
    return 0;
}

const char k_Set_Obj_Param_Help[] = "Set_Obj_Param(attr_name, value) Sets an object attribute";
const char k_Add_Control_Node_Help[] =
    "Add_Control_Node(position, rot_z, index, delay, adjust_mode, move_speed, move_time)";

#define SET_OBJ_PARAM {true, 2, "Set_Obj_Param", &Set_Obj_Param, k_Set_Obj_Param_Help, Lua_Gone_Nothing, {}, {}, 0, &Entity_Alive}
#define ADD_CONTROL_NODE {true, 8, "Add_Control_Node", &Add_Control_Node, k_Add_Control_Node_Help, Lua_Gone_Nothing, {}, {}, 0, nullptr}

Lua_Class_Entry g_actor_enemy[] = {SET_OBJ_PARAM, ADD_CONTROL_NODE};
Lua_Class_Entry g_generator[] = {SET_OBJ_PARAM, ADD_CONTROL_NODE};
Lua_Class_Entry g_level_obj_path[] = {SET_OBJ_PARAM, ADD_CONTROL_NODE};
Lua_Class_Entry g_level_obj_box[] = {
    SET_OBJ_PARAM,
    {true, 2, "Set_Size", &Set_Size, "Set_Size(width, height) Sets the object's bounding box size", Lua_Gone_Nothing, {}, {}, 0, nullptr}};
Lua_Class_Entry g_spikes_wave[] = {SET_OBJ_PARAM, ADD_CONTROL_NODE};
Lua_Class_Entry g_chaos_wheel[] = {SET_OBJ_PARAM, {true, 4, "Add_Point", &Chaos_Add_Point, "", Lua_Gone_Nothing, {}, {}, 0, nullptr}};
Lua_Class_Entry g_text_obj[] = {SET_OBJ_PARAM, {true, 1, "Set_Text", &Set_Text, "", Lua_Gone_Nothing, {}, {}, 0, nullptr}};
Lua_Class_Entry g_trail[] = {SET_OBJ_PARAM, {true, -1, "Add_Point", &Trail_Add_Point, "", Lua_Gone_Nothing, {}, {}, 0, nullptr}};
Lua_Class_Entry g_entity[] = {SET_OBJ_PARAM};

#undef SET_OBJ_PARAM
#undef ADD_CONTROL_NODE

struct Class_Choice {
    Lua_Class_Entry* table;
    s32 count;
    const char* name;
};

Class_Choice Class_For_Type(s32 type)
{
    switch (type) {
    case 54: return {g_actor_enemy, 2, "Lua_Actor_Enemy"};
    case 53: return {g_generator, 2, "Lua_Generator"};
    case 9: case 10: case 11: case 12: case 28: return {g_level_obj_path, 2, "Lua_Level_Obj"};
    case 4: case 14: case 19: case 29: case 31: case 33: case 49: case 50: case 51:
        return {g_level_obj_box, 2, "Lua_Level_Obj"};
    case 13: return {g_spikes_wave, 2, "Lua_Spikes_Wave"};
    case 44: return {g_chaos_wheel, 2, "Lua_Chaos_Wheel"};
    case 27: return {g_text_obj, 2, "Lua_Text_Obj"};
    case 48: return {g_trail, 2, "Lua_Trail"};
    default: return {g_entity, 1, "Lua_Entity"};
    }
}

} // namespace

int Lua_Push_Entity(lua_State* L, Level_Services* level, u32 def_id, float x, float y, float rotation)
{
    Entity_Manager* entities = Script_Services(level)->Get_Entity_Manager();
    Entity_Base* entity = entities != nullptr ? entities->Create_Entity(def_id, Vec2{x, y}, rotation, 0xFFFFu) : nullptr;
    // No level, or no room or definition for the entity: the script gets nil.
    if (entity == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    const Class_Choice choice = Class_For_Type(entity->Get_Obj_Type());
    // The object names the entity in the level whose manager made it.
    Lua_Push_Entity_Ref(L, choice.table, choice.count, choice.name, entity->Get_Obj_Id(), entity->Get_Level());
    return 1;
}

int Lua_ENTITY_create(lua_State* L, Level_Services* level)
{
    const char* name = lua_tostring(L, 1);
    const u32 def_id = Generate_MiniMD5(name != nullptr ? name : "");
    if (!Script_Services(level)->Is_Entity_Definition(def_id)) {
        lua_pushnil(L);
        return 1;
    }
    const float* position = static_cast<const float*>(luaL_checkudata(L, 2, "vec3_mt"));
    const float rotation = static_cast<float>(lua_tonumber(L, 3));
    return Lua_Push_Entity(L, level, def_id, position[0], position[1], rotation);
}
