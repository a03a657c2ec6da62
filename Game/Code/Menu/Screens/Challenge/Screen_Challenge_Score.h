// The challenge result's figures: score numbers as the screens write them, the summary of a result
// and what its leaderboard upload sends.
#pragma once

#include "Base/Types.h"
#include "Game/World/Game_Events.h"

#include <cstddef>

/// value with its sign ("-" when negative, "+" otherwise only when show_plus) and its digits in
/// groups of three, the highest without leading zeros; digits above the fourth group are dropped.
const char* Format_Score_Number(char* buffer, std::size_t size, JQZ_ORVO::s64 value, bool show_plus);

/// What the end screen shows of one result.
struct Challenge_Score_Summary {
    JQZ_ORVO::s32 target_seconds = 0;
    JQZ_ORVO::s32 your_seconds = 0;
    JQZ_ORVO::s32 remaining_seconds = 0; ///< negative when over time
    JQZ_ORVO::s64 time_bonus = 0;
    JQZ_ORVO::s32 multiplier = 0;
    JQZ_ORVO::s64 level_score = 0;
    JQZ_ORVO::s64 total_score = 0; ///< never negative
    Challenge_Result result = {};
};

/// The summary of result: the time bonus is the remaining seconds (none when over time) times the
/// larger multiplier times 1000.
void Make_Challenge_Score_Summary(const Challenge_Result& result, Challenge_Score_Summary& out);

/// Boards a challenge uploads to: five challenge rooms, five arcade chapters alone, five together.
constexpr JQZ_ORVO::s32 Challenge_Board_Count = 15;
/// The board of a result: index 0 to 4 within the challenge rooms (arcade false) or the arcade
/// chapters alone or in co-op; -1 (logged) for an index outside 0 to 4.
JQZ_ORVO::s32 Get_Challenge_Board(bool arcade, bool coop, JQZ_ORVO::s32 index);
/// The score a board takes for total: boards hold signed 32-bit scores, so a larger total is sent
/// as the largest score they hold, a negative one as 0.
JQZ_ORVO::s32 Get_Challenge_Board_Score(JQZ_ORVO::s64 total);
