// Lua_Actor_Attached: the attached-object members of the actor script, each forwarding to the
// attached object that its first argument indexes.
#include "Scripting/Bindings/Lua_Actor_Attached.h"

#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Actor_States.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Scripting/Support/Lua_Error.h"
#include "Scripting/Bindings/Lua_Entity_Ref.h"

#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Math.h"

#include "lauxlib.h"
#include "lua.h"

using namespace JQZ_ORVO;

namespace {

// Lenient read: an argument that is missing or no number gives 0 and no script error. Members that
// must have a number use luaL_checknumber instead.
float To_Number(lua_State* L, int arg) { return static_cast<float>(lua_tonumber(L, arg)); }

} // namespace

// Null has two causes: the reference finds no entity, or it finds one that is not an Actor_Enemy,
// for which dynamic_cast gives null.
Actor_Enemy* Lua_Actor_Attached::Actor_Of(void* object) { return dynamic_cast<Actor_Enemy*>(Lua_Ref_Entity(object)); }

Attached_Obj* Lua_Actor_Attached::Attached_Of(void* o, lua_State* L)
{
    Actor_Enemy* actor = Actor_Of(o);
    const lua_Number index = luaL_checknumber(L, 1);
    // A missing actor counts as one with no attached objects. Each index then fails the range
    // test, so the actor is not dereferenced while null.
    const u32 count = actor != nullptr ? actor->Get_Attached_Count() : 0;
    // The negated form also rejects NaN. With 3 objects, 2.9 passes and truncates to 2, while 3
    // and -0.5 are errors.
    if (!(index >= 0 && index < static_cast<lua_Number>(count)))
        Lua_Error_Printf(L, "Attached object %.0f out of range", static_cast<double>(index));
    // Reached just with a valid index, since Lua_Error_Printf does not return. The members below
    // rely on this and use the result without a null test.
    return actor->Get_Attached_Obj(static_cast<u32>(index));
}

namespace Lua_Actor_Attached {

int Set_Obj_Anim_Input(void* o, lua_State* L)
{
    Attached_Obj* object = Attached_Of(o, L);
    const char* name = luaL_checkstring(L, 2);
    // Both strings belong to Lua and stay valid while they are on its stack, which covers the call
    // below.
    const char* symbol = luaL_checkstring(L, 3);
    object->Set_Anim_Input(name, symbol);
    return 0;
}

int Set_Obj_Anim_Number(void* o, lua_State* L)
{
    Attached_Obj* object = Attached_Of(o, L);
    const char* name = luaL_checkstring(L, 2);
    object->Set_Anim_Number(name, To_Number(L, 3));
    return 0;
}

int Post_Attached_Anim_Event(void* o, lua_State* L)
{
    Attached_Of(o, L)->Post_Anim_Event(lua_tostring(L, 2));
    return 0;
}

int Check_Attached_Anim_Event(void* o, lua_State* L)
{
    Attached_Obj* object = Attached_Of(o, L);
    lua_pushboolean(L, object->Has_Anim_Event(JQZ_Ombrelite_Jul_2007::Lua_Check_Minimd5(L, 2)));
    return 1;
}

// Detaches with the data of the actor's last hit, so the object can react to that blow.
int Detach_Obj(void* o, lua_State* L)
{
    // Comes first because it also proves that the actor exists; the calls through Actor_Of(o)
    // below have no test of their own.
    Attached_Obj* object = Attached_Of(o, L);
    Entity_Def_Manager* defs = Level_Entity_Defs(Actor_Of(o)->Get_Level());
    object->Detach(Actor_Of(o)->Get_State_Handler()->Get_Actor_Data().m_damage,
                   defs != nullptr ? &defs->Get_Hit_Reactions() : nullptr);
    return 0;
}

int Set_Pfx_Rate(void* o, lua_State* L)
{
    Attached_Of(o, L)->Set_Pfx_Rate(To_Number(L, 2));
    return 0;
}

int Spawn_Particle(void* o, lua_State* L)
{
    Attached_Of(o, L)->Spawn_Particle();
    return 0;
}

// The velocity is optional. It stays (0, 0) unless a second argument is on the stack, and the z of
// the vector is dropped.
int Spawn_Entity(void* o, lua_State* L)
{
    Attached_Obj* object = Attached_Of(o, L);
    Vec2 velocity = {0.0f, 0.0f};
    // lua_gettop counts a nil that was passed, so an explicit nil is checked as a vector and does
    // not select the default.
    if (lua_gettop(L) >= 2) {
        const Vec3 v = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(L, 2);
        velocity = {v.x, v.y};
    }
    object->Spawn_Entity(velocity);
    return 0;
}

int Get_Entity_Count(void* o, lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(Attached_Of(o, L)->Get_Spawned_Count()));
    return 1;
}

int Obj_Blend_Anim_Play(void* o, lua_State* L)
{
    // Looks up the object before the rate is read, so a bad index is the error reported when both
    // arguments are wrong.
    Attached_Obj* object = Attached_Of(o, L);
    object->Play_Blend_Anim(static_cast<float>(luaL_checknumber(L, 2)));
    return 0;
}

int Obj_Blend_Anim_Pause(void* o, lua_State* L)
{
    Attached_Of(o, L)->Pause_Blend_Anim();
    return 0;
}

int Obj_Blend_Anim_Set_Looping(void* o, lua_State* L)
{
    Attached_Of(o, L)->Set_Blend_Anim_Looping(lua_toboolean(L, 2) != 0);
    return 0;
}

int Obj_Blend_Anim_Set_Time(void* o, lua_State* L)
{
    Attached_Obj* object = Attached_Of(o, L);
    object->Set_Blend_Anim_Time(static_cast<float>(luaL_checknumber(L, 2)));
    return 0;
}

} // namespace Lua_Actor_Attached
