// Player_Anim_Names: the table of the player's animation names and its registration.
#include "Game/Entities/Player/Player_Anim_Names.h"

#include "Game/Entities/Actors/Anim_Name_Table.h"

// Lists the strings that game code and the player's animation script have in common, and hands
// them to Anim_Name_Table so that they are known there. Three groups share one flat array: inputs,
// the values those inputs take, and script functions. Code elsewhere, such as the attack handler,
// hashes the same spellings itself, so a name changed here must change there too. The header's
// extern declarations are needed by these definitions, since a namespace-scope const would
// otherwise be local to this source.
const char* const g_player_anim_names[] = {
    // Inputs.
    "player_state", "player_action", "anim_state", "anim_index", "anim_speed", "blend_time", "player_vel_x",
    "player_vel_y", "frame_index", "beam_frame_idx", "midair_dash_state", "hit_state", "ledge_state", "ladder_state",
    "special_attack_type", "facing_dir", "idle_anim_freq",
    // Values.
    "none", "action_none", "action_attack", "action_attack_special", "action_hit", "action_dying",
    "action_dying_midair", "action_hang_ledge", "action_grab_ladder", "action_attach_wall", "healing", "upgrading",
    "state_on_ground", "state_midair", "facing_left", "facing_right", "standing_normal", "standing_injured",
    "standing_ledge", "walking_start", "walking_normal", "running_start", "running_normal", "stopping_normal",
    "stopping_slow", "stopping_ledge_low", "stopping_ledge_high", "stopping_wall", "stopping_crouch", "crouching",
    "pushing_wall_start", "pushing_wall", "stand_from_push_wall", "jump_jumping", "jump_squashing", "falling_jump",
    "falling_normal", "falling_fast", "falling_very_fast", "falling_ethereal", "landing_soft", "landing_fast",
    "landing_ethereal", "ground_sliding", "midair_dash_prep", "midair_dash", "wall_jumping", "wall_attach_lol",
    "hit_front", "hit_back", "hit_knockback", "prep_normal", "prep_wall", "hanging_normal", "hanging_wall",
    "climbing_normal", "climbing_normal_feet", "climbing_fast", "climbing", "sliding", "on_top", "hanging",
    "special_bullet_charge", "special_bullet_fail", "special_bullet_explode", "special_beam_charge",
    "special_beam_charge_air", "special_beam_fire", "special_beam_fire_air",
    // Functions the player posts.
    "event_attack_slash_1", "event_attack_slash_2", "event_attack_slash_3", "event_attack_uppercut",
    "event_attack_smite", "event_attack_charged", "event_hit_reaction",
};

// Computed from the array itself, so a name added above is counted without further edits. This
// works only where the full array is visible, which is why other sources get the count as a
// variable.
const JQZ_ORVO::u32 g_player_anim_name_count = sizeof(g_player_anim_names) / sizeof(g_player_anim_names[0]);

void Register_Player_Anim_Names()
{
    // The initialiser of a function-local static runs on the first call only, which makes repeated
    // calls harmless.
    static const bool registered = Anim_Name_Table::Register_All(g_player_anim_names, g_player_anim_name_count);
    (void)registered;
}
