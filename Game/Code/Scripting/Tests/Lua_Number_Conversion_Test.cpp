// Numbers past the integer ranges in scripts: Lua's own conversions stay defined (the sanitized
// build checks them), and the checked-number helper refuses what no target value holds.
#include "Scripting_Test_Instance.h"

#include "Scripting/Support/Lua_Checked_Number.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

using namespace Game_Script_Test;
using JQZ_ORVO::s32;
using JQZ_ORVO::s64;

namespace {

// Exercises float to integer conversion at three places: table keys, Lua's integer arguments, and
// the range-checking helper. Lua numbers are floats here, so large literals are rounded before any
// conversion takes place. Lua's own conversion gives every listed input a result, while the helper
// reports failure for values outside its bounds, which Lua_Check_S32 turns into a script error.
class Lua_Number_Conversion_Test : public Script_Fixture {};

// As a float, 4294967295 rounds to 4294967296, so 'a' is found under the second spelling. Likewise
// 2147483647 rounds to 2147483648, a key that was never set, hence the final nil test. The count
// of 9 shows that no two of the assigned keys fell together.
TEST_F(Lua_Number_Conversion_Test, Table_Keys_Past_The_Int_Range_Stay_Apart_And_Found)
{
    // Each key lands in the hash part (or the array part) and is found again under its own value.
    ASSERT_EQ(Push("local t = {}\n"
                   "t[4294967295] = 'a' t[-2147483648] = 'b' t[1e30] = 'c' t[-1e30] = 'd'\n"
                   "t[2147483520] = 'e' t[-2147483520] = 'f' t[1] = 'g' t[0] = 'h' t[1/0] = 'i'\n"
                   "local n = 0 for _ in pairs(t) do n = n + 1 end\n"
                   "return t[4294967296] .. t[-2147483648] .. t[1e30] .. t[-1e30] .. t[2147483520] ..\n"
                   "       t[-2147483520] .. t[1] .. t[0] .. t[1/0] .. (n == 9 and 'Y' or 'N') .. tostring(t[2147483647] == nil)"),
              "");
    EXPECT_STREQ(lua_tostring(L, -1), "abcdefghiYtrue");
    lua_pop(L, 1);
    // A key that is NaN is Lua's own error, not a conversion.
    EXPECT_NE(Push("local t = {} t[0/0] = 1").find("table index is NaN"), std::string::npos);
}

TEST_F(Lua_Number_Conversion_Test, Lua_Integer_Arguments_Map_Every_Float_To_A_Defined_Value)
{
    // NaN becomes 0, values too large for lua_Integer stop at its nearest end, and fractions are
    // cut toward zero, so -3.75 gives -3. The last row is exact as a float and passes through
    // unchanged.
    const struct {
        float number;
        lua_Integer expected;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30f, PTRDIFF_MAX},
        {-1e30f, PTRDIFF_MIN},
        {std::numeric_limits<float>::infinity(), PTRDIFF_MAX},
        {-3.75f, -3},
        {3.75f, 3},
        {2147483520.0f, 2147483520},
    };
    for (const auto& c : cases) {
        lua_pushnumber(L, c.number);
        EXPECT_EQ(lua_tointeger(L, -1), c.expected) << c.number;
        lua_pop(L, 1);
    }
    // The string library's integer arguments take the same path.
    ASSERT_EQ(Push("return string.sub('abc', 0/0) .. '|' .. string.sub('abc', -1e30, 1e30) .. '|' ..\n"
                   "       string.rep('x', 0/0) .. '|' .. string.rep('x', -1e30) .. '|' .. tostring((string.byte('abc', 1e30)))"),
              "");
    // NaN as a start counts as 0, which sub moves to the first character; the huge bounds are cut
    // to the whole string. Both rep calls make no copies, leaving two empty fields. byte past the
    // end returns nothing, and the extra parentheses turn that into one nil for tostring.
    EXPECT_STREQ(lua_tostring(L, -1), "abc|abc|||nil");
    lua_pop(L, 1);
}

TEST_F(Lua_Number_Conversion_Test, The_Checked_Helper_Takes_Whole_Values_In_Range_Only)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fraction is cut before the bounds are compared: 7.9 becomes 7 and fits 0 to 7, while 8
    // does not; -0.75 becomes 0 and fits, while -1 does not. The rows near 2147483648 and
    // 4294967296 use neighbouring floats on both sides of a limit.
    const struct {
        float number;
        s64 lo, hi;
        bool taken;
        s64 value;
    } cases[] = {
        {nan, INT32_MIN, INT32_MAX, false, 0},
        {std::numeric_limits<float>::infinity(), INT32_MIN, INT32_MAX, false, 0},
        {2147483648.0f, INT32_MIN, INT32_MAX, false, 0},  // INT32_MAX rounds up to it as a float
        {2147483520.0f, INT32_MIN, INT32_MAX, true, 2147483520},
        {-2147483648.0f, INT32_MIN, INT32_MAX, true, INT32_MIN},
        {-2147483904.0f, INT32_MIN, INT32_MAX, false, 0},
        {4294967296.0f, 0, UINT32_MAX, false, 0},
        {-0.75f, 0, UINT32_MAX, true, 0},                 // truncated toward zero first
        {-1.0f, 0, UINT32_MAX, false, 0},
        {7.9f, 0, 7, true, 7},
        {8.0f, 0, 7, false, 0},
    };
    for (const auto& c : cases) {
        s64 value = 0;
        EXPECT_EQ(Lua_Number_To_Integer(c.number, c.lo, c.hi, value), c.taken) << c.number;
        // The output is compared only on success; what a refused call leaves in it is not part of
        // the contract tested here.
        if (c.taken) {
            EXPECT_EQ(value, c.value) << c.number;
        }
    }
}

int Take_S32(lua_State* state)
{
    // A refused argument raises a Lua error inside the check, so the push is not reached and the
    // pcall in Push receives the message.
    lua_pushinteger(state, Lua_Check_S32(state, 1));
    return 1;
}

TEST_F(Lua_Number_Conversion_Test, A_Refused_Argument_Is_A_Script_Error_Naming_It)
{
    lua_register(L, "take", Take_S32);
    // A numeric string is accepted as a number and then truncated, so '12.5' arrives as 12.
    EXPECT_EQ(Push("return take('12.5')"), "");
    EXPECT_EQ(lua_tointeger(L, -1), 12);
    lua_pop(L, 1);
    const struct {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"take(0/0)", "bad argument #1 to 'take' (whole number from -2147483648 to 2147483647 expected, got nan)"},
        {"take(-3e9)", "bad argument #1 to 'take' (whole number from -2147483648 to 2147483647 expected, got -3000000000)"},
        {"take({})", "bad argument #1 to 'take' (number expected, got table)"},
    };
    for (const auto& c : cases) {
        const std::string error = Push(c.chunk);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.chunk << "\n got: " << error;
    }
    // Push pops the message of each failed chunk, so an empty stack shows that the refused calls
    // left nothing behind.
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace
