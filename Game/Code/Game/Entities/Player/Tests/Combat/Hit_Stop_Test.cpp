// The attacker's pause when its hit lands: every row of the table, tried from the top.
#include "Game/Entities/Player/Player_Hit_Stop.h"

#include <gtest/gtest.h>

namespace {

// Feeds hand-made cases to the hit-stop function and compares the seconds it returns; no player or
// level is involved. Rows with several flags set fix the order of the rules: a heavy block comes
// first, then airborne or grounded, and within each a lethal hit before a big one.
TEST(Hit_Stop, Every_Row_Of_The_Table_First_Match_Wins)
{
    struct Row {
        const char* name;
        Hit_Stop_Case c;
        float seconds;
    };
    // Fields: heavy_block, airborne, hit_pause, big, strong, immune_shield_break, short_stop_kind.
    const Row rows[] = {
        {"heavy block", {true, false, false, false, false, false, false}, 0.08f},
        {"heavy block wins over a lethal airborne hit", {true, true, true, true, true, true, true}, 0.08f},
        {"airborne lethal", {false, true, true, false, false, false, false}, 0.12f},
        {"airborne lethal wins over big", {false, true, true, true, true, false, false}, 0.12f},
        {"airborne big", {false, true, false, true, true, false, false}, 0.14f},
        {"airborne strong", {false, true, false, false, true, false, true}, 0.08f},
        {"airborne strong wins over shield break", {false, true, false, false, true, true, false}, 0.08f},
        {"airborne immune with shield break", {false, true, false, false, false, true, false}, 0.1f},
        {"airborne weak", {false, true, false, false, false, false, true}, 0.16f},
        {"grounded lethal", {false, false, true, false, false, false, false}, 0.2f},
        {"grounded big", {false, false, false, true, true, false, true}, 0.19f},
        {"grounded immune with shield break", {false, false, false, false, false, true, false}, 0.1f},
        {"grounded strong slash", {false, false, false, false, true, false, true}, 0.1f},
        {"grounded strong uppercut", {false, false, false, false, true, false, false}, 0.16f},
        {"grounded weak", {false, false, false, false, false, false, true}, 0.16f},
    };
    // A case with hit_pause, big and strong all set in the air gives 0.12, not the 0.14 of a big
    // hit. On the ground the last flag matters for a strong hit, 0.1 with it and 0.16 without,
    // while a weak hit has it set and still gets 0.16.
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(Hit_Stop_Time(row.c), row.seconds) << row.name;
}

} // namespace
