// The gameplay scripts' global functions and constant tables.
#include "Scripting/Lua_Helpers.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Entity_Base.h"
#include "Game/Entities/Entity_Manager.h"
#include "Game/Entities/Entity_Variables.h"
#include "Scripting/Lua_Game_Services.h"
#include "System/Audio/Audio_Event.h"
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

// Gives gameplay scripts their global functions and constant tables. Register_Lua_Helpers binds
// the C functions to one script instance, and Register_Lua_Enums turns the static name/value
// arrays into Lua tables. A bound function reads its arguments from the Lua stack, asks
// Get_Lua_Game_Services for the subsystem it needs at the time of the call, pushes its results and
// returns how many it pushed. Scripts name entities by item id, which Find_By_Item resolves to a
// live entity, while both event senders build their payload with Make_Invoke and hand it to
// Post_Invoke.
struct Enum_Entry {
    const char* name;
    s32 value;
};

// The values are separate bits, so scripts can combine them with BIT_or: damage with knockback is
// 8 | 16 = 24. A new entry needs a bit of its own.
const Enum_Entry k_Hit_Behavior[] = {{"damage", 8},          {"knockback", 16}, {"knockback_left", 256},
                                     {"knockback_right", 512}, {"stun", 32},      {"always", 64}};
// The value 2 is not used, so a value is not the entry's position in the array.
const Enum_Entry k_Adjust_Mode[] = {{"linear", 0}, {"cosine", 1}, {"spline", 3}};
const Enum_Entry k_Loop_Mode[] = {
    {"back_and_forth", 1}, {"once", 3}, {"continuous", 2}, {"none", 0}, {"play_and_jump", 4}};
// The -1 for dark is why Enum_Entry holds a signed value.
const Enum_Entry k_Flow_Align[] = {{"light", 1}, {"dark", -1}, {"neutral", 0}};
const Enum_Entry k_Upgrades[] = {{"health", 0}, {"flow", 1}};
// These numbers differ from k_Flow_Align: neutral is 2 here but 0 there, so values of the two
// tables must not be mixed.
const Enum_Entry k_Entity_Align[] = {{"enemies", 0}, {"neutral", 2}, {"player", 1}};
// The names and values 0 to 10 appear again in k_Reward and have to stay equal in both tables.
const Enum_Entry k_Collectable[] = {{"small_coin", 0},      {"coin", 1},           {"multiplier", 2},
                                    {"health_pack", 3},     {"flow_pickup", 4},    {"meta", 5},
                                    {"boss_key_golem", 6},  {"boss_key_shaman", 7}, {"boss_key_spider", 8},
                                    {"boss_key_dragon", 9}, {"boss_key_chaos", 10}};
// The number of "invoke" is repeated in k_Invoke_Event_Id, so the two must change together.
const Enum_Entry k_Event[] = {
    {"notify", 0}, {"synchronizer", 1}, {"synchronizer_init", 2}, {"network_error", 3}, {"player_menu_state", 4},
    {"player_input_data", 5}, {"player_input_last_frame_data", 6}, {"player_input_enable", 7},
    {"player_debug_gained_ability", 8}, {"player_removed_flow_powers", 9}, {"player_flow_align_change", 10},
    {"player_attached_obj", 11}, {"player_hit", 12}, {"player_spawn_flow_group", 13}, {"player_end_pause", 14},
    {"meta_unlocked", 15}, {"actor_change_state", 16}, {"enemy_change_owner", 17}, {"moving_obj_sync", 18},
    {"moving_obj_notify", 19}, {"platform_rewind", 20}, {"barrage", 21}, {"barrage_spawn", 22},
    {"barrage_death", 23}, {"barrage_death_notify", 24}, {"barrage_request", 25}, {"trigger", 26}, {"invoke", 27},
    {"transition_gate", 28}, {"transition_forced", 29}, {"transition_execute", 30}, {"cutscene_start", 31},
    {"cutscene_sync", 32}, {"cutscene_end", 33}, {"state_obj", 34}, {"collectable", 35},
    {"collectable_player", 36}, {"collectable_player_upgrade", 37}, {"player_ground", 38},
    {"checkpoint_activation", 39}, {"player_action", 40}, {"player_status_update", 41},
    {"player_resurrected", 42}, {"player_death", 43}, {"entity_changed_health", 44}, {"entity_notify", 45},
    {"entity_changed_flow_align", 46}, {"entity_spawn", 47}, {"entity_remove", 48}, {"entity_damage", 49},
    {"entity_set_attr", 50}, {"entity_set_attr_bundle", 51}, {"mover_start", 52}, {"mover_rewind", 53},
    {"mover_status", 54}, {"boulder_direction", 55}, {"shaman_player_rescue", 56},
    {"shaman_platform_destroy", 57}, {"shaman_teleport", 58}, {"shaman_left_hand_attack", 59},
    {"challenge_goal", 60}, {"challenge_end", 61}, {"challenge_teleporter", 62}, {"frame_crc", 63},
    {"request_frame_data", 64}, {"talk_status", 65}, {"score_page_event", 66}};
