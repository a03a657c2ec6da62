// Tag database: lookups by index and language, markup formatting, and damaged blocks refused.
#include "Localization/Tag_DB.h"

#include "Core/Log.h"
#include "Text_Block_Writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;
using JQZ_Packer::Append_Raw_Text_Entry;
using JQZ_Packer::Append_Text_Entry;
using L10n::Language_Text_Block;
using L10n::Tag_DB;

// The two keys under which the tests store their blocks. The number itself turns up in log lines,
// where a refused English block is reported as language 7.
constexpr int German = 6;
constexpr int English = 7;

// Ids start at 1000 and go up by 7, so index 5 has id 1035 and index 718 has id 6026. Blocks are
// written with ids and read by index, and since the two numbers differ for every index in the
// table, mixing them up gives a wrong or missing text.
u32 Test_Tag_Id(u32 index) { return 1000 + index * 7; }

/// Replaces a span by its name in brackets; counts its own destruction.
class Bracket_Resolver final : public Tag_DB {
public:
    // The counter is borrowed: it has to outlive the resolver, whose destructor writes to it.
    explicit Bracket_Resolver(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Bracket_Resolver() override { if (m_destroyed) ++*m_destroyed; }
    // The returned pointer leads into m_result and holds until the next call. For "<<A>><<B>>" the
    // caller must therefore use up "[A]" before it asks for "B".
    const char* Resolve_Tag(const char* tag) override
    {
        m_result = std::string("[") + tag + "]";
        return m_result.c_str();
    }

private:
    int* m_destroyed;
    std::string m_result;
};

class Log_Capture final : public JQZ_Core_Dec_2005::Log_Listener {
public:
    // Copies the line, so a test can read it after the logging call has returned. The first
    // argument is ignored and filters nothing.
    void Write(JQZ_ORVO::s32, const char* line) override { lines.push_back(line); }
    // Matches any part of a line, so tests can name the telling words and leave out the rest of
    // the message.
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

// Takes the bytes by value and moves them into the block. A caller that passes a named vector
// keeps its own copy.
Ref_Ptr<Language_Text_Block> Block(std::vector<u8> bytes) { return Ref_Ptr<Language_Text_Block>(new Language_Text_Block(std::move(bytes))); }

class Tag_DB_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database is used through static functions, so its state outlasts a test. Resetting
        // on both sides keeps texts, language and formatter from leaking into the next one.
        Tag_DB::Reset();
        JQZ_Core_Dec_2005::Set_Log_Listener(9, m_log);
        // 719 entries make 0 to 718 the valid indices. The function given here ties each index to
        // the id looked for in the blocks.
        Tag_DB::Set_Table_Size(719, Test_Tag_Id);
    }
    void TearDown() override
    {
        Tag_DB::Reset();
        JQZ_Core_Dec_2005::Set_Log_Listener(9, nullptr);
    }

    // A new fixture is built for each test, so the captured lines start out empty.
    Ref_Ptr<Log_Capture> m_log{new Log_Capture};
};

TEST_F(Tag_DB_Test, Formats_Markup_Spans_With_The_Resolver)
{
    struct Row {
        const char* stored;
        const char* formatted;
    };
    // A row's position is also its table index. The rows put spans at the start, at the end, side
    // by side and over the whole text, and check that lone angle brackets and multi-byte
    // characters come through unchanged.
    const Row rows[] = {
        {"Press <<CONTROL_JUMP>> to jump.", "Press [CONTROL_JUMP] to jump."},
        {"<<SYMBOL_FLOW>> at the start", "[SYMBOL_FLOW] at the start"},
        {"at the end <<SYMBOL_HEALTH>>", "at the end [SYMBOL_HEALTH]"},
        {"twice <<A>><<B>> joined", "twice [A][B] joined"},
        {"<<ONLY>>", "[ONLY]"},
        {"<<>> empty name", "[] empty name"},
        {"no markup < < > >", "no markup < < > >"},
        {"UTF-8 \xc3\xa9t\xc3\xa9 <<X>> \xe3\x80\x80", "UTF-8 \xc3\xa9t\xc3\xa9 [X] \xe3\x80\x80"},
    };
    std::vector<u8> bytes;
    for (u32 i = 0; i < std::size(rows); ++i)
        Append_Text_Entry(bytes, Test_Tag_Id(i), rows[i].stored);
    Tag_DB::Add_Language_Block(English, Block(bytes));
    // The result is the size of the table, not the eight texts stored in the block.
    ASSERT_EQ(719u, Tag_DB::Set_Language(English));

    for (u32 i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].stored);
        EXPECT_STREQ(rows[i].stored, Tag_DB::Get_Text(i, true)) << "no formatter installed";
    }
    Tag_DB::Set_Formatter(new Bracket_Resolver);
    // Each result is compared before the next lookup, so nothing here relies on an earlier pointer
    // staying valid.
    for (u32 i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].stored);
        EXPECT_STREQ(rows[i].formatted, Tag_DB::Get_Text(i, true));
        EXPECT_STREQ(rows[i].stored, Tag_DB::Get_Text(i, false));
        EXPECT_STREQ(rows[i].formatted, Tag_DB::Get_Text_In_Language(English, i, true));
    }
}

