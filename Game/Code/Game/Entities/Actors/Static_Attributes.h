// Static attributes: the game's named tuning values, process-wide globals settable by name.
#pragma once

#include "Base/Types.h"

// Keeps the tuning values in two macro lists, so that the declaration, the definition and the name
// binding of a value come from a single entry and cannot drift apart. The lists produce nothing
// until a macro is passed as X; this header passes one that declares the globals, and the source
// file passes others that define and bind them. Bind_Static_Attributes connects the globals to the
// script side, after which code simply reads the g_ variables. The two functions at the end work
// on the current values of some of them.
class Lua_Accessor;

// Each list entry: X(binder kind, C++ type, name, initial value). The global is g_<name>; the
// definition script sets it by name. Initial values that name other attributes are computed once
// at program start from those attributes' initial values.
#define TESSERY_ENTITY_STATIC_ATTRIBUTES(X) \
    X(Float, float, ledge_hook_radius, 0.8f) \
    X(Float, float, ladder_width, 1.0f) \
    X(Id, JQZ_ORVO::u32, turret_proto_id_rotating, 0xCB78F727u) \
    X(Id, JQZ_ORVO::u32, turret_proto_id_directed, 0x7EFF49B2u) \
    X(Id, JQZ_ORVO::u32, turret_proto_id_half_circle, 0x6E830469u) \
    X(Id, JQZ_ORVO::u32, turret_proto_id_circle, 0xE46F01A2u) \
    X(Float, float, turret_default_shoot_interval, 1.0f) \
    X(Float, float, turret_default_detect_radius, 10.0f) \
    X(Float, float, turret_prepare_time_offset, 0.5f) \
    X(Id, JQZ_ORVO::u32, door_default_proto_id, 0x4321C9E0u) \
    X(Id, JQZ_ORVO::u32, platform_default_proto_id, 0xCC8B9DB7u) \
    X(Id, JQZ_ORVO::u32, platform_fad_default_proto_id, 0x43396A4Bu) \
    X(Id, JQZ_ORVO::u32, platform_fal_default_proto_id, 0x2089CC69u) \
    X(Id, JQZ_ORVO::u32, platform_fadi_default_proto_id, 0x3FC0B69Cu) \
    X(Id, JQZ_ORVO::u32, platform_fali_default_proto_id, 0x08F2BFA0u) \
    X(Id, JQZ_ORVO::u32, platform_fpd_default_proto_id, 0xD9A59A59u) \
    X(Id, JQZ_ORVO::u32, platform_fpl_default_proto_id, 0xB69E79FFu) \
    X(Float, float, platform_default_view_radius, -1.0f) \
    X(Float, float, platform_default_rewind_delay, 0.0f) \
    X(Float, float, health_collectible_pickup_lifetime, 5.0f) \
    X(Float, float, small_coin_pickup_lifetime, 8.0f) \
    X(Float, float, multiplier_pickup_lifetime, 10.0f) \
    X(Float, float, small_coin_pickup_scale, 0.65f) \
    X(Id, JQZ_ORVO::u32, coin_pickup_amount_small, 10u) \
    X(Id, JQZ_ORVO::u32, coin_pickup_amount_normal, 100u) \
    X(Float, float, enemy_large_coin_drop_rate, 0.1f) \
    X(Id, JQZ_ORVO::u32, large_vase_small_coin_count, 18u) \
    X(Id, JQZ_ORVO::u32, large_vase_large_coin_count, 2u) \
    X(Id, JQZ_ORVO::u32, launchpad_default_proto_id, 0xBB4BB37Bu) \
    X(Id, JQZ_ORVO::u32, launchpad_light_proto_id, 0xA7A73B78u) \
    X(Id, JQZ_ORVO::u32, launchpad_dark_proto_id, 0xB93D3275u) \
    X(Float, float, launchpad_radius, 1.5f) \
    X(Id, JQZ_ORVO::u32, switch_default_proto_id, 0x2ACBE473u) \
    X(Id, JQZ_ORVO::u32, switch_stomp_default_proto_id, 0x05979602u) \
    X(Id, JQZ_ORVO::u32, switch_stomp_lightshaft_proto_id, 0x5D7007CEu) \
    X(Id, JQZ_ORVO::u32, switch_stomp_lightshaft_blend_anim_id, JQZ_Core_Dec_2005::Generate_MiniMD5("objects_switch_stomp_lightshaft")) \
    X(Id, JQZ_ORVO::u32, spikes_dynamic_default_proto_id, JQZ_Core_Dec_2005::Generate_MiniMD5("objects_spikes_dynamic")) \
    X(Id, JQZ_ORVO::u32, spikes_dynamic_light_proto_id, JQZ_Core_Dec_2005::Generate_MiniMD5("objects_spikes_dynamic_light")) \
    X(Id, JQZ_ORVO::u32, spikes_dynamic_dark_proto_id, JQZ_Core_Dec_2005::Generate_MiniMD5("objects_spikes_dynamic_dark")) \
    X(Float, float, spikes_dynamic_shake_radius, 0.1f) \
    X(Float, float, spikes_dynamic_shake_duration, 0.8f) \
    X(Int, JQZ_ORVO::s32, spikes_dynamic_shake_count, 8) \
    X(Float, float, spikes_wave_spike_width, 1.2f) \
    X(Float, float, spikes_wave_height, 3.0f) \
    X(Float, float, spikes_wave_time, 0.07f) \
    X(Float, float, spikes_wave_up_time, 0.15f) \
    X(Float, float, spikes_wave_down_time, 0.35f) \
    X(Float, float, spikes_wave_y_offset, -4.0f) \
    X(Id, JQZ_ORVO::u32, spikes_wave_max_spikes, 10u) \
    X(Float, float, spikes_wave_scale, 2.0f) \
    X(Float, float, spikes_wave_min_angle, 5.0f) \
    X(Float, float, spikes_wave_max_angle, 25.0f) \
    X(Float, float, spikes_wave_hit_box_multiplier_x, 0.6f) \
    X(Float, float, spikes_wave_hit_box_multiplier_y, 0.8f) \
    X(Id, JQZ_ORVO::u32, button_default_proto_id, JQZ_Core_Dec_2005::Generate_MiniMD5("objects_button")) \
    X(Id, JQZ_ORVO::u32, button_light_proto_id, JQZ_Core_Dec_2005::Generate_MiniMD5("objects_button_light")) \
    X(Id, JQZ_ORVO::u32, button_dark_proto_id, JQZ_Core_Dec_2005::Generate_MiniMD5("objects_button_dark")) \
    X(Id, JQZ_ORVO::u32, checkpoint_default_proto_id, 0x720B1BD5u) \
    X(Id, JQZ_ORVO::u32, teleporter_default_proto_id, 0xD326233Fu) \
    X(Id, JQZ_ORVO::u32, challenge_goal_default_proto_id, 0xEC19E2E9u) \
    X(Id, JQZ_ORVO::u32, challenge_teleporter_default_proto_id, 0x8BCC0E37u) \
    X(Id, JQZ_ORVO::u32, collectable_small_coin_proto_id, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_small_coin_collect_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_small_coin_collect_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_small_coin_normal_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_small_coin_looping_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_coin_proto_id, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_coin_collect_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_coin_collect_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_coin_normal_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_coin_looping_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_multiplier_proto_id, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_multiplier_collect_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_multiplier_collect_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_multiplier_normal_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_multiplier_looping_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_health_pack_proto_id, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_health_pack_collect_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_health_pack_collect_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_health_pack_normal_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_health_pack_looping_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_flow_pickup_proto_id, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_flow_pickup_collect_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_flow_pickup_collect_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_flow_pickup_normal_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_flow_pickup_looping_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_meta_proto_id, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_meta_collect_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_meta_collect_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_meta_normal_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_meta_looping_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_golem_proto_id, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_golem_collect_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_golem_collect_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_golem_normal_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_golem_looping_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_shaman_proto_id, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_shaman_collect_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_shaman_collect_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_shaman_normal_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_shaman_looping_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_spider_proto_id, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_spider_collect_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_spider_collect_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_spider_normal_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_spider_looping_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_dragon_proto_id, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_dragon_collect_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_dragon_collect_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_dragon_normal_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_dragon_looping_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_chaos_proto_id, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_chaos_collect_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_chaos_collect_sfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_chaos_normal_pfx, 0u) \
    X(Id, JQZ_ORVO::u32, collectable_boss_key_chaos_looping_sfx, 0u) \
    X(Float, float, collectable_radius, 0.0f) \
    X(Id, JQZ_ORVO::u32, broken_heart_coins, 5u) \
    X(Id, JQZ_ORVO::u32, breakable_default_proto_id, 0xB10DCDB4u) \
    X(Id, JQZ_ORVO::u32, breakable_floor_default_proto_id, 0x4F58EDA3u) \
    X(Id, JQZ_ORVO::u32, transition_default_proto_id, 0x7B1659C3u) \
    X(Float, float, transition_trigger_width, 0.0f) \
    X(Float, float, transition_offset_y, 0.3f) \
    X(Float, float, transition_entry_extra, 0.0f) \
    X(Float, float, transition_open_width, 4.0f) \
    X(Float, float, transition_delay_in, 0.0f) \
    X(Id, JQZ_ORVO::u32, shrine_health_default_proto_id, 0x2353A099u) \
    X(Id, JQZ_ORVO::u32, shrine_flow_default_proto_id, 0x3E67EE21u) \
    X(Float, float, shrine_interval, 1.5f) \
    X(Float, float, shaman_platform_offset, -50.0f) \
    X(Float, float, shaman_scroll_speed_multiplier, 1.5f) \
    X(Float, float, boulder_speed, 15.0f) \
    X(Float, float, bomb_damage, 9.0f) \
    X(Float, float, bomb_attack_impulse_power, 8.0f) \
    X(Id, JQZ_ORVO::u32, debug_spawn_barrage_id, JQZ_Core_Dec_2005::Generate_MiniMD5("debug_spawn_barrage")) \
    X(Float, float, generator_default_view_radius, 0.0f) \
    X(Float, float, default_entity_flow_swap_freq, 1.0f) \
    X(Id, JQZ_ORVO::u32, hidden_area_default_proto_id, 0x6013D04Fu)

