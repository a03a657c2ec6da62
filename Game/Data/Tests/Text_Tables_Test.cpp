// The built data against the code's own tables: every text id a table can show (the prompts, the
// popups, the controls, the world's own levels, the constants) has its text in each language
// block, and the same walk over a copy of the data with one prompt's text taken out names it.
#include "Boot_Data_Test.h"
#include "Built_Blocks.h"

#include "Core/MiniMD5.h"
#include "Game/Text_Ids_In_Use.h"
#include "Game/World/World_Topology.h"
#include "Localization/Tag_DB.h"
#include "System/Localization/Languages.h"
#include "System/Localization/Localization_Ids.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;
using L10n::Tag_DB;

namespace {

const char* const Block_Names[Languages::Language_Count] = {"strings_de", "strings_en", "strings_es", "strings_fr",
                                                            "strings_it"};

using Payloads = std::map<std::string, std::vector<u8>>;

// A text the blocks lack: its id, the table that shows it, the language block.
struct Missing {
    s32 id;
    std::string table;
    std::string block;
};

std::string Describe(const std::vector<Missing>& missing)
{
    std::string text;
    for (const Missing& m : missing) {
        const char* name = Localization_Ids::Get_Name(m.id);
        text += m.block + ": " + std::to_string(m.id) + " " + (name ? name : "(no name)") + " of the " + m.table + "\n";
    }
    return text;
}

// Each use looked up in each language's block as the game reads it.
std::vector<Missing> Walk(const std::vector<Text_Use>& uses, const Payloads& payloads)
{
    Tag_DB::Reset();
    Tag_DB::Set_Table_Size(u32(l10n__ID_COUNT__), Localization_Ids::Get_Tag_Id);
    for (s32 i = 0; i < Languages::Language_Count; ++i)
        Tag_DB::Add_Language_Block(Languages::g_language_table[i].key,
                                   new L10n::Language_Text_Block(payloads.at(Block_Names[i])));
    std::vector<Missing> missing;
    for (s32 i = 0; i < Languages::Language_Count; ++i)
        for (const Text_Use& use : uses)
            if (std::strcmp(L10n::Missing_Text,
                            Tag_DB::Get_Text_In_Language(Languages::g_language_table[i].key, u32(use.id), false)) == 0)
                missing.push_back({use.id, use.table, Block_Names[i]});
    Tag_DB::Reset();
    return missing;
}

// The block's bytes without the entry of string id (all other entries as they were).
std::vector<u8> Without(const std::vector<u8>& payload, s32 id)
{
    const u32 tag = Localization_Ids::Get_Tag_Id(u32(id));
    std::vector<u8> out;
    const u8* at = payload.data();
    const u8* const end = at + payload.size();
    L10n::Tag_Entry entry;
    while (at < end && Tag_DB::Parse_Entry(at, end, entry)) {
        const u8* next = reinterpret_cast<const u8*>(entry.text) + entry.length + 1;
        if (entry.id != tag)
            out.insert(out.end(), at, next);
        at = next;
    }
    return out;
}

class Text_Tables_Test : public Boot_Data_Test {
protected:
    void SetUp() override
    {
        Boot_Data_Test::SetUp();
        if (HasFatalFailure())
            return;
        for (const JQZ_Packer::Packed_Block& block : Built_Blocks::Of_The_Description())
            for (const char* name : Block_Names)
                if (block.m_name == name)
                    m_payloads[name] = block.m_payload;
        ASSERT_EQ(size_t(Languages::Language_Count), m_payloads.size());
        Create_World_Topology(m_topology);
        m_topology->Load(nullptr);
        m_uses = Get_Text_Ids_In_Use(m_topology.Get());
    }
    void TearDown() override
    {
        m_topology.Reset();
        Boot_Data_Test::TearDown();
    }

    bool Used(s32 id, const char* table) const
    {
        for (const Text_Use& use : m_uses)
            if (use.id == id && std::strcmp(use.table, table) == 0)
                return true;
        return false;
    }

