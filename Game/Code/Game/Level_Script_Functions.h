// Level script functions: the constants and functions a level's gameplay script may call.
#pragma once

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

/// Registers the game-state constants and the flow, entity, player and HUD functions.
void Register_Level_Script_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
