// The engine's command-line words: splitting the line and the option table.
#include "Engine/Engine_Runner.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Checks how the engine splits its command line and how each word changes the options. Words turns
// the result of Parse_Command_Line into standard strings, which the splitting test compares with
// literal lists. The option test is driven by a table: each row is one word applied by
// Apply_Engine_Option to a fresh Engine_Options, after which the other fields are compared with
// the row too, so a word that changes something it should not also fails.
std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> out;
    for (const JQZ_ORVO::String& w : Parse_Command_Line(text))
        out.push_back(w.C_Str());
    return out;
}

TEST(Parse_Command_Line, Splits_At_Single_Spaces_Only)
{
    EXPECT_EQ((std::vector<std::string>{"-windowed", "-w:800"}), Words("-windowed -w:800"));
    // Leading, trailing and doubled spaces yield no empty words.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Words("  a  b "));
    // A tab does not separate and quotes do not group: the quoted "c d" is cut at its space, and
    // both halves keep their quote mark.
    EXPECT_EQ((std::vector<std::string>{"a\tb", "\"c", "d\""}), Words("a\tb \"c d\""));
    EXPECT_TRUE(Words("").empty());
    EXPECT_TRUE(Words(nullptr).empty());
}

// The state expected after one word. Fields the word does not touch hold their defaults: the flags
// true except usage, controller type 1, width and height 0.
struct Engine_Option_Case {
    const char* word;
    bool write_log, console, fps, usage, fullscreen, save_rect, control_focus;
    int controller_type, width, height;
    const char* message; // null: none
};

// GoogleTest finds this by argument type, so it must stay in the namespace of the struct. A
// failure then names the word instead of dumping the bytes of the row.
void PrintTo(const Engine_Option_Case& c, std::ostream* os) { *os << c.word; }

class Engine_Option_Test : public ::testing::TestWithParam<Engine_Option_Case> {};

TEST_P(Engine_Option_Test, Applies_The_First_Match)
{
    const Engine_Option_Case& c = GetParam();
    Engine_Options o;
    // Starts from the opposite of the expected value, so a word that did nothing would fail:
    // "-windowed" starts at true and must end at false.
    o.fullscreen_at_start = !c.fullscreen ? true : false; // every word that does not set it keeps it
    const bool before = o.fullscreen_at_start;
    Apply_Engine_Option(c.word, o);
    const std::string word = c.word;
    // Only these two rows state an expected fullscreen value. In the others the column merely
    // picks the starting value, which must survive.
    if (word == "-windowed" || word == "-fullscreen")
        EXPECT_EQ(c.fullscreen, o.fullscreen_at_start);
    else
        EXPECT_EQ(before, o.fullscreen_at_start);
    EXPECT_EQ(c.write_log, o.write_log);
    EXPECT_EQ(c.console, o.console);
    EXPECT_EQ(c.fps, o.fps);
    EXPECT_EQ(c.usage, o.usage_wanted);
    EXPECT_EQ(c.save_rect, o.save_window_rect);
    EXPECT_EQ(c.control_focus, o.control_focus);
    EXPECT_EQ(c.controller_type, o.controller_type);
    // Text that is no number gives 0, as "-w:abc" shows, and a number too large for the field
    // stops at 2147483647.
    EXPECT_EQ(c.width, o.width);
    EXPECT_EQ(c.height, o.height);
    if (c.message == nullptr) {
        EXPECT_TRUE(o.messages.Is_Empty());
    } else {
        // An ASSERT, since the next line indexes the list and must not run when it is empty.
        ASSERT_EQ(1u, o.messages.Size());
        // The word must appear in the message as typed: "%s%n" is text here, not a format.
        EXPECT_STREQ(c.message, o.messages[0].C_Str());
    }
}

// Columns: word, write_log, console, fps, usage, fullscreen, save_rect, control_focus, ctrl, w, h, message.
INSTANTIATE_TEST_SUITE_P(
    Table, Engine_Option_Test,
    ::testing::Values(
        Engine_Option_Case{"-windowed", true, true, true, false, false, true, true, 1, 0, 0, nullptr},
        Engine_Option_Case{"-fullscreen", true, true, true, false, true, true, true, 1, 0, 0, nullptr},
        Engine_Option_Case{"-nocontrolfocus", true, true, true, false, false, true, false, 1, 0, 0, nullptr},
        Engine_Option_Case{"-no_control_focus", true, true, true, false, false, true, false, 1, 0, 0, nullptr},
        Engine_Option_Case{"-nolog", false, true, true, false, false, true, true, 1, 0, 0, nullptr},
        Engine_Option_Case{"-noconsole", true, false, true, false, false, true, true, 1, 0, 0, nullptr},
        Engine_Option_Case{"-nofps", true, true, false, false, false, true, true, 1, 0, 0, nullptr},
        Engine_Option_Case{"-nowinpos", true, true, true, false, false, false, true, 1, 0, 0, nullptr},
        Engine_Option_Case{"-w:1280", true, true, true, false, false, true, true, 1, 1280, 0, nullptr},
        // The prefix "-h:" comes before the exact "-h".
        Engine_Option_Case{"-h:600", true, true, true, false, false, true, true, 1, 0, 600, nullptr},
        Engine_Option_Case{"-w:abc", true, true, true, false, false, true, true, 1, 0, 0, nullptr},
        Engine_Option_Case{"-w:99999999999", true, true, true, false, false, true, true, 1, 2147483647, 0, nullptr},
        Engine_Option_Case{"-ctrl:ps2", true, true, true, false, false, true, true, 0, 0, 0, nullptr},
        Engine_Option_Case{"-ctrl:xbox360", true, true, true, false, false, true, true, 1, 0, 0, nullptr},
        Engine_Option_Case{"-ctrlfoo", true, true, true, true, false, true, true, 1, 0, 0, "Unknown input controller!"},
        Engine_Option_Case{"-h", true, true, true, true, false, true, true, 1, 0, 0, nullptr},
        Engine_Option_Case{"/?", true, true, true, true, false, true, true, 1, 0, 0, nullptr},
        Engine_Option_Case{"--help", true, true, true, true, false, true, true, 1, 0, 0, nullptr},
        // Matching keeps case.
        Engine_Option_Case{"-CTRL:PS2", true, true, true, true, false, true, true, 1, 0, 0,
                           "Unknown command line parameter: -CTRL:PS2"},
        Engine_Option_Case{"%s%n", true, true, true, true, false, true, true, 1, 0, 0,
                           "Unknown command line parameter: %s%n"}));

} // namespace
