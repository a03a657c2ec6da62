// Game_Presence: fills the presence record from the game manager.
#include "Game/Game_Presence.h"

#include "Game/Game_Manager.h"
#include "Game/World/World_Topology.h"
#include "Network/Session/Online_Presence.h"

using namespace JQZ_ORVO;

s32 Presence_Place_Text_Id(u32 mode, const World_Topology* topology, u32 level)
{
    if (topology == nullptr)
        return -1;
    if (mode == Online_Presence_Game::mode_challenge)
        return topology->Get_Level_Text_Id(level);
    // The chapter; in the boss rooms' group, the room's place in it.
    s32 index = World_Topology::Get_Group_Index(topology->Get_Level_Group_Id(level));
    if (index == 6)
        index = static_cast<s32>(topology->Get_Index_In_Group(level));
    return World_Topology::Get_Group_Text_Id(index);
}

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
    game.m_place_text_id =
        Presence_Place_Text_Id(game.m_mode, manager.Get_World_Topology(), manager.Get_Current_Level_Id());
    Set_Online_Presence(Online_Presence_Playing, &game);
}