    Payloads m_payloads;
    Ref_Ptr<World_Topology> m_topology;
    std::vector<Text_Use> m_uses;
};

} // namespace

TEST_F(Text_Tables_Test, Every_Text_The_Code_Tables_Show_Is_In_Every_Language)
{
    // The walk reached every table, the world's levels included (their names come from its data).
    const struct {
        const char* name;
        const char* table;
    } samples[] = {
        {"choice_network_ready_up", "button prompts"}, {"choice_select", "button prompts"},
        {"menu_network_waiting_tutorial", "tutorial popups"}, {"hint_popup_map", "tutorial popups"},
        {"menu_controls_jump", "controls"}, {"chapter_name_1", "levels"}, {"base_chars", "levels"},
        {"save_game_error_no_space", "constants"}, {"ne_timeout_xb", "constants"}, {"unlock_01", "unlocks"},
    };
    for (const auto& s : samples)
        EXPECT_TRUE(Used(Localization_Ids::Find_String_Id(s.name), s.table)) << s.name << " in the " << s.table;
    const s32 meadow = m_topology->Get_Level_Text_Id(JQZ_Core_Dec_2005::Generate_MiniMD5("levels.meadow_gate"));
    ASSERT_NE(World_Topology::Default_Text_Id, meadow);
    EXPECT_TRUE(Used(meadow, "levels")) << "the start level's name";

    const std::vector<Missing> missing = Walk(m_uses, m_payloads);
    EXPECT_TRUE(missing.empty()) << Describe(missing);
}

TEST_F(Text_Tables_Test, A_Copy_Of_The_Data_Without_One_Prompt_Names_That_Prompt)
{
    const s32 load = Localization_Ids::Find_String_Id("choice_load");
    ASSERT_TRUE(Used(load, "button prompts"));
    Payloads copy = m_payloads;
    copy["strings_fr"] = Without(copy["strings_fr"], load);
    ASSERT_LT(copy["strings_fr"].size(), m_payloads["strings_fr"].size());

    const std::vector<Missing> missing = Walk(m_uses, copy);
    ASSERT_EQ(1u, missing.size()) << Describe(missing);
    EXPECT_EQ(load, missing[0].id);
    EXPECT_EQ("button prompts", missing[0].table);
    EXPECT_EQ("strings_fr", missing[0].block);
}

// The leaderboard's count stands after its label in every language ("Entries: 1"), so that one
// entry reads as well as many: no noun follows the number in a plural it may not take.
TEST_F(Text_Tables_Test, The_Leaderboard_Count_Reads_For_One_Entry_In_Every_Language)
{
    const s32 id = Localization_Ids::Find_String_Id("leaderboard_total_rows");
    ASSERT_GE(id, 0);
    Tag_DB::Reset();
    Tag_DB::Set_Table_Size(u32(l10n__ID_COUNT__), Localization_Ids::Get_Tag_Id);
    for (s32 i = 0; i < Languages::Language_Count; ++i)
        Tag_DB::Add_Language_Block(Languages::g_language_table[i].key,
                                   new L10n::Language_Text_Block(m_payloads.at(Block_Names[i])));
    for (s32 i = 0; i < Languages::Language_Count; ++i) {
        const std::string text = Tag_DB::Get_Text_In_Language(Languages::g_language_table[i].key, u32(id), false);
        SCOPED_TRACE(std::string(Block_Names[i]) + ": \"" + text + "\"");
        const size_t at = text.find("%s");
        ASSERT_NE(std::string::npos, at) << "no place for the count";
        EXPECT_EQ(std::string::npos, text.find('%', at + 2)) << "a second placeholder";
        EXPECT_EQ(text.size(), at + 2) << "words after the count";
        EXPECT_GT(at, 0u) << "no label before the count";
    }
    const std::string french = Tag_DB::Get_Text_In_Language(Languages::g_language_table[3].key, u32(id), false);
    EXPECT_EQ("Entr\xC3\xA9" "es\xC2\xA0: %s", french);
    Tag_DB::Reset();
}

