// Game_Presentation: the user interface's maker of each running game's HUD and screen effects.
#pragma once

#include "Game/Session_Presentation.h"

struct Game_Context;

/// Registers in the context current at its construction; the games made there get the real HUD
/// and the shader effects.
class Game_Presentation final : public Session_Presentation {
public:
    Game_Presentation();
    ~Game_Presentation() override;
    Game_Presentation(const Game_Presentation&) = delete;
    Game_Presentation& operator=(const Game_Presentation&) = delete;

    void Create_Hud(JQZ_ORVO::Owner_Ptr<Session_Hud>& out, bool coop) override;
    void Create_Screen_Effects(JQZ_ORVO::Owner_Ptr<Session_Screen_Effects>& out) override;

private:
    Game_Context* m_context;
};
