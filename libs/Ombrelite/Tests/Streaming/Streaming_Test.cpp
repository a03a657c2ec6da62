// Tests of streams, the streaming database's manifest lookups and the installed block managers.
#include "Stream_Test_Support.h"
#include "Recording_Test_Device.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "D3D9/recording/Recording_Direct3D.h"
#include "Render/Device_Holder.h"
#include "Render/Geometry_Data_DX9.h"
#include "Streaming/Stream.h"


using namespace JQZ_Ombrelite_Jul_2007;
using namespace Stream_Test;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;
using JQZ_Streamer_Nov_2004::Block_State_Failed;
using JQZ_Streamer_Nov_2004::Block_State_Ready;
using JQZ_Streamer_Nov_2004::Make_Tag;
using JQZ_Streamer_Nov_2004::Resource_Handle;
using JQZ_Streamer_Nov_2004::Streamer;

namespace {

u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

class Streaming_Test : public Scratch_Dir_Test {
protected:
    void TearDown() override
    {
        m_stream.Reset();
        m_streamer.Reset();
        Scratch_Dir_Test::TearDown();
    }
    Streaming_Database* Open_Ready()
    {
        m_stream = Create_Stream("stream.dat");
        m_stream->Open();
        EXPECT_EQ(nullptr, m_stream->Get_When_Ready());
        Testing::Poll_Until([&] {
            m_stream->Update();
            return m_stream->Get_When_Ready() != nullptr;
        });
        return m_stream->Get_When_Ready();
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Ref_Ptr<Stream> m_stream;
    Owner_Ptr<Streamer> m_streamer;
};

const char* const g_world = R"(
manifest word1=0x1234
  entry 0 "level_a" scene_a0
  entry 1 "level_a" scene_a1
  entry 1 "only_proto" scene_a1
  entry 4 "system.base.lua" script
  entry 4 "other.lua" script
  entry 6 "genmesh" gen
block scene_a0 SCNE
  u32 100
block scene_a1 SCNE
  u32 101
block script SCRI compress=yes
  fill 200 45
block gen GEND
  u32 3
)";

} // namespace

TEST_F(Streaming_Test, Manifest_Lookups_By_File_Id)
{
    const JQZ_Packer::Pack_Result packed = Pack(g_world);
    Streaming_Database* db = Open_Ready();
    ASSERT_NE(nullptr, db);
    const s32 a0 = static_cast<s32>(packed.m_blocks[1].m_id), a1 = static_cast<s32>(packed.m_blocks[2].m_id);
    EXPECT_EQ(0x1234u, db->Get_Master_Manifest()->m_value);
    EXPECT_EQ(a0, db->Find(Mani_Scene, Id("level_a")));
    EXPECT_EQ(a1, db->Find(Mani_Both_Scene_Manifests, Id("LEVEL_A"))); // category 1 first; ids ignore case
    EXPECT_EQ(a1, db->Find(Mani_Both_Scene_Manifests, Id("only_proto")));
    EXPECT_TRUE(db->Contains(Mani_Both_Scene_Manifests, Id("only_proto")));
    EXPECT_FALSE(db->Contains(Mani_Scene, Id("only_proto")));
    EXPECT_EQ(-1, db->Find(Mani_Sound, Id("level_a"))); // an empty table
    EXPECT_EQ(-1, db->Find(40, Id("level_a")));         // no such category in the manifest
    EXPECT_EQ(static_cast<s32>(packed.m_blocks[4].m_id), db->Get_Genmesh_Index());

    const Manifest_Entry* begin;
    const Manifest_Entry* end;
    db->Get_Category_4_Entries(begin, end);
    ASSERT_EQ(2, end - begin);
    EXPECT_LT(begin[0].m_id, begin[1].m_id);

    // By name the scene comes from category 0, not 1.
    Resource_Handle scene;
    db->Get_Scene_By_Name(scene, Id("level_a"));
    ASSERT_TRUE(Testing::Poll_Until([&] {
        m_stream->Update();
        return scene.Value() != nullptr;
    }));
    EXPECT_EQ(100u, Get_U32(scene.Value()));
    db->Get_Scene_By_Name(scene, Id("missing"));
    EXPECT_FALSE(scene.Is_Bound());

    for (int i = 0; i < 10; ++i)
        m_stream->Update();
    EXPECT_EQ(1, m_log->Count("Finished streaming master manifest."));
    EXPECT_EQ(1, m_log->Count("Block managers installed!"));
}