// Every text of every language, each entry of its block as the game stores it.
std::vector<std::pair<u32, std::string>> Entries_Of(const std::vector<u8>& payload)
{
    std::vector<std::pair<u32, std::string>> entries;
    const u8* at = payload.data();
    const u8* const end = at + payload.size();
    L10n::Tag_Entry entry;
    while (at < end && Tag_DB::Parse_Entry(at, end, entry)) {
        entries.emplace_back(entry.id, std::string(entry.text, entry.length));
        at = reinterpret_cast<const u8*>(entry.text) + entry.length + 1;
    }
    return entries;
}

// No line of any text begins with closing punctuation: none follows a line feed, and none follows a
// plain space, where the wrap may end a line (French sets a no-break space before its colon).
TEST_F(Text_Tables_Test, No_Line_Of_Any_Text_Begins_With_Closing_Punctuation)
{
    const auto is_closing = [&](const std::string& text, size_t at) {
        if (at >= text.size())
            return false;
        if (text.compare(at, 2, "\xC2\xBB") == 0 || text.compare(at, 3, "\xE2\x80\xA6") == 0)
            return true;
        // "%s", "%d" and the like stand for words; a lone "%" closes a number.
        if (text[at] == '%')
            return at + 1 >= text.size() || text[at + 1] == ' ' || text[at + 1] == '\n';
        return std::strchr(":;,.!?)]", text[at]) != nullptr;
    };
    for (const char* block : Block_Names) {
        const std::vector<std::pair<u32, std::string>> entries = Entries_Of(m_payloads.at(block));
        ASSERT_GT(entries.size(), 100u) << block;
        for (const auto& [id, text] : entries) {
            SCOPED_TRACE(std::string(block) + ": \"" + text + "\"");
            EXPECT_FALSE(is_closing(text, 0)) << "the first line";
            for (size_t i = 0; i + 1 < text.size(); ++i) {
                if (text[i] == '\n') {
                    EXPECT_FALSE(is_closing(text, i + 1)) << "a line after a line feed";
                }
                if (text[i] == ' ') {
                    EXPECT_FALSE(is_closing(text, i + 1)) << "a plain space before closing punctuation";
                }
            }
            // Nor does an opening quote end a line.
            EXPECT_EQ(std::string::npos, text.find("\xC2\xAB ")) << "a plain space after an opening quote";
        }
    }
}

// One thing has one name in a language: the texts that name the same thing on different screens
// are the same text.
TEST_F(Text_Tables_Test, Each_Language_Names_One_Thing_With_One_Word)
{
    const std::vector<std::vector<const char*>> same = {
        {"choice_prev_page", "choice_book_prev_page", "choice_leaderboard_change_page_prev"},
        {"choice_next_page", "choice_book_next_page", "choice_leaderboard_change_page_next"},
    };
    Tag_DB::Reset();
    Tag_DB::Set_Table_Size(u32(l10n__ID_COUNT__), Localization_Ids::Get_Tag_Id);
    for (s32 i = 0; i < Languages::Language_Count; ++i)
        Tag_DB::Add_Language_Block(Languages::g_language_table[i].key,
                                   new L10n::Language_Text_Block(m_payloads.at(Block_Names[i])));
    for (s32 i = 0; i < Languages::Language_Count; ++i)
        for (const std::vector<const char*>& names : same) {
            const auto text = [&](const char* name) {
                const s32 id = Localization_Ids::Find_String_Id(name);
                EXPECT_GE(id, 0) << name;
                return std::string(Tag_DB::Get_Text_In_Language(Languages::g_language_table[i].key, u32(id), false));
            };
            const std::string first = text(names[0]);
            EXPECT_STRNE(L10n::Missing_Text, first.c_str()) << Block_Names[i] << ": " << names[0];
            for (const char* name : names)
                EXPECT_EQ(first, text(name)) << Block_Names[i] << ": " << name << " against " << names[0];
        }
    Tag_DB::Reset();
}
