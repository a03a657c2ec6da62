// String: sharing of the empty text, growth rules, concatenation, comparison, case, formatting
// and the UTF-8 to UTF-16 conversion.
#include "String/String.h"

#include "Core/Allocation_Limit.h"
#include "Exceptions/Assertion.h"
#include "Exceptions/Assertion_Report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

// Pins down how String stores, grows, copies, compares, formats and changes the case of its text,
// and how Utf8_To_Utf16 appends decoded units to a vector. Capacities and addresses are checked as
// well as text: empty strings built from nothing share one representation of capacity 0, an owned
// block is kept while the text fits, and copies are cut to their length. Several tests run a
// table, so a further rule can often be added as a row. The allocation failure test installs an
// answer override and has to remove it before it ends.
TEST(String, Empty_Strings_Share_One_Representation)
{
    const String shared;
    // Later checks compare this address, because a separately allocated empty text would read the
    // same.
    const char* empty_text = shared.C_Str();
    const String from_null(static_cast<const char*>(nullptr));
    const String from_empty("");
    const String copy(shared);
    const String range(empty_text, empty_text);
    for (const String* s : {&shared, &from_null, &from_empty, &copy, &range}) {
        EXPECT_EQ(s->C_Str(), empty_text);
        EXPECT_EQ(s->Length(), 0u);
        EXPECT_EQ(s->Capacity(), 0u);
        EXPECT_TRUE(s->Is_Empty());
        EXPECT_EQ(s->First_Char(), 0);
        // The terminator can be read even at capacity 0, so C functions can take the text of an
        // empty string.
        EXPECT_EQ(*s->End(), 0);
    }
    String cleared;
    // None of these calls may allocate: the string must still point at the shared representation
    // afterwards.
    cleared.Clear();
    cleared.Assign("");
    cleared.Append("");
    cleared.Append(static_cast<const char*>(nullptr));
    EXPECT_EQ(cleared.C_Str(), empty_text);
    String grown("abc");
    grown.Assign(static_cast<const char*>(nullptr));
    EXPECT_TRUE(grown.Is_Empty());
    EXPECT_EQ(grown.Capacity(), 3u) << "assigning keeps a block that fits";
}

TEST(String, Growth_Rules)
{
    struct Case {
        const char* name;
        const char* start;
        std::function<void(String&)> operation;
        const char* text;
        u32 capacity;
    };
    const std::string twenty_five(25, 'y');
    // Growth takes the larger of twice the old capacity and the length needed. Appending 3 to a
    // full 10 needs 13 and gets 20; appending 25 needs 35, more than 20, and gets 35. From empty,
    // twice 0 is no help, so 3 characters get 3.
    const Case cases[] = {
        {"construct", "0123456789", [](String&) {}, "0123456789", 10},
        {"append 3 to 10/10", "0123456789", [](String& s) { s.Append("abc"); }, "0123456789abc", 20},
        {"append 25 to 10/10", "0123456789", [&](String& s) { s.Append(twenty_five.c_str()); },
         "0123456789yyyyyyyyyyyyyyyyyyyyyyyyy", 35},
        {"append to empty", "", [](String& s) { s.Append("xyz"); }, "xyz", 3},
        {"append own text", "abcd", [](String& s) { s.Append(s); }, "abcdabcd", 8},
        {"append own tail", "abcd", [](String& s) { s.Append(s.Ptr_At(2)); }, "abcdcd", 8},
        {"resize 2/2 to 5 with x", "ab", [](String& s) { s.Resize(5, 'x'); }, "abxxx", 5},
        {"resize 10/10 to 11", "0123456789", [](String& s) { s.Resize(11, '-'); }, "0123456789-", 20},
        {"resize smaller", "abcdef", [](String& s) { s.Resize(2, 'z'); }, "ab", 6},
        {"assign shorter keeps block", "abcdef", [](String& s) { s.Assign("xy"); }, "xy", 6},
        {"assign longer is exact", "ab", [](String& s) { s.Assign("lmnopq"); }, "lmnopq", 6},
        {"assign own substring", "abcdef", [](String& s) { s.Assign(s.Ptr_At(2), s.Ptr_At(5)); }, "cde", 6},
        {"assign self", "abc", [](String& s) { s.Assign(s); }, "abc", 3},
        {"clear keeps block", "abcdef", [](String& s) { s.Clear(); }, "", 6},
        {"clear then append fits", "abcdef", [](String& s) { s.Clear(); s.Append("123456"); }, "123456", 6},
    };
    for (const Case& c : cases) {
        String s(c.start);
        // The rows with own text pass pointers into the block being changed. On growth the source
        // must stay readable until it is copied; for the own substring, source bytes 2 to 4
        // overlap target bytes 0 to 2, so the copy must allow overlap.
        c.operation(s);
        EXPECT_STREQ(s.C_Str(), c.text) << c.name;
        EXPECT_EQ(s.Length(), std::strlen(c.text)) << c.name;
        EXPECT_EQ(s.Capacity(), c.capacity) << c.name;
    }
}

