// Lua_Actor_Info: the members through which an enemy's script reads and steers its actor.
#include "Game/Entities/Actor_Enemy.h"
#include "Game/Entities/Actor_States.h"
#include "Game/Entities/Attached_Obj.h"
#include "Game/Entities/Entity_Manager.h"
#include "Scripting/Lua_Actor_Attached.h"
#include "Scripting/Lua_Class_Binding.h"
#include "Scripting/Lua_Error.h"
#include "Scripting/Lua_Game_Services.h"

#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Math.h"

#include "lauxlib.h"
#include "lua.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_Ombrelite_Jul_2007::Lua_Check_Minimd5;

namespace {

// The object is the actor's obj id; the actor is found afresh on every call.
Actor_Enemy* Actor_Of(void* object)
{
    // Yields null in three cases: there is no entity manager, the id finds no entity, or the
    // entity is not an Actor_Enemy (dynamic_cast also maps null to null). The members below use
    // the result without testing it, so they may run only while the actor exists.
    Entity_Manager* entities = Get_Lua_Game_Services().Get_Entity_Manager();
    Entity_Base* entity = entities != nullptr ? entities->Get_Entity(*static_cast<const u32*>(object)) : nullptr;
    return dynamic_cast<Actor_Enemy*>(entity);
}

// Tests that the actor can still be found, not that it has health left. Is_Alive is the one that
// looks at health.
bool Actor_Alive(void* object) { return Actor_Of(object) != nullptr; }

// A non-numeric argument raises a Lua error that leaves the calling member at once, so nothing
// after the call runs.
float Number(lua_State* L, int arg) { return static_cast<float>(luaL_checknumber(L, arg)); }
// Hashes the argument's text on the spot, so scripts pass a readable name here. Members that use
// Lua_Check_Minimd5 take their id through that helper instead.
u32 Name_Id(lua_State* L, int arg) { return Generate_MiniMD5(luaL_checkstring(L, arg)); }

int Kill(void* o, lua_State*)
{
    Actor_Of(o)->Kill();
    return 0;
}
int Set_Vel(void* o, lua_State* L)
{
    // Both numbers are read before the actor is touched, so a bad y raises its error with the old
    // velocity intact.
    const float x = Number(L, 1);
    const float y = Number(L, 2);
    Actor_Of(o)->Set_Velocity(Vec2{x, y});
    return 0;
}
int Get_Vel_X(void* o, lua_State* L)
{
    lua_pushnumber(L, Actor_Of(o)->Get_Velocity().x);
    return 1;
}
int Get_Vel_Y(void* o, lua_State* L)
{
    lua_pushnumber(L, Actor_Of(o)->Get_Velocity().y);
    return 1;
}
int Get_Move_Dir(void* o, lua_State* L)
{
    // There is no result for standing still: a speed of 0.04, 0 or -3 gives -1, and only one above
    // 0.05 gives 1. Scripts that must tell rest from leftward motion need Has_Stopped_Moving as
    // well.
    lua_pushinteger(L, Actor_Of(o)->Get_Velocity().x > 0.05f ? 1 : -1);
    return 1;
}
int Reset_Rotation(void* o, lua_State*)
{
    Actor_Of(o)->Set_Rotation(0.0f);
    return 0;
}
int Disable_State_Update(void* o, lua_State*)
{
    Actor_Of(o)->Get_State_Handler()->Disable_State_Update();
    return 0;
}
int Set_Offscreen_Kill(void* o, lua_State*L)
{
    // lua_toboolean follows Lua truth: nil and false are off, while everything else, including the
    // number 0, is on.
    Actor_Of(o)->Set_Offscreen_Kill(lua_toboolean(L, 1) != 0);
    // Nothing is pushed, yet one result is reported. Lua takes results from the top of the stack,
    // so with the flag as the sole value there the script gets its own argument back. The row's
    // Lua_Gone_Argument goes with this.
    return 1;
}
int Set_Visible(void* o, lua_State* L)
{
    Actor_Of(o)->Set_Visible(lua_toboolean(L, 1) != 0);
    return 0;
}
int Set_Health(void* o, lua_State* L)
{
    Actor_Of(o)->Set_Health(Number(L, 1));
    return 0;
}
int Set_Health_Max(void* o, lua_State* L)
{
    Actor_Of(o)->Set_Health_Max(Number(L, 1));
    return 0;
}
int Is_Alive(void* o, lua_State* L)
{
    lua_pushboolean(L, Actor_Of(o)->Get_Health() > 0.0f);
    return 1;
}
int Get_Health(void* o, lua_State* L)
{
    lua_pushnumber(L, Actor_Of(o)->Get_Health());
    return 1;
}
int Get_Health_Max(void* o, lua_State* L)
{
    lua_pushnumber(L, Actor_Of(o)->Get_Health_Max());
    return 1;
}
int Swap_Flow_Align(void* o, lua_State*)
{
    Actor_Of(o)->Swap_Flow_Align();
    return 0;
}
int Get_Flow_Align(void* o, lua_State* L)
{
    lua_pushinteger(L, Actor_Of(o)->Get_Flow_Align());
    return 1;
}
int Play_Sfx(void* o, lua_State* L)
{
    Actor_Of(o)->Play_Sfx(Lua_Check_Minimd5(L, 1));
    return 0;
}
int Has_Stopped_Moving(void* o, lua_State* L)
{
    const Vec2& v = Actor_Of(o)->Get_Velocity();
    // An exact comparison with no tolerance: a drift of 0.001 on either axis still counts as
    // moving.
    lua_pushboolean(L, v.x == 0.0f && v.y == 0.0f);
    return 1;
}
int Get_Facing_Dir(void* o, lua_State* L)
{
    lua_pushinteger(L, Actor_Of(o)->Get_Facing_Dir());
    return 1;
}
int Set_Next_State(void* o, lua_State* L)
{
    // Read as a lua_Number so that the range is tested before the narrowing to u32. The negated
    // form also rejects NaN, which fails both comparisons. A fraction passes and is cut off by the
    // cast, so 2.7 selects state 2.
    const lua_Number index = luaL_checknumber(L, 1);
    // State ids index the definition's states; beyond the id space nothing can be meant.
    if (!(index >= 0 && index < static_cast<lua_Number>(Actor_State_No_Change)))
        Lua_Error_Printf(L, "State index %.0f out of range", static_cast<double>(index));
    Actor_Of(o)->Get_State_Handler()->Set_Next_State_Id(static_cast<u32>(index));
    return 0;
}
int Is_In_State(void* o, lua_State* L)
{
    // Unlike Set_Next_State, this raises no error for an odd argument. A value that cannot convert
    // reads as 0, and a negative one answers false even if a large id would turn negative in the
    // cast.
    const lua_Integer index = lua_tointeger(L, 1);
    lua_pushboolean(L, index >= 0 && static_cast<lua_Integer>(Actor_Of(o)->Get_State_Handler()->Get_Cur_State_Id()) == index);
    return 1;
}
int Post_Anim_Event(void* o, lua_State* L)
{
    Actor_Of(o)->Post_Anim_Event(Name_Id(L, 1));
    return 0;
}
int Set_Anim_Input(void* o, lua_State* L)
{
    // Both the input and its value are names and both are hashed. Set_Anim_Input_Number is the
    // variant whose value stays a plain number.
    const u32 input = Name_Id(L, 1);
    const u32 value = Name_Id(L, 2);
    Actor_Of(o)->Set_Anim_Input(input, value);
    return 0;
}
int Check_Anim_Event(void* o, lua_State* L)
{
    lua_pushboolean(L, Actor_Of(o)->Has_Anim_Event(Lua_Check_Minimd5(L, 1)));
    return 1;
}
int Set_Anim_Input_Number(void* o, lua_State* L)
{
    const u32 input = Name_Id(L, 1);
    const float value = Number(L, 2);
    Actor_Of(o)->Set_Anim_Input_Number(input, value);
    return 0;
}
int Send_Event(void* o, lua_State* L)
{
    Actor_Enemy* actor = Actor_Of(o);
    // The braces zero the whole struct first, so a field not assigned below is posted as 0.
    Event_Invoke invoke{};
    invoke.m_kind = 1;
    invoke.m_dest_id = -1;
    invoke.m_value = 0;
    invoke.m_sender_obj_id = static_cast<s32>(actor->Get_Obj_Id());
    invoke.m_sender_obj_type = actor->Get_Obj_Type();
    // Checked before the post, so an argument that raises an error sends nothing. Without an event
    // manager the event is dropped silently and the script is not told.
    invoke.m_event_id = static_cast<s32>(Lua_Check_Minimd5(L, 1));
    invoke.m_value_2 = 0;
    if (Event_Manager* events = Get_Event_Manager())
        events->Post(Event_Invoke::Event_Id, &invoke, sizeof invoke, Event_Post_Local);
    return 0;
}
int Is_Event_Triggered(void* o, lua_State* L)
{
    lua_pushboolean(L, Actor_Of(o)->Get_Event_Id() != 0);
    return 1;
}
int Get_Num_Points(void* o, lua_State* L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(Actor_Of(o)->Get_Path_Mover().Data().num_points));
    return 1;
}
int Get_Path_Point(void* o, lua_State* L)
{
    // The pointer is tested before use, because a script may ask for an id that this actor's path
    // does not have.
    const Obj_Mover_Point* point = Actor_Of(o)->Get_Path_Mover().Find_Point_By_Id(Lua_Check_Minimd5(L, 1));
    // A path without that point gives nil.
    if (point == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    // Path points are two-dimensional, so z is filled with 0. Each lua_setfield pops the value it
    // stores, which leaves the table on top again: that is why -2 is right both times and the
    // table ends up as the single result.
    JQZ_Ombrelite_Jul_2007::Lua_Push_Vec3(L, Vec3{point->position.x, point->position.y, 0.0f});
    lua_setfield(L, -2, "position");
    lua_pushnumber(L, point->rotation);
    lua_setfield(L, -2, "rotation");
    return 1;
}
int In_Path_Point(void* o, lua_State* L)
{
    Obj_Mover& mover = Actor_Of(o)->Get_Path_Mover();
    const Obj_Mover_Point* point = mover.Find_Point_By_Id(Lua_Check_Minimd5(L, 1));
    // The null test must come first, since the right side reads point->index. An unknown id
    // therefore answers false, where Get_Path_Point gives nil.
    lua_pushboolean(L, point != nullptr && mover.Is_Passing_Point(static_cast<s32>(point->index), 0.01f));
    return 1;
}

// The attached object that the first argument indexes; an index the actor lacks is a script error.
Attached_Obj* Attached_Of(void* o, lua_State* L)
{
    // A cast across to the owner interface. An actor that does not implement it gives null, which
    // the count below turns into 0, so every index is then out of range.
    Attached_Obj_Owner* owner = dynamic_cast<Attached_Obj_Owner*>(Actor_Of(o));
    const lua_Number index = luaL_checknumber(L, 1);
    const u32 count = owner != nullptr ? owner->Get_Attached_Count() : 0;
    // With 3 attached objects, 0 to 2 pass, 3 and -1 fail, and 2.9 is cut to 2 by the later cast.
    // NaN fails too because the test is negated. The error call has to leave the function: the
    // return below relies on owner being non-null and the index being in range.
    if (!(index >= 0 && index < static_cast<lua_Number>(count)))
        Lua_Error_Printf(L, "Attached object %.0f out of range", static_cast<double>(index));
    return owner->Get_Attached_Obj(static_cast<u32>(index));
}
int Set_Obj_Visible(void* o, lua_State* L)
{
    Attached_Of(o, L)->Set_Visible(lua_toboolean(L, 2) != 0);
    return 0;
}
int Set_Obj_Collidable(void* o, lua_State* L)
{
    Attached_Of(o, L)->Set_Collidable(lua_toboolean(L, 2) != 0);
    return 0;
}
int Set_Obj_Flow_Align(void* o, lua_State* L)
{
    // The index is checked before the second argument is read, so with both wrong the script sees
    // the index error.
    Attached_Obj* object = Attached_Of(o, L);
    object->Set_Flow_Align(static_cast<s32>(luaL_checkinteger(L, 2)));
    return 0;
}
int Swap_Obj_Flow_Align(void* o, lua_State* L)
{
    // Uses the same setter as Set_Obj_Flow_Align, with the special value SWAP in place of a
    // direction.
    Attached_Of(o, L)->Set_Flow_Align(Flow_Align::SWAP);
    return 0;
}
int Set_Obj_Col_Mult(void* o, lua_State* L)
{
    Attached_Obj* object = Attached_Of(o, L);
    const float v = static_cast<float>(luaL_checknumber(L, 2));
    // One value drives red, green and blue alike while the fourth factor stays 1 and nothing is
    // added: 0.5 gives {0.5, 0.5, 0.5, 1}. The value is not clamped, so numbers above 1 or below 0
    // are passed on.
    const float multiply[4] = {v, v, v, 1.0f};
    const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    object->Set_Visibility_Colors(multiply, add);
    return 0;
}

// Script name and function share one identifier, so the two cannot drift apart. The last field is
// null in these rows; Kill is written out in full because it puts Actor_Alive there.
#define MEMBER(args, name, help, gone) {true, args, #name, &name, help, gone, {}, {}, 0, nullptr}

// The args column must match what the function reads: Set_Vel has 2 and reads stack indices 1 and
// 2. The gone column follows the kind of result: zero for numbers, false for yes-or-no answers,
// nil for the path point table and nothing for actions. A new member needs both set to suit its
// function.
Lua_Class_Entry g_actor_info[] = {
    {true, 0, "Kill", &Kill, "just removes us, stops all FX etc", Lua_Gone_Nothing, {}, {}, 0, &Actor_Alive},
    MEMBER(2, Set_Vel, "Set_Vel(x, y) Sets our velocity", Lua_Gone_Nothing),
    MEMBER(0, Get_Vel_X, "Returns our horizontal velocity", Lua_Gone_Zero),
    MEMBER(0, Get_Vel_Y, "Returns our vertical velocity", Lua_Gone_Zero),
    MEMBER(0, Get_Move_Dir, "Returns 1 when we move right, else -1", Lua_Gone_Zero),
    MEMBER(0, Reset_Rotation, "Sets our rotation to 0", Lua_Gone_Nothing),
    MEMBER(0, Disable_State_Update, "Irreversible action. Disables our state updates", Lua_Gone_Nothing),
    MEMBER(1, Set_Offscreen_Kill, "Set_Offscreen_Kill(on) Kills us when we leave the screen", Lua_Gone_Argument),
    MEMBER(1, Set_Visible, "Set_Visible(on) Shows or hides us", Lua_Gone_Nothing),
    MEMBER(1, Set_Health, "Set_Health(value) Sets our health (at most the maximum)", Lua_Gone_Nothing),
    MEMBER(1, Set_Health_Max, "Set_Health_Max(value) Sets our maximum health", Lua_Gone_Nothing),
    MEMBER(0, Is_Alive, "Returns true while our health is above 0", Lua_Gone_False),
    MEMBER(0, Get_Health, "Returns our health", Lua_Gone_Zero),
    MEMBER(0, Get_Health_Max, "Returns our maximum health", Lua_Gone_Zero),
    MEMBER(0, Swap_Flow_Align, "Swaps our alignment", Lua_Gone_Nothing),
    MEMBER(0, Get_Flow_Align, "", Lua_Gone_Zero),
    MEMBER(1, Play_Sfx, "Play_Sfx(sfx id) Plays a sound at our position", Lua_Gone_Nothing),
    MEMBER(0, Has_Stopped_Moving, "Returns true when our velocity is 0", Lua_Gone_False),
    MEMBER(0, Get_Facing_Dir, "Returns our facing direction (-1 or 1)", Lua_Gone_Zero),
    MEMBER(1, Set_Next_State,
           "Set_Next_State( next_state_md5_id ). Sets the state we'll transition to at the end of the current update cycle",
           Lua_Gone_Nothing),
    MEMBER(1, Is_In_State, "Is_In_State(state_id) Returns true when we are in that state", Lua_Gone_False),
    MEMBER(1, Post_Anim_Event, "Post_Anim_Event( event_name ). Sends an event to the animation system", Lua_Gone_Nothing),
    MEMBER(2, Set_Anim_Input, "Set_Anim_Input(enum_name, value). Send an input+value pair to anim script", Lua_Gone_Nothing),
    MEMBER(1, Check_Anim_Event, "Check_Anim_Event(event_id) Returns true when the animation posted the event", Lua_Gone_False),
    MEMBER(2, Set_Anim_Input_Number, "Set_Anim_Input_Number(name, number) Sends a number to the anim script", Lua_Gone_Nothing),
    MEMBER(1, Send_Event, "Send_Event( event_id_md5 )", Lua_Gone_Nothing),
    MEMBER(0, Is_Event_Triggered, "Returns true when we have an event id", Lua_Gone_False),
    MEMBER(0, Get_Num_Points, "", Lua_Gone_Zero),
    MEMBER(1, Get_Path_Point, "", Lua_Gone_Nil),
    MEMBER(1, In_Path_Point, "", Lua_Gone_False),
    MEMBER(2, Set_Obj_Visible, "Set_Obj_Visible(index, on) Shows or hides an attached object", Lua_Gone_Nothing),
    MEMBER(2, Set_Obj_Collidable, "Set_Obj_Collidable(index, on) Lets an attached object collide or not",
           Lua_Gone_Nothing),
    MEMBER(2, Set_Obj_Flow_Align, "Set_Obj_Flow_Align(index, flow) Sets an attached object's alignment",
           Lua_Gone_Nothing),
    MEMBER(1, Swap_Obj_Flow_Align, "Swap_Obj_Flow_Align(index) Swaps an attached object's alignment", Lua_Gone_Nothing),
    MEMBER(2, Set_Obj_Col_Mult, "Set_Obj_Col_Mult(index, value) Tints an attached object", Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_MEMBERS,
};

#undef MEMBER

} // namespace

// Stores just the entity id in the bound object, in the u32 form that Actor_Of reads back on each
// call, so a script that keeps the object holds no pointer to the actor.
void Lua_Actor_Info::Push(lua_State* state, const Lua_Actor_Data& data)
{
    // The row count comes from the array's size, so rows added to the table or to the attached
    // member list are included without further edits.
    u32* storage = static_cast<u32*>(Lua_Push_New_Bound_Object(
        state, g_actor_info, static_cast<s32>(sizeof g_actor_info / sizeof g_actor_info[0]), false, "Lua_Actor_Info"));
    *storage = data.m_entity_id;
}
