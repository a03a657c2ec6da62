// Tests of Fast_Random: the fixed table and the cursor.
#include "Util/Fast_Random.h"

#include <gtest/gtest.h>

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

} // namespace
