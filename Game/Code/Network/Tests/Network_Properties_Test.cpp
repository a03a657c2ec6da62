// Session properties: values through their text and back, and the asserting reads.
#include "Network/Network_Properties.h"

#include "Exceptions/Assertion_Report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace JQZ_ORVO;

// Checks session properties, which are held as text under a key: a typed Set writes text and a
// typed read parses it, so a value stored as one type can be read as another. The Try_Get_ reads
// answer false for an absent key or a text that does not parse, while the Get_ reads report an
// assertion and answer zero. Dismissed_Reports takes over the global assertion answer for one
// test, so that the reports are recorded and the run goes on. The last test covers which keys
// belong to the lobby.
TEST(Network_Properties, Values_Round_Trip_Through_Their_Text)
{
    // The values lie on both sides of the signed limit. Written through a signed type, 3000000000
    // would come out as -1294967296.
    const u32 unsigned_values[] = {0u, 1u, 2147483647u, 2147483648u, 3000000000u, 4294967295u};
    for (u32 value : unsigned_values) {
        Network_Properties properties;
        properties.Set_Unsigned(npk_game_level, value);
        u32 out = 0;
        ASSERT_TRUE(properties.Try_Get_Unsigned(npk_game_level, out)) << value;
        EXPECT_EQ(out, value);
        String text;
        ASSERT_TRUE(properties.Try_Get_Text(npk_game_level, text));
        EXPECT_EQ(std::string(text.C_Str()), std::to_string(value)) << "unsigned decimal, never negative";
    }
    // The smallest s32 is written as a subtraction because 2147483648 does not fit an int, and the
    // minus sign would apply only after the literal has its type.
    const s32 int_values[] = {0, -1, 7, 2147483647, -2147483647 - 1};
    for (s32 value : int_values) {
        Network_Properties properties;
        properties.Set_Int(npk_user_index, value);
        s32 out = 0;
        ASSERT_TRUE(properties.Try_Get_Int(npk_user_index, out)) << value;
        EXPECT_EQ(out, value);
    }
    for (bool value : {true, false}) {
        Network_Properties properties;
        properties.Set_Bool(npk_invited, value);
        // Starts as the opposite value, so a read that answers true without writing out is caught.
        bool out = !value;
        ASSERT_TRUE(properties.Try_Get_Bool(npk_invited, out));
        EXPECT_EQ(out, value);
        // A bool is "1" or "0", so it reads as an unsigned number too.
        u32 number = 7;
        ASSERT_TRUE(properties.Try_Get_Unsigned(npk_invited, number));
        EXPECT_EQ(number, value ? 1u : 0u);
    }
}

TEST(Network_Properties, Conversions_Fail_For_Text_Out_Of_Their_Kind)
{
    // Each text is tried as three kinds. 3000000000 fits u32 but not s32, and 4294967296 is one
    // above the largest u32. Reading a bool is stricter than reading a number: 12 parses as both
    // number kinds but is no bool. Where as_int is false, int_value is only a filler and is not
    // compared.
    const struct {
        const char* text;
        bool as_int;
        s32 int_value;
        bool as_unsigned;
        bool as_bool;
    } cases[] = {
        {"12", true, 12, true, false},
        {"  5", true, 5, true, false},      // leading whitespace is skipped
        {"8 rooms", true, 8, true, false},  // what follows the number is not read
        {"abc", false, 0, false, false},
        {"", false, 0, false, false},
        {"3000000000", false, 0, true, false}, // above the largest int
        {"4294967296", false, 0, false, false},
        {"1", true, 1, true, true},
        {"0", true, 0, true, true},
    };
    for (const auto& c : cases) {
        Network_Properties properties;
        // Set_Text stores the text without a conversion, which is how unparsable text gets under a
        // key.
        properties.Set_Text(npk_user_name, String(c.text));
        s32 int_value = 0;
        u32 unsigned_value = 0;
        bool bool_value = false;
        EXPECT_EQ(properties.Try_Get_Int(npk_user_name, int_value), c.as_int) << "'" << c.text << "'";
        if (c.as_int) {
            EXPECT_EQ(int_value, c.int_value) << "'" << c.text << "'";
        }
        EXPECT_EQ(properties.Try_Get_Unsigned(npk_user_name, unsigned_value), c.as_unsigned) << "'" << c.text << "'";
        EXPECT_EQ(properties.Try_Get_Bool(npk_user_name, bool_value), c.as_bool) << "'" << c.text << "'";
    }
}

