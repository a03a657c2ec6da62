// Tests of the POSIX file system and file streams on a scratch directory.
#include "Core/Scratch_Folder.h"
#include "Files/IO_Exceptions.h"
#include "PLAT_IO/Posix_File_System_IO.h"
#include "PLAT_IO/W32_IO_Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>

using namespace JQZ_ORVO;
using namespace JQZ_PLAT_IO_Dec_2005;

namespace {

// Runs the file system and its streams against real files in a fresh scratch folder per test.
// SetUp roots m_fs at that folder, Put places files there through the standard library, and
// Read_All reads them back through m_fs. The expected disk state therefore does not depend on the
// code under test having written it. The tests cover roots, stream positions, refused paths,
// letter case and directory listing.
class File_System_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = Testing::Make_Scratch_Folder("tessery_fs_");
        // A fatal failure here stops SetUp before a file system is made on an empty path.
        ASSERT_FALSE(m_dir.empty());
        m_fs = Create_File_System_IO(m_dir.c_str());
    }
    void TearDown() override
    {
        m_fs.Reset();
        Testing::Remove_Tree(m_dir);
    }
    void Put(const std::string& relative, const std::string& content)
    {
        // Makes the missing parent folders, so a test can name a nested file directly.
        std::filesystem::create_directories(std::filesystem::path(m_dir + "/" + relative).parent_path());
        // The temporary stream closes at the end of the statement, so the content is on disk when
        // Put returns.
        std::ofstream(m_dir + "/" + relative, std::ios::binary) << content;
    }
    std::string Read_All(const char* path)
    {
        Owner_Ptr<File_I> file = m_fs->Open_Read(path);
        // Sized from the file first; Read_Exact then throws if fewer bytes arrive, so a short read
        // cannot pass as content.
        std::string out(file->Get_Size(), '\0');
        file->Read_Exact(out.data(), u32(out.size()));
        return out;
    }

    std::string m_dir;
    Owner_Ptr<File_System_IO> m_fs;
};

} // namespace

TEST_F(File_System_Test, Root_Is_Kept_In_Slash_Form_Without_A_Trailing_Slash)
{
    EXPECT_EQ(std::string(m_fs->Get_Root()), m_dir);
    auto with_slash = Create_File_System_IO((m_dir + "/").c_str());
    EXPECT_EQ(std::string(with_slash->Get_Root()), m_dir);
    try {
        // An empty path must throw, with an empty message; without FAIL a call that returned would
        // go unnoticed.
        Create_File_System_IO("");
        FAIL();
    } catch (const Invalid_Path& e) {
        EXPECT_STREQ(e.Get_Message(), "");
    }
}

TEST_F(File_System_Test, A_Relative_Root_Starts_At_The_Current_Directory)
{
    Put("sub/x.bin", "x");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    auto fs = Create_File_System_IO("./sub/../sub");
    // The working directory belongs to the whole process, so it is restored before the other
    // checks. Those then also prove that the root was made absolute at creation and no longer
    // depends on the current directory.
    EXPECT_EQ(chdir(old), 0);
    EXPECT_EQ(std::string(fs->Get_Root()), m_dir + "/sub");
    EXPECT_TRUE(fs->Exists("x.bin"));
}

TEST_F(File_System_Test, Written_Files_Read_Back)
{
    {
        Owner_Ptr<File_O> out = m_fs->Create_Write("a.bin");
        out->Write_Exact("hello, ", 7);
        EXPECT_EQ(out->Write_Byte('w'), 'w');
        out->Write_Byte_Or_Throw('!');
        out->Flush();
        // 7 bytes, then 'w', then '!': position 9.
        EXPECT_EQ(out->Tell(), 9u);
    }
    EXPECT_EQ(Read_All("a.bin"), "hello, w!");
    {
        Owner_Ptr<File_O> out = m_fs->Open_Write("a.bin"); // not emptied
        // Two before the end of 9 bytes is offset 7, the 'w', so one byte is replaced and the '!'
        // after it stays.
        out->Seek(-2, Seek_End);
        out->Write_Exact("?", 1);
    }
    EXPECT_EQ(Read_All("a.bin"), "hello, ?!");
    // The returned stream is dropped at once; opening alone empties the file.
    m_fs->Create_Write("a.bin"); // emptied
    EXPECT_EQ(Read_All("a.bin"), "");
}

