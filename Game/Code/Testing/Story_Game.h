// The session parameters of a new story game that starts in a level, as a new game from the menus
// makes them.
#pragma once

#include "Base/Types.h"
#include "System/Save_Game_Records.h"

#include <cstring>

/// A new story game starting in the level of that name id; a co-op one when asked.
inline Game_Session_Parameters New_Story_Game(JQZ_ORVO::u32 level, bool coop = false)
{
    Game_Session_Parameters p = Game_Session_Parameters::Make_Default();
    p.m_bytes[0] = coop ? 1 : 0;
    p.m_bytes[2] = 1; // a new game
    std::memcpy(p.m_bytes + 12, &level, 4);
    p.m_bytes[16] = 1; // starts in that level
    p.Set_Game_Mode(Game_Session_Parameters::Mode_Story);
    return p;
}
