// The gameplay scripts' global functions and constant tables.
#include "Scripting/Bindings/Lua_Helpers.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Script_Host.h"
#include "Scripting/Bindings/Lua_Game_Services.h"
#include "Scripting/Support/Lua_Checked_Number.h"
#include "System/Audio/Audio_Event.h"
#include "System/Entity_Variables.h"
#include "System/Input/Tessery_Controls.h"

#include "Core/MiniMD5.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Math.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_Ombrelite_Jul_2007::Lua_Check_Minimd5;
using JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3;
using JQZ_Ombrelite_Jul_2007::Script_Instance;

namespace {

// Gives scripts their global functions for transforms, bit sets, entities, events, rumble, camera
// shake, sound and tips. Register_Lua_Helpers binds each name to a callback, which reads its
// arguments from the Lua stack, pushes its results and returns how many it pushed. Callbacks that
// touch the game take the level from the script instance and reach everything else through a
// Script_Services made for that level. Both event functions end in Post_Invoke, and lookups by
// item id go through Find_By_Item, which passes over killed entities.
constexpr u32 k_Invoke_Event_Id = 27;
constexpr u32 k_Enemy_Type = 54;

// Posts invoke with the payload to every local listener of the game's event manager.
void Post_Invoke(Level_Services* level, const Event_Invoke& invoke)
{
    // Without an event manager the invoke is dropped silently, and the script gets no sign of it.
    if (Event_Manager* events = Script_Services(level)->Get_Event_Manager())
        events->Post(k_Invoke_Event_Id, &invoke, sizeof(invoke), Event_Post_Local);
}

Event_Invoke Make_Invoke(bool flag, s32 target_id, s32 target_type, u32 event_id)
{
    // The struct is posted whole, by its size, so it starts zeroed: a field not set below goes out
    // as zero.
    Event_Invoke invoke{};
    invoke.m_kind = flag ? 1 : 0;
    invoke.m_dest_id = target_id;
    invoke.m_value = static_cast<u32>(target_type);
    // Every invoke made here carries the same sender, id -1 and type 0, so a listener cannot tell
    // from it which script sent it.
    invoke.m_sender_obj_id = -1;
    invoke.m_sender_obj_type = 0;
    invoke.m_event_id = static_cast<s32>(event_id);
    invoke.m_value_2 = 0;
    return invoke;
}

int Engine_Key_Was_Pressed(lua_State* L, int, Script_Instance*)
{
    lua_pushboolean(L, 0);
    return 1;
}

int Engine_Transform(lua_State* L, int n, Script_Instance*)
{
    const Vec3 position = Lua_Check_Vec3(L, 1);
    // Only the position is required. Rotation defaults to 0 and scale to 1 on each axis, so a call
    // with just a position gives a plain translation.
    const float rot_z = n >= 2 ? static_cast<float>(luaL_checknumber(L, 2)) : 0.0f;
    const Vec3 scale = n >= 3 ? Lua_Check_Vec3(L, 3) : Vec3{1.0f, 1.0f, 1.0f};
    // The factors do not commute: another order would give a different matrix once scale or
    // rotation is combined with a position.
    JQZ_Ombrelite_Jul_2007::Lua_Push_Mtx44(L, Mtx44_Scale(scale) * Mtx44_Rot_Z(rot_z) * Mtx44_Translation(position));
    return 1;
}

// A bit set as scripts write it: any 32-bit pattern, signed or not.
s64 Bit_Arg(lua_State* L, int arg)
{
    // Both -1 and 4294967295 pass. They stay different 64-bit numbers here, although their low 32
    // bits are the same.
    return Lua_Check_Integer(L, arg, INT32_MIN, UINT32_MAX);
}

int Bit_Or(lua_State* L, int, Script_Instance*)
{
    // Negative inputs are sign-extended, so -2 | 1 gives -1, just as in 32 bits.
    lua_pushinteger(L, static_cast<lua_Integer>(Bit_Arg(L, 1) | Bit_Arg(L, 2)));
    return 1;
}

int Bit_And(lua_State* L, int, Script_Instance*)
{
    // The extended sign bits do no harm to a positive mask: -1 & 255 gives 255.
    lua_pushinteger(L, static_cast<lua_Integer>(Bit_Arg(L, 1) & Bit_Arg(L, 2)));
    return 1;
}

// Names are ids too: a string or number argument is hashed, anything else must be an id.
u32 Item_Id_Arg(lua_State* L, int arg)
{
    const int type = lua_type(L, arg);
    // A number is hashed by its text, so 12 and "12" name the same item. lua_tostring also turns
    // the number on the stack into a string in place.
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return Generate_MiniMD5(lua_tostring(L, arg));
    return Lua_Check_Minimd5(L, arg);
}

// Scripts see only the living: a killed entity keeps its slot until its removal is handled.
Entity_Base* Find_By_Item(Level_Services* level, u32 item_id)
{
    Entity_Manager* entities = Script_Services(level)->Get_Entity_Manager();
    if (entities == nullptr)
        return nullptr;
    // Slots can be empty, hence the null test. If several live entities carry the same item id,
    // the one in the lowest slot wins.
    for (u32 slot = 0; slot < entities->Get_Entities_Count(); ++slot) {
        Entity_Base* entity = entities->Get_Slot(slot);
        if (entity != nullptr && entity->Is_Alive() && entity->Get_Item_Id() == item_id)
            return entity;
    }
    return nullptr;
}

int Entity_Get_Id(lua_State* L, int, Script_Instance* instance)
{
    Entity_Base* entity = Find_By_Item(Script_Level(instance), Item_Id_Arg(L, 1));
    // -1 tells the script that no live entity carries the item id, or that there is no entity
    // manager.
    lua_pushinteger(L, entity != nullptr ? static_cast<lua_Integer>(entity->Get_Obj_Id()) : -1);
    return 1;
}

int Entity_Get_Stored_Int(lua_State* L, int n, Script_Instance* instance)
{
    const u32 item_id = Lua_Check_Minimd5(L, 1);
    Script_Services services(Script_Level(instance));
    // Stored values are keyed by level and item. The optional second argument reads another
    // level's value; otherwise the current level is used.
    const u32 level_id = n >= 2 ? Lua_Check_Minimd5(L, 2) : services->Get_Current_Level_Id();
    Entity_Variables* variables = services->Get_Entity_Variables();
    // With no variable store the answer is 0, which a script cannot tell from a stored 0.
    lua_pushinteger(L, variables != nullptr ? variables->Get(level_id, item_id) : 0);
    return 1;
}

int Entity_Get_Enemy_Count(lua_State* L, int, Script_Instance* instance)
{
    u32 count = 0;
    if (Entity_Manager* entities = Script_Services(Script_Level(instance))->Get_Entity_Manager()) {
        // Being static, the array stays off the stack but is shared by all calls. Its contents
        // count only until the next call, and calls must not overlap.
        static Entity_Base* list[Entity_Manager::max_entities];
        u32 collected = 0;
        entities->Collect_By_Type(k_Enemy_Type, list, collected);
        // The collected count is not the answer: a killed entity can still hold its slot, so each
        // one is checked for life.
        for (u32 i = 0; i < collected; ++i)
            if (list[i]->Is_Alive())
                ++count;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(count));
    return 1;
}

int Event_Send(lua_State* L, int n, Script_Instance* instance)
{
    // The flag is true unless exactly two arguments are given. Lua counts only nil and false as
    // false, so passing 0 still means true.
    const bool flag = n == 2 ? lua_toboolean(L, 2) != 0 : true;
    // Id -1 and type 0 leave the invoke without a target entity, in contrast to
    // EVENT_send_to_entity.
    Post_Invoke(Script_Level(instance), Make_Invoke(flag, -1, 0, Lua_Check_Minimd5(L, 1)));
    return 0;
}

int Event_Send_To_Entity(lua_State* L, int n, Script_Instance* instance)
{
    // luaL_argerror raises a Lua error and does not return, so the code below runs only with three
    // arguments.
    if (n != 3)
        luaL_argerror(L, 3, "Need 3 parameters");
    const bool flag = lua_toboolean(L, 1) != 0;
    const u32 item_id = Lua_Check_Minimd5(L, 2);
    const u32 event_id = Lua_Check_Minimd5(L, 3);
    // An item id that no live entity carries reaches nobody: nothing is posted.
    Entity_Base* entity = Find_By_Item(Script_Level(instance), item_id);
    if (entity != nullptr)
        Post_Invoke(Script_Level(instance),
                    Make_Invoke(flag, static_cast<s32>(entity->Get_Obj_Id()), entity->Get_Obj_Type(), event_id));
    return 0;
}

int Controller_Rumble(lua_State* L, int n, Script_Instance* instance)
{
    if (n != 3)
        luaL_argerror(L, 3, "Need 3 parameters");
    const float left = static_cast<float>(luaL_checknumber(L, 1));
    const float right = static_cast<float>(luaL_checknumber(L, 2));
    const float time = static_cast<float>(luaL_checknumber(L, 3));
    Game_Controls* controls = Script_Services(Script_Level(instance))->Get_Controls();
    if (controls == nullptr)
        return 0;
    // A negative strength leaves that channel alone: (-1, 0.5, 2) triggers only channel 1 for time
    // 2. A strength of 0 is still sent.
    if (left >= 0.0f)
        controls->Trigger_Rumble(0, left, time);
    if (right >= 0.0f)
        controls->Trigger_Rumble(1, right, time);
    return 0;
}

int Camera_Apply_Shake(lua_State* L, int n, Script_Instance* instance)
{
    if (n != 2)
        luaL_argerror(L, 2, "Need 2 parameters");
    const float strength = static_cast<float>(luaL_checknumber(L, 1));
    const float time = static_cast<float>(luaL_checknumber(L, 2));
    Script_Services(Script_Level(instance))->Start_Camera_Shake(strength, time);
    return 0;
}

int Camera_Reset_Shake(lua_State*, int, Script_Instance* instance)
{
    Script_Services(Script_Level(instance))->Stop_Camera_Shake();
    return 0;
}

int Audio_Play_Sound(lua_State* L, int n, Script_Instance* instance)
{
    if (n < 1)
        luaL_argerror(L, 1, "Need at least 1 parameter, (minimd5 of audio event, opt float duration)");
    // Scripts name an event by its id, while the services play by index, so the id is resolved
    // first.
    const s32 index = Audio_Event::Find_By_Id(Lua_Check_Minimd5(L, 1));
    // A missing or nil duration becomes -1, which lets the sound run for its own length.
    const float duration = static_cast<float>(luaL_optnumber(L, 2, -1.0));
    // The script must keep this handle to stop or move the sound later. It is 0 when no game
    // tracks the sound.
    lua_pushinteger(L, Script_Services(Script_Level(instance))->Play_Sound(index, duration));
    return 1;
}

int Audio_Play_Sound_3d(lua_State* L, int n, Script_Instance* instance)
{
    if (n < 2)
        luaL_argerror(L, 1, "Need at least 2 parameters, (minimd5 of audio event, vec3 3d location, opt float duration)");
    const s32 index = Audio_Event::Find_By_Id(Lua_Check_Minimd5(L, 1));
    const Vec3 position = Lua_Check_Vec3(L, 2);
    const float duration = static_cast<float>(luaL_optnumber(L, 3, -1.0));
    lua_pushinteger(L, Script_Services(Script_Level(instance))->Play_Sound_At(index, position, duration));
    return 1;
}

int Audio_Stop_Sound(lua_State* L, int n, Script_Instance* instance)
{
    if (n != 1)
        luaL_argerror(L, 1, "Need 1 parameter, (minimd5 of audio event)");
    // The argument is the handle that a play function returned.
    Script_Services(Script_Level(instance))->Stop_Sound(Lua_Check_S32(L, 1));
    return 0;
}

int Audio_Set_Sound_Pos(lua_State* L, int n, Script_Instance* instance)
{
    if (n != 2)
        luaL_argerror(L, 2, "Need 2 parameters");
    const Vec3 position = Lua_Check_Vec3(L, 2);
    const s32 handle = Lua_Check_S32(L, 1);
    Script_Services(Script_Level(instance))->Set_Sound_Position(handle, position);
    return 0;
}

int Audio_Play_Deco_Sound(lua_State* L, int n, Script_Instance* instance)
{
    const u32 event_id = Lua_Check_Minimd5(L, 1);
    const u32 node_id = Lua_Check_Minimd5(L, 2);
    Script_Services services(Script_Level(instance));
    Vec3 position{0.0f, 0.0f, 0.0f};
    // luaL_error does not return, so past this point position holds the node's place. A level
    // without decorations ends here too.
    if (!services->Find_Deco_Node(node_id, position))
        luaL_error(L, "Could not find deco node");
    const s32 index = Audio_Event::Find_By_Id(event_id);
    // Without a duration the sound is played once and the script gets nil, so it has nothing to
    // stop it with. Any duration, even -1, takes the other path and yields a handle.
    if (n < 3) {
        services->Play_Sound_Once_At(index, position);
        lua_pushnil(L);
        return 1;
    }
    const float duration = static_cast<float>(luaL_checknumber(L, 3));
    lua_pushinteger(L, services->Play_Sound_At(index, position, duration));
    return 1;
}

int Tip_From_Ability(lua_State* L, int, Script_Instance*)
{
    const u32 ability = Lua_Check_U32(L, 1);
    // The abilities are single bits 1 .. 2048; their tips run from 46 in the same order.
    lua_Integer tip = 0;
    // Ability 4 is bit 2 and gives tip 48; 2048 is bit 11 and gives 57. The test is for equality,
    // so 0 or a combination such as 3 matches no bit and the tip stays 0.
    for (u32 bit = 0; bit < 12; ++bit)
        if (ability == (1u << bit))
            tip = 46 + bit;
    lua_pushinteger(L, tip);
    return 1;
}

} // namespace

