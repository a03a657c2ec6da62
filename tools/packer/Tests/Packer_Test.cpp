// Tests of the packer: layout in units, description errors, listing, and the command line.
#include "Packer.h"
#include "Text_Block_Writer.h"
#include "Core/Child_Command.h"
#include "Core/MiniMD5.h"
#include "Core/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

using JQZ_Packer::Pack_Description;
using JQZ_Packer::Pack_Result;
using JQZ_ORVO::u32;

namespace {

// Copies four bytes out, so `at` needs no alignment: the test of sizes reads at payload + 13. The
// word comes in the host's byte order. Nothing checks the range, so at + 4 must not pass the end
// of `f`.
u32 U32_At(const std::vector<JQZ_ORVO::u8>& f, size_t at)
{
    u32 v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}

} // namespace

TEST(Packer_Test, Blocks_Lie_On_Units_With_Exact_Lengths)
{
    Pack_Result r;
    // The manifest entry names b before b is described, so names can only be resolved once the
    // whole text is read.
    ASSERT_TRUE(Pack_Description("manifest\n  entry 3 \"font\" b\nblock a DATA key=9\n  zero 24\n"
                                 "block b \"TEX \"\n  link a\n  pointer 0\n  zero 100\n",
                                 ".", r))
        << r.m_error;
    ASSERT_EQ(3u, r.m_blocks.size());
    EXPECT_EQ(0u, r.m_blocks[0].m_id); // the manifest always comes first
    EXPECT_EQ(0u, r.m_file.size() % 64);
    const auto& a = r.m_blocks[1];
    const auto& b = r.m_blocks[2];
    EXPECT_EQ(1u, a.m_units); // 40 + 24 bytes
    // A block's id is the number of the 64-byte unit it starts on, so id * 64 is its place in the
    // file. The key is the first word of the header.
    EXPECT_EQ(9u, U32_At(r.m_file, a.m_id * 64));
    EXPECT_EQ(a.m_id + a.m_units, b.m_id);
    EXPECT_EQ(0x54455820u, U32_At(r.m_file, b.m_id * 64 + 20));            // 'TEX '
    EXPECT_EQ(1u, U32_At(r.m_file, b.m_id * 64 + 24) >> 16);             // one dependency, from the link
    EXPECT_EQ(a.m_id, U32_At(r.m_file, b.m_id * 64 + 40));
    // The fixed 40 bytes, then 16 for one dependency, one relocation and one link: 56 in all.
    EXPECT_EQ(40u + 4 + 4 + 8, b.m_header_size);
    // The payload is 4 bytes for the link, 4 for the pointer and 100 zeros. With the header that
    // gives (56 + 108 + 63) / 64 = 3 units, the count the listing must show too.
    EXPECT_EQ((b.m_header_size + 108 + 63) / 64, b.m_units);
    // The manifest names b's id in category 3.
    const size_t table3 = 40 + 4 * 14 + U32_At(r.m_file, 40 + 4 * 14 + 8 + 4 * 3);
    // Category 3's offset is read at byte 116 and counts from byte 96. The table it leads to
    // starts with the number of entries, and the id of its first entry lies 8 bytes in.
    EXPECT_EQ(1u, U32_At(r.m_file, table3));
    EXPECT_EQ(b.m_id, U32_At(r.m_file, table3 + 8));

    std::vector<std::string> lines;
    std::string error;
    ASSERT_TRUE(JQZ_Packer::List_Stream_File(r.m_file, lines, error)) << error;
    // One line for each block in file order, so lines[2] is b's.
    ASSERT_EQ(3u, lines.size());
    EXPECT_NE(std::string::npos, lines[2].find("'TEX ' key=2 units=3 stored=108 unpacked=108 raw deps=1 relocs=1 links=1"));
}

