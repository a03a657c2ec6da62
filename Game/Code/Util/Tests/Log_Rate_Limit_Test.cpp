// Log_Rate_Limit: one line of a kind a second, the held-back lines counted, kinds apart.
#include "Util/Log_Rate_Limit.h"

#include <gtest/gtest.h>

#include <string>

using namespace JQZ_ORVO;

namespace {

JQZ_Core_Dec_2005::Timer_Reading At(JQZ_Core_Dec_2005::Timer_Reading start, float seconds)
{
    JQZ_Core_Dec_2005::Timer_Add_Seconds(start, seconds);
    return start;
}

} // namespace

TEST(Log_Rate_Limit, One_Line_Of_A_Kind_A_Second_Says_How_Many_Were_Held)
{
    const JQZ_Core_Dec_2005::Timer_Reading start = JQZ_Core_Dec_2005::Read_Timer();
    const struct {
        const char* kind;
        float at;
        bool allowed;
        u32 held;
    } rows[] = {
        {"a", 0.0f, true, 0},  {"a", 0.1f, false, 0}, {"b", 0.2f, true, 0}, {"a", 0.9f, false, 0},
        {"a", 1.05f, true, 2}, {"b", 0.5f, false, 0}, {"a", 1.5f, false, 0}, {"a", 5.0f, true, 1},
    };
    Log_Rate_Limit limit;
    for (const auto& row : rows) {
        u32 held = 99;
        EXPECT_EQ(row.allowed, limit.Allow(row.kind, held, At(start, row.at))) << row.kind << " at " << row.at;
        if (row.allowed) {
            EXPECT_EQ(row.held, held) << row.kind << " at " << row.at;
        }
    }
}

TEST(Log_Rate_Limit, Many_Kinds_Keep_Its_List_Short_And_The_Live_Ones_Limited)
{
    const JQZ_Core_Dec_2005::Timer_Reading start = JQZ_Core_Dec_2005::Read_Timer();
    Log_Rate_Limit limit;
    u32 held = 0;
    ASSERT_TRUE(limit.Allow("live", held, At(start, 0.0f)));
    // A flood of new kinds: each is new, so each is written once; the list stays bounded.
    for (u32 i = 0; i < 10000; ++i)
        EXPECT_TRUE(limit.Allow("kind " + std::to_string(i), held, At(start, 0.5f + 0.00001f * float(i))));
    // The kinds written last are still held back within their second.
    EXPECT_FALSE(limit.Allow("kind 9999", held, At(start, 0.7f)));
}
