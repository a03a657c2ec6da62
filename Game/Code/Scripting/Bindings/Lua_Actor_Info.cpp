// Lua_Actor_Info: the members through which an enemy's script reads and steers its actor.
#include "Scripting/Bindings/Lua_Actor_Info.h"

#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Actor_States.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Core/Level_Sinks.h"
#include "Scripting/Bindings/Lua_Actor_Attached.h"
#include "Scripting/Bindings/Lua_Entity_Ref.h"
#include "Scripting/Support/Lua_Checked_Number.h"
#include "Scripting/Support/Lua_Class_Binding.h"
#include "Scripting/Support/Lua_Error.h"
#include "Scripting/Bindings/Lua_Game_Services.h"
#include "Scripting/Support/Lua_Table_Reader.h"
#include "System/Input/Tessery_Controls.h"

#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Math.h"

#include "lauxlib.h"
#include "lua.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_Ombrelite_Jul_2007::Lua_Check_Minimd5;

namespace {

using Lua_Actor_Attached::Actor_Of;
using Lua_Actor_Attached::Attached_Of;

// Tells whether the reference still finds its actor. Most members below use Actor_Of(o) without a
// null test, so this must be true when they are entered. The first row of g_actor_info carries
// this function.
bool Actor_Alive(void* object) { return Actor_Of(object) != nullptr; }

// A reference into the actor's state handler, not a copy: writing through it changes the actor's
// own data. It needs a living actor, as Actor_Of(o) is not tested.
Lua_Actor_Data& Data_Of(void* o) { return Actor_Of(o)->Get_State_Handler()->Get_Actor_Data(); }

// Strict read: an argument that is no number is a script error. Actor_Info_Number on the next line
// gives 0 instead, so choosing between the two decides how a faulty script behaves.
float Number(lua_State* L, int arg) { return static_cast<float>(luaL_checknumber(L, arg)); }
float Actor_Info_Number(lua_State* L, int arg) { return static_cast<float>(lua_tonumber(L, arg)); }
bool To_Bool(lua_State* L, int arg) { return lua_toboolean(L, arg) != 0; }

// The integer part of a number, saturated to the 32-bit range (NaN is 0): scripts may pass anything.
s32 Truncate(lua_Number value)
{
    // NaN is the one value that differs from itself. It must be caught here because it would pass
    // both range tests below and reach the cast.
    if (!(value == value))
        return 0;
    // Both limits are tested before the cast, since converting a number outside the s32 range is
    // undefined in C++. So 1e10 becomes 2147483647, -1e10 becomes -2147483648, and -3.9 becomes
    // -3.
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return static_cast<s32>(-2147483647 - 1);
    return static_cast<s32>(value);
}
// Lenient like Actor_Info_Number: a missing argument is 0. Where the result is an index, a call
// without arguments therefore means entry 0.
s32 To_Integer(lua_State* L, int arg) { return Truncate(lua_tonumber(L, arg)); }

// An index into a list of count entries; anything else is a script error naming the list.
u32 Checked_Index(lua_State* L, lua_Number index, u32 count, const char* what)
{
    // Negated so that NaN fails too. With a count of 3, the values 0 to 2 pass and 3 or -1 raise
    // the error; a count of 0 rejects each index.
    if (!(index >= 0 && index < static_cast<lua_Number>(count)))
        Lua_Error_Printf(L, "%s %.0f out of range", what, static_cast<double>(index));
    // Callers use the result as a valid index without a further test, which holds because the
    // error call above does not return.
    return static_cast<u32>(index);
}

// A member that returns its argument hands back the last value on the stack.
int Last_Argument(lua_State* L) { return lua_gettop(L) > 0 ? 1 : 0; }

int Push_Bool(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}
int Push_Number(lua_State* L, float value)
{
    lua_pushnumber(L, value);
    return 1;
}

// Distances to the target (0 length, 1 x, 2 y) or of the position from the spawn position (3).
int Push_Dist(void* o, lua_State* L, bool is_signed)
{
    Actor_Enemy* actor = Actor_Of(o);
    // Copied from a delta the actor keeps, not computed here, so the answer is as fresh as the
    // actor's last update of it.
    const Vec2 delta = actor->m_target_delta;
    switch (To_Integer(L, 1)) {
    case 0:
        // The length has no sign, so Get_Dist and Get_Dist_Signed agree for selector 0. A delta of
        // (-3, 4) gives 5.
        return Push_Number(L, std::sqrt(delta.x * delta.x + delta.y * delta.y));
    case 1:
        // With a delta x of -6, Get_Dist returns 6 and Get_Dist_Signed returns -6.
        return Push_Number(L, is_signed ? delta.x : std::fabs(delta.x));
    case 2:
        return Push_Number(L, is_signed ? delta.y : std::fabs(delta.y));
    // Measured from the spawn position, which Apply_New_Spawn_Pos can move; is_signed has no
    // effect here either.
    case 3: {
        const float dx = actor->Get_Position().x - actor->m_spawn_pos.x;
        const float dy = actor->Get_Position().y - actor->m_spawn_pos.y;
        return Push_Number(L, std::sqrt(dx * dx + dy * dy));
    }
    default:
        // An unknown selector is no error: the script gets its own argument back.
        return Last_Argument(L);
    }
}
int Get_Dist(void* o, lua_State* L) { return Push_Dist(o, L, false); }
int Get_Dist_Signed(void* o, lua_State* L) { return Push_Dist(o, L, true); }

int Set_Behavior(void* o, lua_State* L)
{
    Actor_Of(o)->Set_Behavior(To_Integer(L, 1));
    return 0;
}

// Builds a fresh Lua table from the actor's last hit. Each lua_setfield pops the value pushed just
// before it, so the table stays at -2 for the next field, and it is the single value left at the
// end.
int Get_Damage_Info(void* o, lua_State* L)
{
    Actor_Enemy* actor = Actor_Of(o);
    const Damage_Info& info = Data_Of(o).m_damage;
    lua_newtable(L);
    lua_pushinteger(L, info.m_attacker_id);
    lua_setfield(L, -2, "player_id");
    lua_pushnumber(L, info.m_attack_dir);
    lua_setfield(L, -2, "attack_dir");
    lua_pushnumber(L, info.m_damage);
    lua_setfield(L, -2, "damage");
    lua_pushinteger(L, info.m_col_obj_id);
    lua_setfield(L, -2, "col_obj_id");
    lua_pushboolean(L, info.m_shielded_hit != 0);
    lua_setfield(L, -2, "shielded_hit");
    // A hit that names no shape of ours (or one beyond them) has no shape health to show.
    const bool has_shape = info.m_col_obj_id >= 0 && static_cast<u32>(info.m_col_obj_id) < actor->Get_Col_Obj_Count();
    // The shape's health is read from the actor now, so it is the present value and not the one at
    // the time of the hit.
    lua_pushnumber(L, has_shape ? actor->Get_Col_Obj_State(static_cast<u32>(info.m_col_obj_id)).health : 0.0f);
    lua_setfield(L, -2, "col_obj_health");
    lua_pushboolean(L, info.m_damage_type == 32);
    lua_setfield(L, -2, "was_hit_combo");
    lua_pushinteger(L, info.m_attack_type);
    lua_setfield(L, -2, "attack_type");
    const s32 ours = actor->Get_Flow_Align();
    const s32 theirs = info.m_flow_align;
    // True in three cases: our alignment is 0, the hit's alignment is 3, or the two cancel out.
    // Ours 1 against -1 sums to 0 and gives true; 1 against 1 sums to 2 and gives false; 1 against
    // 0 gives false too.
    lua_pushboolean(L, !(theirs + ours != 0 && ours != 0 && theirs != 3));
    lua_setfield(L, -2, "correct_align");
    return 1;
}

int Init_Flash(void* o, lua_State* L)
{
    Actor_Of(o)->Init_Flash(Actor_Info_Number(L, 1), 2, 255);
    return 0;
}

// The script's damage applies a copy of the last hit that every alignment lets through.
void Apply_Script_Damage(void* o, float damage, bool allow_death)
{
    // A copy, so the stored hit keeps its own damage and alignment for Get_Damage_Info and
    // Detach_Obj. The other fields, such as attacker and direction, carry over from that hit.
    Damage_Info info = Data_Of(o).m_damage;
    info.m_damage = damage;
    info.m_flow_align = 3;
    Actor_Of(o)->Apply_Damage(info, allow_death);
}
// Passes allow_death as false, so the script's damage may lower health but is not meant to kill;
// Kill_Natural is the variant that passes true.
int Apply_Damage(void* o, lua_State* L)
{
    Apply_Script_Damage(o, Actor_Info_Number(L, 1), false);
    return 0;
}
int Apply_Kill_Hit(void* o, lua_State*)
{
    Actor_Of(o)->Apply_Kill_Hit();
    return 0;
}
int Kill(void* o, lua_State*)
{
    Actor_Of(o)->Kill();
    return 0;
}
// Uses the ordinary damage path with a very large amount and death allowed, where Kill calls the
// actor's own removal. It also switches off the points for hits.
int Kill_Natural(void* o, lua_State*)
{
    Apply_Script_Damage(o, 100000.0f, true);
    Actor_Of(o)->m_reward_points = false;
    return 0;
}
int Set_Collision_Mode(void* o, lua_State* L)
{
    Actor_Of(o)->m_collision_mode = To_Integer(L, 1);
    return Last_Argument(L);
}

// Takes a lua_Number so that each caller chooses how to read its argument: the two enable
// functions pass a saturated integer, Refill_Col_Obj_Health a truncated number.
u32 Col_Obj_Index(void* o, lua_State* L, lua_Number index)
{
    return Checked_Index(L, index, Actor_Of(o)->Get_Col_Obj_Count(), "Collision object");
}
// A missing index reads as 0 and a missing switch as false, so a call without arguments turns off
// collision object 0. An index past the actor's count is a script error.
int Enable_Col_Obj(void* o, lua_State* L)
{
    Actor_Of(o)->Enable_Col_Obj(Col_Obj_Index(o, L, To_Integer(L, 1)), To_Bool(L, 2));
    return Last_Argument(L);
}
int Enable_Col_Obj_Safe(void* o, lua_State* L)
{
    Actor_Of(o)->Enable_Col_Obj_Safe(Col_Obj_Index(o, L, To_Integer(L, 1)), To_Bool(L, 2));
    return Last_Argument(L);
}
int Refill_Col_Obj_Health(void* o, lua_State* L)
{
    // Truncated before the range test, so -0.5 counts as object 0. Unlike the enable functions,
    // this one demands a number.
    Actor_Of(o)->Refill_Col_Obj_Health(Col_Obj_Index(o, L, std::trunc(luaL_checknumber(L, 1))));
    return 0;
}

int Init_Attack(void* o, lua_State* L)
{
    Actor_Enemy* actor = Actor_Of(o);
    // The index is checked against the attacks of the actor's definition before either branch uses
    // it.
    const u32 index = Checked_Index(L, To_Integer(L, 1), actor->Get_Def().attacks.Size(), "Attack");
    // The number of arguments picks the kind of attack: with a second one it starts a tracked
    // barrage that takes this number, without it a plain attack. A nil passed explicitly counts as
    // given and reads as 0.
    if (lua_gettop(L) >= 2)
        actor->Add_Tracked_Barrage(index, Actor_Info_Number(L, 2), 4);
    else
        actor->Init_Attack(index, 4);
    return 0;
}
// The second argument is false unless it is given. A negative index makes the call do nothing,
// where Init_Attack would raise a script error.
int End_Attack(void* o, lua_State* L)
{
    const s32 index = To_Integer(L, 1);
    if (index >= 0)
        Actor_Of(o)->End_Attack(static_cast<u32>(index), lua_gettop(L) >= 2 && To_Bool(L, 2));
    return 0;
}

int Set_Reward_Coins(void* o, lua_State* L)
{
    Actor_Of(o)->m_reward_coins = To_Bool(L, 1);
    return 0;
}
int Set_Reward_Hit_Points(void* o, lua_State* L)
{
    Actor_Of(o)->m_reward_points = To_Bool(L, 1);
    return 0;
}
int Has_Hit_Player(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->m_has_hit_player); }
int Is_Colliding_Entity(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->Is_Colliding_Entity()); }
// Has no effect on the actor, but still returns its last argument, so a script that uses the
// result keeps working.
int Enable_Trail(void*, lua_State* L) { return Last_Argument(L); }

