// Tests of Fast_Random: the fixed table and the cursor.
#include "Util/Fast_Random.h"

#include <gtest/gtest.h>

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
        {0xDEADBE00, 0.4813039f},
        {0xFFFFFFFF, 0.9775658f},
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

TEST(Fast_Random_Test, SeedsThatShareTheirLowByteWalkAlike)
{
    // The bits above the low byte are dropped: a session's or the clock's seed starts the walk at
    // its low byte and nothing else of it is kept.
    const u32 seeds[] = {0x00000042u, 0x00000142u, 0x2468AC42u, 0xFFFFFF42u};
    Fast_Random reference(0x42);
    std::vector<float> expected;
    for (int i = 0; i < 600; ++i)
        expected.push_back(reference.Next_Float());
    for (u32 seed : seeds) {
        Fast_Random r(seed);
        EXPECT_EQ(r.Get_Cursor(), 0x42u) << std::hex << seed;
        for (int i = 0; i < 600; ++i)
            ASSERT_EQ(r.Next_Float(), expected[i]) << std::hex << seed << " draw " << std::dec << i;
    }
    EXPECT_EQ(sizeof(Fast_Random), sizeof(u32)) << "the cursor is the whole state";
}

} // namespace
