// The game's command-line words as a table: which are taken and what they set.
#include "System/Command_Line_Options.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Feeds command-line words one at a time to Parse_Arg and checks both its answer, whether the word
// was taken, and what the getters report afterwards. The values belong to the process rather than
// to a handler, so a test that depends on them puts the defaults back before and after. Rows of
// this table run through one parameterised test. The plain tests cover whole-word matching, the
// shared handler and the two timed options.
struct Option_Case {
    const char* name;
    std::vector<const char*> words;
    std::vector<bool> taken;
    bool no_sound, no_music, no_rumble, force_abilities, connect_lobby;
    JQZ_ORVO::s64 lobby_id;
    const char* startup_level; // null: the getter reports none
};

// gtest finds this by argument-dependent lookup and prints the case's name in a failure, where it
// would otherwise dump the struct's bytes.
void PrintTo(const Option_Case& c, std::ostream* os) { *os << c.name; }

class Command_Line_Options_Test : public ::testing::TestWithParam<Option_Case> {
protected:
    // With the same reset in TearDown, this keeps one row's options out of the next: no_sound from
    // the first row would fail the second.
    void SetUp() override { Reset_Command_Line_Option_Values(); }
    void TearDown() override { Reset_Command_Line_Option_Values(); }
};

TEST_P(Command_Line_Options_Test, Takes_The_Game_Words)
{
    const Option_Case& c = GetParam();
    Command_Line_Options* options = Get_Command_Line_Options();
    // The loop indexes taken by the position in words, so a row with too few answers must stop
    // here before it reads past the end.
    ASSERT_EQ(c.words.size(), c.taken.size());
    // Order matters, since +connect_lobby makes the handler read the following word as the id. In
    // the lobby row the number goes that way, and -nosound after it is an ordinary option again.
    for (size_t i = 0; i < c.words.size(); ++i)
        EXPECT_EQ(c.taken[i], options->Parse_Arg(c.words[i])) << c.words[i];
    EXPECT_EQ(c.no_sound, Get_No_Sound_Option());
    EXPECT_EQ(c.no_music, Get_No_Music_Option());
    EXPECT_EQ(c.no_rumble, Get_No_Rumble_Option());
    EXPECT_EQ(c.force_abilities, Get_Force_Abilities_Option());
    EXPECT_EQ(c.connect_lobby, Has_Connect_Lobby_Option());
    EXPECT_EQ(c.lobby_id, Get_Connect_Lobby_Id());
    // A startup level word with nothing after the colon is taken but must leave the getter at
    // null, not at an empty string.
    if (c.startup_level == nullptr)
        EXPECT_EQ(nullptr, Get_Startup_Level_Option());
    else
        EXPECT_STREQ(c.startup_level, Get_Startup_Level_Option());
    // No row holds a word for these two, so they must stay off whatever else is parsed.
    EXPECT_FALSE(Get_Auto_Host_Lobby_Option());
    EXPECT_FALSE(Get_Auto_Find_Game_Option());
}

// The five bools of a row are positional: sound, music, rumble, abilities, lobby. The lambda makes
// each row's name part of the test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Command_Line_Options_Test,
    ::testing::Values(
        Option_Case{"sound_spellings", {"-nosound", "-no_sounds"}, {true, true}, true, false, false, false, false, 0, nullptr},
        Option_Case{"music_and_rumble", {"-no_music", "-norumble"}, {true, true}, false, true, true, false, false, 0, nullptr},
        Option_Case{"abilities", {"-force_abilities"}, {true}, false, false, false, true, false, 0, nullptr},
        // Whole words with case: the upper-case word is left for the engine.
        Option_Case{"case_kept", {"-NOSOUND", "-nosoundx"}, {false, false}, false, false, false, false, false, 0, nullptr},
        Option_Case{"startup_level", {"-startup_level:cave_03"}, {true}, false, false, false, false, false, 0, "cave_03"},
        Option_Case{"empty_startup_level", {"-startup_level:"}, {true}, false, false, false, false, false, 0, nullptr},
        Option_Case{"debug_prefix", {"-debug_steamapi_verbose"}, {true}, false, false, false, false, false, 0, nullptr},
        Option_Case{"lobby", {"+connect_lobby", "109775241058468612", "-nosound"}, {true, true, true}, true, false,
                    false, false, true, 109775241058468612LL, nullptr},
        // A lobby id that reads as 0 leaves the next word to be read as the id too.
        Option_Case{"lobby_zero_rearms", {"+connect_lobby", "abc", "-nosound"}, {true, true, true}, false, false,
                    false, false, true, 0, nullptr},
        Option_Case{"lobby_last_word", {"+connect_lobby"}, {true}, false, false, false, false, true, 0, nullptr},
        Option_Case{"engine_words", {"-windowed", "-w:640"}, {false, false}, false, false, false, false, false, 0, nullptr}),
    [](const ::testing::TestParamInfo<Option_Case>& info) { return info.param.name; });

