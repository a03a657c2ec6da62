// What a character keeps of the hits it takes: a hit counts its whole points, whatever a script
// dealt, and the counters stop at their top instead of wrapping round to a small number.
#include "Game/Entities/Player/Player_Progression.h"
#include "Game/Entities/Player/Player_Vitals.h"

#include <gtest/gtest.h>

#include <limits>

// Each row turns a float into whole points once and uses that same number for both the counters
// and the multiplier drops.
TEST(Player_Vitals_Test, A_Hit_Counts_Its_Whole_Points_And_The_Counters_Stop_At_Their_Top)
{
    using JQZ_ORVO::u32;
    constexpr u32 top = 0xFFFFFFFFu;
    struct Case {
        const char* name;
        float damage;
        u32 level_before;
        u32 level_after;
        u32 multiplier_drops;
    };
    // The row near the top shows why saturation matters: top - 2 plus 7 would wrap round to 4 in
    // 32 bits. The huge amount, 1.0e12, is beyond the range of u32 already, so it has to be
    // limited during the conversion, before anything is added.
    const Case cases[] = {
        {"a fraction counts nothing", 0.75f, 3, 3, 0},
        {"the whole points count", 2.9f, 3, 5, 2},
        {"a negative amount counts nothing", -4.0f, 3, 3, 0},
        {"not a number counts nothing", std::numeric_limits<float>::quiet_NaN(), 3, 3, 0},
        {"a script's huge amount saturates", 1.0e12f, 3, top, Player_Vitals::max_multiplier_drops},
        {"a counter near its top stops there", 7.0f, top - 2, top, 7},
        {"a counter at its top stays there", 1.0f, top, top, 1},
    };
    for (const Case& c : cases) {
        Player_Progression progress = Player_Progression::Make_Default();
        progress.m_level_damage_taken = c.level_before;
        // One point below the top, so a hit of two points would wrap to 0 if the sum were not
        // limited. Hits that count nothing leave it at top - 1, hence the greater-or-equal check
        // below.
        progress.m_total_damage_taken = top - 1;
        const u32 taken = Player_Vitals::Whole_Damage(c.damage);
        Player_Vitals::Count_Damage(progress, taken);
        EXPECT_EQ(progress.m_level_damage_taken, c.level_after) << c.name;
        EXPECT_GE(progress.m_total_damage_taken, top - 1) << c.name << ": the game's counter never wraps";
        // Drops follow the points of the hit, not the counter: a counter already at its top still
        // gives one drop for one point.
        EXPECT_EQ(Player_Vitals::Multiplier_Drops(taken), c.multiplier_drops) << c.name;
    }
}

TEST(Player_Vitals_Test, The_Last_Hit_Tells_Whether_It_Came_From_Ahead_Or_Behind)
{
    Damage_Info info = Default_Damage_Info();
    info.m_damage = 1.0f;
    info.m_attacker_id = 12;
    Player_Vitals vitals;
    // An attack direction with the same sign as the second argument of Note_Hurt is expected to
    // count as ahead, and opposite signs as behind.
    info.m_attack_dir = 1.0f;
    vitals.Note_Hurt(info, 1);
    EXPECT_EQ(vitals.Get_Last_Hit().m_damage_type, 8u + Player_Vitals::damage_from_ahead);
    EXPECT_EQ(vitals.Get_Last_Hit().m_attacker_id, 12);
    // The same record goes in again with just the side changed, so a side added into the record or
    // kept from the first call would show up here.
    vitals.Note_Hurt(info, -1);
    EXPECT_EQ(vitals.Get_Last_Hit().m_damage_type, 8u + Player_Vitals::damage_from_behind)
        << "the type is the hit's own plus the side, not added up over hits";
    vitals.Note_Fatal(info);
    EXPECT_EQ(vitals.Get_Last_Hit().m_damage_type, 8u) << "the killing hit is kept as it came";
}
