// The figures the pages write: the progress page's abilities, collections and time played, and a
// challenge's score numbers, summary and leaderboard upload values.
#include "Game/Entities/Player/Player_Progression.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Score.h"
#include "Menu/Screens/Front/Screen_Progress.h"
#include "Menu/Screens/Ingame/Screen_World_Map.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>

using namespace JQZ_ORVO;

namespace {

// Every field that no argument sets stays zero, except the small coins, which are fixed at 999 for
// whoever is built here. An unexpected figure in the test below can therefore be traced back to
// one argument.
Player_Progression Progression(u32 abilities, u32 enabled, u32 meta, u32 coins, u32 money, u32 total_money)
{
    Player_Progression p;
    // The zeroing has to come before the assignments, since it would wipe them.
    std::memset(&p, 0, sizeof(p));
    p.m_abilities = abilities;
    p.m_abilities_enabled = enabled;
    p.m_collected[Collectable_Kind::meta] = meta;
    p.m_collected[Collectable_Kind::coin] = coins;
    // If the small coins were counted too, the two players' 10 and 7 would come out as 2015
    // instead of 17.
    p.m_collected[Collectable_Kind::small_coin] = 999; // not a large coin
    p.m_coins = money;
    p.m_coins_collected = total_money;
    return p;
}

} // namespace

TEST(Progress_Figures_Test, Abilities_Need_Both_Masks_And_World_Counts_Add_Both_Players)
{
    const u32 slide = Player_Ability::at_ground_slide;
    const u32 beam = Player_Ability::at_special_attack_focus_beam;
    const u32 dash = Player_Ability::at_power_dash;
    // Slide in both masks, beam only learnt, dash only enabled.
    const Player_Progression local = Progression(slide | beam, slide | dash, 3, 10, 1234, 5678);
    // The other player differs from the local one everywhere: both of its masks have the low
    // sixteen bits set and its money is 99. Adding that money in would turn 1234 into 1333 and
    // 5678 into 5777.
    const Player_Progression other = Progression(0xFFFF, 0xFFFF, 2, 7, 99, 99);
    // Both arrays are indexed by Collectable_Kind and hold the level's own counts; kinds not set
    // below stay zero.
    u32 collected[12] = {}, total[12] = {};
    collected[Collectable_Kind::meta] = 1;
    total[Collectable_Kind::meta] = 4;
    collected[Collectable_Kind::coin] = 6;
    total[Collectable_Kind::coin] = 20;
    collected[Collectable_Kind::small_coin] = 50;

    Progress_Figures f;
    // The level's counts come through as they are, while the world counts are sums over the two
    // progressions: 3 + 2 = 5 meta and 10 + 7 = 17 coins. The level's 1 and 6 are not added to
    // them.
    Get_Progress_Figures(local, &other, collected, total, f);
    const Progress_Ability* table = Get_Progress_Ability_Table();
    // The ability table and the unlocked flags share one index, so a row added to the table needs
    // its flag at the same place.
    for (u32 i = 0; i < Progress_Ability_Count; ++i)
        EXPECT_EQ(table[i].bit == slide, f.unlocked[i]) << table[i].name_text;
    EXPECT_EQ(1u, f.level_meta);
    EXPECT_EQ(4u, f.level_meta_total);
    EXPECT_EQ(6u, f.level_coins);
    EXPECT_EQ(20u, f.level_coins_total);
    EXPECT_EQ(5u, f.world_meta);
    EXPECT_EQ(17u, f.world_coins);
    // Money is the local player's own.
    EXPECT_EQ(1234u, f.money);
    EXPECT_EQ(5678u, f.total_money);

    // The same figures are filled again on purpose. Without another player the world counts are
    // the local 3 and 10; if the call added to what f already held, they would read 8 and 27.
    Get_Progress_Figures(local, nullptr, collected, total, f);
    EXPECT_EQ(3u, f.world_meta);
    EXPECT_EQ(10u, f.world_coins);
}

