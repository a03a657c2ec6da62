// Ingame_Camera: follows the place where the level is entered.
#include "Game/Camera/Ingame_Camera.h"

#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Manager.h"

void Ingame_Camera::Update(float, const Player_Input_Frame&, JQZ_ORVO::u32)
{
    if (m_cutscene_mode)
        return;
    Game_Manager* game = Game_Manager::Get();
    const Player_Manager* players = game != nullptr ? game->Get_Player_Manager() : nullptr;
    if (players == nullptr)
        return;
    m_x = players->Get_Spawn_Pos().x;
    m_y = players->Get_Spawn_Pos().y;
}