// Shakes the camera and rumbles the controller, weaker the farther the local player is from the
// actor.
int Shake_Screen(void* o, lua_State* L)
{
    Script_Services services(Lua_Ref_Level(o));
    Player_Manager* players = services->Get_Player_Manager();
    const Player_Actor* local = players != nullptr ? players->Get_Local_Player() : nullptr;
    // Without a local player nobody feels the shake.
    if (local == nullptr)
        return 0;
    const Vec2& p = Actor_Of(o)->Get_Position();
    const float dx = local->Get_Position().x - p.x;
    const float dy = local->Get_Position().y - p.y;
    // The strength falls linearly to nothing at distance 40, because 40 * 0.025 is 1. At distance
    // 20 the factor is 0.5, and at 0 it is 1. The clamp keeps larger distances from giving a
    // negative factor.
    const float f = 1.0f - std::clamp(std::sqrt(dx * dx + dy * dy) * 0.025f, 0.0f, 1.0f);
    // Leaves out shakes too weak to matter, from a distance of about 39.8 on. Negated so that a
    // NaN factor returns as well.
    if (!(f > 0.005f))
        return 0;
    // The arguments are read after the distance test, so a call with a bad argument raises its
    // error just when the local player is close enough.
    const float strength = Number(L, 1);
    const float rumble = Number(L, 2);
    const float time = Number(L, 3);
    // Distance scales the strength and the rumble but not the time: far players feel a weaker
    // shake of the same length.
    services->Start_Camera_Shake(strength * f, time);
    if (Game_Controls* controls = services->Get_Controls())
        controls->Trigger_Rumble_Both(rumble * f, time);
    return 0;
}
// Works without a distance test, so it also ends a shake that began while the local player was
// near and has since moved away.
int End_Shake_Screen(void* o, lua_State*)
{
    Script_Services services(Lua_Ref_Level(o));
    services->Stop_Camera_Shake();
    if (Game_Controls* controls = services->Get_Controls())
        controls->Stop_All_Rumble();
    return 0;
}