// Each description is refused for one reason, and the line named is the one to correct: where a
// label or block name is used, not where it is missing.
TEST(Packer_Test, Description_Errors_Name_Their_Line)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"u32 1\n", "line 1: 'u32' outside a block"},
        {"block a DATA\nblock a DATA\n", "line 2: block name 'a' used twice"},
        {"block a DAT\n", "line 1: a tag has four characters"},
        {"block a DATA\n  link nowhere\n", "line 2: no block named 'nowhere'"},
        {"block a DATA\n  pointer nolabel\n", "line 2: no label 'nolabel'"},
        {"block a DATA compress=yes\n  random 100 1\n", "does not get smaller when compressed"},
        {"block a DATA\n  frobnicate\n", "line 2: unknown directive 'frobnicate'"},
        {"block a DATA\n  size x y\n  label x\n", "line 2: no label 'y' in block 'a'"},
        {"block a DATA\n  label y\n  size x y\n  label x\n", "line 3: label 'y' lies before 'x'"},
        {"manifest\n  entry 0 \"x\" @5\n  entry 0 \"X\" @6\n", "names an id twice"},
        // Blocks that depend on each other would wait for each other for ever in the loader.
        {"block a DATA\n  depends a\n", "line 1: blocks depend on each other in a cycle: 'a' -> 'a'"},
        {"block a DATA\n  u32 1\n  link b\nblock b DATA\n  link a\n",
         "line 1: blocks depend on each other in a cycle: 'a' -> 'b' -> 'a'"},
        {"block top DATA\n  depends a\nblock a DATA\n  depends b\nblock b DATA\n  depends c\nblock c DATA\n"
         "  zero 100\n  depends @1\n",
         "line 3: blocks depend on each other in a cycle: 'a' -> 'b' -> 'c' -> 'a'"},
    };
    for (const auto& c : cases) {
        // A fresh result for each case, so an error left by the case before cannot match.
        Pack_Result r;
        EXPECT_FALSE(Pack_Description(c.text, ".", r)) << c.text;
        EXPECT_NE(std::string::npos, r.m_error.find(c.error)) << r.m_error;
    }
}

// There is no manifest here, so a (40 + 10 bytes) fills unit 0 and b's header starts at byte 64.
// The line for a must stay in `lines` although the call fails at b.
TEST(Packer_Test, Listing_Stops_At_A_Bad_Header)
{
    Pack_Result r;
    ASSERT_TRUE(Pack_Description("block a DATA\n  zero 10\nblock b DATA\n  zero 10\n", ".", r));
    r.m_file[64 + 12] = 7; // b's length
    std::vector<std::string> lines;
    std::string error;
    EXPECT_FALSE(JQZ_Packer::List_Stream_File(r.m_file, lines, error));
    EXPECT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, error.find("block 1: bad length"));
}

// Runs the built tool as a child process and judges it by exit status, by what it prints and by
// whether the output file exists.
TEST(Packer_Test, Command_Line_Packs_And_Lists)
{
    const Testing::Scratch_Folder dir("tessery_packer_");
    ASSERT_TRUE(dir.Is_Made());
    const std::string desc = dir / "packer_cli.txt", out = dir / "packer_cli.dat", listing = dir / "packer_cli.lst";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // tool starts.
    std::ofstream(desc) << "block a SCRI compress=auto\n  fill 1000 65\n";
    ASSERT_EQ(0, std::system((Testing::Child_Shell_Command(TESSERY_PACK) + desc + " " + out + " > /dev/null").c_str()));
    ASSERT_EQ(0, std::system((Testing::Child_Shell_Command(TESSERY_PACK, "--list ") + out + " > " + listing).c_str()));
    std::ifstream in(listing);
    std::string line;
    std::getline(in, line);
    EXPECT_NE(std::string::npos, line.find("'SCRI' key=0")) << line;
    // A thousand equal bytes shrink well, so compress=auto must choose zlib here, while the
    // unpacked size stays 1000.
    EXPECT_NE(std::string::npos, line.find("unpacked=1000 zlib")) << line;
    EXPECT_NE(0, std::system((Testing::Child_Shell_Command(TESSERY_PACK) + out + ".missing " + out + " 2> /dev/null").c_str()));
    // A pipeline's status is that of its last command, so 0 means grep found the text in the help.
    EXPECT_EQ(0, std::system(Testing::Child_Shell_Command(TESSERY_PACK, "--help | grep -q 'patch <value>'").c_str()));

    // A description whose blocks depend on each other is refused with its reason, and no file is written.
    const std::string cycle = dir / "packer_cycle.txt", cycle_out = dir / "packer_cycle.dat";
    // The last check looks for this file, so none may be there before the run.
    std::remove(cycle_out.c_str());
    std::ofstream(cycle) << "block a DATA\n  depends b\nblock b DATA\n  depends a\n";
    // The tool's error output replaces the earlier listing in the same file, and its first line
    // must hold the reason.
    EXPECT_NE(0, std::system((Testing::Child_Shell_Command(TESSERY_PACK) + cycle + " " + cycle_out + " 2> " +
                              listing).c_str()));
    std::ifstream errors(listing);
    std::getline(errors, line);
    EXPECT_NE(std::string::npos, line.find("blocks depend on each other in a cycle: 'a' -> 'b' -> 'a'")) << line;
    EXPECT_FALSE(std::ifstream(cycle_out).good());
}

