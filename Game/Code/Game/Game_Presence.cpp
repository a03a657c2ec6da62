// Game_Presence: fills the presence record from the game manager.
#include "Game/Game_Presence.h"

#include "Game/Game_Manager.h"
#include "Network/Online_Presence.h"

void Publish_Playing_Presence(const Game_Manager& manager)
{
    // A game being built or torn down has no level to name.
    if (manager.Get_Level_Manager() == nullptr) {
        Set_Online_Presence(Online_Presence_Playing, nullptr);
        return;
    }
    Online_Presence_Game game;
    game.m_mode = manager.Is_Story()       ? Online_Presence_Game::mode_story
                  : manager.Is_Arcade()     ? Online_Presence_Game::mode_arcade
                  : manager.Is_Challenge()  ? Online_Presence_Game::mode_challenge
                                            : Online_Presence_Game::mode_other;
    game.m_coop = manager.Is_Coop_Game();
    game.m_level = manager.Get_Current_Level_Id();
    game.m_topology = manager.Get_World_Topology();
    Set_Online_Presence(Online_Presence_Playing, &game);
}