int Set_Accel_Rate(void* o, lua_State* L)
{
    Actor_Of(o)->m_accel_rate = Number(L, 1);
    return Last_Argument(L);
}
int Set_Move_Speed(void* o, lua_State* L)
{
    // The speed is stored without its sign, so -3 and 3 set the same value; direction is not
    // chosen here.
    Actor_Of(o)->m_move_speed = std::fabs(Number(L, 1));
    return 0;
}
int Set_Vel(void* o, lua_State* L)
{
    // Both numbers are read before the actor is touched, so a bad y leaves the velocity as it was.
    const float x = Number(L, 1);
    const float y = Number(L, 2);
    Actor_Of(o)->Set_Velocity(Vec2{x, y});
    return 0;
}
int Get_Vel_X(void* o, lua_State* L) { return Push_Number(L, Actor_Of(o)->Get_Velocity().x); }
int Get_Vel_Y(void* o, lua_State* L) { return Push_Number(L, Actor_Of(o)->Get_Velocity().y); }
int Get_Move_Dir(void* o, lua_State* L)
{
    // Speeds up to 0.05 do not count as moving right, so an actor that stands still or creeps
    // right at 0.03 gives -1, the same as one moving left.
    lua_pushinteger(L, Actor_Of(o)->Get_Velocity().x > 0.05f ? 1 : -1);
    return 1;
}
int Reset_Rotation(void* o, lua_State*)
{
    Actor_Of(o)->Set_Rotation(0.0f);
    return 0;
}
int Set_Rotate_HVel(void* o, lua_State* L)
{
    Actor_Of(o)->m_rotate_by_hvel = To_Bool(L, 1);
    return 0;
}

int Set_Obj_Collidable(void* o, lua_State* L)
{
    Attached_Of(o, L)->Set_Collidable(To_Bool(L, 2));
    return 0;
}
// Tints by multiplying red, green and blue by one value, with the fourth factor held at 1 and
// nothing added. A value of 0.5 gives the factors 0.5, 0.5, 0.5, 1.
int Set_Obj_Col_Mult(void* o, lua_State* L)
{
    Attached_Obj* object = Attached_Of(o, L);
    const float v = Actor_Info_Number(L, 2);
    const float multiply[4] = {v, v, v, 1.0f};
    const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    object->Set_Visibility_Colors(multiply, add);
    return 0;
}
int Set_Obj_Visible(void* o, lua_State* L)
{
    Attached_Of(o, L)->Set_Visible(To_Bool(L, 2));
    return 0;
}
int Swap_Obj_Flow_Align(void* o, lua_State* L)
{
    // SWAP is a request passed through the same setter that Set_Obj_Flow_Align uses for a definite
    // alignment.
    Attached_Of(o, L)->Set_Flow_Align(Flow_Align::SWAP);
    return 0;
}
int Set_Obj_Flow_Align(void* o, lua_State* L)
{
    Attached_Obj* object = Attached_Of(o, L);
    // Strict read: the alignment must be given as a number that Lua_Check_S32 accepts, after the
    // object index has been checked.
    object->Set_Flow_Align(Lua_Check_S32(L, 2));
    return 0;
}

