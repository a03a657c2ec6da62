// The game's root object: sets the logic rate and runs each step; quits when asked.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Engine/Game_Logic.h"

/// The game logic; its parts join it as the game grows.
class Game_Logic_Impl : public JQZ_Ombrelite_Jul_2007::Game_Logic {
public:
    /// Sets the update rate to 60 steps per second (and so the frame cap).
    Game_Logic_Impl();

    void Update_Frame(float frame_seconds) override;
    void Update(float step_seconds) override;
    bool Is_Quit_Requested() override { return m_quit_requested; }
    void Request_Quit() override { m_quit_requested = true; }

private:
    bool m_quit_requested = false;
};

/// Makes the game logic (the runner's last creation).
void Create_Game_Logic(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Game_Logic>& out);
