// Level script functions: the constants and functions a level's gameplay script may call.
#pragma once

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

/// Registers the game-state constants and the audio, flow, camera, player, entity, enemy and HUD
/// functions.
void Register_Level_Script_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
/// The functions that move both in-game cameras.
void Register_Level_Camera_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
/// The functions that act on the players.
void Register_Level_Player_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