// Here "none" is 12, not 0, because 0 already stands for small_coin. A script that wants no reward
// has to pass the constant rather than zero.
const Enum_Entry k_Reward[] = {{"none", 12},           {"small_coin", 0},      {"coin", 1},
                               {"multiplier", 2},      {"health_pack", 3},     {"flow_pickup", 4},
                               {"meta", 5},            {"boss_key_golem", 6},  {"boss_key_shaman", 7},
                               {"boss_key_spider", 8}, {"boss_key_dragon", 9}, {"boss_key_chaos", 10},
                               {"vase_goodies_drop", 11}};
// Each ability is one bit, from 1 (bit 0) to 2048 (bit 11), so a set of abilities fits in one
// integer. Tip_From_Ability relies on this order of bits.
const Enum_Entry k_Player_Ability[] = {
    {"at_melee_attack", 1},        {"at_combo_attack", 2},          {"at_ground_slide", 4},
    {"at_light_flow", 8},          {"at_ground_stomp", 16},         {"at_dark_flow", 32},
    {"at_charge_attack", 64},      {"at_map_teleport", 128},        {"at_power_dash", 256},
    {"at_special_attack_smite", 512}, {"at_special_attack_bullet_absorb", 1024},
    {"at_special_attack_focus_beam", 2048}};
// Values 46 to 57 are the ability tips, in the bit order of k_Player_Ability. Tip_From_Ability
// computes them by adding to 46, so renumbering them here also means changing that function.
const Enum_Entry k_Hud_Tip[] = {
    {"collected_health_shard", 0}, {"collected_energy_shard", 1}, {"collected_health_pack", 2},
    {"collected_health_upgrade", 3}, {"collected_energy_upgrade", 4}, {"low_health_with_health_pack", 5},
    {"light_flow_gained", 6}, {"dark_flow_gained", 7}, {"checkpoint_reached", 8}, {"savepoint_reached", 9},
    {"teleporter_reached", 10}, {"challenge_teleporter_reached", 11}, {"collected_boss_key_01", 12},
    {"collected_boss_key_02", 13}, {"collected_boss_key_03", 14}, {"collected_boss_key_04", 15},
    {"collected_boss_key_05", 16}, {"collected_meta", 17}, {"collected_coin", 18}, {"boss_key_required_01", 19},
    {"boss_key_required_02", 20}, {"boss_key_required_03", 21}, {"boss_key_required_04", 22},
    {"boss_key_required_05", 23}, {"checkpoint_activated", 24}, {"savepoint_hit", 25}, {"checkpoint", 26},
    {"turrets", 27}, {"launchpad", 28}, {"hittable_switch", 29}, {"bomb_wall", 30}, {"bomb_floor", 31},
    {"charge_wall", 32}, {"shrine_health", 33}, {"shrine_energy", 34}, {"stomp_switch", 35},
    {"skill_required_launchpad", 36}, {"skill_required_charge_wall", 37}, {"skill_required_flow_button", 38},
    {"skill_required_flow_button_light", 39}, {"skill_required_flow_button_dark", 40},
    {"skill_required_bomb_wall", 41}, {"skill_required_teleporter", 42}, {"gate_closed_arcade", 43},
    {"coop_resurrect", 44}, {"coop_resurrected", 45}, {"got_ability_melee_attack", 46},
    {"got_ability_combo_attack", 47}, {"got_ability_ground_slide", 48}, {"got_ability_light_flow", 49},
    {"got_ability_ground_stomp", 50}, {"got_ability_dark_flow", 51}, {"got_ability_charge_attack", 52},
    {"got_ability_map_teleport", 53}, {"got_ability_power_dash", 54}, {"got_ability_super_punch", 55},
    {"got_ability_bullet_absorb", 56}, {"got_ability_focus_beam", 57}, {"upgrade_health", 58},
    {"upgrade_flow", 59}, {"health_upgrade_gained", 60}, {"energy_upgrade_gained", 61}, {"health_pack", 62},
    {"uppercut", 63}, {"slide", 64}, {"stomp", 65}, {"multiplier", 66}, {"heartbreaker", 67}, {"map", 68}};