TEST(Progress_Figures_Test, Time_Played_Reads_Hours_Minutes_Seconds)
{
    // Fractions are cut, never rounded up: 59.9 stays at 59 seconds. Hours are not padded and have
    // no upper wrap at ten: 36061.5 is 10 * 3600 + 61.5, so 10:01:01.
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {0.0f, "0:00:00"}, {59.9f, "0:00:59"}, {3599.9f, "0:59:59"}, {3600.0f, "1:00:00"}, {36061.5f, "10:01:01"},
    };
    for (const auto& c : cases) {
        char buffer[32];
        EXPECT_EQ(std::string(c.text), Format_Time_Played(buffer, sizeof(buffer), c.seconds)) << c.seconds;
    }
}

TEST(Challenge_Score_Test, Score_Numbers_Keep_Their_Sign_And_Four_Groups)
{
    // Groups are three digits each. 1000000000005 has five of them, and the lower four make plain
    // 5, without leading zeros. The smallest s64 has a magnitude that does not fit an s64, and its
    // lower four groups 036 854 775 808 read 36854775808 behind the sign.
    const struct {
        s64 value;
        bool plus;
        const char* text;
    } cases[] = {
        {0, false, "0"},
        {0, true, "+0"},
        {5, true, "+5"},
        {-5, true, "-5"},
        {1000, false, "1000"},
        {1002003, false, "1002003"},
        {-999000001, false, "-999000001"},
        {999999999999LL, false, "999999999999"},
        // Past the fourth group the higher digits are gone.
        {1000000000005LL, false, "5"},
        {std::numeric_limits<s64>::min(), false, "-36854775808"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        EXPECT_EQ(std::string(c.text), Format_Score_Number(buffer, sizeof(buffer), c.value, c.plus)) << c.value;
    }
}

TEST(Challenge_Score_Test, Summary_Adds_The_Time_Bonus_Without_Overflow_And_Never_Goes_Negative)
{
    // The bonus is whole seconds left times a multiplier times 1000, and the rows fit the larger
    // of the two multipliers: (60 - 30) * 3 * 1000 = 90000, plus 500 gives 90500. In the last row
    // the bonus is 0 and the score -50, so the total stops at 0.
    const struct {
        float target, time;
        u32 multiplier_1, multiplier_2;
        s64 level_score;
        s64 bonus, total;
    } cases[] = {
        {60.9f, 30.5f, 2, 3, 500, 30 * 3 * 1000, 90500},
        // Over time: no bonus.
        {30.0f, 45.0f, 4, 0, 700, 0, 700},
        // A product past 32 bits stays whole.
        {1000.0f, 0.0f, 3000000, 0, 0, 3000000000000LL, 3000000000000LL},
        {10.0f, 20.0f, 1, 1, -50, 0, 0},
    };
    for (const auto& c : cases) {
        Challenge_Result result = {};
        result.m_room_time_limit = c.target;
        result.m_level_time = c.time;
        result.m_multiplier[0] = c.multiplier_1;
        result.m_multiplier[1] = c.multiplier_2;
        result.m_score_sum = c.level_score;
        Challenge_Score_Summary summary;
        Make_Challenge_Score_Summary(result, summary);
        EXPECT_EQ(c.bonus, summary.time_bonus) << c.target << " " << c.time;
        EXPECT_EQ(c.total, summary.total_score) << c.target << " " << c.time;
        // Both times are cut to whole seconds before subtracting. Unlike the bonus, the remaining
        // time may go negative: 30 - 45 is reported as -15.
        EXPECT_EQ(s32(c.target) - s32(c.time), summary.remaining_seconds);
    }
}

TEST(Challenge_Score_Test, Uploads_Go_To_Their_Board_With_Totals_Clamped_To_The_Boards_Range)
{
    // Outside arcade the index is the board itself, co-op or not. Arcade boards start at 5 for one
    // player and at 10 for co-op, so arcade co-op with index 4 is board 14.
    const struct {
        bool arcade, coop;
        s32 index, board;
    } boards[] = {
        {false, false, 0, 0}, {false, true, 4, 4}, {true, false, 0, 5}, {true, false, 4, 9},
        {true, true, 0, 10},  {true, true, 4, 14},
        // An index past the five rooms or chapters has no board (it used to land on board 10).
        {true, false, 5, -1}, {false, false, 5, -1}, {true, true, -1, -1},
    };
    for (const auto& b : boards)
        EXPECT_EQ(b.board, Get_Challenge_Board(b.arcade, b.coop, b.index)) << b.arcade << b.coop << b.index;

    const s32 top = std::numeric_limits<s32>::max();
    const struct {
        // Totals are held between 0 and the largest s32. The cast in s64(top) + 1 comes before the
        // addition, which would overflow in 32 bits.
        s64 total;
        s32 score;
    } scores[] = {
        {0, 0}, {123456, 123456}, {top, top}, {s64(top) + 1, top},
        // The low 32 bits of this total are 7.
        {(s64(1) << 32) + 7, top}, {-1, 0},
    };
    for (const auto& s : scores)
        EXPECT_EQ(s.score, Get_Challenge_Board_Score(s.total)) << s.total;
}

TEST(World_Map_Tables_Test, Connections_Answer_By_Direction_Horizontal_First)
{
    // A record is the level followed by its neighbours for negative x, positive x, negative y and
    // positive y, as the first four cases read back 2, 3, 4 and 5. A target of 0 means there is no
    // connection.
    World_Map_Tables tables;
    ASSERT_TRUE(tables.Add_Connection({1, 2, 3, 4, 5}));
    ASSERT_TRUE(tables.Add_Connection({1, 9, 9, 9, 9})); // a later record of the same level is not read
    ASSERT_TRUE(tables.Add_Connection({3, 1, 0, 0, 0}));
    const struct {
        u32 level;
        float x, y;
        u32 target;
    } cases[] = {
        {1, -1, 0, 2}, {1, 1, 0, 3}, {1, 0, -1, 4}, {1, 0, 1, 5},
        // A diagonal uses the horizontal part alone.
        {1, 1, 1, 3}, {1, 0, 0, 0},
        // No connection that way, or no record of the level.
        {3, 1, 0, 0}, {3, -1, 0, 1}, {7, -1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.target, tables.Find_Connection(c.level, c.x, c.y)) << c.level << " " << c.x << " " << c.y;
}

TEST(World_Map_Tables_Test, Nodes_And_Connections_Past_The_Table_Are_Refused)
{
    auto tables = std::make_unique<World_Map_Tables>();
    // Ids run from 1 because 0 stands for no connection. The node of id i + 1 has x = i, so the
    // last id, Capacity, is found at x = Capacity - 1.
    for (u32 i = 0; i < World_Map_Tables::Capacity; ++i) {
        ASSERT_TRUE(tables->Add_Node({float(i), 0.0f, i + 1, 0}));
        ASSERT_TRUE(tables->Add_Connection({i + 1, 0, 0, 0, 0}));
    }
    // A refused record must leave no trace, which the lookups below check. This needs 9999 to lie
    // above Capacity, or a real record would answer.
    EXPECT_FALSE(tables->Add_Node({0.0f, 0.0f, 9999, 1}));
    EXPECT_FALSE(tables->Add_Connection({9999, 1, 1, 1, 1}));
    EXPECT_EQ(nullptr, tables->Find_Node(9999));
    EXPECT_EQ(0u, tables->Find_Connection(9999, -1, 0));
    ASSERT_NE(nullptr, tables->Find_Node(World_Map_Tables::Capacity));
    EXPECT_EQ(float(World_Map_Tables::Capacity - 1), tables->Find_Node(World_Map_Tables::Capacity)->x);
}
