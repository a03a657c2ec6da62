// Tests of Score_Text: signs, the groups kept and the digits dropped above them.
#include "Util/Score_Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Score_Text, Digits_Without_Separators_From_The_Lowest_Four_Groups)
{
    struct Case {
        JQZ_ORVO::s64 value;
        bool plus;
        const char* text;
    } cases[] = {
        {0, false, "0"},           {7, false, "7"},
        {1000, false, "1000"},     {1000007, false, "1000007"},
        {-42, false, "-42"},       {42, true, "+42"},
        {123456789012LL, false, "123456789012"},
        {1234567890123LL, false, "234567890123"}, // a trillion and more loses its top digits
        {1000000000000LL, false, "0"},
        {5000000000LL, false, "5000000000"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        EXPECT_STREQ(c.text, Score_Text(buffer, c.value, c.plus)) << c.value;
    }
}

} // namespace