// Numbering starts again at 0, independent of k_Hud_Tip: 0 is hint_popup_melee here and
// collected_health_shard there.
const Enum_Entry k_Hud_Tutorial[] = {
    {"hint_popup_melee", 0}, {"hint_popup_slide", 1}, {"hint_popup_light", 2}, {"hint_popup_stomp", 3},
    {"hint_popup_dark", 4}, {"hint_popup_teleport", 5}, {"hint_popup_charged", 6}, {"hint_popup_launch", 7},
    {"hint_popup_special1", 8}, {"hint_popup_special2", 9}, {"hint_popup_special3", 10},
    {"hint_popup_flashback", 11}, {"hint_popup_flashback2", 12}, {"hint_popup_health", 13},
    {"hint_popup_flow", 14}, {"hint_popup_guidetrail", 15}, {"hint_popup_healthcrystal", 16},
    {"hint_popup_flowcrystal", 17}, {"hint_popup_coop_sp", 18}, {"hint_popup_coop_mp", 19},
    {"hint_popup_bosskey", 20}, {"hint_popup_bullet", 21}, {"hint_popup_map", 22}, {"hint_story1", 23},
    {"hint_story2", 24}, {"hint_story3", 25}, {"hint_story4", 26}, {"hint_story5", 27}, {"hint_story6", 28},
    {"hint_story7", 29}, {"hint_story8", 30}, {"hint_story9", 31}, {"hint_popup_flashback_end", 32},
    {"hint_popup_flashback_start", 33}};
// The keypad codes are values the input library never sets; "kc_o" is the letter O.
const Enum_Entry k_Keys[] = {{"numpad0", 62}, {"numpad1", 63}, {"numpad2", 64}, {"numpad3", 65},
                             {"numpad4", 66}, {"numpad5", 67}, {"numpad6", 68}, {"numpad7", 69},
                             {"numpad8", 70}, {"numpad9", 71}, {"kc_o", 24}};

// Ties a Lua global name to one of the arrays above. The entries are only pointed to, and count is
// kept beside them because a plain pointer no longer knows the array's length.
struct Enum_Table {
    const char* name;
    const Enum_Entry* entries;
    u32 count;
};

// Taking the array by reference lets the compiler deduce N, so the count follows the array when
// entries are added or removed. For k_Adjust_Mode it is 3.
template <u32 N> constexpr Enum_Table Table(const char* name, const Enum_Entry (&entries)[N])
{
    return Enum_Table{name, entries, N};
}

// Register_Lua_Enums walks this list, so an array becomes visible to scripts only once it has a
// row here. The string is the exact global name scripts use.
const Enum_Table k_Enum_Tables[] = {
    Table("ENUM_hit_behavior", k_Hit_Behavior), Table("ENUM_adjust_mode", k_Adjust_Mode),
    Table("ENUM_loop_mode", k_Loop_Mode),       Table("ENUM_flow_align", k_Flow_Align),
    Table("ENUM_upgrades", k_Upgrades),         Table("ENUM_entity_align", k_Entity_Align),
    Table("ENUM_collectable", k_Collectable),   Table("ENUM_event", k_Event),
    Table("ENUM_reward", k_Reward),             Table("PLAYER_ability", k_Player_Ability),
    Table("HUD_tip", k_Hud_Tip),                Table("HUD_tutorial", k_Hud_Tutorial),
    Table("KEYS", k_Keys),
};

// Equals the "invoke" entry of k_Event.
constexpr u32 k_Invoke_Event_Id = 27;
constexpr u32 k_Enemy_Type = 54;

// Posts invoke with the payload to every local listener.
void Post_Invoke(const Event_Invoke& invoke)
{
    // Without an event manager the event is dropped silently, and the calling script gets no
    // error.
    if (Event_Manager* events = Get_Event_Manager())
        events->Post(k_Invoke_Event_Id, &invoke, sizeof(invoke), Event_Post_Local);
}

