// Player_Progression: the record of a new character.
#include "Game/Entities/Player/Player_Progression.h"

#include "Game/Entities/Actors/Static_Attributes.h"

#include <cstring>

Player_Progression Player_Progression::Make_Default()
{
    Player_Progression record;
    std::memset(&record, 0, sizeof(record));
    // The mask alone grants nothing: m_abilities stays 0 from the memset, so the effective
    // abilities are 0 & 0xFFFF = 0 until some are owned.
    record.m_abilities_enabled = Player_Ability::all_enabled;
    record.m_health = g_player_health_start;
    record.m_health_max = g_player_health_start;
    record.m_flow_max = g_player_flow_power_start;
    return record;
}
