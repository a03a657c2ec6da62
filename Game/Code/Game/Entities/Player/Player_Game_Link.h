// What the players ask of the running game: its mode, the HUD, the score and the network role.
// Each answer has a sound default when no game runs (tests, tools): story play on one machine.
#pragma once

#include "Base/Types.h"

class Arcade_Score;
class Hud_Overlay;

namespace Player_Game_Link {
bool Is_Story();
bool Is_Cutscene_Active();
/// True in a game of two players.
bool Is_Coop();
/// True offline or on the machine that hosts the online game.
bool Is_Host();
/// True on the client of an online co-op game.
bool Is_Client();
Hud_Overlay* Get_Hud();
Arcade_Score* Get_Arcade_Score();
} // namespace Player_Game_Link