TEST(String, Copies_Are_Deep_And_Exact)
{
    String source("hello");
    // The block of 5 is full, so one more character doubles it to 10 and leaves spare room that
    // the copy must not take over.
    source.Append("!");
    ASSERT_GT(source.Capacity(), source.Length());
    String copy(source);
    EXPECT_NE(copy.C_Str(), source.C_Str());
    EXPECT_EQ(copy.Capacity(), source.Length()) << "copies keep no spare capacity";
    copy.To_Upper();
    EXPECT_STREQ(source.C_Str(), "hello!");

    String moved(std::move(copy));
    // Reading the source after the move is intended: it must be an empty string again, not merely
    // some valid one.
    EXPECT_TRUE(copy.Is_Empty());
    EXPECT_EQ(copy.Capacity(), 0u);
    EXPECT_STREQ(moved.C_Str(), "HELLO!");
    // The text starts 8 bytes into the representation, so the address 8 bytes back must be the
    // multiple of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(moved.C_Str() - 8) % 16, 0u) << "the representation is 16-byte aligned";
}

TEST(String, Clearing_Keeps_The_Block_For_A_Later_Append)
{
    String s("0123456789");
    const char* block = s.C_Str();
    s.Clear();
    EXPECT_EQ(s.C_Str(), block);
    s.Append("abcdefghij");
    EXPECT_EQ(s.C_Str(), block) << "no allocation for a text that fits the old capacity";
    EXPECT_STREQ(s.C_Str(), "abcdefghij");
}

TEST(String, Access)
{
    String s("abc");
    EXPECT_EQ(s.At(1), 'b');
    EXPECT_EQ(s.First_Char(), 'a');
    EXPECT_EQ(s.Last_Char(), 'c');
    EXPECT_EQ(s.End(), s.C_Str() + 3);
    *s.Ptr_At(1) = 'X';
    EXPECT_STREQ(s.C_Str(), "aXc");
    // This array has no terminator, so the range constructor must take bytes 1 and 2 only and add
    // its own zero.
    const char bytes[] = {'q', 'r', 's', 't'};
    EXPECT_STREQ(String(bytes + 1, bytes + 3).C_Str(), "rs");
}

TEST(String, Sum_Allocates_Once_With_The_Exact_Length)
{
    const String a("alpha"), b("-beta"), empty;
    // The null pointer adds nothing, so the length is 5 + 5 + 1 + 5 = 16. Appending piece by piece
    // would double 10 to 20 at the slash and fail the capacity check.
    String sum = a + b + "/" + static_cast<const char*>(nullptr) + a + empty;
    EXPECT_STREQ(sum.C_Str(), "alpha-beta/alpha");
    EXPECT_EQ(sum.Capacity(), sum.Length());
    String left_text = "(" + a + ")";
    EXPECT_STREQ(left_text.C_Str(), "(alpha)");

    String nothing = empty + "" + empty;
    EXPECT_EQ(nothing.C_Str(), String().C_Str()) << "an empty sum allocates nothing";

    String self("ab");
    // The sum reads self while self is also the target, so the whole text must be built before the
    // old block is given up.
    self = self + self + "c";
    EXPECT_STREQ(self.C_Str(), "ababc");
}

TEST(String, Compare_Table)
{
    struct Case {
        const char* a;
        const char* b;
        // The checks want exactly -1, 0 or 1, not just the right sign.
        int result;
    };
    const Case cases[] = {
        {"a", "B", 1},          // unsigned bytes, case-sensitive
        {"A", "a", -1},
        {"abc", "abcd", -1},    // a text before a longer text beginning with it
        {"abcd", "abc", 1},
        {"same", "same", 0},
        {"", nullptr, 0},       // null is the empty text
        {"x", nullptr, 1},
        {"", "x", -1},
        {"\xC3\xA9", "z", 1},   // bytes of 0x80 and above sort after ASCII
        {"z", "\xC3\xA9", -1},
        {"ab\xFF", "ab\x01", 1},
    };
    for (const Case& c : cases) {
        const String a(c.a);
        // The message replaces a null b with a word, since streaming a null char pointer is
        // undefined.
        EXPECT_EQ(a.Compare(c.b), c.result) << '"' << c.a << "\" vs \"" << (c.b ? c.b : "(null)") << '"';
        EXPECT_EQ(a.Compare(String(c.b)), c.result) << c.a;
    }
    EXPECT_TRUE(String("x") == "x");
    EXPECT_FALSE(String("x") == String("y"));
}