// Order matters here: an entry computed from another has to stand below it, or its source is
// neither declared nor set when it is defined. With the initial values, input_dead_zone_upper is
// 0.35 * 1.1 = 0.385, run_speed_base is 11 * 0.2 = 2.2 and ledge_hook_height_ofs is 1.8 * 1.2 =
// 2.16. Changing run_speed_max by name later leaves run_speed_base, ground_slide_vel, hit_vel_x
// and wall_jump_vel_x as they were, so these need setting too. Each entry except the last must end
// in a backslash with nothing after it, or the list breaks off there.
#define TESSERY_PLAYER_STATIC_ATTRIBUTES(X) \
    X(Float, float, input_action_zone, 0.8f) \
    X(Float, float, input_dead_zone, 0.35f) \
    X(Float, float, input_trigger_dead_zone, 0.35f) \
    X(Float, float, walking_input_y_slide, 0.0f) \
    X(Float, float, gnd_stomp_input_x_change_dir, 0.0f) \
    X(Float, float, input_dead_zone_upper, g_input_dead_zone * 1.1f) \
    X(Float, float, input_dead_zone_lower, g_input_dead_zone * 0.9f) \
    X(Float, float, input_y_walk_to_crouch, 0.65f) \
    X(Float, float, input_y_walk_to_slide, 0.55f) \
    X(Float, float, input_zone_stomp, 0.8f) \
    X(Float, float, input_zone_crouch, 0.6f) \
    X(Float, float, input_zone_start_run_x, 0.4f) \
    X(Float, float, input_zone_start_run_vec, 0.85f) \
    X(Float, float, turn_speed_base, 6.5f) \
    X(Float, float, random_idle_anim_play_freq, 5.0f) \
    X(Float, float, player_health_start, 3.0f) \
    X(Float, float, player_health_max, 8.0f) \
    X(Float, float, player_health_upgrade_inc, 1.0f) \
    X(Float, float, player_health_pickup, 1.0f) \
    X(Float, float, health_drop_rate_health_1, 0.15f) \
    X(Float, float, health_drop_rate_health_2, 0.1f) \
    X(Float, float, health_drop_rate_normal, 0.05f) \
    X(Float, float, player_flow_power_start, 1.0f) \
    X(Float, float, player_flow_power_max, 10.0f) \
    X(Float, float, player_flow_power_upgrade, 1.0f) \
    X(Float, float, player_flow_pickup, 0.05f) \
    X(Float, float, resurrect_chance_duration, 0.5f) \
    X(Float, float, resurrect_chance_duration_network, 30.0f) \
    X(Float, float, coop_flow_disable_radius, 30.0f) \
    X(Float, float, coop_flow_disable_time, 2.0f) \
    X(Float, float, coop_resurrect_radius, 5.0f) \
    X(Bool, bool, spikes_limit_movement, true) \
    X(Float, float, flow_absorb_emission_decay, 1.2f) \
    X(Float, float, player_width, 0.7f) \
    X(Float, float, player_height, 1.8f) \
    X(Float, float, collision_width, 0.35f) \
    X(Float, float, collision_height, 1.5f) \
    X(Float, float, default_inv_length, 1.5f) \
    X(Float, float, inv_flash_time, 0.032f) \
    X(Float, float, attack_sword_scale, 0.8f) \
    X(Float, float, gravity, -40.2f) \
    X(Float, float, fall_speed_max, -40.0f) \
    X(Float, float, ladder_climb_speed_max, 5.0f) \
    X(Float, float, ladder_grab_timeout, 0.2f) \
    X(Float, float, ledge_hook_height_ofs, g_player_height * 1.2f) \
    X(Float, float, ledge_hook_grab_timeout, 0.5f) \
    X(Float, float, jump_velocity, 18.8f) \
    X(Float, float, jump_slow_down_rate, 0.13f) \
    X(Float, float, jump_normal_timeout, 0.25f) \
    X(Float, float, jump_threshold_timeout, 0.12f) \
    X(Float, float, run_speed_max, 11.0f) \
    X(Float, float, run_speed_base, g_run_speed_max * 0.2f) \
    X(Float, float, ground_slide_vel, g_run_speed_max) \
    X(Float, float, ground_stomp_land_width, 3.8f) \
    X(Float, float, ground_stomp_land_width_focus, 6.0f) \
    X(Float, float, hit_vel_x, g_run_speed_max * 0.4f) \
    X(Float, float, hit_vel_y, g_jump_velocity * 0.7f) \
    X(Float, float, wall_jump_vel_x, g_run_speed_max) \
    X(Float, float, wall_jump_vel_y, g_jump_velocity) \
    X(Float, float, wall_jump_attach_fall_rate, g_gravity * 0.1f) \
    X(Id, JQZ_ORVO::u32, score_combo_hit_aligned, 100u) \
    X(Id, JQZ_ORVO::u32, score_combo_hit_boss, 500u) \
    X(Id, JQZ_ORVO::u32, score_dec_player_hit, 1000u) \
    X(Bool, bool, score_dec_apply_mult, false) \
    X(Bool, bool, score_hit_points_of_shame, true) \
    X(Float, float, sword_attack_damage, 1.0f) \
    X(Float, float, special_atk_cost_smite, 1.0f) \
    X(Float, float, special_atk_cost_bullet_absorb, 1.0f) \
    X(Float, float, special_atk_cost_beam, 1.0f) \
    X(Id, JQZ_ORVO::u32, multiplier_add_per_level, 2u) \
    X(Float, float, bullet_shield_scale, 1.1f) \
    X(Float, float, charge_attack_damage, 1.0f) \
    X(Float, float, charge_attack_length, 1.0f) \
    X(Float, float, charge_attack_col_height, 3.6f) \
    X(Float, float, charge_attack_col_width, 3.25f) \
    X(Float, float, beam_attack_fire_move_rate, 0.1f) \
    X(Float, float, beam_attack_prep_time, 1.0f) \
    X(Float, float, beam_attack_duration, 4.0f) \
    X(Float, float, beam_attack_dmg_normal, 1.0f) \
    X(Float, float, bullet_absorb_radius, 7.0f) \
    X(Float, float, special_dmg_smite, 1.0f) \
    X(Float, float, special_dmg_bullet_shield, 1.0f) \
    X(Float, float, special_dmg_beam, 1.0f) \
    X(Float, float, bullet_deflect_radius_normal, 1.0f) \
    X(Float, float, player_attack_physical_power, 5.0f) \
    X(Float, float, player_attack_special_power_mul, 2.0f) \
    X(Float, float, player_spawn_offset, 1.0f)