int Has_Parent(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->Is_Spawned_By_Parent()); }
int Allow_Auto_Change_Dir(void* o, lua_State* L)
{
    Actor_Of(o)->m_allow_auto_change_dir = To_Bool(L, 1);
    return 0;
}
int Allow_Hit_Reaction(void* o, lua_State* L)
{
    Actor_Of(o)->m_allow_hit_reaction = To_Bool(L, 1);
    return 0;
}
int Disable_State_Update(void* o, lua_State*)
{
    // Acts on the state handler, which is also where Set_Next_State leaves its request and
    // Is_In_State reads the current state.
    Actor_Of(o)->Get_State_Handler()->Disable_State_Update();
    return 0;
}
int Allow_Flow_Swap(void* o, lua_State* L)
{
    Actor_Of(o)->Allow_Flow_Swap(To_Bool(L, 1));
    return 0;
}
int Is_On_Screen(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->Is_In_A_Players_View()); }
int Set_Offscreen_Kill(void* o, lua_State* L)
{
    Actor_Of(o)->Set_Offscreen_Kill(To_Bool(L, 1));
    return Last_Argument(L);
}
int Set_Visible(void* o, lua_State* L)
{
    Actor_Of(o)->Set_Visible(To_Bool(L, 1));
    return 0;
}
// Changes just the fourth colour factor, so the actor fades without a change of tint; 0.25 gives
// the factors 1, 1, 1, 0.25. The value is not limited to the range 0 to 1 here.
int Set_Visibility(void* o, lua_State* L)
{
    const float v = Actor_Info_Number(L, 1);
    const float multiply[4] = {1.0f, 1.0f, 1.0f, v};
    const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // An actor without a proto helper has nothing to fade, and the call then does nothing.
    if (Protoscene_Helper* proto = Actor_Of(o)->Get_Proto())
        proto->Set_Visibility_Colors(multiply, add);
    return 0;
}
int Set_Health(void* o, lua_State* L)
{
    // Strict read, so a forgotten argument raises a script error and does not set the health to 0.
    Actor_Of(o)->Set_Health(Number(L, 1));
    return 0;
}
int Set_Health_Max(void* o, lua_State* L)
{
    Actor_Of(o)->Set_Health_Max(Number(L, 1));
    return 0;
}
// Judged by health alone. It is a different question from Actor_Alive, which asks whether the
// actor can still be found.
int Is_Alive(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->Get_Health() > 0.0f); }
int Get_Health(void* o, lua_State* L) { return Push_Number(L, Actor_Of(o)->Get_Health()); }
int Get_Health_Max(void* o, lua_State* L) { return Push_Number(L, Actor_Of(o)->Get_Health_Max()); }
// Looks for a player whose alignment differs and stops at the first one.
int Is_Player_Same_Align(void* o, lua_State* L)
{
    const s32 ours = Actor_Of(o)->Get_Flow_Align();
    Player_Manager* players = Script_Services(Lua_Ref_Level(o))->Get_Player_Manager();
    // Without a manager the count is 0, the loop does not run and the answer is true: with no
    // players there is none who differs. An empty slot is skipped in the same way.
    const u32 count = players != nullptr ? players->Get_Player_Count() : 0;
    for (u32 i = 0; i < count; ++i) {
        const Player_Actor* player = players->Get_Player(i);
        if (player != nullptr && player->Get_Flow_Align() != ours)
            return Push_Bool(L, false);
    }
    return Push_Bool(L, true);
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
int Play_Bone_Sfx(void* o, lua_State* L)
{
    // Read into locals in argument order, because C++ does not fix the order in which call
    // arguments are evaluated. A bad sound id is therefore reported before a bad bone id.
    const u32 sound = Lua_Check_Minimd5(L, 1);
    const u32 bone = Lua_Check_Minimd5(L, 2);
    Actor_Of(o)->Play_Bone_Sfx(sound, bone);
    return 0;
}
int Play_Sfx_Loop(void* o, lua_State* L)
{
    const u32 sound = Lua_Check_Minimd5(L, 1);
    const bool play = To_Bool(L, 2);
    // The bone is optional, and 0 is passed on when it is left out. Leaving out the second
    // argument gives play as false.
    const u32 bone = lua_gettop(L) >= 3 ? Lua_Check_Minimd5(L, 3) : 0;
    Actor_Of(o)->Play_Sfx_Loop(sound, play, bone);
    return 0;
}
int Set_Hit_Geom_Sfx(void* o, lua_State* L)
{
    Actor_Of(o)->Set_Hit_Geom_Sfx(Lua_Check_Minimd5(L, 1));
    return 0;
}
int Set_Flow_Pfx_On(void* o, lua_State* L)
{
    Actor_Of(o)->Set_Flow_Pfx_On(To_Bool(L, 1));
    return Last_Argument(L);
}
int Fade_Limbs(void* o, lua_State* L)
{
    Actor_Of(o)->Fade_Limbs(Actor_Info_Number(L, 1));
    return Last_Argument(L);
}
int Is_Stunned(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->Is_Stunned()); }
int Set_Stunned(void* o, lua_State* L)
{
    // The second switch is true unless the script gives it; a nil passed explicitly counts as
    // given and means false.
    Actor_Of(o)->Set_Stunned(To_Bool(L, 1), lua_gettop(L) >= 2 ? To_Bool(L, 2) : true);
    return 0;
}
int Apply_Gravity(void* o, lua_State* L)
{
    Actor_Of(o)->m_apply_gravity = To_Bool(L, 1);
    return 0;
}
int Has_Stopped(void* o, lua_State* L)
{
    // The argument is a bit mask, and one shared bit is enough for true: a mask of 3 matches flags
    // of 1, 2 or 3. A mask of 0 gives false, and -1 becomes all 32 bits and matches whatever stop
    // flag is set.
    const u32 mode = static_cast<u32>(Truncate(luaL_checknumber(L, 1)));
    return Push_Bool(L, (Actor_Of(o)->m_stop_flags & mode) != 0);
}
// The wall direction doubles as the flag: 0 means no wall, and its sign is lost to the script.
int Is_Colliding_Wall(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->m_wall_dir != 0.0f); }
int Has_Stopped_Moving(void* o, lua_State* L)
{
    const Vec2& v = Actor_Of(o)->Get_Velocity();
    // An exact comparison with no tolerance, so an actor drifting at 0.001 has not stopped.
    return Push_Bool(L, v.x == 0.0f && v.y == 0.0f);
}
int Is_On_Ground(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->Is_On_Ground()); }
int Is_On_Solid_Ground(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->Is_On_Solid_Ground()); }
int Apply_New_Spawn_Pos(void* o, lua_State*)
{
    Actor_Enemy* actor = Actor_Of(o);
    // Later distances from the spawn position start here: Get_Dist(3) gives 0 until the actor
    // moves on.
    actor->m_spawn_pos = actor->Get_Position();
    return 0;
}