TEST(String, Case_Changes_Only_Ascii_Letters)
{
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
    };
    // The accented letters in the second row are a case pair in Unicode, with second bytes 0xA9
    // and 0x89, yet both must come through unchanged.
    const Case cases[] = {
        {"Hello, World 42!", "hello, world 42!", "HELLO, WORLD 42!"},
        {"caf\xC3\xA9 \xC3\x89t\xC3\xA9", "caf\xC3\xA9 \xC3\x89t\xC3\xA9", "CAF\xC3\xA9 \xC3\x89T\xC3\xA9"},
        {"@[`{", "@[`{", "@[`{"}, // the neighbours of the letter ranges
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const String s(c.text);
        EXPECT_STREQ(s.To_Lower_Copy().C_Str(), c.lower) << c.text;
        EXPECT_STREQ(s.To_Upper_Copy().C_Str(), c.upper) << c.text;
        EXPECT_STREQ(s.C_Str(), c.text) << "the copies leave the source alone";
    }
    // Every byte value: only a-z and A-Z change.
    char all[256];
    // Zero would end the text, so it is left out and value i stands at index i - 1.
    for (int i = 1; i < 256; ++i)
        all[i - 1] = static_cast<char>(i);
    all[255] = 0;
    String upper(all);
    upper.To_Upper();
    String lower(all);
    lower.To_Lower();
    for (int i = 1; i < 256; ++i) {
        const bool is_lower = i >= 'a' && i <= 'z', is_upper = i >= 'A' && i <= 'Z';
        // Plain char may be signed, so bytes from 0x80 up would compare as negative without the
        // cast.
        EXPECT_EQ(static_cast<unsigned char>(upper.At(i - 1)), is_lower ? i - 32 : i) << i;
        EXPECT_EQ(static_cast<unsigned char>(lower.At(i - 1)), is_upper ? i + 32 : i) << i;
    }
}

TEST(String, Format_Produces_Exactly_The_Text)
{
    EXPECT_STREQ(String::Format("%d-%s", 42, "x").C_Str(), "42-x");
    EXPECT_STREQ(String::Format("%s", "").C_Str(), "");

    // "%s" gives a first buffer of 5: texts of 4 fit it, 5 and more need the retry.
    for (const char* text : {"abcd", "abcde", "abcdefghijklmnop"}) {
        const String s = String::Format("%s", text);
        EXPECT_STREQ(s.C_Str(), text);
        EXPECT_EQ(s.Length(), std::strlen(text));
    }

    // The width comes from the argument: 7 is padded to 9999 characters and the bar follows, which
    // puts the digit at index 9998.
    const String wide = String::Format("%*d|", 9999, 7);
    ASSERT_EQ(wide.Length(), 10000u) << "10,000 characters from a 4-character format";
    EXPECT_EQ(wide.At(9998), '7');
    EXPECT_EQ(wide.Last_Char(), '|');
    EXPECT_EQ(std::strlen(wide.C_Str()), 10000u);
}

TEST(String, Format_With_An_Encoding_Error_Gives_The_Empty_String)
{
    char probe[8];
    // Whether the conversion fails depends on the locale, so the same one is tried first; a
    // negative result means an encoding error.
    if (std::snprintf(probe, sizeof probe, "%ls", L"\u00e9") >= 0)
        GTEST_SKIP() << "this locale can encode the character";
    const String s = String::Format("%ls", L"\u00e9");
    EXPECT_TRUE(s.Is_Empty());
}

