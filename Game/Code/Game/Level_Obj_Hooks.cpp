// Level_Obj_Hooks: level objects' questions answered from the players and the HUD of the level.
#include "Game/Level_Obj_Hooks.h"

#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"

using namespace JQZ_ORVO;

// Answers level objects' questions by reading the level's services at each call, so nothing is
// cached here. Player questions first turn an index into a Player_Actor and fail with false when
// there is none; tip requests are dropped without a HUD or with a negative id.
bool Level_Obj_Hooks::Is_Story()
{
    return m_level.story;
}

Player_Actor* Level_Obj_Hooks::Local_Player(u32 index) const
{
    const Player_Manager* players = Level_Players(&m_level);
    if (players == nullptr)
        return nullptr;
    if (index == 0)
        return players->Get_Local_Player();
    if (index != 1)
        return nullptr;
    // The other player counts only when it is local: with a remote partner index 1 gives null,
    // just as index 2 does above.
    Player_Actor* other = players->Get_Other_Player();
    return other != nullptr && other->Is_Local_Player() ? other : nullptr;
}

bool Level_Obj_Hooks::Get_Local_Player_Box(u32 index, AA_Box_2D& out)
{
    Player_Actor* player = Local_Player(index);
    if (player == nullptr)
        return false;
    // A false return leaves out untouched.
    out = player->Get_Collision_Box();
    return true;
}

bool Level_Obj_Hooks::Mark_Collected(u32 index, s32 tutorial_id)
{
    Player_Actor* player = Local_Player(index);
    // A negative id is refused before the cast, which would turn -1 into 4294967295.
    return player != nullptr && tutorial_id >= 0 && player->Mark_Collected(static_cast<u32>(tutorial_id));
}

bool Level_Obj_Hooks::Mark_Player_Collected(u32 player_index, s32 bit)
{
    const Player_Manager* players = Level_Players(&m_level);
    // Here the index goes straight to Get_Player, with no test that the player is local.
    Player_Actor* player = players != nullptr ? players->Get_Player(player_index) : nullptr;
    return player != nullptr && bit >= 0 && player->Mark_Collected(static_cast<u32>(bit));
}

void Level_Obj_Hooks::Queue_Tip_Id(s32 tip_id)
{
    if (m_level.hud != nullptr && tip_id >= 0)
        m_level.hud->Queue_Tip_Id(static_cast<u32>(tip_id));
}

void Level_Obj_Hooks::Show_Tip(s32 tip_id)
{
    if (m_level.hud != nullptr && tip_id >= 0)
        m_level.hud->Show_Tip(static_cast<u32>(tip_id), 0xFF);
}