TEST_F(Tag_DB_Test, Looks_Up_By_Index_In_The_Current_And_In_Another_Language)
{
    // The entries are not in index order and index 5 appears twice, so the test covers both
    // unsorted blocks and duplicates.
    std::vector<u8> english;
    Append_Text_Entry(english, Test_Tag_Id(5), "five");
    Append_Text_Entry(english, Test_Tag_Id(3), "three");
    Append_Text_Entry(english, Test_Tag_Id(5), "five again");
    Append_Text_Entry(english, Test_Tag_Id(718), "yes");
    std::vector<u8> german;
    Append_Text_Entry(german, Test_Tag_Id(3), "drei");
    Tag_DB::Add_Language_Block(English, Block(english));
    Tag_DB::Add_Language_Block(German, Block(german));

    // The German block holds index 3 alone. Index 5 gives the placeholder although English has it:
    // there is no fallback to another language.
    Tag_DB::Set_Language(German);
    EXPECT_STREQ("drei", Tag_DB::Get_Text(3, false));
    EXPECT_STREQ("MISSING_FROM_DB!", Tag_DB::Get_Text(5, false));
    EXPECT_STREQ("five", Tag_DB::Get_Text_In_Language(English, 5, false)) << "the first of two entries counts";
    EXPECT_STREQ("MISSING_FROM_DB!", Tag_DB::Get_Text_In_Language(9, 5, false)) << "a key without a block";

    Tag_DB::Set_Language(English);
    EXPECT_STREQ("five", Tag_DB::Get_Text(5, true));
    EXPECT_STREQ("yes", Tag_DB::Get_Text(718, false));
    // 719 is the first index past the table. The largest u32 is tried as well, because a range
    // check that added 1 to it would wrap to 0 and let it through.
    EXPECT_STREQ("MISSING_FROM_DB!", Tag_DB::Get_Text(719, false));
    EXPECT_STREQ("MISSING_FROM_DB!", Tag_DB::Get_Text(u32(-1), false));
    EXPECT_STREQ("MISSING_FROM_DB!", Tag_DB::Get_Text_In_Language(English, 719, false));

    // Resizing keeps what is there and adds empty entries.
    Tag_DB::Set_Table_Size(719, Test_Tag_Id);
    EXPECT_STREQ("five", Tag_DB::Get_Text(5, false));
    // Growing from 719 to 800 entries needs no new Set_Language for the old texts to stay
    // readable.
    Tag_DB::Set_Table_Size(800, Test_Tag_Id);
    EXPECT_STREQ("yes", Tag_DB::Get_Text(718, false));
    EXPECT_STREQ("MISSING_FROM_DB!", Tag_DB::Get_Text(799, false)) << "a new entry before the next language";
}

