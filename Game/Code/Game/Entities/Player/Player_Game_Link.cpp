// The players' view of the running game.
#include "Game/Entities/Player/Player_Game_Link.h"

#include "Game/Game_Manager.h"
#include "Network/Network.h"

namespace Player_Game_Link {

// With no manager the null test answers true here and false in the two flags below, so story, no
// cutscene and no co-op hold together.
bool Is_Story()
{
    const Game_Manager* game = Game_Manager::Get();
    return game == nullptr || game->Is_Story();
}

bool Is_Cutscene_Active()
{
    const Game_Manager* game = Game_Manager::Get();
    return game != nullptr && game->Is_Cutscene_Active();
}

bool Is_Coop()
{
    const Game_Manager* game = Game_Manager::Get();
    return game != nullptr && game->Is_Coop_Game();
}

bool Is_Host() { return Is_Network_Host(); }

bool Is_Client()
{
    const Network* network = Get_Network();
    return network != nullptr && network->Is_Client();
}

// Null comes back whenever no manager exists, so a caller must test the pointer before it draws;
// the score getter below keeps the same rule.
Hud_Overlay* Get_Hud()
{
    Game_Manager* game = Game_Manager::Get();
    return game != nullptr ? game->Get_Hud_Overlay() : nullptr;
}

Arcade_Score* Get_Arcade_Score()
{
    Game_Manager* game = Game_Manager::Get();
    return game != nullptr ? game->Get_Arcade_Score() : nullptr;
}

} // namespace Player_Game_Link
