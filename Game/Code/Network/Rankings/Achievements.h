// Achievements: the twelve achievements and three statistics kept by the online platform.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "System/Game_Context.h"

/// Achievement indices 0 to 11 and statistic indices 0 to 2 map to the platform's API names.
class Achievements {
public:
    /// The current game context's achievements (null when none exists).
    static Achievements* Instance() { return Current_Game_Context().m_achievements; }

    static constexpr JQZ_ORVO::s32 Achievement_Count = 12;
    static constexpr JQZ_ORVO::s32 Stat_Count = 3;

    Achievements() = default;
    virtual ~Achievements() = default;

    /// Sets the achievement and stores the statistics with it; the store's result.
    virtual bool Unlock(JQZ_ORVO::s32 index, JQZ_ORVO::s32 unused) = 0;
    virtual bool Is_Unlocked(JQZ_ORVO::s32 index) = 0;
    /// Raises a statistic, never lowers it; stored with the next unlock.
    virtual void Set_Stat_At_Least(JQZ_ORVO::s32 stat, JQZ_ORVO::s32 value) = 0;
    /// The statistic (0 when it cannot be read).
    virtual void Get_Stat(JQZ_ORVO::s32 stat, JQZ_ORVO::s32* out) = 0;
    /// 0 constructed, 1 first request sent, 3 after Request_Stats.
    virtual JQZ_ORVO::s32 Get_State() = 0;
    /// -1: nothing marks the statistics as received.
    virtual JQZ_ORVO::s32 Get_Stats_Status() = 0;
    /// Asks for the stored statistics again.
    virtual void Request_Stats() = 0;

    /// API names; null outside the range.
    static const char* Get_Achievement_Api_Name(JQZ_ORVO::s32 index);
    static const char* Get_Stat_Api_Name(JQZ_ORVO::s32 stat);

private:
    // Registers in the game context current at construction; leaves it as it goes.
    Game_Context_Entry<Achievements> m_context_entry{&Game_Context::m_achievements, this};
};

/// The achievements on the online layer's current context, for the application game_id.
void Create_Achievements_Steam(JQZ_ORVO::Owner_Ptr<Achievements>& out, JQZ_ORVO::u64 game_id);
