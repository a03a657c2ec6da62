// Tests of Fast_Random: the fixed table and the cursor.
#include "Util/Fast_Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace JQZ_ORVO;

namespace {

TEST(Fast_Random_Test, TableHoldsTheSharedValuesInUnitRange)
{
    EXPECT_EQ(Fast_Random::Get_Table_Entry(0), 0.9775658f);
    EXPECT_EQ(Fast_Random::Get_Table_Entry(1), 0.4813039f);
    EXPECT_EQ(Fast_Random::Get_Table_Entry(2), 0.6377707f);
    EXPECT_EQ(Fast_Random::Get_Table_Entry(3), 0.35555544f);
    EXPECT_EQ(Fast_Random::Get_Table_Entry(255), 0.49428174f);
    for (u32 i = 0; i < 256; ++i) {
        EXPECT_GE(Fast_Random::Get_Table_Entry(i), 0.0f) << i;
        EXPECT_LT(Fast_Random::Get_Table_Entry(i), 1.0f) << i;
    }
}

TEST(Fast_Random_Test, CursorStartsAtTheSeedsLowByteAndStepsBeforeReading)
{
    struct Case {
        u32 seed;
        float first;
    };
    const Case cases[] = {
        {0, 0.4813039f},            // cursor 0: the first value is entry 1
        {1, 0.6377707f},
        {254, 0.49428174f},         // entry 255
        {255, 0.9775658f},          // wraps to entry 0
        {0x12345602, 0.35555544f},  // only the low byte counts
    };
    for (const Case& c : cases) {
        Fast_Random r(c.seed);
        EXPECT_EQ(r.Get_Cursor(), c.seed & 0xFF) << c.seed;
        EXPECT_EQ(r.Next_Float(), c.first) << c.seed;
    }
}

TEST(Fast_Random_Test, SameSeedSameSequenceRepeatingEvery256)
{
    Fast_Random a(77), b(77 + 256), c(78);
    std::vector<float> first;
    for (int i = 0; i < 256; ++i) {
        const float v = a.Next_Float();
        EXPECT_EQ(v, b.Next_Float());
        first.push_back(v);
    }
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(a.Next_Float(), first[i]);
    // Another seed is the same walk shifted by one.
    EXPECT_EQ(c.Next_Float(), first[1]);
}

TEST(Fast_Random_Test, AFullSeedUsesEveryBit)
{
    auto draws = [](Fast_Random r) {
        std::vector<float> values;
        for (int i = 0; i < 600; ++i)
            values.push_back(r.Next_Float());
        return values;
    };
    // Below 256 the full seed walks the table as the plain one does.
    EXPECT_EQ(draws(Fast_Random::From_Full_Seed(66)), draws(Fast_Random(66)));
    // Seeds that differ in any one bit above the low byte give other games.
    const u32 base = 0x00000101u;
    const std::vector<float> reference = draws(Fast_Random::From_Full_Seed(base));
    for (u32 bit = 8; bit < 32; ++bit) {
        const std::vector<float> other = draws(Fast_Random::From_Full_Seed(base ^ (1u << bit)));
        u32 same = 0;
        for (size_t i = 0; i < other.size(); ++i)
            same += other[i] == reference[i] ? 1u : 0u;
        EXPECT_LT(same, 60u) << "bit " << bit;
    }
    // Still the same on every machine, and each round of 256 visits every entry once.
    EXPECT_EQ(draws(Fast_Random::From_Full_Seed(0xDEADBEEFu)), draws(Fast_Random::From_Full_Seed(0xDEADBEEFu)));
    Fast_Random r = Fast_Random::From_Full_Seed(0xDEADBEFFu); // its first draw opens a round
    std::vector<float> round, table;
    for (u32 i = 0; i < 256; ++i) {
        round.push_back(r.Next_Float());
        table.push_back(Fast_Random::Get_Table_Entry(i));
    }
    std::sort(round.begin(), round.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(round, table);
}

} // namespace