// Follows one position through the ten digits: a read moves it from 0 to 1, seeking 3 on gives 4,
// and 3 before the end gives 7. Peeks leave it where it is, and Skip is cut off at the end,
// returning 3 instead of 100.
TEST_F(File_System_Test, Stream_Positions_Peeks_And_Skips)
{
    Put("d.bin", "0123456789");
    Owner_Ptr<File_I> in = m_fs->Open_Read("d.bin");
    EXPECT_EQ(in->Get_Size(), 10u);
    EXPECT_EQ(in->Peek_Byte(), '0');
    EXPECT_EQ(in->Get_Position(), 0u);
    in->Unget_Byte(); // at 0: stays
    EXPECT_EQ(in->Tell(), 0u);
    EXPECT_EQ(in->Read_Byte_Or_Throw(), '0');
    EXPECT_EQ(in->Seek(3, Seek_Current), 4u);
    EXPECT_EQ(in->Peek_Byte_Or_Throw(), '4');
    EXPECT_EQ(in->Seek(-3, Seek_End), 7u);
    EXPECT_EQ(in->Skip(100), 3u); // three bytes before the end
    EXPECT_EQ(in->Read_Byte(), -1);
    EXPECT_EQ(in->Peek_Byte(), -1);
    EXPECT_THROW(in->Peek_Byte_Or_Throw(), Unexpected_EOS);
    EXPECT_THROW(in->Read_Byte_Or_Throw(), Unexpected_EOS);
    in->Set_Position(6);
    char buffer[10];
    try {
        in->Read_Exact(buffer, 10); // 4 left
        FAIL();
    } catch (const Unexpected_EOS& e) {
        EXPECT_STREQ(e.Get_Message(), "Unexpected EOS");
    }
    // Set again so that the next read does not depend on where the failed Read_Exact left the
    // position.
    in->Set_Position(6);
    EXPECT_EQ(in->Read(buffer, 10), 4u);
    EXPECT_EQ(in->Read(buffer, 10), 0u);
    // An origin that is none of the known ones and a target before the start both surface as
    // system errors.
    EXPECT_THROW(in->Seek(0, 7), W32_IO_Error);
    EXPECT_THROW(in->Seek(-20, Seek_Start), W32_IO_Error);
}

TEST_F(File_System_Test, Read_Write_Files_Share_One_Position_And_Truncate)
{
    Owner_Ptr<File_IO> file = m_fs->Create_Read_Write("rw.bin");
    // Both references are views of one object, so what is written through out moves the position
    // that in reads from.
    File_O& out = *file;
    File_I& in = *file;
    out.Write_Exact("abcdef", 6);
    file->Set_Position(2);
    EXPECT_EQ(in.Read_Byte(), 'c');
    // Reading 'c' at 2 moved the position to 3, and that is where the file is cut.
    out.Truncate(); // at 3
    EXPECT_EQ(file->Get_Size(), 3u);
    file.Reset();
    EXPECT_EQ(Read_All("rw.bin"), "abc");
    Owner_Ptr<File_IO> again = m_fs->Open_Read_Write("rw.bin");
    EXPECT_EQ(again->Get_Size(), 3u);
}

TEST_F(File_System_Test, Opening_A_Missing_File_Names_The_Path)
{
    try {
        m_fs->Open_Read("missing.bin");
        FAIL();
    } catch (const W32_IO_Error& e) {
        const std::string text = e.Get_Message();
        const std::string tail = "(\"" + m_dir + "/missing.bin\")\n";
        EXPECT_EQ(e.Error_Code(), ENOENT);
        // Stops the test if the text is too short; otherwise the subtraction below would wrap
        // around and substr would throw.
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        EXPECT_EQ(text.substr(0, text.size() - tail.size()), std::strerror(ENOENT));
    }
    EXPECT_THROW(m_fs->Open_Write("missing.bin"), W32_IO_Error);
    // Catching by the base type shows that callers need not know the platform's error class.
    EXPECT_THROW(m_fs->Open_Read_Write("missing.bin"), IO_Exception);
    m_fs->Create_Dir("folder");
    // A folder opens without error for reading at system level, so this covers the separate
    // directory check after open.
    EXPECT_THROW(m_fs->Open_Read("folder"), W32_IO_Error);
}

TEST_F(File_System_Test, Paths_Leaving_The_Root_Are_Refused_Before_Any_Access)
{
    Put("inside.txt", "in");
    // One sample for each way out: a leading "..", an absolute path, a climb past the root
    // halfway, a backslash, a drive, and a run of three dots.
    for (const char* bad : {"../inside.txt", "/etc/passwd", "sub/../../x", "..\\x", "c:/x", "a...b"}) {
        EXPECT_THROW(m_fs->Open_Read(bad), Invalid_Path) << bad;
        EXPECT_THROW(m_fs->Create_Write(bad), Invalid_Path) << bad;
        EXPECT_THROW(m_fs->Exists(bad), Invalid_Path) << bad;
        EXPECT_THROW(m_fs->Change_Dir(bad), Invalid_Path) << bad;
    }
    // A ".." that stays inside is allowed. The folder "sub" does not exist, which shows that the
    // path is resolved as text and not by the disk.
    EXPECT_EQ(Read_All("sub/../inside.txt"), "in");
}

