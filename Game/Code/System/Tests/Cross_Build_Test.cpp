// The files the 32-bit and the 64-bit programs share: a stream file and a save file written by one
// build are checked in (Tests/Data), and each build must write the same bytes and load them alike.
// TESSERY_WRITE_CROSS_BUILD_FIXTURES=<folder> writes this build's files there instead of testing.
#include "Save_Test_Support.h"
#include "Stream_Test_Support.h"

#include "Core/Gzip_File.h"
#include "Core/Poll_Until.h"
#include "Mem/Stream_Arena.h"
#include "Persistence_Test_Support.h"
#include "System/Save.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace JQZ_ORVO;
using namespace JQZ_Streamer_Nov_2004;

namespace {

/// Relocations, a link and a patch in a compressed block, a stored block it links to.
const char* const Stream_Description = R"(
block vertices DATA
  text "vertex bytes"
block record ABCD compress=yes
  u32 7
  pointer table
  pointer end
  link vertices
  patch 0x12345678 stored=5
  label table
  textz "table"
  label end
  mixed 300 1
)";

constexpr const char* Stream_Fixture = "cross_build_stream.dat";
/// A session's save, each part with its check, as the native program wrote it; the 32-bit build
/// must write the same bytes.
constexpr const char* Save_Fixture = "cross_build_save.dat.gz";
/// The same session's save as the native program wrote it with a trailer of part checks.
constexpr const char* Save_Part_Check_Trailer = "save_part_check_trailer.dat.gz";
/// The same session's save as the 32-bit program wrote it with a crc32 of the whole image.
constexpr const char* Save_Whole_Checksum = "save_whole_checksum.dat.gz";
/// The same session's save as the 32-bit program wrote it before saves had a checksum trailer.
constexpr const char* Save_Before_Checksum = "save_before_checksum.dat.gz";

std::string Data_Path(const char* name)
{
    const char* dir = std::getenv("TESSERY_CROSS_BUILD_DATA");
    return std::string(dir ? dir : ".") + "/" + name;
}

/// Where this build writes its files instead of testing them (empty: test).
std::string Fixture_Output()
{
    const char* dir = std::getenv("TESSERY_WRITE_CROSS_BUILD_FIXTURES");
    return dir ? dir : "";
}

Bytes Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write_Gzip(const std::string& path, const Bytes& bytes)
{
    gzFile f = gzopen(path.c_str(), "wb9");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(static_cast<int>(bytes.size()), gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size())));
    gzclose(f);
}

class Cross_Build_Stream : public Stream_Test::Scratch_Dir_Test {};

TEST_F(Cross_Build_Stream, The_Packer_Writes_The_Same_File_And_It_Loads_Alike)
{
    JQZ_Packer::Pack_Result packed;
    ASSERT_TRUE(JQZ_Packer::Pack_Description(Stream_Description, ".", packed)) << packed.m_error;
    if (!Fixture_Output().empty()) {
        Write(packed.m_file, (Fixture_Output() + "/" + Stream_Fixture).c_str());
        GTEST_SKIP() << "wrote " << Stream_Fixture;
    }
    const Bytes other = Read_File(Data_Path(Stream_Fixture));
    ASSERT_FALSE(other.empty()) << Data_Path(Stream_Fixture);
    EXPECT_TRUE(other == packed.m_file) << "this build's packer writes another file than the checked-in one";

    // The checked-in file, as the other build wrote it.
    Write(other);
    const Owner_Ptr<Streamer> streamer = Create_Streamer("stream.dat", Create_New_Delete_Block_Manager());
    const u32 vertices_id = packed.m_blocks[0].m_id, record_id = packed.m_blocks[1].m_id;
    Resource_Handle vertices, record;
    Get_Typed_Block(*streamer, vertices, vertices_id, 0);
    Get_Typed_Block(*streamer, record, record_id, 0);
    ASSERT_TRUE(Stream_Test::Pump(*streamer, [&] { return vertices.Value() && record.Value(); }));

    const u8* p = record.Get<u8>();
    const Block_Payload payload = streamer->Get_Block_Payload(record_id);
    ASSERT_EQ(p, payload.m_begin);
    EXPECT_EQ(7u, Stream_Test::Get_U32(p));
    EXPECT_EQ(p + 20, Stream_Pointer(Stream_Test::Get_U32(p + 4))) << "a relocation names its label";
    EXPECT_EQ(p + 26, Stream_Pointer(Stream_Test::Get_U32(p + 8)));
    EXPECT_STREQ("table", Stream_Pointer_As<const char>(Stream_Test::Get_U32(p + 4)));
    EXPECT_EQ(vertices.Value(), Stream_Pointer(Stream_Test::Get_U32(p + 12))) << "a link names its block's object";
    EXPECT_EQ(0x12345678u, Stream_Test::Get_U32(p + 16)) << "a patch of a compressed block";
    EXPECT_EQ(0, std::memcmp("vertex bytes", vertices.Get<char>(), 12));
}

