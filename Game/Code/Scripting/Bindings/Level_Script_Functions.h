// Level script functions: the constants and functions a level's gameplay script may call.
#pragma once

#include "Game/Entities/Core/Level_Script_Host.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

class Game_Manager;
struct Level_Services;

/// The game that runs the level of the instance (see Script_Level; null: none, as for a level of a
/// tool or a test).
Game_Manager* Script_Game(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);

/// Registers the game-state constants and the audio, flow, camera, player, entity, enemy and HUD
/// functions.
void Register_Level_Script_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
/// The functions that move both in-game cameras.
void Register_Level_Camera_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
/// The functions that act on the players.
void Register_Level_Player_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
