// Defaults of the saved records; the savepoints' level names give the world status its entries.
#include "System/Save_Game_Records.h"

#include "Core/MiniMD5.h"

using namespace JQZ_ORVO;

namespace {

// The levels of the savepoints, in the fixed order of the world status entries.
const char* const g_savepoint_levels[World_Status::Savepoint_Count] = {
    "levels.ch0_hub2",     "levels.ch1_jungle1", "levels.ch1_jungle3",   "levels.ch1_jungle4",
    "levels.ch2_under2",   "levels.ch2_under3",  "levels.ch2_under4",    "levels.ch2_under5",
    "levels.ch4_grove3",   "levels.ch4_grove5",  "levels.ch4_grove1",    "levels.ch5_sky2",
    "levels.ch5_sky1",     "levels.ch5_sky6",    "levels.ch6_eternal1b", "levels.ch6_eternal3",
    "levels.boss_room_05",
};

void Put_F32(u8* at, float value) { std::memcpy(at, &value, 4); }

} // namespace

Player_Progress Player_Progress::Make_Default()
{
    Player_Progress p;
    std::memset(&p, 0, sizeof(p));
    Put_F32(p.m_bytes + 4, 3.0f);
    Put_F32(p.m_bytes + 8, 1.0f);
    const u32 mask = 0x0000FFFF;
    std::memcpy(p.m_bytes + 112, &mask, 4);
    Put_F32(p.m_bytes + 116, 3.0f);
    return p;
}

World_Status World_Status::Make_Default()
{
    World_Status status;
    std::memset(&status, 0, sizeof(status));
    for (u32 i = 0; i < Savepoint_Count; ++i)
        status.m_entries[i].m_level_id = JQZ_Core_Dec_2005::Generate_MiniMD5(g_savepoint_levels[i]);
    return status;
}
