// Lua_Actor_Attached: the actor script's members that drive an attached object's anim script,
// blend animation, particles and spawner, and detach it. They are rows of the actor's bound class
// (Lua_Actor_Info), each in its place of the class's listing.
#pragma once

#include "Scripting/Support/Lua_Class_Binding.h"

class Actor_Enemy;
class Attached_Obj;

namespace Lua_Actor_Attached {

/// The actor the bound object names (a Lua_Entity_Ref), found afresh in its level on every call
/// (null when it is gone).
Actor_Enemy* Actor_Of(void* object);
/// The attached object that argument 1 indexes; an index the actor lacks is a script error.
Attached_Obj* Attached_Of(void* object, lua_State* state);

int Set_Obj_Anim_Input(void* object, lua_State* state);
int Set_Obj_Anim_Number(void* object, lua_State* state);
int Post_Attached_Anim_Event(void* object, lua_State* state);
int Check_Attached_Anim_Event(void* object, lua_State* state);
int Detach_Obj(void* object, lua_State* state);
int Set_Pfx_Rate(void* object, lua_State* state);
int Spawn_Particle(void* object, lua_State* state);
int Spawn_Entity(void* object, lua_State* state);
int Get_Entity_Count(void* object, lua_State* state);
int Obj_Blend_Anim_Play(void* object, lua_State* state);
int Obj_Blend_Anim_Pause(void* object, lua_State* state);
int Obj_Blend_Anim_Set_Looping(void* object, lua_State* state);
int Obj_Blend_Anim_Set_Time(void* object, lua_State* state);

} // namespace Lua_Actor_Attached

/// One row of the actor's class table (whose object names the actor) for member name.
#define LUA_ACTOR_ATTACHED_ROW(args, name, help, gone) \
    {true, args, #name, &Lua_Actor_Attached::name, help, gone, {}, {}, 0, nullptr}
