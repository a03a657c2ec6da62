// Lua_Actor_Attached: the actor script's members that drive an attached object's anim script,
// blend animation, particles and spawner, and detach it. They are rows of the actor's bound class.
#pragma once

#include "Scripting/Lua_Class_Binding.h"

namespace Lua_Actor_Attached {

// Takes the same parameters as the members in Lua_Actor_Info.cpp: object points at the actor's u32
// obj id, not at the actor, and state holds the script's arguments. The address goes into a row of
// the class table, so the signature has to stay as it is. The row asks for 3 arguments, one more
// than the actor's own Set_Anim_Input, which fits an index ahead of the input and value.
int Set_Obj_Anim_Input(void* object, lua_State* state);
int Set_Obj_Anim_Number(void* object, lua_State* state);
int Post_Attached_Anim_Event(void* object, lua_State* state);
// A query, so its row carries Lua_Gone_False, just as the actor's own Check_Anim_Event does. The
// post member above yields no answer and carries Lua_Gone_Nothing.
int Check_Attached_Anim_Event(void* object, lua_State* state);
// The script passes only the index. The hit that sends the object off is no argument: by the row's
// help it is the last one the actor took.
int Detach_Obj(void* object, lua_State* state);
int Set_Pfx_Rate(void* object, lua_State* state);
// Scripts reach this as Spawn_Particle, because the row macro builds the script name from the
// function name. The longer name in the help string is display text and registers nothing.
int Spawn_Particle(void* object, lua_State* state);
// The row gives -1 where the others give a fixed count, because the velocity after the index is
// optional: one or two arguments are both valid calls.
int Spawn_Entity(void* object, lua_State* state);
// Yields a number, so its row uses Lua_Gone_Zero like the numeric getters of the actor.
int Get_Entity_Count(void* object, lua_State* state);
int Obj_Blend_Anim_Play(void* object, lua_State* state);
int Obj_Blend_Anim_Pause(void* object, lua_State* state);
int Obj_Blend_Anim_Set_Looping(void* object, lua_State* state);
// By its help the second argument is a fraction, not a time in seconds.
int Obj_Blend_Anim_Set_Time(void* object, lua_State* state);

} // namespace Lua_Actor_Attached

// The name parameter is used twice: #name becomes the script-visible string and
// &Lua_Actor_Attached::name the function address. Detach_Obj thus registers as "Detach_Obj"
// without its namespace, and renaming a function renames it for scripts too. The qualified address
// lets the rows expand inside another namespace. This macro must still be defined where the member
// list is used, since the list expands it there.
#define LUA_ACTOR_ATTACHED_ROW(args, name, help, gone) \
    {true, args, #name, &Lua_Actor_Attached::name, help, gone, {}, {}, 0, nullptr}

/// The rows, for the actor's class table (its object is the actor's obj id).
#define LUA_ACTOR_ATTACHED_MEMBERS                                                                                  \
    LUA_ACTOR_ATTACHED_ROW(3, Set_Obj_Anim_Input, "", Lua_Gone_Nothing),                                            \
        LUA_ACTOR_ATTACHED_ROW(3, Set_Obj_Anim_Number, "", Lua_Gone_Nothing),                                       \
        LUA_ACTOR_ATTACHED_ROW(2, Post_Attached_Anim_Event, "", Lua_Gone_Nothing),                                  \
        LUA_ACTOR_ATTACHED_ROW(2, Check_Attached_Anim_Event, "", Lua_Gone_False),                                   \
        LUA_ACTOR_ATTACHED_ROW(1, Detach_Obj, "Detach_Obj(index) Lets an attached object fly off with our last hit", \
                               Lua_Gone_Nothing),                                                                   \
        LUA_ACTOR_ATTACHED_ROW(2, Set_Pfx_Rate, "Set_Pfx_Rate(index, rate) Sets an attached object's particle rate", \
                               Lua_Gone_Nothing),                                                                   \
        LUA_ACTOR_ATTACHED_ROW(1, Spawn_Particle, "Spawn_Particle_One_Shot(uint attached_particle_id)",             \
                               Lua_Gone_Nothing),                                                                   \
        LUA_ACTOR_ATTACHED_ROW(-1, Spawn_Entity,                                                                    \
                               "Spawn_Entity(index [, velocity]) Spawns one entity from an attached object",        \
                               Lua_Gone_Nothing),                                                                   \
        LUA_ACTOR_ATTACHED_ROW(1, Get_Entity_Count,                                                                 \
                               "How many entities are currently active (from the ones spawned with "                \
                               "Lua_Spawn_Attached_Entity)",                                                        \
                               Lua_Gone_Zero),                                                                      \
        LUA_ACTOR_ATTACHED_ROW(2, Obj_Blend_Anim_Play,                                                              \
                               "Obj_Blend_Anim_Play(index, rate) Plays an attached object's blend animation",       \
                               Lua_Gone_Nothing),                                                                   \
        LUA_ACTOR_ATTACHED_ROW(1, Obj_Blend_Anim_Pause,                                                             \
                               "Obj_Blend_Anim_Pause(index) Pauses an attached object's blend animation",           \
                               Lua_Gone_Nothing),                                                                   \
        LUA_ACTOR_ATTACHED_ROW(2, Obj_Blend_Anim_Set_Looping,                                                       \
                               "Obj_Blend_Anim_Set_Looping(index, on) Loops an attached object's blend animation",  \
                               Lua_Gone_Nothing),                                                                   \
        LUA_ACTOR_ATTACHED_ROW(2, Obj_Blend_Anim_Set_Time,                                                          \
                               "Obj_Blend_Anim_Set_Time(index, fraction) Sets the time of an attached object's "    \
                               "blend animation",                                                                   \
                               Lua_Gone_Nothing)
