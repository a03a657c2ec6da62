// Score_Text: groups of three taken from the magnitude, the top group without leading zeros.
#include "Util/Score_Text.h"

#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;

const char* Score_Text(char (&buffer)[32], s64 value, bool plus)
{
    // Negated as unsigned, because negating the lowest s64 as a signed value would overflow.
    const u64 magnitude = value < 0 ? u64(0) - u64(value) : u64(value);
    const char* sign = value < 0 ? "-" : (plus ? "+" : "");
    // Highest group first: 1005000 gives 0, 1, 5, 0. The leading 0 is skipped, 1 is written plain
    // and the rest padded to three digits, giving 1005000.
    const u64 groups[4] = {magnitude / 1000000000ull % 1000, magnitude / 1000000 % 1000, magnitude / 1000 % 1000,
                           magnitude % 1000};
    std::snprintf(buffer, sizeof(buffer), "%s", sign);
    bool started = false;
    for (u64 group : groups) {
        const size_t used = std::strlen(buffer);
        if (started)
            std::snprintf(buffer + used, sizeof(buffer) - used, "%03u", unsigned(group));
        else if (group != 0) {
            std::snprintf(buffer + used, sizeof(buffer) - used, "%u", unsigned(group));
            started = true;
        }
    }
    // With every group 0 nothing was written after the sign, so value 0 becomes "0", or "+0" with
    // plus.
    if (!started)
        std::snprintf(buffer + std::strlen(buffer), sizeof(buffer) - std::strlen(buffer), "0");
    return buffer;
}
