// Player_Meeting_Log: a line in the log when a player meets a level object (touches, uses or strikes
// it), so that a recorded play's console tells which kinds of object it met.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"

class Entity_Base;
struct Level_Services;

/// "<kind> 0x<obj id>: met by player <index> (<how>)"; kind is the name the level scripts create
/// the object by.
void Log_Player_Meeting(const char* kind, JQZ_ORVO::u32 obj_id, JQZ_ORVO::u32 player, const char* how);

/// The meeting line of one object, written once for each player.
class Player_Meeting_Log {
public:
    explicit Player_Meeting_Log(const char* kind) : m_kind(kind) {}

    void Met(JQZ_ORVO::u32 obj_id, JQZ_ORVO::u32 player, const char* how);
    /// Each living player whose collision box overlaps the owner's, or who stands on it.
    void Check_Touch(Entity_Base& owner, const Level_Services* level, const char* how);
    /// Each living player whose collision box overlaps box.
    void Check_Box(const JQZ_ORVO::AA_Box_2D& box, JQZ_ORVO::u32 obj_id, const Level_Services* level, const char* how);
    /// The attacker of a hit when it is a player (a player's attacker id is its index).
    void Check_Hit(JQZ_ORVO::u32 obj_id, JQZ_ORVO::s32 attacker_id, const Level_Services* level, const char* how);

private:
    const char* m_kind;
    /// Bit i: player i's line is written. Only the log reads it: no part of the game's state.
    JQZ_ORVO::u8 m_logged = 0;
};