TEST(Packer_Test, Text_Entries_Are_Written_As_The_Text_Block_Writer_Writes_Them)
{
    Pack_Result r;
    ASSERT_TRUE(Pack_Description("block texts RAWD\n  text_entry \"greeting\" \"Hello <<CONTROL_JUMP>>!\"\n"
                                 "  text_entry id:7 \"\"\n",
                                 ".", r))
        << r.m_error;
    // The expected bytes come from the writer itself, so this checks what the directive hands
    // over, not the byte layout: a quoted name becomes its MiniMD5 hash, and `id:7` is used as the
    // number 7.
    std::vector<JQZ_ORVO::u8> expected;
    JQZ_Packer::Append_Text_Entry(expected, JQZ_Core_Dec_2005::Generate_MiniMD5("greeting"), "Hello <<CONTROL_JUMP>>!");
    JQZ_Packer::Append_Text_Entry(expected, 7, "");
    ASSERT_EQ(1u, r.m_blocks.size());
    EXPECT_EQ(expected, r.m_blocks[0].m_payload);
}

// Ids need to be unique only within a block, so two languages can hold the same entry. Repeating
// an entry is refused even when its text is the same, and the error gives both lines.
TEST(Packer_Test, A_Text_Id_Twice_In_One_Block_Is_Refused_But_Each_Block_May_Hold_It)
{
    struct Case {
        const char* description;
        bool packs;
        const char* error; ///< part of the error text when refused
    } cases[] = {
        {"block de RAWD\n  text_entry \"yes\" \"Ja\"\nblock en RAWD\n  text_entry \"yes\" \"Yes\"\n", true, ""},
        {"block en RAWD\n  text_entry \"yes\" \"Yes\"\n  text_entry \"no\" \"No\"\n  text_entry \"yes\" \"Yes\"\n",
         false, "line 4: text entry 'yes' is already in block 'en' (line 2)"},
        // The same id by name and by number.
        {"block en RAWD\n  text_entry id:7 \"a\"\n  text_entry id:7 \"b\"\n", false, "text entry 'id:7'"},
    };
    for (const Case& c : cases) {
        Pack_Result r;
        EXPECT_EQ(c.packs, Pack_Description(c.description, ".", r)) << c.description;
        // A case that packs has an empty error text, which is found in any string, so this line
        // tests only the refused cases.
        EXPECT_NE(std::string::npos, r.m_error.find(c.error)) << r.m_error;
    }
}

TEST(Packer_Test, Sizes_And_Name_Ids_Are_Written_Where_Asked)
{
    Pack_Result r;
    // Both sizes use labels that come later, so they can only be filled in once the block is
    // complete. `size to to` spans nothing and must give 0.
    ASSERT_TRUE(Pack_Description("block a DATA\n  size from to\n  size to to\n  label from\n  text \"12345\"\n"
                                 "  label to\n  minimd5 \"system.base.lua\"\n",
                                 ".", r))
        << r.m_error;
    // Sizes are filled in the file (the recorded payload is the one before fix-ups).
    const size_t payload = r.m_blocks[0].m_id * 64 + r.m_blocks[0].m_header_size;
    EXPECT_EQ(5u, U32_At(r.m_file, payload));
    EXPECT_EQ(0u, U32_At(r.m_file, payload + 4));
    // Two sizes of 4 bytes and five characters come first, so the hash lies at 13: nothing is
    // padded to a word.
    EXPECT_EQ(JQZ_Core_Dec_2005::Generate_MiniMD5("system.base.lua"), U32_At(r.m_file, payload + 13));
}