// Faces target once, leaving the facing target as it was.
int Face_Once(void* o, lua_State* L, bool with_anim)
{
    Actor_Enemy* actor = Actor_Of(o);
    // Face_Target takes no target of its own, so the wanted one is set for the length of the call
    // and the old one put back afterwards. The restore must stay last, or the actor would go on
    // facing the temporary target.
    const s32 kept = actor->Get_Facing_Target();
    actor->Set_Facing_Target(To_Integer(L, 1));
    actor->Face_Target(with_anim);
    actor->Set_Facing_Target(kept);
    return Last_Argument(L);
}
// This pair differs just in with_anim: true here, false for Force_Face_Target.
int Face_Target(void* o, lua_State* L) { return Face_Once(o, L, true); }
int Force_Face_Target(void* o, lua_State* L) { return Face_Once(o, L, false); }
int Set_Facing_Target(void* o, lua_State* L)
{
    Actor_Of(o)->Set_Facing_Target(To_Integer(L, 1));
    return Last_Argument(L);
}
int Set_Moving_Target(void* o, lua_State* L)
{
    Actor_Of(o)->m_moving_target = To_Integer(L, 1);
    return Last_Argument(L);
}
int Is_Facing_Target(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->Is_Facing_Target(To_Integer(L, 1))); }
int Is_Changing_Dir(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->m_changing_dir); }
int Has_Auto_Changed_Dir(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->m_auto_changed_dir); }
int Get_Facing_Dir(void* o, lua_State* L)
{
    lua_pushinteger(L, Actor_Of(o)->Get_Facing_Dir());
    return 1;
}
int Swap_Facing_Dir(void* o, lua_State*)
{
    Actor_Of(o)->Swap_Facing_Dir();
    return 0;
}
int Set_Next_State(void* o, lua_State* L)
{
    const lua_Number index = luaL_checknumber(L, 1);
    // State ids index the definition's states; beyond the id space nothing can be meant.
    if (!(index >= 0 && index < static_cast<lua_Number>(Actor_State_No_Change)))
        Lua_Error_Printf(L, "State index %.0f out of range", static_cast<double>(index));
    // Stores a request in the state handler. Is_In_State reads a separate current id.
    Actor_Of(o)->Get_State_Handler()->Set_Next_State_Id(static_cast<u32>(index));
    return 0;
}
int Is_In_State(void* o, lua_State* L)
{
    const s32 index = To_Integer(L, 1);
    // The sign is tested before the cast; without it -1 would turn into 4294967295 and be compared
    // as if it were a state id.
    return Push_Bool(L, index >= 0 && Actor_Of(o)->Get_State_Handler()->Get_Cur_State_Id() == static_cast<u32>(index));
}
int Post_Anim_Event(void* o, lua_State* L)
{
    Actor_Of(o)->Post_Anim_Event(luaL_checkstring(L, 1));
    return 0;
}
int Set_Anim_Input(void* o, lua_State* L)
{
    // The two strings stay owned by Lua. They are valid here because the arguments remain on the
    // stack until the member returns.
    const char* input = luaL_checkstring(L, 1);
    const char* value = luaL_checkstring(L, 2);
    Actor_Of(o)->Set_Anim_Input(input, value);
    return 0;
}
// Besides calling the forcing variant, it differs from Set_Anim_Input in what it returns: the
// value string, as the last argument.
int Force_Anim_Input(void* o, lua_State* L)
{
    const char* input = luaL_checkstring(L, 1);
    const char* value = luaL_checkstring(L, 2);
    Actor_Of(o)->Force_Anim_Input(input, value);
    return Last_Argument(L);
}
int Check_Anim_Event(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->Has_Anim_Event(Lua_Check_Minimd5(L, 1))); }
int Set_Anim_Input_Number(void* o, lua_State* L)
{
    const char* input = luaL_checkstring(L, 1);
    // The name and number are both checked before the call, so a bad number sends nothing to the
    // animation.
    const float value = Number(L, 2);
    Actor_Of(o)->Set_Anim_Input_Number(input, value);
    return 0;
}
int Send_Event(void* o, lua_State* L)
{
    Actor_Enemy* actor = Actor_Of(o);
    // The braces zero the whole struct, so a field that is not set below is still posted with a
    // defined value.
    Event_Invoke invoke{};
    invoke.m_kind = 1;
    invoke.m_dest_id = -1;
    invoke.m_value = 0;
    // The sender's id and type go with the event, so a receiver can tell which object sent it.
    invoke.m_sender_obj_id = static_cast<s32>(actor->Get_Obj_Id());
    invoke.m_sender_obj_type = actor->Get_Obj_Type();
    // Lua_Check_Minimd5 gives an unsigned hash while the field is signed; the cast keeps the 32
    // bits, and a hash above 2147483647 shows as a negative number.
    invoke.m_event_id = static_cast<s32>(Lua_Check_Minimd5(L, 1));
    invoke.m_value_2 = 0;
    // Without an event manager the event is dropped with no script error. The post copies sizeof
    // invoke bytes from a local, so the payload must stay a plain struct without pointers to this
    // frame.
    if (Event_Manager* events = Script_Services(Lua_Ref_Level(o))->Get_Event_Manager())
        events->Post(Event_Invoke::Event_Id, &invoke, sizeof invoke, Event_Post_Local);
    return 0;
}
int Check_Event(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->Check_Event(Lua_Check_Minimd5(L, 1))); }
int Is_Event_Triggered(void* o, lua_State* L) { return Push_Bool(L, Actor_Of(o)->Get_Event_Triggered()); }
int Get_Num_Points(void* o, lua_State* L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(Actor_Of(o)->Get_Path_Mover().Data().num_points));
    return 1;
}
int Get_Path_Point(void* o, lua_State* L)
{
    // Points are looked up by a hashed id here, while Move_To_Point takes an index into the path.
    const Obj_Mover_Point* point = Actor_Of(o)->Get_Path_Mover().Find_Point_By_Id(Lua_Check_Minimd5(L, 1));
    // A path without that point gives nil.
    if (point == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    // The vector is pushed on top of the new table, and the setfield below pops it into the table.
    // Path points have x and y, so z is 0.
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
    // The lookup must succeed before the point's index is used; an unknown id answers false. The
    // last argument is the tolerance of 0.01 handed to the mover.
    return Push_Bool(L, point != nullptr && mover.Is_Passing_Point(static_cast<s32>(point->index), 0.01f));
}
int Arrived_At_Point(void* o, lua_State* L)
{
    return Push_Bool(L, Actor_Of(o)->Get_Path_Mover().Has_Flag(Obj_Mover::Flag_Point_Reached));
}
int Move_To_Point(void* o, lua_State* L)
{
    Actor_Enemy* actor = Actor_Of(o);
    // Truncated but not saturated, so the error text shows the number the script passed: 1e10
    // prints as 10000000000, where To_Integer would have made it 2147483647. A missing argument
    // reads as point 0.
    const lua_Number index = std::trunc(lua_tonumber(L, 1));
    actor->Move_To_Point(Checked_Index(L, index, actor->Get_Path_Mover().Data().num_points, "Path point"));
    return Last_Argument(L);
}

// The actor's blend animation; an actor whose definition names none refuses.
JQZ_Ombrelite_Jul_2007::Blend_Animator* Blend_Of(void* o, lua_State* L)
{
    JQZ_Ombrelite_Jul_2007::Blend_Animator* animator = Actor_Of(o)->Get_Blend_Anim();
    // The members below use the result without a null test, which relies on the error call not
    // returning.
    if (animator == nullptr)
        Lua_Error_Printf(L, "Actor has no blend animation");
    return animator;
}
int Blend_Anim_Play(void* o, lua_State* L)
{
    // Fetched before the number is read, so an actor without a blend animation is reported ahead
    // of a bad argument.
    JQZ_Ombrelite_Jul_2007::Blend_Animator* animator = Blend_Of(o, L);
    animator->Play(Number(L, 1));
    return 0;
}
int Blend_Anim_Pause(void* o, lua_State* L)
{
    Blend_Of(o, L)->Pause();
    return 0;
}
int Blend_Anim_Set_Looping(void* o, lua_State* L)
{
    Blend_Of(o, L)->Set_Looping(To_Bool(L, 1));
    return 0;
}
int Blend_Anim_Set_Time(void* o, lua_State* L)
{
    JQZ_Ombrelite_Jul_2007::Blend_Animator* animator = Blend_Of(o, L);
    animator->Set_Time(Number(L, 1));
    return 0;
}

int Update_Boss_Hud(void* o, lua_State* L)
{
    Actor_Enemy* actor = Actor_Of(o);
    const bool show = To_Bool(L, 1);
    // Optional and 0 when left out. It is read before the HUD is looked up, so a bad value is an
    // error even where there is no HUD.
    const s32 option = Lua_Opt_S32(L, 2, 0);
    if (Hud_Sink* hud = Script_Services(Lua_Ref_Level(o))->Get_Hud_Overlay())
        hud->Set_Boss_Status(show, actor->Get_Health(), actor->Get_Health_Max(), static_cast<u32>(option));
    return 0;
}
int Set_Boss_Debug_Damage_Info(void*, lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    Lua_Table_Reader reader(L, 1);
    reader.Get_Float("damage", 1.0f);
    reader.Get_Float("flow_align", 4.0f);
    reader.Get_Float("col_obj_id", 0.0f);
    reader.Get_Float("attack_type", 1.0f);
    return 0;
}
int Give_Player_Points(void* o, lua_State* L)
{
    Actor_Enemy* actor = Actor_Of(o);
    const s32 points = To_Integer(L, 1);
    Vec2 offset{0.0f, 0.0f};
    // The offset is optional and counts as (0, 0) when left out; it moves the place where the
    // points are awarded, and its z is ignored.
    if (lua_gettop(L) >= 2) {
        const Vec3 v = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(L, 2);
        offset = Vec2{v.x, v.y};
    }
    Script_Services services(Lua_Ref_Level(o));
    Player_Manager* players = services->Get_Player_Manager();
    Score_Sink* score = services->Get_Arcade_Score();
    // Points need both a player manager and a score receiver; where either is missing the call
    // does nothing.
    if (players == nullptr || score == nullptr)
        return 0;
    // The definition's enemy type picks the style number: 7 for a boss, 6 for the others.
    const s32 style = actor->Get_Def().enemy_type == enemy_boss ? 7 : 6;
    // The offset is added in world axes and is not mirrored by the facing direction. An actor at
    // (10, 5) with offset (0, 2) awards at (10, 7).
    const Vec2 at{actor->Get_Position().x + offset.x, actor->Get_Position().y + offset.y};
    for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
        const Player_Actor* player = players->Get_Player(i);
        if (player != nullptr)
            score->Add_Score(i, points, style, at.x, at.y, static_cast<float>(player->Get_Facing_Dir()), true, true);
    }
    return 0;
}