// Fills the payload for both senders. Event_Send passes -1 and 0 as target because it addresses no
// particular entity, while Event_Send_To_Entity passes the object id and type of the entity it
// found.
Event_Invoke Make_Invoke(bool flag, s32 target_id, s32 target_type, u32 event_id)
{
    // The empty braces zero the whole payload first, so a field that is not assigned below does
    // not carry stack garbage to the listeners.
    Event_Invoke invoke{};
    invoke.m_kind = flag ? 1 : 0;
    invoke.m_dest_id = target_id;
    // The target's type travels in the general value field.
    invoke.m_value = static_cast<u32>(target_type);
    invoke.m_sender_obj_id = -1;
    invoke.m_sender_obj_type = 0;
    // The id is an unsigned 32-bit hash kept in a signed field. A hash above 2147483647 shows up
    // negative there but keeps its bits, so a comparison has to cast it back to unsigned.
    invoke.m_event_id = static_cast<s32>(event_id);
    invoke.m_value_2 = 0;
    return invoke;
}

int Engine_Key_Was_Pressed(lua_State* L, int, Script_Instance*)
{
    lua_pushboolean(L, 0);
    return 1;
}

// Only the position is required. A call with one argument gives rotation 0 and scale 1 on each
// axis, and a scale can be given only together with a rotation, since it is the third argument.
int Engine_Transform(lua_State* L, int n, Script_Instance*)
{
    const Vec3 position = Lua_Check_Vec3(L, 1);
    // The argument count decides, not the value: an explicit nil in second place still counts as
    // an argument and makes luaL_checknumber raise an error.
    const float rot_z = n >= 2 ? static_cast<float>(luaL_checknumber(L, 2)) : 0.0f;
    const Vec3 scale = n >= 3 ? Lua_Check_Vec3(L, 3) : Vec3{1.0f, 1.0f, 1.0f};
    // Matrix products do not commute, so the order of scale, Z rotation and translation is part of
    // the result and must be kept.
    JQZ_Ombrelite_Jul_2007::Lua_Push_Mtx44(L, Mtx44_Scale(scale) * Mtx44_Rot_Z(rot_z) * Mtx44_Translation(position));
    return 1;
}

// Merges flag constants such as those of ENUM_hit_behavior or PLAYER_ability. An argument that
// cannot be converted to a number raises a Lua error.
int Bit_Or(lua_State* L, int, Script_Instance*)
{
    lua_pushinteger(L, luaL_checkinteger(L, 1) | luaL_checkinteger(L, 2));
    return 1;
}

// Tests flags: 24 & 16 gives 16 and 24 & 32 gives 0. Zero counts as true in Lua, so a script has
// to compare the result with 0 instead of using it directly as a condition.
int Bit_And(lua_State* L, int, Script_Instance*)
{
    lua_pushinteger(L, luaL_checkinteger(L, 1) & luaL_checkinteger(L, 2));
    return 1;
}

// Names are ids too: a string or number argument is hashed, anything else must be an id.
u32 Item_Id_Arg(lua_State* L, int arg)
{
    const int type = lua_type(L, arg);
    // For a number, lua_tostring rewrites the stack slot as text, so the number 12 hashes like the
    // string "12". It is not taken as a ready-made id.
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return Generate_MiniMD5(lua_tostring(L, arg));
    return Lua_Check_Minimd5(L, arg);
}

// Scripts see only the living: a killed entity keeps its slot until its removal is handled.
Entity_Base* Find_By_Item(u32 item_id)
{
    Entity_Manager* entities = Get_Lua_Game_Services().Get_Entity_Manager();
    if (entities == nullptr)
        return nullptr;
    // Slots are searched in ascending order and the first match wins, so if two live entities
    // carry the same item id, the one in the lower slot is returned.
    for (u32 slot = 0; slot < entities->Get_Entities_Count(); ++slot) {
        Entity_Base* entity = entities->Get_Slot(slot);
        // A slot can be empty, so the null test has to come before the calls on the entity.
        if (entity != nullptr && entity->Is_Alive() && entity->Get_Item_Id() == item_id)
            return entity;
    }
    return nullptr;
}

// Translates a name or item id into the object id of the live entity that carries it.
int Entity_Get_Id(lua_State* L, int, Script_Instance*)
{
    Entity_Base* entity = Find_By_Item(Item_Id_Arg(L, 1));
    // -1 tells the script that no live entity matched. A missing entity is an ordinary result
    // here, not a Lua error.
    lua_pushinteger(L, entity != nullptr ? static_cast<lua_Integer>(entity->Get_Obj_Id()) : -1);
    return 1;
}