TEST(Command_Line_Options, Skip_Level_Waits_Is_A_Whole_Word_Off_Until_Given)
{
    Reset_Command_Line_Option_Values();
    EXPECT_FALSE(Get_Skip_Level_Waits_Option());
    // A longer word that begins with the option must be refused and change nothing, which rules
    // out prefix matching.
    EXPECT_FALSE(Get_Command_Line_Options()->Parse_Arg("-skip_level_waits_now"));
    EXPECT_FALSE(Get_Skip_Level_Waits_Option());
    EXPECT_TRUE(Get_Command_Line_Options()->Parse_Arg("-skip_level_waits"));
    EXPECT_TRUE(Get_Skip_Level_Waits_Option());
    Reset_Command_Line_Option_Values();
    EXPECT_FALSE(Get_Skip_Level_Waits_Option());
}

TEST(Command_Line_Options, Help_Text_And_Platform)
{
    EXPECT_STREQ("For command line parameter help, see Tessery Wiki", Get_Command_Line_Options()->Get_Help_Text().C_Str());
    EXPECT_STREQ("pc", Get_Platform_Name());
    EXPECT_EQ(2, Get_Platform_Id());
}

TEST(Command_Line_Options, One_Handler_Whose_Words_Set_Process_Wide_Values)
{
    Command_Line_Options* const first = Get_Command_Line_Options();
    ASSERT_NE(nullptr, first);
    Command_Line_Options* from_another_thread = nullptr;
    std::thread([&] { from_another_thread = Get_Command_Line_Options(); }).join();
    EXPECT_EQ(first, from_another_thread);

    // What any handler takes lands in the values every getter reads.
    Reset_Command_Line_Option_Values();
    Command_Line_Options other;
    ASSERT_NE(first, &other);
    EXPECT_TRUE(other.Parse_Arg("-norumble"));
    EXPECT_TRUE(Get_No_Rumble_Option());
    // The getter and the global must agree, although the shared handler never saw this word.
    EXPECT_TRUE(g_option_no_rumble);
    Reset_Command_Line_Option_Values();
    EXPECT_FALSE(Get_No_Rumble_Option());
}

} // namespace

TEST(Command_Line_Options, The_Partner_Watchdog_Times_Take_Positive_Seconds_And_Keep_Their_Defaults_Otherwise)
{
    // Each row gives one word and what both getters must then report. A bad value still counts as
    // taken but is dropped whole: "12s" leaves the default and does not become 12.
    const struct {
        const char* word;
        float wait, give_up;
    } rows[] = {
        {"-partner_wait:2.5", 2.5f, Default_Partner_Give_Up_Seconds},
        {"-partner_give_up:300", Default_Partner_Wait_Seconds, 300.0f},
        {"-partner_wait:0", Default_Partner_Wait_Seconds, Default_Partner_Give_Up_Seconds},
        {"-partner_wait:-4", Default_Partner_Wait_Seconds, Default_Partner_Give_Up_Seconds},
        {"-partner_give_up:ten", Default_Partner_Wait_Seconds, Default_Partner_Give_Up_Seconds},
        {"-partner_give_up:12s", Default_Partner_Wait_Seconds, Default_Partner_Give_Up_Seconds},
        {"-partner_wait:", Default_Partner_Wait_Seconds, Default_Partner_Give_Up_Seconds},
    };
    EXPECT_LT(Default_Partner_Wait_Seconds, Default_Partner_Give_Up_Seconds);
    for (const auto& row : rows) {
        // Without a reset per row, the 2.5 of the first would still be in force when the second
        // expects the default wait.
        Reset_Command_Line_Option_Values();
        EXPECT_TRUE(Get_Command_Line_Options()->Parse_Arg(row.word)) << row.word;
        EXPECT_EQ(row.wait, Get_Partner_Wait_Seconds()) << row.word;
        EXPECT_EQ(row.give_up, Get_Partner_Give_Up_Seconds()) << row.word;
    }
    Reset_Command_Line_Option_Values();
}
