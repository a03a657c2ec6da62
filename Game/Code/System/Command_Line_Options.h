// The game's own command-line option values, read through small getters.
#pragma once

/// Set by "-norumble" / "-no_rumble": no rumble request has any effect.
extern bool g_option_no_rumble;

/// The no-rumble option.
bool Get_No_Rumble_Option();
