// Exception texts: sharing between copies, the 255 limit of the count byte, Get_Message.
#include "Exceptions/Assertion.h"
#include "Exceptions/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Checks how exceptions store, share and compose their texts. A text sits in a block whose first
// byte counts the exceptions sharing it, and this helper reads that byte just before the
// characters. Copies raise the count and destruction lowers it, until a full byte forces a new
// block. The later tests cover the fallback of Get_Message and the format and length limit of the
// text that Assertion builds.
u8 Count_Byte(const Exception& e)
{
    return static_cast<u8>(e.Text()[-1]);
}

} // namespace

TEST(Exception, Holds_A_Copy_Of_Its_Text_In_A_Counted_Aligned_Block)
{
    // A writable array, so that changing it after construction shows whether the exception kept
    // its own copy.
    char source[] = "disk full";
    Exception e(source);
    source[0] = 'X';
    EXPECT_STREQ(e.Text(), "disk full");
    EXPECT_EQ(Count_Byte(e), 1);
    // The block starts at the count byte, so that byte is the aligned one and the text begins one
    // past it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e.Text() - 1) % 16, 0u);
}

TEST(Exception, Null_Text_Gives_The_Empty_Text)
{
    Exception e(nullptr);
    ASSERT_NE(e.Text(), nullptr);
    EXPECT_STREQ(e.Text(), "");
}

TEST(Exception, Copies_Share_The_Block_And_Count_It)
{
    Exception a("shared");
    {
        Exception b(a);
        EXPECT_EQ(b.Text(), a.Text());
        EXPECT_EQ(Count_Byte(a), 2);
        Exception c("other");
        // Assignment drops the block with "other" and joins the shared one, raising its count from
        // 2 to 3.
        c = b;
        EXPECT_EQ(c.Text(), a.Text());
        EXPECT_EQ(Count_Byte(a), 3);
        // Self-assignment must neither lose the text nor count the same holder twice.
        c = c;
        EXPECT_EQ(Count_Byte(a), 3);
    }
    EXPECT_EQ(Count_Byte(a), 1);
    EXPECT_STREQ(a.Text(), "shared");
}

TEST(Exception, Three_Hundred_Copies_Keep_The_Text_Valid_And_The_Count_Below_256)
{
    std::vector<std::unique_ptr<Exception>> copies;
    copies.push_back(std::make_unique<Exception>("kept"));
    // Each copy is made from the newest one, giving 301 exceptions with indices 0 to 300. Once
    // index 255 has a fresh block, the later copies share that one.
    for (int i = 0; i < 300; ++i)
        copies.push_back(std::make_unique<Exception>(*copies.back()));

    // The first block is full at 255; the copy after it starts a fresh block.
    EXPECT_EQ(Count_Byte(*copies[0]), 255);
    EXPECT_EQ(copies[254]->Text(), copies[0]->Text());
    EXPECT_NE(copies[255]->Text(), copies[0]->Text());
    // Indices 255 to 300 share the second block, which makes 46 holders.
    EXPECT_EQ(Count_Byte(*copies[255]), 300 - 255 + 1);

    // Release every other copy, then check the survivors.
    for (std::size_t i = 0; i < copies.size(); i += 2)
        copies[i].reset();
    // The odd indices survive, so both blocks still have holders (1 to 253 and 255 to 299) and
    // neither text may have been freed.
    for (const auto& c : copies) {
        if (c) {
            EXPECT_STREQ(c->Text(), "kept");
        }
    }
}

TEST(Exception, Get_Message_Never_Gives_Null)
{
    // Get_Message goes through the virtual Text, so an override can hand it null; it answers with
    // the empty text instead.
    struct No_Text : Exception {
        No_Text() : Exception("unused") {}
        const char* Text() const override { return nullptr; }
    };
    // Here Text itself throws, and Get_Message must keep that exception from reaching its caller.
    struct Throwing_Text : Exception {
        Throwing_Text() : Exception("unused") {}
        const char* Text() const override { throw std::runtime_error("no text"); }
    };
    EXPECT_STREQ(No_Text().Get_Message(), "");
    EXPECT_STREQ(Throwing_Text().Get_Message(), "");
    EXPECT_STREQ(Exception("ok").Get_Message(), "ok");
}

TEST(Exception, Survives_Being_Thrown_And_Caught_By_Base)
{
    try {
        throw Assertion("File", 3, "x. ", nullptr);
    } catch (const Exception& e) {
        EXPECT_STREQ(e.Get_Message(), "File(3) : Assertion (x. ) failed!");
    }
}

// The texts are plain pointers so that a case can pass null, which is not treated like an empty
// message.
struct Assertion_Text_Case {
    const char* file;
    int line;
    const char* expr;
    const char* message;
    const char* expected;
};

class Assertion_Text : public ::testing::TestWithParam<Assertion_Text_Case> {};

TEST_P(Assertion_Text, Is_Composed_From_File_Line_Expression_And_Message)
{
    const Assertion_Text_Case& c = GetParam();
    EXPECT_STREQ(Assertion(c.file, c.line, c.expr, c.message).Text(), c.expected);
}

// A null message ends the text with "failed!", while an empty one still gives "failed - " with
// nothing after it. A null file or expression adds no characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, Assertion_Text,
    ::testing::Values(
        Assertion_Text_Case{"Impl/String/String", 246, "impl. ", nullptr,
                            "Impl/String/String(246) : Assertion (impl. ) failed!"},
        Assertion_Text_Case{"Inc/Containers/Array", 12, "i < Size(). ", "index",
                            "Inc/Containers/Array(12) : Assertion (i < Size(). ) failed - index"},
        Assertion_Text_Case{"f", -7, "false. ", "", "f(-7) : Assertion (false. ) failed - "},
        Assertion_Text_Case{nullptr, 0, nullptr, nullptr, "(0) : Assertion () failed!"}));

TEST(Assertion, Text_Is_Cut_At_511_Characters)
{
    // The file name alone exceeds the limit, so the line, expression and message are lost
    // entirely.
    const std::string file(600, 'f');
    const Assertion a(file.c_str(), 1, "x. ", "message");
    EXPECT_EQ(std::strlen(a.Text()), 511u);
    EXPECT_EQ(std::string(a.Text()), file.substr(0, 511));

    // The part before the message, "f(1) : Assertion (e) failed - ", takes 30 characters. With 498
    // more the full text would be 528, so the cut falls inside the message.
    const std::string message(498, 'm');
    // The string copies the text before the temporary Assertion is destroyed at the end of the
    // statement.
    const std::string text = Assertion("f", 1, "e", message.c_str()).Text();
    EXPECT_EQ(text.size(), 511u);
    EXPECT_EQ(text.substr(0, 25), "f(1) : Assertion (e) fail");
}
