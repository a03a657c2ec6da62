// Achievements_Tessery: what gameplay calls to unlock achievements and raise their statistics.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"

class Achievements;

/// The game's achievement indices (the platform's API names are in Achievements).
enum Achievement_Id : JQZ_ORVO::s32 {
    achievement_environmental_exterminator = 0,
    achievement_thats_teamwork = 1,
    achievement_survivor = 2,
    achievement_two_birds = 3,
    achievement_overkill = 4,
    achievement_untouchable = 5,
    achievement_dont_go_alone = 6,
    achievement_arcade_master = 7,
    achievement_enthusiast = 8,
    achievement_collector = 9,
    achievement_millionaire = 10,
    achievement_grand_master = 11,
};

/// Statistic indices.
enum Achievement_Stat_Id : JQZ_ORVO::s32 {
    achievement_stat_collectibles_found = 0,
    achievement_stat_money_collected = 1,
    /// The bosses' flag word: one bit per boss beaten (bits only ever get set, so raising it writes it).
    achievement_stat_boss_flags = 2,
};

/// The achievements for this application (its id from the platform); made once by the game root.
void Create_Achievements(JQZ_ORVO::Owner_Ptr<Achievements>& out);
/// Unlocks through the achievements object and logs what became of it; false when not unlocked now.
bool Unlock_Achievement(JQZ_ORVO::s32 index);
bool Is_Achievement_Unlocked(JQZ_ORVO::s32 index);
void Get_Achievement_Stat(JQZ_ORVO::s32 stat, JQZ_ORVO::s32* out);
void Set_Achievement_Stat_At_Least(JQZ_ORVO::s32 stat, JQZ_ORVO::s32 value);
