// Screen_Game: the menu screen under which a game runs.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Menu/Menu_Screen.h"
#include "System/Save_Game_Records.h"

class Game_Manager;

/// Owns the running game: in every menu step, covered or not, dispatches the system events and
/// steps the game, and ends the game when it reports an error or asks to quit.
class Screen_Game : public Menu_Screen {
public:
    Screen_Game(const Game_Session_Parameters& params, bool use_session_spawn);
    ~Screen_Game() override;
    const char* Get_Name() const override { return "Screen_Game"; }
    /// Turns the story's end into the ending cinematic.
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Update_Post(float dt) override;
    Game_Manager* Get_Game() const { return m_game.Get(); }

private:
    JQZ_ORVO::Owner_Ptr<Game_Manager> m_game;
};