TEST_F(Streaming_Test, Streamer_Serves_Before_The_Manifest_Arrives)
{
    const JQZ_Packer::Pack_Result packed = Pack(g_world);
    m_stream = Create_Stream("stream.dat");
    Resource_Handle h;
    JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_stream->Get_Streamer(), h, packed.m_blocks[3].m_id,
                                           Make_Tag('S', 'C', 'R', 'I'));
    ASSERT_TRUE(Testing::Poll_Until([&] {
        m_stream->Update(); // not opened: nothing to poll, the streamer still runs
        return h.Value() != nullptr;
    }));
    EXPECT_EQ(nullptr, m_stream->Get_When_Ready());
    EXPECT_EQ(45, h.Get<u8>()[199]);
}

TEST_F(Streaming_Test, Missing_Genmesh_And_Damaged_Tables_Give_Minus_One)
{
    // The manifest's header is 40 bytes and 14 relocations; in its payload category 0's table
    // reference is the word at 8 (payload offset 64, relocated) and that table's count the word at 64.
    constexpr u32 Payload_At = 40 + 4 * 14;
    const struct {
        const char* what;
        u32 word_at;
        u32 value;
    } cases[] = {{"a count beyond the payload", 64, 0x7FFFFFFF}, {"a misaligned table", 8, 65}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_log->Clear();
        JQZ_Packer::Pack_Result packed = Pack("manifest\n  entry 0 \"a\" b\nblock b SCNE\n  u32 1\n");
        ASSERT_EQ(64u, Get_U32(packed.m_file.data() + Payload_At + 8)); // the table this test damages
        Put_U32(packed.m_file, Payload_At + c.word_at, c.value);
        Write(packed.m_file);
        Streaming_Database* db = Open_Ready();
        ASSERT_NE(nullptr, db);
        EXPECT_EQ(-1, db->Find(Mani_Scene, Id("a")));
        EXPECT_EQ(-1, db->Get_Genmesh_Index());
        EXPECT_EQ(-1, db->Get_Genmesh_Index());
        EXPECT_EQ(1, m_log->Count("Manifest table of mani_scene lies outside the master manifest"));
        Resource_Handle h;
        db->Get_Scene_By_Name(h, Id("a"));
        EXPECT_FALSE(h.Is_Bound());
        m_stream.Reset();
    }
}

TEST_F(Streaming_Test, Static_Grid_Cells_Become_Stream_References)
{
    const JQZ_Packer::Pack_Result packed = Pack(R"(
block grid SPT1
  u32 0 0 0 0 0 0
  pointer cells
  pointer cells_end
  label cells
  u32 1 2 40 44
  u32 5 6 0 72
  label cells_end
  u32 0 0
block empty SPT0
  u32 9 9 9 9 9 9
  pointer here
  pointer here
  label here
  u32 7
block bad SPT2
  u32 0 0 0 0 0 0
  pointer cells
  pointer end
  label cells
  u32 1 2 3 100000
  label end
)");
    m_streamer = Load_Stream_File("stream.dat");
    Resource_Handle grid, empty, bad;
    JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_streamer, grid, packed.m_blocks[0].m_id, 0);
    JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_streamer, empty, packed.m_blocks[1].m_id, 0);
    JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_streamer, bad, packed.m_blocks[2].m_id, 0);
    ASSERT_TRUE(Pump(*m_streamer, [&] {
        return grid.Value() && empty.Value() &&
               m_streamer->Get_Block_State(packed.m_blocks[2].m_id) == Block_State_Failed;
    }));
    const u8* payload = grid.Get<u8>();
    const JQZ_ORVO::Stream_Ref base = JQZ_ORVO::Stream_Ref_Of(payload);
    const u8* cells = payload + 32;
    EXPECT_EQ(1u, Get_U32(cells));
    // Each offset names its payload byte, whichever build reads it.
    const struct {
        u32 word_at;
        u32 offset;
    } fixed[] = {{8, 40}, {12, 44}, {24, 0}, {28, 72}};
    for (const auto& f : fixed) {
        EXPECT_EQ(base + f.offset, Get_U32(cells + f.word_at)) << f.word_at;
        EXPECT_EQ(payload + f.offset, JQZ_ORVO::Stream_Pointer(Get_U32(cells + f.word_at))) << f.word_at;
    }
    EXPECT_EQ(9u, Get_U32(empty.Get<u8>() + 20)); // no cells: nothing changes
    EXPECT_EQ(7u, Get_U32(empty.Get<u8>() + 32));
    EXPECT_EQ(nullptr, bad.Value());
}