// Reads a stored integer by level and item id. It does not search the live entities, so it does
// not depend on the entity being alive or present.
int Entity_Get_Stored_Int(lua_State* L, int n, Script_Instance*)
{
    const u32 item_id = Lua_Check_Minimd5(L, 1);
    Lua_Game_Services& services = Get_Lua_Game_Services();
    // With one argument the lookup uses the current level. A second argument selects another
    // level's value.
    const u32 level_id = n >= 2 ? Lua_Check_Minimd5(L, 2) : services.Get_Current_Level_Id();
    Entity_Variables* variables = services.Get_Entity_Variables();
    // Without a variable store the script receives 0 rather than an error.
    lua_pushinteger(L, variables != nullptr ? variables->Get(level_id, item_id) : 0);
    return 1;
}

int Entity_Get_Enemy_Count(lua_State* L, int, Script_Instance*)
{
    u32 count = 0;
    if (Entity_Manager* entities = Get_Lua_Game_Services().Get_Entity_Manager()) {
        // Static storage keeps an array of max_entities pointers off the stack. All calls share
        // it, so its contents count only within one call and the function must not run on two
        // threads at once.
        static Entity_Base* list[Entity_Manager::max_entities];
        u32 collected = 0;
        entities->Collect_By_Type(k_Enemy_Type, list, collected);
        // The collected list can still hold killed entities, so they are filtered here: with 5
        // collected and 2 of them killed, the result is 3.
        for (u32 i = 0; i < collected; ++i)
            if (list[i]->Is_Alive())
                ++count;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(count));
    return 1;
}

// Sends an event that names no target entity. The event id comes first and the optional flag
// second, whereas Event_Send_To_Entity takes the flag first.
int Event_Send(lua_State* L, int n, Script_Instance*)
{
    // The flag is read only when there are exactly two arguments, and otherwise it is true. Lua
    // truth rules apply, so only false and nil clear it, and passing 0 still sends true.
    const bool flag = n == 2 ? lua_toboolean(L, 2) != 0 : true;
    Post_Invoke(Make_Invoke(flag, -1, 0, Lua_Check_Minimd5(L, 1)));
    return 0;
}

// Takes flag, item id and event id, and sends the event to the one live entity that carries the
// item id.
int Event_Send_To_Entity(lua_State* L, int n, Script_Instance*)
{
    // luaL_argerror does not return, so the code below runs only with exactly three arguments. The
    // other count checks in this group of functions work the same way.
    if (n != 3)
        luaL_argerror(L, 3, "Need 3 parameters");
    const bool flag = lua_toboolean(L, 1) != 0;
    const u32 item_id = Lua_Check_Minimd5(L, 2);
    const u32 event_id = Lua_Check_Minimd5(L, 3);
    // An item id that no live entity carries reaches nobody: nothing is posted.
    Entity_Base* entity = Find_By_Item(item_id);
    // The item id is resolved now, and the event carries the object id and type the entity has at
    // this moment.
    if (entity != nullptr)
        Post_Invoke(Make_Invoke(flag, static_cast<s32>(entity->Get_Obj_Id()), entity->Get_Obj_Type(), event_id));
    return 0;
}

// Takes two strengths and a time. Both strengths share the same time, and each drives its own
// rumble index.
int Controller_Rumble(lua_State* L, int n, Script_Instance*)
{
    if (n != 3)
        luaL_argerror(L, 3, "Need 3 parameters");
    const float left = static_cast<float>(luaL_checknumber(L, 1));
    const float right = static_cast<float>(luaL_checknumber(L, 2));
    const float time = static_cast<float>(luaL_checknumber(L, 3));
    Game_Controls* controls = Get_Lua_Game_Services().Get_Controls();
    // This test comes after the arguments are read, so a wrong argument raises an error even when
    // there are no controls to rumble.
    if (controls == nullptr)
        return 0;
    // A negative strength skips that side and leaves it as it is: (-1, 0.5, 2) triggers only index
    // 1. Zero is not skipped but passed on as a strength.
    if (left >= 0.0f)
        controls->Trigger_Rumble(0, left, time);
    if (right >= 0.0f)
        controls->Trigger_Rumble(1, right, time);
    return 0;
}

