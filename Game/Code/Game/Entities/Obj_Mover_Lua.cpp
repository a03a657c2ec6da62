// The script side of path points: argument checks and the point settings after Add_Point.
#include "Game/Entities/Obj_Mover_Lua.h"

#include "Game/Entities/Obj_Mover.h"

#include "Core/MiniMD5.h"
#include "Scripting/Lua_Error.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Math.h"

#include "lauxlib.h"
#include "lua.h"

using namespace JQZ_ORVO;

// Reads one path point from the Lua stack and adds it to a mover. All arguments are read and the
// index is checked before Add_Point runs, so a bad argument raises its error while the mover is
// still unchanged. The remaining settings are then written straight into the point that Add_Point
// returns.
int Lua_Obj_Mover_Add_Point(lua_State* state, Obj_Mover* mover, int first_arg)
{
    const Vec3 position = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(state, first_arg);
    const float rotation = static_cast<float>(luaL_checknumber(state, first_arg + 1));
    // Stays a lua_Number until the range check, which is written as a negated "in range" test so
    // that NaN fails it before the cast to an integer.
    const lua_Number script_index = luaL_checknumber(state, first_arg + 2);
    u32 name_id = 0;
    // Only a real string is hashed; lua_type keeps numbers out, which lua_tostring would convert
    // in place on the stack.
    if (lua_type(state, first_arg + 3) == LUA_TSTRING)
        name_id = JQZ_Core_Dec_2005::Generate_MiniMD5(lua_tostring(state, first_arg + 3));
    else
        JQZ_Ombrelite_Jul_2007::Lua_To_Light_Id(state, first_arg + 3, name_id);
    const float wait = static_cast<float>(luaL_optnumber(state, first_arg + 4, 0.0));
    const s32 interpolation = static_cast<s32>(luaL_optnumber(state, first_arg + 5, mover->Data().default_interpolation));
    const float speed = static_cast<float>(luaL_optnumber(state, first_arg + 6, 0.0));
    const float duration = static_cast<float>(luaL_optnumber(state, first_arg + 7, 0.0));

    // Scripts number points from 1; the list has room for Max_Points of them.
    if (!(script_index >= 0.0 && script_index <= static_cast<lua_Number>(Obj_Mover::Max_Points)))
        Lua_Error_Printf(state, "Path point index %.0f out of range (1 to %d)", static_cast<double>(script_index),
                          static_cast<int>(Obj_Mover::Max_Points));
    // Script index 3 becomes slot 2, and 0 becomes -1, the append case. The cast drops fractions,
    // so 0.5 also appends.
    Obj_Mover_Point* point = mover->Add_Point(Vec2{position.x, position.y}, 1.0f, static_cast<s32>(script_index) - 1);
    if (point == nullptr)
        Lua_Error_Printf(state, "Path point index %.0f out of range (1 to %d)", static_cast<double>(script_index),
                          static_cast<int>(Obj_Mover::Max_Points));
    point->rotation = rotation;
    point->wait_time = wait;
    point->interpolation = interpolation;
    point->speed = speed;
    point->name_id = name_id;
    // The inverse is stored with the duration, 4 giving 0.25. Without a positive duration both
    // keep what Add_Point left, and nothing divides by zero.
    if (duration > 0.0f) {
        point->duration = duration;
        point->inv_duration = 1.0f / duration;
    }
    return 0;
}
