// Screen_Progress: the book's progress page, its ability table and the figures it shows.
#pragma once

#include "Base/Types.h"

#include <cstddef>

struct Player_Progression;

/// One row of the ability table: the ability's bit, its name text and its icon.
struct Progress_Ability {
    JQZ_ORVO::u32 bit;
    const char* name_text;
    const char* icon;
};
constexpr JQZ_ORVO::u32 Progress_Ability_Count = 11;
/// The eleven rows in page order.
const Progress_Ability* Get_Progress_Ability_Table();

/// Collectables in the whole world.
constexpr JQZ_ORVO::u32 World_Meta_Total = 42;
constexpr JQZ_ORVO::u32 World_Large_Coin_Total = 208;

/// What the page shows of the players and the level.
struct Progress_Figures {
    bool unlocked[Progress_Ability_Count] = {};
    JQZ_ORVO::u32 level_meta = 0, level_meta_total = 0;
    JQZ_ORVO::u32 level_coins = 0, level_coins_total = 0;
    JQZ_ORVO::u32 world_meta = 0, world_coins = 0; ///< both players' together
    JQZ_ORVO::u32 money = 0, total_money = 0;      ///< the local player's
};

/// The figures of the local player (and the other one in co-op, or null) with the level's counters
/// of collected and placed collectables by kind (12 entries each). An ability counts only when
/// both of the player's masks hold it.
void Get_Progress_Figures(const Player_Progression& local, const Player_Progression* other,
                          const JQZ_ORVO::u32* level_collected, const JQZ_ORVO::u32* level_total,
                          Progress_Figures& out);
/// seconds played as "h:mm:ss".
const char* Format_Time_Played(char* buffer, std::size_t size, float seconds);