// The kind and the initial value are dropped, so a file that includes this header sees neither and
// needs no declaration of Generate_MiniMD5 for the entries that hash a name. The source file that
// defines the globals does need it. Since kind and type are separate columns, they must be kept in
// agreement by hand: the type shapes the variable, while the kind picks the Add_ method that
// receives its address.
#define TESSERY_DECLARE_STATIC_ATTRIBUTE(kind, type, name, initial) extern type g_##name;
// A new entry in either list is declared here, defined and bound without further code. Its name
// must be unique across both lists, because they share the g_ prefix and one global scope. The
// name is also what gets hashed for the binding, so renaming an entry changes the name under which
// scripts reach it. Initialisers of globals in other source files should not read the computed
// values, as C++ fixes no order between files for values set at run time.
TESSERY_ENTITY_STATIC_ATTRIBUTES(TESSERY_DECLARE_STATIC_ATTRIBUTE)
TESSERY_PLAYER_STATIC_ATTRIBUTES(TESSERY_DECLARE_STATIC_ATTRIBUTE)
#undef TESSERY_DECLARE_STATIC_ATTRIBUTE

/// Binds every entity attribute into entity_map and every player attribute into player_map, each
/// in list order (the maps are not cleared first).
void Bind_Static_Attributes(Lua_Accessor& entity_map, Lua_Accessor& player_map);

/// How far past half a body an arriving player at least stops beyond the box in which a gate
/// counts the players before it, when the game variables leave too little.
constexpr float Gate_Entry_Clearance = 0.025f;

/// Arriving players stop past a gate's counting box by "transition_entry_extra", and their body
/// reaches half "collision_width" back from there: with no more than that they stand in the box and
/// the gate opens for them as they arrive. Such a value is refused with an error and the entry extra
/// raised to half the collision width and Gate_Entry_Clearance more. True when the values were sound.
bool Check_Gate_Entry_Margin();

/// The factor on the health packs' drop rate for players of these healths: the highest of the
/// drop rates for health 1, health 2 and more.
float Health_Drop_Factor(const float* healths, JQZ_ORVO::u32 count);
