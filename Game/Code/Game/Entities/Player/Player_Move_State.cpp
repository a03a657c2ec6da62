// Player_Move_State: the names of the animation inputs and events that the states use.
#include "Game/Entities/Player/Player_Move_State.h"

#include "Core/MiniMD5.h"

using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Hashes the fixed animation names once, so that code using them can work with ready keys instead
// of strings. Each key depends on the exact spelling of its literal: a changed letter gives
// another key, which no longer matches data built from the old name. Anim_Names hands out the one
// shared table.
Player_Anim_Names::Player_Anim_Names()
    : player_state(Generate_MiniMD5("player_state")),
      player_action(Generate_MiniMD5("player_action")),
      anim_state(Generate_MiniMD5("anim_state")),
      anim_index(Generate_MiniMD5("anim_index")),
      anim_speed(Generate_MiniMD5("anim_speed")),
      blend_time(Generate_MiniMD5("blend_time")),
      player_vel_x(Generate_MiniMD5("player_vel_x")),
      midair_dash_state(Generate_MiniMD5("midair_dash_state")),
      none(Generate_MiniMD5("none")),
      action_none(Generate_MiniMD5("action_none")),
      state_on_ground(Generate_MiniMD5("state_on_ground")),
      state_midair(Generate_MiniMD5("state_midair")),
      anim_footstep(Generate_MiniMD5("anim_footstep")),
      event_walk_start_complete(Generate_MiniMD5("event_walk_start_complete")),
      event_stopped_complete(Generate_MiniMD5("event_stopped_complete")),
      anim_ledge_play_sound(Generate_MiniMD5("anim_ledge_play_sound")),
      event_stop_wall_complete(Generate_MiniMD5("event_stop_wall_complete")),
      event_jump_fall_complete(Generate_MiniMD5("event_jump_fall_complete")),
      event_normal_fall_complete(Generate_MiniMD5("event_normal_fall_complete")),
      anim_attack_start(Generate_MiniMD5("anim_attack_start")),
      event_land_complete(Generate_MiniMD5("event_land_complete")),
      anim_interrupt(Generate_MiniMD5("anim_interrupt")),
      event_stand_intro_done(Generate_MiniMD5("event_stand_intro_done")),
      event_hit_complete(Generate_MiniMD5("event_hit_complete")),
      hit_state(Generate_MiniMD5("hit_state")),
      action_hit(Generate_MiniMD5("action_hit")),
      action_dying(Generate_MiniMD5("action_dying")),
      action_dying_midair(Generate_MiniMD5("action_dying_midair")),
      action_attack(Generate_MiniMD5("action_attack")),
      healing(Generate_MiniMD5("healing")),
      event_attack_complete(Generate_MiniMD5("event_attack_complete")),
      event_healing_complete(Generate_MiniMD5("event_healing_complete"))
{
}

// Returns a reference to the same table on each call, so callers may keep it and must not free it.
const Player_Anim_Names& Anim_Names()
{
    // A function-local static is built on the first call, and since C++11 that is guarded against
    // concurrent first calls. It also makes the table usable from the constructors of other static
    // objects, whatever their order.
    static const Player_Anim_Names names;
    return names;
}
