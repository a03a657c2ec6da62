// Player_Meeting_Log: the log line of a player meeting a level object.
#include "Player_Meeting_Log.h"

#include "Core/Log.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

// Writes at most one line for each player through a Player_Meeting_Log, whichever way the player
// met the object. The three checks pick the players by touch, by box or by attacker id and hand
// them to Met, which drops repeats by the bits in m_logged and passes the rest on. The free
// function keeps no record, so calling it directly writes a line every time.
void Log_Player_Meeting(const char* kind, u32 obj_id, u32 player, const char* how)
{
    JQZ_LOG("%s 0x%08X: met by player %u (%s)", kind, obj_id, player, how);
}

void Player_Meeting_Log::Met(u32 obj_id, u32 player, const char* how)
{
    // The range test comes first, so the shift only ever picks bit 0 or bit 1; player 1 tests 1u
    // << 1 = 2.
    if (player > 1 || (m_logged & (1u << player)) != 0)
        return;
    m_logged = static_cast<JQZ_ORVO::u8>(m_logged | (1u << player));
    Log_Player_Meeting(m_kind, obj_id, player, how);
}

void Player_Meeting_Log::Check_Touch(Entity_Base& owner, const Level_Services* level, const char* how)
{
    const Player_Manager* players = Level_Players(level);
    // With both bits set (1 | 2 = 3) no line is left to write, so the scan is skipped.
    if (m_logged == 3 || players == nullptr)
        return;
    for (u32 i = 0; i < players->Get_Player_Count() && i < 2; ++i) {
        Player_Actor* player = players->Get_Player(i);
        if (player == nullptr || !player->Is_Alive())
            continue;
        // A player standing on a solid object rests on it without the boxes overlapping.
        if (player->Get_Object_Under() == &owner ||
            (owner.Has_Collision_Box() && player->Has_Collision_Box() && owner.Overlaps_Entity(player)))
            Met(owner.Get_Obj_Id(), i, how);
    }
}

void Player_Meeting_Log::Check_Box(const JQZ_ORVO::AA_Box_2D& box, u32 obj_id, const Level_Services* level,
                                   const char* how)
{
    const Player_Manager* players = Level_Players(level);
    if (m_logged == 3 || players == nullptr)
        return;
    for (u32 i = 0; i < players->Get_Player_Count() && i < 2; ++i) {
        Player_Actor* player = players->Get_Player(i);
        if (player == nullptr || !player->Is_Alive() || !player->Has_Collision_Box())
            continue;
        const JQZ_ORVO::AA_Box_2D own = player->Get_Collision_Box();
        // The comparisons are strict: boxes that only share an edge, such as max_x 2 against min_x
        // 2, do not meet.
        if (own.min_x < box.max_x && box.min_x < own.max_x && own.min_y < box.max_y && box.min_y < own.max_y)
            Met(obj_id, i, how);
    }
}

void Player_Meeting_Log::Check_Hit(u32 obj_id, s32 attacker_id, const Level_Services* level, const char* how)
{
    const Player_Manager* players = Level_Players(level);
    // Unlike the scans above, this does not ask whether the player lives; Met alone drops the
    // repeats.
    if (players != nullptr && attacker_id >= 0 && static_cast<u32>(attacker_id) < players->Get_Player_Count())
        Met(obj_id, static_cast<u32>(attacker_id), how);
}
