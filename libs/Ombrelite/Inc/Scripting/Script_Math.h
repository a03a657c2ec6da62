// Vec3, Mtx44 and Quat as Lua values: push and check helpers and the global maths functions.
#pragma once

#include "K_Olva/Mtx44.h"
#include "K_Olva/Quat.h"
#include "K_Olva/Vec3.h"

struct lua_State;

namespace JQZ_Ombrelite_Jul_2007 {

/// Registry names of the three metatables.
inline constexpr const char Vec3_Metatable_Name[] = "vec3_mt";
inline constexpr const char Mtx44_Metatable_Name[] = "mtx44_mt";
inline constexpr const char Quat_Metatable_Name[] = "quat_mt";

/// Pushes a new Vec3 userdata holding a copy of v.
void Lua_Push_Vec3(lua_State* state, const JQZ_ORVO::Vec3& v);
/// Pushes a new Mtx44 userdata holding a copy of m.
void Lua_Push_Mtx44(lua_State* state, const JQZ_ORVO::Mtx44& m);
/// Pushes a new Quat userdata holding a copy of q.
void Lua_Push_Quat(lua_State* state, const JQZ_ORVO::Quat& q);

/// A copy of the Vec3 at argument arg; any other value raises "vec3_mt expected".
JQZ_ORVO::Vec3 Lua_Check_Vec3(lua_State* state, int arg);
/// A copy of the Mtx44 at argument arg; any other value raises "mtx44_mt expected".
JQZ_ORVO::Mtx44 Lua_Check_Mtx44(lua_State* state, int arg);

/// The numbers of the userdata at arg when its metatable is the registry's metatable_name (and,
/// for the three maths types, it holds that type's bytes), else null.
void* Lua_Test_Udata(lua_State* state, int arg, const char* metatable_name);

/// Sets the global maths functions: Mtx44, Vec3, Rot_X/Y/Z, Rot_Around, Scale, Translation,
/// Look_At, Mtx_X/Y/Z_Axis, Mtx_Origin, Deg2Rad, Rad2Deg.
void Register_Script_Math(lua_State* state);

/// The look-at transform (rows right, up, forward, eye), with a target at the eye nudged away and
/// an up parallel to the view replaced by the first world axis that is not.
JQZ_ORVO::Mtx44 Make_Look_At(const JQZ_ORVO::Vec3& eye, const JQZ_ORVO::Vec3& target, const JQZ_ORVO::Vec3& up);

} // namespace JQZ_Ombrelite_Jul_2007