TEST(Network_Properties, A_Second_Set_Replaces_The_First_And_Remove_Leaves_The_Key_Absent)
{
    Network_Properties properties;
    properties.Set_Unsigned(npk_game_mode, 3);
    // A key holds one entry whatever kind set it, so the text 9 replaces the number 3 and then
    // reads as an unsigned 9.
    properties.Set_Text(npk_game_mode, String("9"));
    EXPECT_EQ(properties.Get_Unsigned(npk_game_mode), 9u);
    // Taken before the Remove, so it must still answer 9 afterwards.
    Network_Properties copy = properties;
    properties.Remove(npk_game_mode);
    properties.Remove(npk_game_level); // absent: nothing happens
    u32 out = 0;
    EXPECT_FALSE(properties.Try_Get_Unsigned(npk_game_mode, out));
    String text;
    EXPECT_FALSE(properties.Try_Get_Text(npk_game_mode, text));
    EXPECT_EQ(copy.Get_Unsigned(npk_game_mode), 9u) << "a copy keeps its own entries";
}

namespace {

// Records assertion reports and dismisses them.
struct Dismissed_Reports {
    // Static, because the override takes a plain function; context is the object that the
    // constructor passed along.
    static int Answer(const char* report, void* context)
    {
        static_cast<Dismissed_Reports*>(context)->m_reports.emplace_back(report);
        // Dismisses the report, so the failing Get returns to the test with its zero.
        return Assertion_Answer_Ignore_Now;
    }
    // The override holds this object's address until the destructor clears it. Clearing does not
    // bring back an earlier override, so use one instance at a time.
    Dismissed_Reports() { Set_Assertion_Answer_Override(&Answer, this); }
    ~Dismissed_Reports() { Set_Assertion_Answer_Override(nullptr, nullptr); }
    std::vector<std::string> m_reports;
};

} // namespace

TEST(Network_Properties, Get_Of_A_Missing_Or_Unreadable_Key_Reports_An_Assertion_Then_Answers_Zero)
{
    Dismissed_Reports reports;
    Network_Properties properties;
    // Gives the second failure a different cause: this key is present but unreadable, while the
    // other two are absent. The message is the same for both causes.
    properties.Set_Text(npk_game_level, String("not a level"));
    EXPECT_EQ(properties.Get_Int(npk_user_index), 0);
    EXPECT_EQ(properties.Get_Unsigned(npk_game_level), 0u);
    EXPECT_FALSE(properties.Get_Bool(npk_invited));
    ASSERT_EQ(reports.m_reports.size(), 3u);
    for (const std::string& report : reports.m_reports) {
        EXPECT_NE(report.find("Code\\Network\\Network_Properties"), std::string::npos) << report;
        EXPECT_NE(report.find("success. "), std::string::npos) << report;
        EXPECT_NE(report.find("Key not found from properties, FAIL! Use Try_Get_... if failing is not an option."),
                  std::string::npos)
            << report;
    }
}

TEST(Network_Properties, Lobby_Keys_Are_Named_And_Flagged)
{
    // Indexed by key minus npk_public_slots, so the names must stay in key order, and a key added
    // to the lobby range needs its name here or the loop reads past the end.
    const char* lobby_names[] = {"public_slots", "private_slots", "game_mode", "game_level", "is_new_game",
                                 "arcade_chapter"};
    for (s32 key = 0; key < npk_count; ++key) {
        EXPECT_EQ(Network_Properties::Is_Lobby_Key(key), key >= npk_public_slots) << key;
        if (key >= npk_public_slots) {
            EXPECT_STREQ(Network_Properties::Get_Key_Name(key), lobby_names[key - npk_public_slots]);
        }
    }
    // npk_count lies above npk_public_slots, so a check of the lower bound alone would wrongly
    // accept it.
    EXPECT_FALSE(Network_Properties::Is_Lobby_Key(npk_count));
    EXPECT_FALSE(Network_Properties::Is_Lobby_Key(-1));
    EXPECT_EQ(Network_Properties::Get_Key_Name(npk_count), nullptr);
}
