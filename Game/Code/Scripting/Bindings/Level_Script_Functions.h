// Level script functions: the constants and functions a level's gameplay script may call.
#pragma once

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

class Game_Manager;
struct Level_Services;

/// A script instance that runs a level's scripts: it lends their functions the level they act on.
class Level_Script_Host {
public:
    virtual ~Level_Script_Host() = default;
    /// The level (null while there is none).
    virtual Level_Services* Get_Script_Level() const = 0;
};

/// The level of the instance that runs the calling function (null: it runs none).
Level_Services* Script_Level(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
/// The game that runs that level (null: none, as for a level of a tool or a test).
Game_Manager* Script_Game(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);

/// Registers the game-state constants and the audio, flow, camera, player, entity, enemy and HUD
/// functions.
void Register_Level_Script_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
/// The functions that move both in-game cameras.
void Register_Level_Camera_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
/// The functions that act on the players.
void Register_Level_Player_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