// Both arguments are read before the service is called, so a bad one raises an error without
// starting a shake.
int Camera_Apply_Shake(lua_State* L, int n, Script_Instance*)
{
    if (n != 2)
        luaL_argerror(L, 2, "Need 2 parameters");
    const float strength = static_cast<float>(luaL_checknumber(L, 1));
    const float time = static_cast<float>(luaL_checknumber(L, 2));
    Get_Lua_Game_Services().Start_Camera_Shake(strength, time);
    return 0;
}

int Camera_Reset_Shake(lua_State*, int, Script_Instance*)
{
    Get_Lua_Game_Services().Stop_Camera_Shake();
    return 0;
}

// Registered under two names, AUDIO_play_sound and AUDIO_play_sound_2d. The integer it returns is
// the handle that AUDIO_stop_sound and AUDIO_set_sound_pos take.
int Audio_Play_Sound(lua_State* L, int n, Script_Instance*)
{
    if (n < 1)
        luaL_argerror(L, 1, "Need at least 1 parameter, (minimd5 of audio event, opt float duration)");
    const s32 index = Audio_Event::Find_By_Id(Lua_Check_Minimd5(L, 1));
    // A missing or nil duration becomes -1, which is how the service is told that the script gave
    // none.
    const float duration = static_cast<float>(luaL_optnumber(L, 2, -1.0));
    lua_pushinteger(L, Get_Lua_Game_Services().Play_Sound(index, duration));
    return 1;
}

// Works like Audio_Play_Sound but needs a position as second argument, which moves the optional
// duration to third place.
int Audio_Play_Sound_3d(lua_State* L, int n, Script_Instance*)
{
    if (n < 2)
        luaL_argerror(L, 1, "Need at least 2 parameters, (minimd5 of audio event, vec3 3d location, opt float duration)");
    const s32 index = Audio_Event::Find_By_Id(Lua_Check_Minimd5(L, 1));
    const Vec3 position = Lua_Check_Vec3(L, 2);
    const float duration = static_cast<float>(luaL_optnumber(L, 3, -1.0));
    lua_pushinteger(L, Get_Lua_Game_Services().Play_Sound_At(index, position, duration));
    return 1;
}

// The argument is read as an integer handle, the value a play function returned.
int Audio_Stop_Sound(lua_State* L, int n, Script_Instance*)
{
    if (n != 1)
        luaL_argerror(L, 1, "Need 1 parameter, (minimd5 of audio event)");
    Get_Lua_Game_Services().Stop_Sound(static_cast<s32>(luaL_checkinteger(L, 1)));
    return 0;
}

// Moves a sound that was started earlier: argument 1 is the handle from a play function, argument
// 2 the new position.
int Audio_Set_Sound_Pos(lua_State* L, int n, Script_Instance*)
{
    if (n != 2)
        luaL_argerror(L, 2, "Need 2 parameters");
    const Vec3 position = Lua_Check_Vec3(L, 2);
    const s32 handle = static_cast<s32>(luaL_checkinteger(L, 1));
    Get_Lua_Game_Services().Set_Sound_Position(handle, position);
    return 0;
}

// Plays a sound at the place of a deco node. The argument count chooses between a one-shot without
// a handle and a timed sound whose handle is returned.
int Audio_Play_Deco_Sound(lua_State* L, int n, Script_Instance*)
{
    const u32 event_id = Lua_Check_Minimd5(L, 1);
    const u32 node_id = Lua_Check_Minimd5(L, 2);
    Lua_Game_Services& services = Get_Lua_Game_Services();
    Vec3 position{0.0f, 0.0f, 0.0f};
    // Find_Deco_Node supplies the position on success. On failure luaL_error leaves the function,
    // so the zero position set above is not used to play anything.
    if (!services.Find_Deco_Node(node_id, position))
        luaL_error(L, "Could not find deco node");
    const s32 index = Audio_Event::Find_By_Id(event_id);
    // The one-shot call gives no handle, and the nil tells the script there is nothing to stop or
    // move later.
    if (n < 3) {
        services.Play_Sound_Once_At(index, position);
        lua_pushnil(L);
        return 1;
    }
    // Unlike in the other play functions, a nil here is an error: once a third argument is present
    // it has to be a number.
    const float duration = static_cast<float>(luaL_checknumber(L, 3));
    lua_pushinteger(L, services.Play_Sound_At(index, position, duration));
    return 1;
}