// Builds a row whose script name is the C++ function's own name, so renaming a function renames
// the member for scripts. An args of -1 marks members with optional arguments, which look at the
// stack themselves. The gone value must fit what the member returns: Lua_Gone_Argument goes with
// Last_Argument, Lua_Gone_False with a boolean, Lua_Gone_Zero with a number. The last field is
// null; the row for Get_Dist is written out because it holds Actor_Alive there.
#define MEMBER(args, name, help, gone) {true, args, #name, &name, help, gone, {}, {}, 0, nullptr}

// In the order of the usage listing.
Lua_Class_Entry g_actor_info[] = {
    {true, 1, "Get_Dist", &Get_Dist, "Returns the distance from the specified param (player, spawn_pos etc.)", Lua_Gone_Zero,
     {}, {}, 0, &Actor_Alive},
    MEMBER(1, Get_Dist_Signed, "Returns the delta from the specified target (only works with TARGET_X and TARGET_Y)",
           Lua_Gone_Zero),
    MEMBER(1, Set_Behavior, "Set_Behavior(behavior) Switches our movement behaviour", Lua_Gone_Nothing),
    MEMBER(0, Get_Damage_Info, "Table of Damage_Info Get_Damage_Info()", Lua_Gone_Nil),
    MEMBER(1, Init_Flash, "Init_Flash(seconds): Inits a continuous flashing that lasts [seconds]", Lua_Gone_Nothing),
    MEMBER(1, Apply_Damage, "Apply_Damage(amount) Takes health off us without killing us", Lua_Gone_Nothing),
    MEMBER(0, Apply_Kill_Hit, "only call from on_hit. performs a killing blow on us", Lua_Gone_Nothing),
    MEMBER(0, Kill, "just removes us, stops all FX etc", Lua_Gone_Nothing),
    MEMBER(0, Kill_Natural, "Does a natural kill (i.e. just sends large amt of dmg to us)", Lua_Gone_Nothing),
    MEMBER(1, Set_Collision_Mode, "Set_Collision_Mode(mode) Sets what we collide with (COL_MODE_*)", Lua_Gone_Argument),
    MEMBER(2, Enable_Col_Obj, "Enable_Col_Obj(index, on) Switches one of our collision objects", Lua_Gone_Argument),
    MEMBER(2, Enable_Col_Obj_Safe, "Safe version of the above (won't do anything if we're already enabled/disabled)",
           Lua_Gone_Argument),
    MEMBER(-1, Init_Attack, "Inits enemy's projectile attack with given id", Lua_Gone_Nothing),
    MEMBER(-1, End_Attack, "End enemy's projectile attack with given id (use with beams)", Lua_Gone_Nothing),
    MEMBER(2, Set_Obj_Collidable, "Set_Obj_Collidable(index, on) Lets an attached object collide or not", Lua_Gone_Nothing),
    MEMBER(1, Set_Reward_Coins, "Set_Reward_Coins(on) Whether we drop coins", Lua_Gone_Nothing),
    MEMBER(1, Set_Reward_Hit_Points, "Set_Reward_Hit_Points(on) Whether hits on us score", Lua_Gone_Nothing),
    MEMBER(0, Has_Hit_Player, "Returns true when we hit a player", Lua_Gone_False),
    MEMBER(0, Is_Colliding_Entity, "Returns true when we touch a player, an enemy or a breakable", Lua_Gone_False),
    MEMBER(2, Enable_Trail, "Does nothing", Lua_Gone_Argument),
    MEMBER(3, Shake_Screen, "...Shakes screen", Lua_Gone_Nothing),
    MEMBER(0, End_Shake_Screen, "Stops the screen shake and the rumble", Lua_Gone_Nothing),
    MEMBER(1, Set_Accel_Rate, "Set_Accel_Rate(rate) Sets our acceleration", Lua_Gone_Argument),
    MEMBER(1, Set_Move_Speed, "Set_Move_Speed(speed) Sets our move speed", Lua_Gone_Nothing),
    MEMBER(2, Set_Vel, "Set_Vel(x, y) Sets our velocity", Lua_Gone_Nothing),
    MEMBER(0, Get_Vel_X, "Returns our horizontal velocity", Lua_Gone_Zero),
    MEMBER(0, Get_Vel_Y, "Returns our vertical velocity", Lua_Gone_Zero),
    MEMBER(0, Get_Move_Dir, "Returns 1 when we move right, else -1", Lua_Gone_Zero),
    MEMBER(0, Reset_Rotation, "Sets our rotation to 0", Lua_Gone_Nothing),
    MEMBER(1, Set_Rotate_HVel, "Set_Rotate_HVel(on) Rotates us with our horizontal velocity", Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_ROW(2, Set_Pfx_Rate, "Set_Pfx_Rate(index, rate) Sets an attached object's particle rate", Lua_Gone_Nothing),
    MEMBER(2, Set_Obj_Col_Mult, "Set_Obj_Col_Mult(index, value) Tints an attached object", Lua_Gone_Nothing),
    MEMBER(2, Set_Obj_Visible, "Set_Obj_Visible(index, on) Shows or hides an attached object", Lua_Gone_Nothing),
    MEMBER(1, Refill_Col_Obj_Health, "refulls helth of coul objay", Lua_Gone_Nothing),
    MEMBER(1, Swap_Obj_Flow_Align, "", Lua_Gone_Nothing),
    MEMBER(2, Set_Obj_Flow_Align, "", Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_ROW(1, Detach_Obj, "Detach_Obj(index) Lets an attached object fly off with our last hit", Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_ROW(1, Spawn_Particle, "Spawn_Particle_One_Shot(uint attached_particle_id)", Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_ROW(-1, Spawn_Entity, "Spawn_Entity(index [, velocity]) Spawns one entity from an attached object", Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_ROW(1, Get_Entity_Count,
        "How many entities are currently active (from the ones spawned with Lua_Spawn_Attached_Entity)", Lua_Gone_Zero),
    MEMBER(0, Has_Parent, "Returns true when another entity spawned us", Lua_Gone_False),
    LUA_ACTOR_ATTACHED_ROW(3, Set_Obj_Anim_Input, "", Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_ROW(3, Set_Obj_Anim_Number, "", Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_ROW(2, Post_Attached_Anim_Event, "", Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_ROW(2, Check_Attached_Anim_Event, "", Lua_Gone_False),
    MEMBER(1, Allow_Auto_Change_Dir, "Allow_Auto_Change_Dir(on) Lets us turn by ourselves", Lua_Gone_Nothing),
    MEMBER(1, Allow_Hit_Reaction, "Allow_Hit_Reaction(on) Lets hits knock us back", Lua_Gone_Nothing),
    MEMBER(0, Disable_State_Update, "Irreversible action. Disables our state updates", Lua_Gone_Nothing),
    MEMBER(1, Allow_Flow_Swap,
           "Defines whether we can swap alignment or not (only works with dual aligned enemies that havve flow_swap_interval > 0.0",
           Lua_Gone_Nothing),
    MEMBER(0, Is_On_Screen, "Returns true while we are on screen", Lua_Gone_False),
    MEMBER(1, Set_Offscreen_Kill, "Set_Offscreen_Kill(on) Kills us when we leave the screen", Lua_Gone_Argument),
    MEMBER(1, Set_Visible, "Set_Visible(on) Shows or hides us", Lua_Gone_Nothing),
    MEMBER(1, Set_Visibility, "Sets our visibility (fades from 0.0f to 1.0f)", Lua_Gone_Nothing),
    MEMBER(1, Set_Health, "Set_Health(value) Sets our health (at most the maximum)", Lua_Gone_Nothing),
    MEMBER(1, Set_Health_Max, "Set_Health_Max(value) Sets our maximum health", Lua_Gone_Nothing),
    MEMBER(0, Is_Alive, "Returns true while our health is above 0", Lua_Gone_False),
    MEMBER(0, Get_Health, "Returns our health", Lua_Gone_Zero),
    MEMBER(0, Get_Health_Max, "Returns our maximum health", Lua_Gone_Zero),
    MEMBER(0, Is_Player_Same_Align, "Returns true when every player has our alignment", Lua_Gone_False),
    MEMBER(0, Swap_Flow_Align, "Swaps our alignment", Lua_Gone_Nothing),
    MEMBER(0, Get_Flow_Align, "", Lua_Gone_Zero),
    MEMBER(1, Play_Sfx, "Play_Sfx(sfx id) Plays a sound at our position", Lua_Gone_Nothing),
    MEMBER(2, Play_Bone_Sfx, "Play_Bone_Sfx(sfx id, bone id) Plays a sound at one of our bones", Lua_Gone_Nothing),
    MEMBER(-1, Play_Sfx_Loop, "Play_Sfx_Loop(sfx id, play [true, false])", Lua_Gone_Nothing),
    MEMBER(1, Set_Hit_Geom_Sfx, "Set_Hit_Geom_Sfx(sfx id) The sound of our body bouncing off walls", Lua_Gone_Nothing),
    MEMBER(1, Set_Flow_Pfx_On, "Set_Flow_Pfx_On(on) Shows or hides our alignment effect", Lua_Gone_Argument),
    MEMBER(1, Fade_Limbs, "Fade_Limbs(seconds) Fades our limbs out", Lua_Gone_Argument),
    MEMBER(0, Is_Stunned, "stun pfx", Lua_Gone_False),
    MEMBER(-1, Set_Stunned, "stun pfx", Lua_Gone_Nothing),
    MEMBER(1, Apply_Gravity, "Apply_Gravity(on) Whether gravity pulls us", Lua_Gone_Nothing),
    MEMBER(1, Has_Stopped, "Has_Stopped(stop_mode) Returns true if we've hit a wall or ledge", Lua_Gone_False),
    MEMBER(0, Is_Colliding_Wall, "Returns true while we touch a wall", Lua_Gone_False),
    MEMBER(0, Has_Stopped_Moving, "Returns true when our velocity is 0", Lua_Gone_False),
    MEMBER(0, Is_On_Ground, "Returns true while we stand on ground", Lua_Gone_False),
    MEMBER(0, Is_On_Solid_Ground,
           "Returns true we're on ground that we can reburrow in (i.e. NOT on the edge of a platform and NOT on a moving platform etc.)",
           Lua_Gone_False),
    MEMBER(0, Apply_New_Spawn_Pos, "Makes our position our spawn position", Lua_Gone_Nothing),
    MEMBER(1, Face_Target, "Faces the provided target. Triggers an animation event. Does not change our facing target",
           Lua_Gone_Argument),
    MEMBER(1, Force_Face_Target,
           "Forces us to change our facing direction towards the given target. Does NOT trigger an animation event or change our facing target",
           Lua_Gone_Argument),
    MEMBER(1, Set_Facing_Target, "Set_Facing_Target(target) Sets what we keep facing", Lua_Gone_Argument),
    MEMBER(1, Set_Moving_Target, "Set_Moving_Target(target) Sets what we move toward", Lua_Gone_Argument),
    MEMBER(1, Is_Facing_Target, "Is_Facing_Target(target) Returns true when we face the target", Lua_Gone_False),
    MEMBER(0, Is_Changing_Dir, "Returns true while we turn around", Lua_Gone_False),
    MEMBER(0, Has_Auto_Changed_Dir, "Returns true when we turned by ourselves", Lua_Gone_False),
    MEMBER(0, Get_Facing_Dir, "Returns our facing direction (-1 or 1)", Lua_Gone_Zero),
    MEMBER(0, Swap_Facing_Dir, "Turns us around", Lua_Gone_Nothing),
    MEMBER(1, Set_Next_State,
           "Set_Next_State( next_state_md5_id ). Sets the state we'll transition to at the end of the current update cycle",
           Lua_Gone_Nothing),
    MEMBER(1, Is_In_State, "Is_In_State(state_id) Returns true when we are in that state", Lua_Gone_False),
    MEMBER(1, Post_Anim_Event, "Post_Anim_Event( event_name ). Sends an event to the animation system", Lua_Gone_Nothing),
    MEMBER(2, Set_Anim_Input, "Set_Anim_Input(enum_name, value). Send an input+value pair to anim script", Lua_Gone_Nothing),
    MEMBER(2, Force_Anim_Input,
           "Force_Anim_Input(enum_name, value). Forces an update after applying the new input+value pair", Lua_Gone_Argument),
    MEMBER(1, Check_Anim_Event, "Check_Anim_Event(event_id) Returns true when the animation posted the event", Lua_Gone_False),
    MEMBER(2, Set_Anim_Input_Number, "Set_Anim_Input_Number(name, number) Sends a number to the anim script", Lua_Gone_Nothing),
    MEMBER(1, Send_Event, "Send_Event( event_id_md5 )", Lua_Gone_Nothing),
    MEMBER(1, Check_Event, "Check_Event( event_id_md5 ). Returns true if the event has occurred", Lua_Gone_False),
    MEMBER(0, Is_Event_Triggered, "Returns true when our spawner gave us its event", Lua_Gone_False),
    MEMBER(0, Get_Num_Points, "", Lua_Gone_Zero),
    MEMBER(1, Get_Path_Point, "", Lua_Gone_Nil),
    MEMBER(1, In_Path_Point, "", Lua_Gone_False),
    MEMBER(0, Arrived_At_Point, "", Lua_Gone_False),
    MEMBER(1, Move_To_Point, "", Lua_Gone_Argument),
    LUA_ACTOR_ATTACHED_ROW(2, Obj_Blend_Anim_Play, "Obj_Blend_Anim_Play(index, rate) Plays an attached object's blend animation",
        Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_ROW(1, Obj_Blend_Anim_Pause, "Obj_Blend_Anim_Pause(index) Pauses an attached object's blend animation", Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_ROW(2, Obj_Blend_Anim_Set_Looping, "Obj_Blend_Anim_Set_Looping(index, on) Loops an attached object's blend animation",
        Lua_Gone_Nothing),
    LUA_ACTOR_ATTACHED_ROW(2, Obj_Blend_Anim_Set_Time,
        "Obj_Blend_Anim_Set_Time(index, fraction) Sets the time of an attached object's blend animation", Lua_Gone_Nothing),
    MEMBER(1, Blend_Anim_Play, "Blend_Anim_Play(speed) Plays our blend animation", Lua_Gone_Nothing),
    MEMBER(0, Blend_Anim_Pause, "Pauses our blend animation", Lua_Gone_Nothing),
    MEMBER(1, Blend_Anim_Set_Looping, "Blend_Anim_Set_Looping(on) Loops our blend animation or not", Lua_Gone_Nothing),
    MEMBER(1, Blend_Anim_Set_Time, "Blend_Anim_Set_Time(seconds) Sets our blend animation's time", Lua_Gone_Nothing),
    MEMBER(-1, Update_Boss_Hud, "", Lua_Gone_Nothing),
    MEMBER(1, Set_Boss_Debug_Damage_Info, "For debugging only", Lua_Gone_Nothing),
    MEMBER(-1, Give_Player_Points, "Gives points to the player", Lua_Gone_Nothing),
};

#undef MEMBER

} // namespace

// Turns the actor data given by the engine side into the script's object. The object stores the
// entity id and level, not the data pointer, and Actor_Of looks the actor up from it at each call.
int Lua_Make_Actor_Info(lua_State* state)
{
    // lua_touserdata gives null when argument 1 is not userdata. The object is still made then,
    // with the id 0xFFFFFFFF and no level. The row count below comes from sizeof, so a new row in
    // g_actor_info needs no other change here.
    const auto* data = static_cast<const Lua_Actor_Data*>(lua_touserdata(state, 1));
    // The object names the actor in its own level, whichever game's context is current.
    Lua_Push_Entity_Ref(state, g_actor_info, static_cast<s32>(sizeof g_actor_info / sizeof g_actor_info[0]),
                        "Lua_Actor_Info", data != nullptr ? data->m_entity_id : 0xFFFFFFFFu,
                        data != nullptr && data->m_entity != nullptr ? data->m_entity->Get_Level() : nullptr);
    return 1;
}
