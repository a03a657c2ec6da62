// Screen_Game: the menu screen under which a game runs.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "System/Save_Game_Records.h"

class Game_Manager;

/// Owns the running game: dispatches the system events and steps the game once per step, and
/// ends the game when it reports an error or asks to quit.
class Screen_Game {
public:
    Screen_Game(const Game_Session_Parameters& params, bool use_session_spawn);
    ~Screen_Game();
    /// One step; false once the game has ended.
    bool Update(float dt);
    Game_Manager* Get_Game() const { return m_game.Get(); }

private:
    JQZ_ORVO::Owner_Ptr<Game_Manager> m_game;
};