TEST(String, Allocation_Failure_Reports_And_Keeps_The_Text)
{
    // Stays in force to the end of the test, so both attempts fail whatever memory the machine
    // has.
    const Testing::Allocation_Limit limit; // 4 GiB is more than it lets one block have
    String s("keep");
    try {
        s.Resize(0xFFFFFFFFu);
        ADD_FAILURE() << "no assertion";
    } catch (const Assertion& a) {
        const std::string text = a.Get_Message();
        // The number is part of the expected text, so the reported place must stay the same when
        // code in String moves.
        EXPECT_NE(text.find("Impl\\String\\String(246)"), std::string::npos) << text;
        EXPECT_NE(text.find("(impl. )"), std::string::npos) << text;
    }
    EXPECT_STREQ(s.C_Str(), "keep");

    // Answered with "go on": the operation does not continue on storage it does not have.
    Set_Assertion_Answer_Override([](const char*, void*) { return int(Assertion_Answer_Ignore_Now); }, nullptr);
    // The exception type depends on the answer: an Assertion above, std::bad_alloc here. Code that
    // recovers from a failed resize must expect both.
    EXPECT_THROW(s.Resize(0xFFFFFFFFu), std::bad_alloc);
    // EXPECT_THROW does not leave the test when it fails, so the override is removed in that case
    // too.
    Set_Assertion_Answer_Override(nullptr, nullptr);
    EXPECT_STREQ(s.C_Str(), "keep");
    EXPECT_EQ(s.Capacity(), 4u);
}

TEST(Utf8_To_Utf16, Decoding_Table)
{
    struct Case {
        // A literal is split where a letter after a hex escape is itself a hex digit, or the b in
        // the sixth row would be read as part of the escape.
        const char* text;
        std::vector<u16> units;
    };
    // Three bytes give 4 + 6 + 6 bits: E2 82 AC is 0x2000 + 0x80 + 0x2C = 0x20AC. A lead byte of
    // F0 is handled the same way, so F0 9F 98 gives 0x7C0 + 0x18 = 0x07D8, and the 80 left over
    // counts as a stray byte. No surrogate pair is made.
    const Case cases[] = {
        {"", {}},
        {"Az", {0x41, 0x7A}},
        {"\xC3\xA9", {0x00E9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xA9", {0}},                                  // stray continuation byte
        {"a\xBF" "b", {0x61, 0, 0x62}},
        {"\xEF\xBF\xBF", {0xFFFF}},
        {"\xF0\x9F\x98\x80", {0x07D8, 0}},              // four bytes: read as three, the fourth gives 0
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", {0xE9, 0x74, 0xE9, 0x20, 0x20AC}},
        {"a\xC3", {0x61}},                              // cut short by the terminator: no unit
        {"a\xE2\x82", {0x61}},
        {"\xE2", {}},
    };
    for (const Case& c : cases) {
        // A new vector for each row, because the conversion appends and does not clear.
        Vector<u16> units;
        Utf8_To_Utf16(c.text, units);
        EXPECT_EQ(std::vector<u16>(units.begin(), units.end()), c.units) << c.text;
    }
}

TEST(Utf8_To_Utf16, Appends_And_Grows_Two_N_Plus_One)
{
    // Capacity n becomes 2n + 1 when a unit does not fit: 0, 1, 3, 7. The text "bc" fills the 3
    // places exactly, so the next unit forces the last step.
    Vector<u16> units;
    Utf8_To_Utf16("a", units);
    EXPECT_EQ(units.Capacity(), 1u);
    Utf8_To_Utf16("bc", units);
    EXPECT_EQ(units.Capacity(), 3u);
    Utf8_To_Utf16("d", units);
    EXPECT_EQ(units.Capacity(), 7u);
    EXPECT_EQ(std::vector<u16>(units.begin(), units.end()), (std::vector<u16>{'a', 'b', 'c', 'd'}));
    // A null text adds nothing and leaves the units already there.
    Utf8_To_Utf16(nullptr, units);
    EXPECT_EQ(units.Size(), 4u);
}

TEST(Utf8_To_Utf16, Never_Reads_Past_The_Terminator)
{
    // Each text ends its heap block exactly, so a read past the zero is caught by the sanitizer
    // build; the other build checks the units.
    const std::vector<std::vector<char>> texts = {{'\xE2', 0}, {'\xE2', '\x82', 0}, {'\xC3', 0}, {'\xF0', '\x9F', 0}};
    for (const std::vector<char>& bytes : texts) {
        std::unique_ptr<char[]> text(new char[bytes.size()]);
        std::memcpy(text.get(), bytes.data(), bytes.size());
        Vector<u16> units;
        Utf8_To_Utf16(text.get(), units);
        // A sequence cut short gives no unit, whereas a stray continuation byte gives a 0.
        EXPECT_EQ(units.Size(), 0u);
    }
}
