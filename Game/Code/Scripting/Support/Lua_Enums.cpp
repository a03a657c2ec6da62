// Lua_Enums: the constant tables, each a global table of name -> value.
#include "Scripting/Support/Lua_Enums.h"

#include "Base/Types.h"
#include "Scripting/Script_Instance.h"

#include "lua.h"

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Script_Instance;

namespace {

// One name and number pair. The name becomes a key in the Lua table, so it has to be unique within
// its own array; of two equal names the later row would win.
struct Enum_Entry {
    const char* name;
    s32 value;
};

// Each value is a separate bit, so values can be added without loss: damage plus stun is 8 + 32 =
// 40. A new entry needs an unused bit, not the next number.
const Enum_Entry k_Hit_Behavior[] = {{"damage", 8},          {"knockback", 16}, {"knockback_left", 256},
                                     {"knockback_right", 512}, {"stun", 32},      {"always", 64}};
// The value 2 has no name here; spline is 3 although it is the third row. Values come from the
// number written, never from the position.
const Enum_Entry k_Adjust_Mode[] = {{"linear", 0}, {"cosine", 1}, {"spline", 3}};
// Rows are out of numeric order, which does no harm because Lua finds them by name; together they
// cover 0 to 4.
const Enum_Entry k_Loop_Mode[] = {
    {"back_and_forth", 1}, {"once", 3}, {"continuous", 2}, {"none", 0}, {"play_and_jump", 4}};
// The one table with a negative value, which is why Enum_Entry holds a signed number. Light and
// dark are opposites around neutral at 0.
const Enum_Entry k_Flow_Align[] = {{"light", 1}, {"dark", -1}, {"neutral", 0}};
// Health is 0, and Lua treats 0 as true, so a script has to compare with the constant rather than
// test the value alone.
const Enum_Entry k_Upgrades[] = {{"health", 0}, {"flow", 1}};
// Neutral is 2 here but 0 in k_Flow_Align, so the two tables' values cannot stand in for each
// other.
const Enum_Entry k_Entity_Align[] = {{"enemies", 0}, {"neutral", 2}, {"player", 1}};
// k_Reward repeats these eleven names with the same values, so a change to one has to be carried
// to the other to keep them equal.
const Enum_Entry k_Collectable[] = {{"small_coin", 0},      {"coin", 1},           {"multiplier", 2},
                                    {"health_pack", 3},     {"flow_pickup", 4},    {"meta", 5},
                                    {"boss_key_golem", 6},  {"boss_key_shaman", 7}, {"boss_key_spider", 8},
                                    {"boss_key_dragon", 9}, {"boss_key_chaos", 10}};
// Values run from 0 to 66 without a gap. Each is written out, so moving a row changes nothing,
// while a new row needs a number not yet taken, such as 67.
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
// Matches k_Collectable from 0 to 10 and adds two values of its own. None is 12, not 0: a zero
// reward means small_coin.
const Enum_Entry k_Reward[] = {{"none", 12},           {"small_coin", 0},      {"coin", 1},
                               {"multiplier", 2},      {"health_pack", 3},     {"flow_pickup", 4},
                               {"meta", 5},            {"boss_key_golem", 6},  {"boss_key_shaman", 7},
                               {"boss_key_spider", 8}, {"boss_key_dragon", 9}, {"boss_key_chaos", 10},
                               {"vase_goodies_drop", 11}};
// Twelve single bits from 1 to 2048, so a set of abilities fits in one number: at_melee_attack
// with at_light_flow is 1 + 8 = 9.
const Enum_Entry k_Player_Ability[] = {
    {"at_melee_attack", 1},        {"at_combo_attack", 2},          {"at_ground_slide", 4},
    {"at_light_flow", 8},          {"at_ground_stomp", 16},         {"at_dark_flow", 32},
    {"at_charge_attack", 64},      {"at_map_teleport", 128},        {"at_power_dash", 256},
    {"at_special_attack_smite", 512}, {"at_special_attack_bullet_absorb", 1024},
    {"at_special_attack_focus_beam", 2048}};
// Some names also occur in other tables with other numbers: multiplier is 66 here and 2 in
// k_Collectable. They do not clash because each array becomes its own Lua table.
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
// The last two rows put the end (32) before the start (33), so the numbers do not follow the order
// the names suggest.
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

// A view of one constant array: it owns nothing, and it carries the count because a bare pointer
// loses the array's length.
struct Enum_Table {
    const char* name;
    const Enum_Entry* entries;
    u32 count;
};

// The array is taken by reference so that its length is deduced, for example N = 2 for k_Upgrades.
// Adding a row therefore needs no count to be updated.
template <u32 N> constexpr Enum_Table Table(const char* name, const Enum_Entry (&entries)[N])
{
    // Only the address is kept, so the array passed in has to outlive the result; the ones used
    // here last for the whole program.
    return Enum_Table{name, entries, N};
}

// The order here is the index Get_Lua_Enum_Name takes, from 0 for ENUM_hit_behavior to 12 for
// KEYS. Inserting a row in the middle shifts the indices after it.
const Enum_Table k_Enum_Tables[] = {
    Table("ENUM_hit_behavior", k_Hit_Behavior), Table("ENUM_adjust_mode", k_Adjust_Mode),
    Table("ENUM_loop_mode", k_Loop_Mode),       Table("ENUM_flow_align", k_Flow_Align),
    Table("ENUM_upgrades", k_Upgrades),         Table("ENUM_entity_align", k_Entity_Align),
    Table("ENUM_collectable", k_Collectable),   Table("ENUM_event", k_Event),
    Table("ENUM_reward", k_Reward),             Table("PLAYER_ability", k_Player_Ability),
    Table("HUD_tip", k_Hud_Tip),                Table("HUD_tutorial", k_Hud_Tutorial),
    Table("KEYS", k_Keys),
};

} // namespace

// Builds fresh tables on every call and replaces globals of the same names. The instance must not
// be null, as it is used before any test.
void Register_Lua_Enums(Script_Instance* instance)
{
    lua_State* L = instance->Get_Lua_State();
    // Without a Lua state nothing is registered, and the caller is not told.
    if (L == nullptr)
        return;
    // A pass uses at most three stack slots (table, key, value) and leaves the stack as it found
    // it.
    for (const Enum_Table& table : k_Enum_Tables) {
        lua_newtable(L);
        for (u32 i = 0; i < table.count; ++i) {
            lua_pushstring(L, table.entries[i].name);
            lua_pushinteger(L, table.entries[i].value);
            // With the value at -1 and the key at -2, the table sits at -3. The call pops key and
            // value, so the table is on top again for the next row.
            lua_settable(L, -3);
        }
        // Pops the finished table while storing it as a global, which balances the lua_newtable
        // above.
        lua_setfield(L, LUA_GLOBALSINDEX, table.name);
    }
}

// The result points to a string literal, so callers need not free it. They can count up from 0
// until null comes back.
const char* Get_Lua_Enum_Name(unsigned index)
{
    // The division gives the number of tables, 13, so 12 yields KEYS and 13 yields null. A
    // negative argument converts to a huge unsigned one and also yields null.
    return index < sizeof k_Enum_Tables / sizeof k_Enum_Tables[0] ? k_Enum_Tables[index].name : nullptr;
}