// The order is the description's own folder, then the search folders as given. The first match
// wins.
TEST(Packer_Test, Files_Are_Read_Beside_The_Description_Then_From_The_Search_Folders)
{
    const Testing::Scratch_Folder dir("tessery_packer_");
    ASSERT_TRUE(dir.Is_Made());
    const std::string beside = dir / "beside", first = dir / "first", second = dir / "second";
    for (const std::string& folder : {beside, first, second})
        ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    // Each file that must lose has different contents, so a wrong order shows in the payload:
    // a.bin also lies in `first`, b.bin also in `second`, and c.bin only in `second`.
    std::ofstream(beside + "/a.bin") << "A";
    std::ofstream(first + "/a.bin") << "not this one";
    std::ofstream(first + "/b.bin") << "B";
    std::ofstream(second + "/b.bin") << "not this one";
    std::ofstream(second + "/c.bin") << "C";
    Pack_Result r;
    ASSERT_TRUE(Pack_Description("block a DATA\n  file a.bin\n  file b.bin\n  file c.bin\n", beside, r, {first, second}))
        << r.m_error;
    EXPECT_EQ(std::string("ABC"), std::string(r.m_blocks[0].m_payload.begin(), r.m_blocks[0].m_payload.end()));
    EXPECT_FALSE(Pack_Description("block a DATA\n  file d.bin\n", beside, r, {first, second}));
    EXPECT_NE(std::string::npos, r.m_error.find("line 2: cannot read")) << r.m_error;

    // The command line names the search folders with -I.
    const std::string desc = beside + "/cli.txt", out = dir / "cli.dat";
    // Only the second -I folder holds c.bin, so the run succeeds only if the option may be
    // repeated.
    std::ofstream(desc) << "block a DATA\n  file c.bin\n";
    EXPECT_EQ(0, std::system((Testing::Child_Shell_Command(TESSERY_PACK, "-I " + first + " -I " + second + " ") + desc +
                              " " + out + " > /dev/null")
                                 .c_str()));
    EXPECT_TRUE(std::ifstream(out).good());
}

TEST(Packer_Test, Included_Descriptions_Add_Blocks_And_Manifest_Entries)
{
    const Testing::Scratch_Folder dir("tessery_packer_");
    ASSERT_TRUE(dir.Is_Made());
    const std::string sub = dir / "sub";
    ASSERT_EQ(0, mkdir(sub.c_str(), 0700));
    std::ofstream(sub + "/data.bin") << "B";
    // data.bin lies only in `sub`, so a path in an included description must be looked up beside
    // that description, not beside the one including it.
    std::ofstream(sub + "/level.txt") << "manifest\n  entry 3 \"b\" b\nblock b DATA\n  file data.bin\n";
    std::ofstream(sub + "/bad.txt") << "block x DATA\n  frobnicate\n";
    std::ofstream(sub + "/self.txt") << "include self.txt\n";
    std::ofstream(sub + "/open.txt") << "block y DATA\n";

    Pack_Result r;
    // The include stands before block a, so its blocks come first: manifest, b, a. The included
    // `manifest` line has no options and so joins the one already open.
    ASSERT_TRUE(Pack_Description("manifest word1=1\n  entry 3 \"a\" a\ninclude sub/level.txt\nblock a DATA\n  u32 7\n",
                                 dir.Path(), r))
        << r.m_error;
    ASSERT_EQ(3u, r.m_blocks.size());
    EXPECT_EQ("b", r.m_blocks[1].m_name);
    EXPECT_EQ(std::string("B"), std::string(r.m_blocks[1].m_payload.begin(), r.m_blocks[1].m_payload.end()));
    // One manifest holds the entries of both files.
    const size_t table3 = 40 + 4 * 14 + U32_At(r.m_file, 40 + 4 * 14 + 8 + 4 * 3);
    EXPECT_EQ(2u, U32_At(r.m_file, table3));

    // An error inside an include names both places: the line of the include, then the line in the
    // included file. A file that includes itself is stopped by the limit on depth.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"block a DATA\ninclude sub/bad.txt\n", "line 2: in 'sub/bad.txt': line 2: unknown directive 'frobnicate'"},
        {"include sub/missing.txt\n", "line 1: cannot read"},
        {"include sub/self.txt\n", "includes nest deeper than 16"},
        // A block opened in an included file does not take the includer's next lines.
        {"include sub/open.txt\n  u32 1\n", "line 2: 'u32' outside a block"},
        {"manifest\nmanifest compress=yes\n", "line 2: manifest options belong on its first line"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Pack_Description(c.text, dir.Path(), r)) << c.text;
        EXPECT_NE(std::string::npos, r.m_error.find(c.error)) << r.m_error;
    }
}