// Maps one PLAYER_ability value to the HUD_tip value that announces it.
int Tip_From_Ability(lua_State* L, int, Script_Instance*)
{
    const lua_Integer ability = luaL_checkinteger(L, 1);
    // The abilities are single bits 1 .. 2048; their tips run from 46 in the same order.
    lua_Integer tip = 0;
    // The comparison is for equality, so only a single ability matches. For 64 the match is bit 6,
    // giving 46 + 6 = 52, got_ability_charge_attack; a combination such as 3 matches no bit and
    // gives 0.
    for (lua_Integer bit = 0; bit < 12; ++bit)
        if (ability == (static_cast<lua_Integer>(1) << bit))
            tip = 46 + bit;
    lua_pushinteger(L, tip);
    return 1;
}

} // namespace

// The strings are the names scripts call, so renaming one breaks the scripts that use it, while
// the C function behind it can be renamed freely.
void Register_Lua_Helpers(Script_Instance* instance)
{
    instance->Register_Instance_Function("ENGINE_key_was_pressed", &Engine_Key_Was_Pressed);
    instance->Register_Instance_Function("ENGINE_transform", &Engine_Transform);
    instance->Register_Instance_Function("BIT_or", &Bit_Or);
    instance->Register_Instance_Function("BIT_and", &Bit_And);
    instance->Register_Instance_Function("ENTITY_get_id", &Entity_Get_Id);
    instance->Register_Instance_Function("ENTITY_get_stored_int", &Entity_Get_Stored_Int);
    instance->Register_Instance_Function("ENTITY_get_enemy_count", &Entity_Get_Enemy_Count);
    // The push and lua_setfield balance each other, as lua_setfield pops the value it stores. The
    // global holds the hashed id, so scripts need not hash the name themselves.
    if (lua_State* L = instance->Get_Lua_State()) {
        JQZ_Ombrelite_Jul_2007::Lua_Push_Minimd5(L, Generate_MiniMD5("ENTITY_DEATH"));
        lua_setfield(L, LUA_GLOBALSINDEX, "EVENT_ENTITY_DEATH");
    }
    instance->Register_Instance_Function("EVENT_send", &Event_Send);
    instance->Register_Instance_Function("EVENT_send_to_entity", &Event_Send_To_Entity);
    instance->Register_Instance_Function("CONTROLLER_rumble", &Controller_Rumble);
    instance->Register_Instance_Function("CAMERA_apply_shake", &Camera_Apply_Shake);
    instance->Register_Instance_Function("CAMERA_reset_shake", &Camera_Reset_Shake);
    instance->Register_Instance_Function("AUDIO_play_sound", &Audio_Play_Sound);
    // A second name for the same function, so a change to Audio_Play_Sound affects both.
    instance->Register_Instance_Function("AUDIO_play_sound_2d", &Audio_Play_Sound);
    instance->Register_Instance_Function("AUDIO_play_sound_3d", &Audio_Play_Sound_3d);
    instance->Register_Instance_Function("AUDIO_stop_sound", &Audio_Stop_Sound);
    instance->Register_Instance_Function("AUDIO_set_sound_pos", &Audio_Set_Sound_Pos);
    instance->Register_Instance_Function("AUDIO_play_deco_sound", &Audio_Play_Deco_Sound);
    instance->Register_Instance_Function("TIP_from_ability", &Tip_From_Ability);
    instance->Register_Instance_Function("minimd5_from_hex", &Lua_Minimd5_From_Hex);
}

// Creates one global table per row of k_Enum_Tables. Running it again replaces the tables with
// fresh ones, losing whatever a script had added to them.
void Register_Lua_Enums(Script_Instance* instance)
{
    lua_State* L = instance->Get_Lua_State();
    if (L == nullptr)
        return;
    for (const Enum_Table& table : k_Enum_Tables) {
        // The new table stays on top of the stack while it is filled. With a key and a value
        // pushed above it, it sits at index -3.
        lua_newtable(L);
        for (u32 i = 0; i < table.count; ++i) {
            lua_pushstring(L, table.entries[i].name);
            lua_pushinteger(L, table.entries[i].value);
            // lua_settable pops the key and the value, which puts the table back on top for the
            // next entry.
            lua_settable(L, -3);
        }
        // Storing the global pops the table, so each round leaves the stack at its starting
        // height.
        lua_setfield(L, LUA_GLOBALSINDEX, table.name);
    }
}
