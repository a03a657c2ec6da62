// Languages and string ids: detection, switching, loading the five blocks, and names to ids.
#include "System/Localization/Languages.h"
#include "System/Localization/Localization_Ids.h"

#include "Scripting_Test_Instance.h"
#include "Text_Block_Writer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;
using L10n::Language_Text_Block;
using L10n::Tag_DB;

// Covers picking the start language, switching between loaded languages, and finding string ids
// from C++ and from Lua. Languages are numbered by their place in the language table: 0 German, 1
// English, 2 Spanish, 3 French, 4 Italian. The environment variables and the tag database are
// shared by the whole process, so the tests that change them clear them at the end.
TEST(Languages_Test, Detects_The_Language_From_The_Online_Name_Then_The_Locale)
{
    struct Row {
        const char* online;
        const char* locale;
        s32 expected;
    };
    // Only the language part of a locale counts, so fr_CA@euro gives 3 whatever its country and
    // suffix. English, 1, is also the answer when neither input names one of the five.
    const Row rows[] = {
        {"french", "de_DE.UTF-8", 3},  // the online name wins
        {"klingon", "en_AU.UTF-8", 1}, // a name outside the five leaves the locale
        {"English", "it_IT", 4},       // names compare case-sensitively
        {nullptr, "ja_JP.UTF-8", 1},   // no platform, a language outside the table
        {nullptr, "es", 2},
        {nullptr, "fr_CA@euro", 3},
        {nullptr, "de_AT", 0},
        {nullptr, "C", 1},
        {nullptr, "POSIX", 1},
        {nullptr, "", 1},
        {nullptr, nullptr, 1},
        {nullptr, "esperanto", 1}, // "es" followed by more letters is another language
        {"german", nullptr, 0},
        {"spanish", "it_IT", 2},
        {"italian", nullptr, 4},
        {"", "fr_FR", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.online ? row.online : "(none)") + " / " + (row.locale ? row.locale : "(none)"));
        EXPECT_EQ(row.expected, Languages::Detect_Language(row.online, row.locale));
    }
}

