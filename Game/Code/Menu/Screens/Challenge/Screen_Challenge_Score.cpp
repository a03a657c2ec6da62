// The challenge result's figures.
#include "Menu/Screens/Challenge/Screen_Challenge_Score.h"

#include "Core/Log.h"

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace JQZ_ORVO;

// Turns a raw challenge result into the figures shown and uploaded. Make_Challenge_Score_Summary
// derives times, bonus and total, Get_Challenge_Board and Get_Challenge_Board_Score give the
// target board and a score that fits it, and Format_Score_Number writes numbers as text. The
// functions share no state.
const char* Format_Score_Number(char* buffer, std::size_t size, s64 value, bool show_plus)
{
    if (buffer == nullptr || size == 0)
        return "";
    const char* sign = value < 0 ? "-" : show_plus ? "+" : "";
    // The magnitude as unsigned, so that the most negative value has one too.
    u64 magnitude = value < 0 ? u64(0) - u64(value) : u64(value);
    // Groups below the highest are padded to three digits, so 5042 is written as 5 and 042, not 5
    // and 42.
    const int g0 = int(magnitude % 1000);
    const int g1 = int(magnitude / 1000 % 1000);
    const int g2 = int(magnitude / 1000000 % 1000);
    const int g3 = int(magnitude / 1000000000 % 1000);
    const char* sep = "";
    if (g3 != 0)
        std::snprintf(buffer, size, "%s%d%s%03d%s%03d%s%03d", sign, g3, sep, g2, sep, g1, sep, g0);
    else if (g2 != 0)
        std::snprintf(buffer, size, "%s%d%s%03d%s%03d", sign, g2, sep, g1, sep, g0);
    else if (g1 != 0)
        std::snprintf(buffer, size, "%s%d%s%03d", sign, g1, sep, g0);
    else
        std::snprintf(buffer, size, "%s%d", sign, g0);
    return buffer;
}

void Make_Challenge_Score_Summary(const Challenge_Result& result, Challenge_Score_Summary& out)
{
    out = Challenge_Score_Summary();
    out.result = result;
    out.target_seconds = s32(result.m_room_time_limit);
    out.your_seconds = s32(result.m_level_time);
    out.remaining_seconds = out.target_seconds - out.your_seconds;
    out.multiplier = std::max(s32(result.m_multiplier[0]), s32(result.m_multiplier[1]));
    // Taken in 64 bits: a large multiplier would overflow a 32-bit product.
    out.time_bonus = s64(std::max(out.remaining_seconds, 0)) * out.multiplier * 1000;
    out.level_score = s64(result.m_score_sum);
    // With 45 seconds left, multiplier 3 and level score 2000 this is 135000 + 2000 = 137000.
    out.total_score = std::max<s64>(out.time_bonus + out.level_score, 0);
}

s32 Get_Challenge_Board(bool arcade, bool coop, s32 index)
{
    if (index < 0 || index > 4) {
        JQZ_LOG_ERROR("Challenge: no leaderboard for index %d", int(index));
        return -1;
    }
    // Index 2 gives board 2 for a challenge room, 7 for arcade alone and 12 for arcade in co-op.
    return (arcade ? (coop ? 10 : 5) : 0) + index;
}

s32 Get_Challenge_Board_Score(s64 total)
{
    // Clamped before narrowing, so 3000000000 becomes 2147483647 and does not wrap.
    return s32(std::clamp<s64>(total, 0, std::numeric_limits<s32>::max()));
}