void Register_Lua_Helpers(Script_Instance* instance)
{
    instance->Register_Instance_Function("ENGINE_key_was_pressed", &Engine_Key_Was_Pressed);
    instance->Register_Instance_Function("ENGINE_transform", &Engine_Transform);
    instance->Register_Instance_Function("BIT_or", &Bit_Or);
    instance->Register_Instance_Function("BIT_and", &Bit_And);
    instance->Register_Instance_Function("ENTITY_get_id", &Entity_Get_Id);
    instance->Register_Instance_Function("ENTITY_get_stored_int", &Entity_Get_Stored_Int);
    instance->Register_Instance_Function("ENTITY_get_enemy_count", &Entity_Get_Enemy_Count);
    // The constant is written straight into the Lua state, so it is skipped when the instance has
    // none.
    if (lua_State* L = instance->Get_Lua_State()) {
        JQZ_Ombrelite_Jul_2007::Lua_Push_Minimd5(L, Generate_MiniMD5("ENTITY_DEATH"));
        // lua_setfield pops the pushed id, which leaves the stack as it was. Scripts then read the
        // id as a global.
        lua_setfield(L, LUA_GLOBALSINDEX, "EVENT_ENTITY_DEATH");
    }
    instance->Register_Instance_Function("EVENT_send", &Event_Send);
    instance->Register_Instance_Function("EVENT_send_to_entity", &Event_Send_To_Entity);
    instance->Register_Instance_Function("CONTROLLER_rumble", &Controller_Rumble);
    instance->Register_Instance_Function("CAMERA_apply_shake", &Camera_Apply_Shake);
    instance->Register_Instance_Function("CAMERA_reset_shake", &Camera_Reset_Shake);
    instance->Register_Instance_Function("AUDIO_play_sound", &Audio_Play_Sound);
    // Both names share one callback, so a change to Audio_Play_Sound affects scripts that use
    // either.
    instance->Register_Instance_Function("AUDIO_play_sound_2d", &Audio_Play_Sound);
    instance->Register_Instance_Function("AUDIO_play_sound_3d", &Audio_Play_Sound_3d);
    instance->Register_Instance_Function("AUDIO_stop_sound", &Audio_Stop_Sound);
    instance->Register_Instance_Function("AUDIO_set_sound_pos", &Audio_Set_Sound_Pos);
    instance->Register_Instance_Function("AUDIO_play_deco_sound", &Audio_Play_Deco_Sound);
    instance->Register_Instance_Function("TIP_from_ability", &Tip_From_Ability);
    instance->Register_Instance_Function("minimd5_from_hex", &Lua_Minimd5_From_Hex);
}
