// Player_Anim_Names: every name the player's states hand its animation script.
#pragma once

#include "Base/Types.h"

/// The names of the player's animation inputs, their values and the script functions it posts.
extern const char* const g_player_anim_names[];
/// Entries of g_player_anim_names.
extern const JQZ_ORVO::u32 g_player_anim_name_count;

/// Makes the names known to the animation name table (once; later calls do nothing).
void Register_Player_Anim_Names();