class Cross_Build_Save : public Save_File_Test {
protected:
    /// A slot's bytes as the game reads them into its save data and writes them back.
    static Bytes Read_As_Game(const u8* begin, const u8* end)
    {
        Ref_Ptr<Save_Game_Data> data;
        Create_Save_Game_Data(data);
        EXPECT_TRUE(data->Read_Image(begin, end));
        Byte_Array image;
        data->Write_Image(image);
        return Bytes(image.Begin(), image.End());
    }

    /// Loads file as the save file and checks the values both builds' fixtures hold: slot 2 holds
    /// world (as the game reads the slot's bytes, when as_read), slot 0 nothing, music volume
    /// 0.25, the story completed once.
    void Load_And_Expect_Fixture_Values(const Bytes& file, const Bytes& world, bool as_read = false)
    {
        ASSERT_TRUE(SteamRemoteStorage()->FileWrite("SAVEGAME.DAT", file.data(), static_cast<s32>(file.size())));
        Make_Save();
        Load();
        ASSERT_EQ(3, m_save->Get_State());
        EXPECT_TRUE(m_save->Slot_Has_Data(2));
        EXPECT_FALSE(m_save->Slot_Has_Data(0));
        const u8 *begin, *end;
        m_save->Get_Slot_Data(2, begin, end);
        EXPECT_TRUE((as_read ? Read_As_Game(begin, end) : Bytes(begin, end)) == world);
        EXPECT_EQ(0.25f, m_save->Get_Music_Volume().Get());
        EXPECT_TRUE(m_save->Get_Story_Completed_Once().Get());
    }

    /// An earlier build's save of the fixture's session: loaded whole, kept, and written at once in
    /// this build's layout (its slots are of another length).
    void Expect_Earlier_Save_Upgraded(const char* fixture, const Bytes& tail)
    {
        const Bytes old = Testing::Read_Gzip_File(Data_Path(fixture));
        ASSERT_FALSE(old.empty()) << Data_Path(fixture);
        ASSERT_EQ(tail, Bytes(old.end() - long(tail.size()), old.end()));
        // Its world status predates the savepoint rows added since: the game reads them in.
        Load_And_Expect_Fixture_Values(old, World_State_Image(1234.5f), true);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(2, m_save->Get_Last_Used_Save_Slot());
        EXPECT_TRUE(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")) == old);
        const Bytes saved = File();
        EXPECT_EQ(m_save->Get_Expected_File_Size(), saved.size());
        // What was written loads as the same values.
        Load_And_Expect_Fixture_Values(saved, World_State_Image(1234.5f), true);
    }
};

TEST_F(Cross_Build_Save, A_Save_Is_Written_Alike_And_Read_Back_Whole)
{
    // A session's worth of values in a slot and the options.
    Make_Save();
    Load();
    const Bytes world = World_State_Image(1234.5f);
    m_save->Set_Slot_Data(2, world.data(), 0, true);
    m_save->Get_Music_Volume().Set(0.25f);
    m_save->Get_Story_Completed_Once().Set(true);
    Save_Now();
    ASSERT_EQ(3, m_save->Get_State());
    const Bytes written = File();
    ASSERT_FALSE(written.empty());
    if (!Fixture_Output().empty()) {
        Write_Gzip(Fixture_Output() + "/" + Save_Fixture, written);
        GTEST_SKIP() << "wrote " << Save_Fixture;
    }
    const Bytes other = Testing::Read_Gzip_File(Data_Path(Save_Fixture));
    ASSERT_FALSE(other.empty()) << Data_Path(Save_Fixture);
    EXPECT_TRUE(other == written) << "this build writes another save than the checked-in one";

    // The other build's file, loaded here: the same values, and a save gives the same bytes back.
    Load_And_Expect_Fixture_Values(other, world);
    if (HasFatalFailure())
        return;
    // What is saved now comes from what was loaded, not from the file left on disk.
    const u8 junk[4] = {1, 2, 3, 4};
    ASSERT_TRUE(SteamRemoteStorage()->FileWrite("SAVEGAME.DAT", junk, 4));
    Save_Now();
    EXPECT_TRUE(File() == other);
}

TEST_F(Cross_Build_Save, A_Save_Written_Before_The_Checksum_Loads_Whole)
{
    if (!Fixture_Output().empty())
        GTEST_SKIP() << "nothing to write";
    Expect_Earlier_Save_Upgraded(Save_Before_Checksum, {0xFB});
}

TEST_F(Cross_Build_Save, A_Save_With_A_Checksum_Of_The_Whole_Image_Loads_Whole)
{
    if (!Fixture_Output().empty())
        GTEST_SKIP() << "nothing to write";
    Expect_Earlier_Save_Upgraded(Save_Whole_Checksum, {'C', 'R', 'C', '1'});
}

TEST_F(Cross_Build_Save, A_Save_With_A_Trailer_Of_Part_Checks_Loads_Whole)
{
    if (!Fixture_Output().empty())
        GTEST_SKIP() << "nothing to write";
    Expect_Earlier_Save_Upgraded(Save_Part_Check_Trailer, {'C', 'R', 'C', '2'});
}

} // namespace