TEST_F(File_System_Test, A_Path_With_A_Backslash_Is_Refused_Before_Any_Access)
{
    Put("levels/one/data.txt", "level one");
    // A file whose own name holds the backslashes: a refusal before any access cannot reach it.
    Put("levels\\one\\data.txt", "one name");
    for (const char* bad : {"levels\\one\\data.txt", "levels\\one", "levels/one\\data.txt", "new\\file.txt"}) {
        SCOPED_TRACE(bad);
        // True only for an Invalid_Path that carries the path unchanged as its message. No
        // exception, or one of another type, gives false, so the failing call is reported together
        // with the traced path.
        const auto refused = [&](auto&& call) {
            try {
                call();
            } catch (const Invalid_Path& e) {
                EXPECT_STREQ(bad, e.Get_Message());
                return true;
            } catch (...) {
            }
            return false;
        };
        EXPECT_TRUE(refused([&] { m_fs->Open_Read(bad); }));
        EXPECT_TRUE(refused([&] { m_fs->Open_Read_Write(bad); }));
        EXPECT_TRUE(refused([&] { m_fs->Create_Write(bad); }));
        EXPECT_TRUE(refused([&] { m_fs->Create_Read_Write(bad); }));
        EXPECT_TRUE(refused([&] { m_fs->Create_Dir(bad); }));
        EXPECT_TRUE(refused([&] { m_fs->Exists(bad); }));
        EXPECT_TRUE(refused([&] { m_fs->Is_Dir(bad); }));
        EXPECT_TRUE(refused([&] { m_fs->Change_Dir(bad); }));
    }
    // Nothing was emptied or made, and the root stayed where it was.
    EXPECT_EQ(Read_All("levels/one/data.txt"), "level one");
    // Read through the standard library, because m_fs refuses this name.
    std::ifstream same(m_dir + "/levels\\one\\data.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(same), {}), "one name");
    // A wrongly accepted path could show up as one file with a backslash in its name or as a
    // folder "new"; both are ruled out.
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/new\\file.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/new"));
    EXPECT_EQ(std::string(m_fs->Get_Root()), m_dir);
}

TEST_F(File_System_Test, A_Name_Differing_Only_In_Case_Is_Found)
{
    Put("Levels/Forest/Script.LUA", "case");
    EXPECT_EQ(Read_All("levels/forest/script.lua"), "case");
    EXPECT_TRUE(m_fs->Exists("LEVELS/FOREST"));
    // "levels" is matched to "Levels", but nothing there matches "desert".
    EXPECT_FALSE(m_fs->Exists("levels/desert"));
    // Writing goes to the file that exists in another case, not to a second one.
    { m_fs->Create_Write("LEVELS/forest/script.lua")->Write_Exact("new", 3); }
    EXPECT_EQ(Read_All("Levels/Forest/Script.LUA"), "new");
    // An exact name wins over one that differs in case.
    Put("pick.txt", "lower");
    // Needs a disk that tells letter case apart; elsewhere both calls would write the same file.
    Put("PICK.txt", "upper");
    EXPECT_EQ(Read_All("PICK.txt"), "upper");
    EXPECT_EQ(Read_All("pick.txt"), "lower");
}

TEST_F(File_System_Test, Directories_Exist_And_Become_Roots)
{
    m_fs->Create_Dir("saves");
    EXPECT_TRUE(m_fs->Exists("saves"));
    EXPECT_TRUE(m_fs->Is_Dir("saves"));
    EXPECT_THROW(m_fs->Create_Dir("saves"), W32_IO_Error);
    EXPECT_THROW(m_fs->Is_Dir("nothing"), W32_IO_Error);
    Put("saves/slot.dat", "1");
    EXPECT_FALSE(m_fs->Is_Dir("saves/slot.dat"));
    // The file exists but is no directory, which gives the same exception as a missing name.
    EXPECT_THROW(m_fs->Change_Dir("saves/slot.dat"), Invalid_Path);
    EXPECT_THROW(m_fs->Change_Dir("nowhere"), Invalid_Path);
    m_fs->Change_Dir("SAVES");
    // The root takes the spelling on disk, not the "SAVES" that was asked for.
    EXPECT_EQ(std::string(m_fs->Get_Root()), m_dir + "/saves");
    EXPECT_TRUE(m_fs->Exists("slot.dat"));
    EXPECT_THROW(m_fs->Exists("../saves"), Invalid_Path); // the new root is the limit
}

TEST_F(File_System_Test, Next_Entry_Lists_The_Root)
{
    Put("a.txt", "");
    Put("b.txt", "");
    m_fs->Create_Dir("c");
    std::set<std::string> seen;
    std::string last;
    for (const char* name = m_fs->Next_Entry(""); name; name = m_fs->Next_Entry(last.c_str())) {
        // Copied because name points into the file system's own buffer, which the next call
        // overwrites.
        last = name;
        seen.insert(last);
    }
    // Compared as a set, since the order of a directory listing is not defined. The entries "."
    // and ".." are part of it.
    EXPECT_EQ(seen, (std::set<std::string>{".", "..", "a.txt", "b.txt", "c"}));
    EXPECT_EQ(m_fs->Next_Entry(last.c_str()), nullptr);
    EXPECT_EQ(m_fs->Next_Entry("not listed"), nullptr);
}
