// Running_Level_Resources: read from the game manager's level manager.
#include "Game/Running_Level_Resources.h"

#include "Game/Game_Manager.h"
#include "Game/Level_Manager.h"

const Level_Resources* Get_Running_Level_Resources()
{
    const Game_Manager* game = Game_Manager::Get();
    const Level_Manager* levels = game ? game->Get_Level_Manager() : nullptr;
    return levels ? levels->Get_Level_Resources() : nullptr;
}