TEST(Languages_Test, Reads_The_Locale_From_The_Environment_In_Posix_Order)
{
    struct Row {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        s32 expected;
    };
    // LC_ALL comes before LC_MESSAGES, and that before LANG. An empty value counts as not set: the
    // second row passes over LC_ALL and takes German from LC_MESSAGES.
    const Row rows[] = {
        {"fr_FR.UTF-8", "de_DE.UTF-8", "it_IT.UTF-8", 3},
        {"", "de_DE.UTF-8", "it_IT.UTF-8", 0},
        {nullptr, nullptr, "it_IT.UTF-8", 4},
        {nullptr, nullptr, nullptr, 1},
    };
    for (const Row& row : rows) {
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const char* values[] = {row.lc_all, row.lc_messages, row.lang};
        for (int i = 0; i < 3; ++i) {
            // A null must remove the variable, as the value of the row before would otherwise
            // still be there.
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        EXPECT_EQ(row.expected, Languages::Detect_System_Language()) << row.expected;
    }
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
}

// An in-memory source that serves blocks by language key and records how often each key was
// requested.
class Block_Source final : public Languages::Language_Block_Source {
public:
    Ref_Ptr<Language_Text_Block> Get_Language_Block(s32 key) override
    {
        // Counted before the search, so a request for a key without a block shows up too.
        ++asked[key];
        auto it = blocks.find(key);
        return it == blocks.end() ? Ref_Ptr<Language_Text_Block>() : it->second;
    }
    std::map<s32, Ref_Ptr<Language_Text_Block>> blocks;
    std::map<s32, int> asked;
};

TEST(Languages_Test, Switching_Fills_The_Tag_Database_From_The_Language_Block)
{
    Tag_DB::Reset();
    Tag_DB::Set_Table_Size(u32(l10n__ID_COUNT__), Localization_Ids::Get_Tag_Id);
    Block_Source source;
    // In table order. The Spanish and Italian words differ only in the last byte of the accented
    // letter, so swapping those two blocks would still be noticed.
    const char* yes_words[] = {"Ja", "Yes", "S\xc3\xad", "Oui", "S\xc3\xac"};
    for (s32 i = 0; i < Languages::Language_Count; ++i) {
        std::vector<u8> bytes;
        JQZ_Packer::Append_Text_Entry(bytes, Localization_Ids::Get_Tag_Id(718), yes_words[i]);
        source.blocks[Languages::g_language_table[i].key] = new Language_Text_Block(bytes);
    }
    Languages::Load_Language_Texts(source);
    // Loading must ask for each of the five keys exactly once.
    for (s32 key = 6; key <= 10; ++key)
        EXPECT_EQ(1, source.asked[key]) << key;

    struct Step {
        void (*action)();
        s32 index;
        const char* yes;
    };
    // Each step starts from the language the one before left. From 4, one forward wraps to 0 and
    // one back returns to 4; six back from 4 is -2, which wraps to 3. Index 5 is out of range and
    // leaves 4 in place.
    const Step steps[] = {
        {[] { Languages::Set_Language(4); }, 4, "S\xc3\xac"},
        {[] { Languages::Cycle_Language(1); }, 0, "Ja"},
        {[] { Languages::Cycle_Language(-1); }, 4, "S\xc3\xac"},
        {[] { Languages::Cycle_Language(-6); }, 3, "Oui"},
        {[] { Languages::Debug_Next_Language(); }, 4, "S\xc3\xac"},
        {[] { Languages::Set_Language(5); }, 4, "S\xc3\xac"},
        {[] { Languages::Set_Language(1); }, 1, "Yes"},
    };
    for (const Step& step : steps) {
        step.action();
        EXPECT_EQ(step.index, Languages::Get_Language());
        EXPECT_STREQ(step.yes, Tag_DB::Get_Text(718, true));
        // String 667 is in none of the blocks, so it must be missing in every language rather than
        // borrowed from another.
        EXPECT_STREQ("MISSING_FROM_DB!", Tag_DB::Get_Text(667, true));
    }
    // Takes a language key, not an index: key 6 is German, read here while English is the current
    // language.
    EXPECT_STREQ("Ja", Tag_DB::Get_Text_In_Language(6, 718, false));
    Tag_DB::Reset();
}

TEST(Localization_Ids_Test, Finds_String_Ids_By_Exact_Name)
{
    struct Row {
        const char* name;
        s32 expected;
    };
    // Ids 0 and 718 are the two ends of the table, so the search must cover all of it. A different
    // case, a missing letter or a trailing space must not match.
    const Row rows[] = {
        {"yes", 718}, {"YES", -1}, {"", -1}, {nullptr, -1}, {"ability_name_charged", 0}, {"no", 667},
        {"waiting_for_other_player", 713}, {"menu_network_waiting_tutorial", 508}, {"menu_controls_jump", 448},
        {"hint_story1b", 276}, {"choice_ok", 79}, {"unlock_13", 702}, {"ye", -1}, {"yes ", -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, Localization_Ids::Find_String_Id(row.name)) << (row.name ? row.name : "(null)");
}

TEST(Localization_Ids_Test, Tag_Ids_Are_Distinct_And_Come_From_The_Names)
{
    std::set<u32> ids;
    // A set drops duplicates, so its size equals the id count only if no two ids hash alike; a
    // clash would make two strings share one key.
    for (s32 i = 0; i < l10n__ID_COUNT__; ++i)
        ids.insert(Localization_Ids::Get_Tag_Id(u32(i)));
    EXPECT_EQ(size_t(l10n__ID_COUNT__), ids.size());
    EXPECT_EQ(JQZ_Core_Dec_2005::Generate_MiniMD5("yes"), Localization_Ids::Get_Tag_Id(718));
    // Id 512 has no name, so its tag id comes from the made-up one.
    EXPECT_EQ(JQZ_Core_Dec_2005::Generate_MiniMD5("l10n_unused_512"), Localization_Ids::Get_Tag_Id(512));
}

class Localization_Lua_Test : public Game_Script_Test::Script_Fixture {};

TEST_F(Localization_Lua_Test, Script_Function_Gives_The_String_Id)
{
    Localization_Ids::Register_Lua(m_instance);
    struct Row {
        const char* chunk;
        double expected;
    };
    const Row rows[] = {
        {"return LOCALIZATION_get_string_id('yes')", 718},
        {"return LOCALIZATION_get_string_id('no such name')", -1},
        {"return LOCALIZATION_get_string_id('hint_popup_melee_title')", 246},
    };
    for (const Row& row : rows) {
        // Push returns the error text, empty on success, and leaves the chunk's result on top of
        // the stack.
        ASSERT_EQ("", Push(row.chunk)) << row.chunk;
        EXPECT_EQ(row.expected, lua_tonumber(L, -1)) << row.chunk;
        lua_pop(L, 1);
    }
    // A table cannot be converted to a string, so the call must end in a Lua error instead of
    // returning -1.
    EXPECT_NE(std::string::npos, Push("return LOCALIZATION_get_string_id({})").find("string expected"));
}

} // namespace