TEST_F(Streaming_Test, Device_Block_Managers_Are_Installed_And_Link)
{
    // The device managers make their objects on the process-wide device.
    Test_Device::Recording_Device device;
    ASSERT_EQ(D3D_OK, device.Create());
    // The streamer's device objects go before the device.
    struct Streamer_Release {
        Owner_Ptr<Streamer>& streamer;
        ~Streamer_Release() { streamer.Reset(); }
    } release{m_streamer};

    const JQZ_Packer::Pack_Result packed = Pack(R"(
block mesh MGEO
  u32 4 0 12 0
  u32 0 0 0 0 0 0
  link vertices
  link indices
  zero 40
block vertices VDAT key=5
  f32 1 2 3
block indices IDAT compress=yes key=6
  u16 0 1 2 0 1 2 0 1 2 0 1 2
block texture "TEX " key=7
  text "DDS "
block again VDAT key=5
  u32 1
block unknown ABCD
  zero 100
)");
    m_streamer = Load_Stream_File("stream.dat");
    std::vector<Resource_Handle> h(packed.m_blocks.size());
    const auto settled = [&](size_t i) {
        const u32 s = m_streamer->Get_Block_State(packed.m_blocks[i].m_id);
        return s == Block_State_Ready || s == Block_State_Failed;
    };
    // The second key-5 block is asked for only once the first holds its key, so which of the two
    // is refused does not depend on the order the unpack thread happens to take them in.
    const size_t again = 4;
    for (size_t i = 0; i < h.size(); ++i)
        if (i != again)
            JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_streamer, h[i], packed.m_blocks[i].m_id, 0);
    ASSERT_TRUE(Pump(*m_streamer, [&] {
        for (size_t i = 0; i < h.size(); ++i)
            if (i != again && !settled(i))
                return false;
        return true;
    }));
    JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_streamer, h[again], packed.m_blocks[again].m_id, 0);
    ASSERT_TRUE(Pump(*m_streamer, [&] { return settled(again); }));
    for (size_t i = 0; i < 3; ++i)
        ASSERT_NE(nullptr, h[i].Value()) << packed.m_blocks[i].m_name;
    // The mesh holds the buffers its links named; the vertex buffer holds the block's bytes.
    const Geometry_Data_DX9* mesh = h[0].Get<Geometry_Data_DX9>();
    ASSERT_EQ(1u, mesh->m_streams.Size());
    EXPECT_EQ(h[1].Value(), mesh->m_streams[0].buffer.Get());
    EXPECT_EQ(12u, mesh->m_streams[0].stride);
    EXPECT_EQ(h[2].Value(), mesh->m_indices.Get());
    IDirect3DVertexBuffer9* vertices = h[1].Get<IDirect3DVertexBuffer9>();
    void* bytes = nullptr;
    ASSERT_EQ(D3D_OK, vertices->Lock(0, 0, &bytes, D3DLOCK_READONLY));
    float x;
    std::memcpy(&x, static_cast<u8*>(bytes) + 4, 4);
    vertices->Unlock();
    EXPECT_EQ(2.0f, x);
    // "DDS " alone is no image: the texture block is refused.
    EXPECT_EQ(Block_State_Failed, m_streamer->Get_Block_State(packed.m_blocks[3].m_id));
    // A second live block under a key in use is refused rather than sharing memory.
    EXPECT_EQ(Block_State_Failed, m_streamer->Get_Block_State(packed.m_blocks[4].m_id));
    // A tag without a manager of its own gets the default: 100 bytes, the object is the payload.
    const JQZ_Streamer_Nov_2004::Block_Payload p = m_streamer->Get_Block_Payload(packed.m_blocks[5].m_id);
    EXPECT_EQ(p.m_begin, h[5].Value());
    EXPECT_EQ(100, p.m_end - p.m_begin);
}