TEST_F(Tag_DB_Test, Damaged_Blocks_Are_Refused_With_A_Log_Line)
{
    struct Row {
        const char* what;
        // Byte offsets of the start and of one past the end, delimiters included: the X markup in
        // "ab<<X>>" would be {2, 7}.
        std::vector<JQZ_Packer::Text_Span> spans;
        std::string text;
        bool zero_byte;
        int cut_bytes; // bytes taken off the block's end
        const char* logged;
    };
    const std::string name_128(128, 'N');
    // Each row breaks one rule. {2, 5} is 3 bytes long, but the delimiters alone take 4. {3, 7}
    // starts before {0, 6} has ended. {0, 133} leaves 133 - 4 = 129 bytes for the name, one too
    // many.
    const Row rows[] = {
        {"span past the text", {{2, 40}}, "ab<<X>>", true, 0, "past the end of its text"},
        {"reversed span", {{6, 2}}, "ab<<X>>", true, 0, "shorter than its delimiters"},
        {"span too short", {{2, 5}}, "ab<<X>>", true, 0, "shorter than its delimiters"},
        {"overlapping spans", {{0, 6}, {3, 7}}, "<<AB>>X>>", true, 0, "out of order"},
        {"unsorted spans", {{4, 8}, {0, 4}}, "<<>><<>>", true, 0, "out of order"},
        {"tag name over 128 bytes", {{0, 133}}, "<<" + name_128 + "N>>", true, 0, "longer than 128"},
        {"missing zero byte", {}, "no end", false, 0, "runs past the end"},
        {"markup records past the block", {{0, 4}, {4, 8}}, "", false, 3, "runs past the end"},
        {"header cut short", {}, "x", true, 5, "runs past the end"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without this, a line logged for an earlier row could satisfy the checks of this one.
        m_log->lines.clear();
        std::vector<u8> bytes;
        // Two sound entries come before the damaged one. Both must be missing afterwards, which
        // shows that a block is refused as a whole and not kept up to the damage.
        Append_Text_Entry(bytes, Test_Tag_Id(0), "good first entry");
        Append_Text_Entry(bytes, Test_Tag_Id(2), "an entry before the fault");
        Append_Raw_Text_Entry(bytes, Test_Tag_Id(1), row.spans, row.text, row.zero_byte);
        bytes.resize(bytes.size() - row.cut_bytes);
        Tag_DB::Add_Language_Block(English, Block(bytes));
        EXPECT_TRUE(m_log->Contains("Text block of language 7 refused")) << (m_log->lines.empty() ? "" : m_log->lines[0]);
        EXPECT_TRUE(m_log->Contains(row.logged));
        Tag_DB::Set_Language(English);
        EXPECT_STREQ("MISSING_FROM_DB!", Tag_DB::Get_Text(0, true));
        EXPECT_STREQ("MISSING_FROM_DB!", Tag_DB::Get_Text_In_Language(English, 2, true));
    }

    // The longest name allowed, and a span ending exactly at the text's end, are accepted.
    m_log->lines.clear();
    std::vector<u8> bytes;
    // One byte, two delimiters of 2 bytes and a 128-byte name make 1 + 4 + 128 = 133, so the
    // span's end equals the text's length.
    Append_Raw_Text_Entry(bytes, Test_Tag_Id(1), {{1, 133}}, "a<<" + name_128 + ">>");
    Tag_DB::Add_Language_Block(English, Block(bytes));
    Tag_DB::Set_Formatter(new Bracket_Resolver);
    Tag_DB::Set_Language(English);
    EXPECT_EQ("a[" + name_128 + "]", std::string(Tag_DB::Get_Text(1, true)));
    EXPECT_TRUE(m_log->lines.empty());
}

TEST_F(Tag_DB_Test, A_Refused_Block_Replaces_The_One_Stored_Before)
{
    std::vector<u8> good;
    Append_Text_Entry(good, Test_Tag_Id(0), "old");
    Tag_DB::Add_Language_Block(English, Block(good));
    std::vector<u8> bad;
    Append_Raw_Text_Entry(bad, Test_Tag_Id(0), {}, "unterminated", false);
    Tag_DB::Add_Language_Block(English, Block(bad));
    Tag_DB::Set_Language(English);
    // Neither the old text nor the unterminated one is found: the refusal leaves the language
    // without texts.
    EXPECT_STREQ("MISSING_FROM_DB!", Tag_DB::Get_Text(0, false));
}

TEST_F(Tag_DB_Test, A_Formatted_Text_Over_The_Buffer_Is_Cut_With_A_Log_Line)
{
    // Formatted, this is 6000 + 3 + 6000 = 12003 bytes. The buffer keeps 10199 and the zero byte,
    // so 10199 - 6003 = 4196 of the b's remain.
    std::string text(6000, 'a');
    text += "<<T>>";
    text += std::string(6000, 'b');
    std::vector<u8> bytes;
    Append_Text_Entry(bytes, Test_Tag_Id(0), text);
    // Stored, this text has 10195 + 5 = 10200 bytes, but formatted it has 10198. It is accepted
    // whole, so the limit applies to the formatted length.
    Append_Text_Entry(bytes, Test_Tag_Id(1), std::string(10195, 'c') + "<<T>>");
    Tag_DB::Add_Language_Block(English, Block(bytes));
    Tag_DB::Set_Formatter(new Bracket_Resolver);
    Tag_DB::Set_Language(English);

    const std::string cut = Tag_DB::Get_Text(0, true);
    ASSERT_EQ(L10n::Format_Buffer_Size - 1, cut.size());
    EXPECT_EQ(std::string(6000, 'a') + "[T]" + std::string(10199 - 6003, 'b'), cut);
    EXPECT_TRUE(m_log->Contains("cut to 10199 bytes"));

    m_log->lines.clear();
    const std::string exact = Tag_DB::Get_Text(1, true);
    EXPECT_EQ(std::string(10195, 'c') + "[T]", exact) << "10,198 bytes and the zero byte fit";
    EXPECT_TRUE(m_log->lines.empty());
}

TEST_F(Tag_DB_Test, The_Formatter_Is_Held_By_One_Reference)
{
    // Declared before the resolvers are made and still alive when the last one is dropped, as
    // their destructors write to it. A reference left over anywhere would keep the counts below 1
    // and 2.
    int destroyed = 0;
    Tag_DB::Set_Formatter(new Bracket_Resolver(&destroyed));
    Tag_DB::Set_Formatter(new Bracket_Resolver(&destroyed));
    EXPECT_EQ(1, destroyed) << "replacing drops the old one";
    Tag_DB::Set_Formatter(nullptr);
    EXPECT_EQ(2, destroyed);
}

} // namespace
