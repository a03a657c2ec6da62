// MD5 against the RFC 1321 suite, and minimd5 ids: worked values and case folding.
#include "Core/MD5.h"
#include "Core/MiniMD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace JQZ_Core_Dec_2005;
using JQZ_ORVO::String;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

std::string Hex(const MD5_Digest& d)
{
    std::string s;
    char buf[3];
    for (u8 b : d.bytes) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        s += buf;
    }
    return s;
}

std::string MD5_Hex(const std::string& text)
{
    return Hex(Compute_MD5(text.data(), u32(text.size())));
}

} // namespace

TEST(MD5, RFC_1321_Test_Suite)
{
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MD5_Hex(c.text), c.digest) << '"' << c.text << '"';
}

// Lengths around the padding boundaries: 55 fits one tail block, 56..63 need two, 64 is a whole block.
TEST(MD5, Padding_Boundaries)
{
    struct Case {
        size_t length;
        const char* digest;
    };
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},
        {1000, "cabe45dcc9ae5b66ba86600cca6b8ba8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MD5_Hex(std::string(c.length, 'a')), c.digest) << c.length << " bytes";
}

TEST(MD5, Empty_Input_Accepts_Null)
{
    EXPECT_EQ(Hex(Compute_MD5(nullptr, 0)), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MiniMD5, Worked_Values)
{
    EXPECT_EQ(Generate_MiniMD5(""), 0xD98C1DD4u);
    EXPECT_EQ(Generate_MiniMD5("light"), 0x069858F8u);
    for (const char* name : {"neutral", "Neutral", "NEUTRAL", "nEuTrAl"})
        EXPECT_EQ(Generate_MiniMD5(name), 0xAA17BA31u) << name;
}

TEST(MiniMD5, String_And_C_String_Forms_Agree)
{
    EXPECT_EQ(Generate_MiniMD5(String("light")), 0x069858F8u);
    EXPECT_EQ(Generate_MiniMD5(String()), 0xD98C1DD4u);
    EXPECT_EQ(Generate_MiniMD5(static_cast<const char*>(nullptr)), 0xD98C1DD4u);
}

TEST(MiniMD5, Buffer_Form_Hashes_Raw_Bytes_Without_Folding)
{
    EXPECT_EQ(Generate_MiniMD5_Buffer("LIGHT", 5), 0x069858F8u);
    EXPECT_EQ(Generate_MiniMD5_Buffer("light", 5), 0xA43AC42Au);
    // Binary keys: a zero byte inside the buffer is hashed like any other.
    const u8 with_zero[] = {'A', 0, 'B'};
    EXPECT_NE(Generate_MiniMD5_Buffer(with_zero, 3), Generate_MiniMD5_Buffer("A", 1));
    EXPECT_EQ(Generate_MiniMD5_Buffer(nullptr, 0), 0xD98C1DD4u);
}

TEST(MiniMD5, Only_ASCII_Letters_Fold)
{
    // "café" in UTF-8 against "CAFÉ": the ASCII letters fold, the two-byte é (C3 A9) and É (C3 89) do not.
    const char lower[] = "caf\xC3\xA9";
    const char upper_ascii[] = "CAF\xC3\xA9";
    const char upper_all[] = "CAF\xC3\x89";
    EXPECT_EQ(Generate_MiniMD5(lower), Generate_MiniMD5(upper_ascii));
    EXPECT_EQ(Generate_MiniMD5(lower), 0x31E23989u);
    EXPECT_NE(Generate_MiniMD5(lower), Generate_MiniMD5(upper_all));
    EXPECT_EQ(Generate_MiniMD5(upper_all), 0x849C6C6Bu);
    // Neighbours of the letter range are not letters: '@' (0x40) and '`' (0x60), '[' and '{'.
    EXPECT_NE(Generate_MiniMD5("@"), Generate_MiniMD5("`"));
    EXPECT_NE(Generate_MiniMD5("["), Generate_MiniMD5("{"));
}
