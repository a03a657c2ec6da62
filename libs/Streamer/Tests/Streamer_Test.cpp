// Tests of the loader and streamer: packed round trips, fix-ups, order, retries and damaged files.
#include "Stream_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Mem/Stream_Arena.h"
#include "Streamer/Loader.h"

#include <algorithm>
#include <map>
#include <set>

using namespace JQZ_Streamer_Nov_2004;
using namespace Stream_Test;
using JQZ_ORVO::Stream_Pointer_As;
using JQZ_ORVO::Stream_Ref_Of;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Runs whole streamers against files packed on the spot and checks payload bytes, block states,
// statistics and log text. Pack writes a file into the scratch directory, Open builds the
// fixture's one streamer on it, and Load asks for blocks and pumps Update until they settle.
// Handles keep blocks alive, so tests of release clear them first and then call Garbage_Collect.
// The damage tests change packed bytes at offsets worked out from block ids and write the file
// again before Open, so the streamer meets only the changed file.
constexpr u32 Tag_DATA = Make_Tag('D', 'A', 'T', 'A');
constexpr u32 Tag_ABCD = Make_Tag('A', 'B', 'C', 'D');

class Streamer_Test : public Scratch_Dir_Test {
protected:
    void TearDown() override
    {
        // The streamer goes while the directory and the log capture still exist. Left to the
        // destructors, m_log would go first, being declared after m_streamer.
        m_streamer.Reset();
        Scratch_Dir_Test::TearDown();
    }
    Streamer& Open(const char* name = "stream.dat")
    {
        // Replaces any streamer from an earlier Open, so the returned reference holds only until
        // the next Open or reset.
        m_streamer = Create_Streamer(name, Create_New_Delete_Block_Manager());
        return *m_streamer;
    }
    // Requests blocks and pumps until each is ready or refused.
    bool Load(const std::vector<u32>& ids, std::vector<Resource_Handle>& handles, u32 tag = 0,
              std::chrono::milliseconds time_out = Testing::Poll_Time_Out)
    {
        handles.resize(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            Get_Typed_Block(*m_streamer, handles[i], ids[i], tag);
        // True means settled, not loaded: a refused block ends the wait as well, so callers look
        // at the states themselves. False means the time ran out with some block still in another
        // state.
        return Pump(*m_streamer, [&] {
            for (u32 id : ids) {
                const u32 s = m_streamer->Get_Block_State(id);
                if (s != Block_State_Ready && s != Block_State_Failed)
                    return false;
            }
            return true;
        }, time_out);
    }

    Owner_Ptr<Streamer> m_streamer;
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
};

// Tests pick these blocks by position, 0 to 3, so the order matters. The 300000 bytes of big take
// 4688 units of 64 bytes, more than two read windows of 2048 units.
const char* const g_mixed_description = R"(
block raw DATA
  text "plain stored bytes"
block packed DATA compress=yes
  mixed 5000 3
block pointers ABCD compress=auto
  u32 7
  pointer table
  pointer end
  label table
  textz "table"
  label end
block big DATA
  random 300000 9
)";

} // namespace

TEST_F(Streamer_Test, Stored_And_Compressed_Blocks_Arrive_As_Packed)
{
    const JQZ_Packer::Pack_Result packed = Pack(g_mixed_description);
    Streamer& s = Open();
    std::vector<u32> ids;
    for (const auto& b : packed.m_blocks)
        ids.push_back(b.m_id);
    std::vector<Resource_Handle> handles;
    ASSERT_TRUE(Load(ids, handles));
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(Block_State_Ready, s.Get_Block_State(ids[i])) << packed.m_blocks[i].m_name;
        ASSERT_NE(nullptr, handles[i].Value());
        const Block_Payload payload = s.Get_Block_Payload(ids[i]);
        EXPECT_EQ(payload.m_begin, handles[i].Value()); // the default manager's object is the payload
        ASSERT_EQ(packed.m_blocks[i].m_payload.size(), static_cast<size_t>(payload.m_end - payload.m_begin));
        // Fix-ups overwrite the two pointer slots of this block, so its bytes need not match the
        // packed ones and are checked separately below.
        if (packed.m_blocks[i].m_name != "pointers") {
            EXPECT_EQ(0, std::memcmp(payload.m_begin, packed.m_blocks[i].m_payload.data(),
                                     packed.m_blocks[i].m_payload.size()));
        }
    }
    EXPECT_NE(packed.m_blocks[1].m_stored_size, packed.m_blocks[1].m_payload.size()); // really compressed
    EXPECT_GT(packed.m_blocks[3].m_units, Stream_Config::stream_buffer_units);        // spans windows

    // Relocations became stream references inside the payload.
    const u8* p = handles[2].Get<u8>();
    // Layout of the payload: the 7 at offset 0, pointer slots at 4 and 8, and the label table at
    // 12. The text with its terminator takes 6 bytes, which puts the label end at 18.
    EXPECT_EQ(7u, Get_U32(p));
    EXPECT_EQ(Stream_Ref_Of(p + 12), Get_U32(p + 4));
    EXPECT_STREQ("table", Stream_Pointer_As<const char>(Get_U32(p + 4)));
    EXPECT_EQ(Stream_Ref_Of(p + 18), Get_U32(p + 8));
}

TEST_F(Streamer_Test, Links_Dependencies_And_Patches)
{
    const JQZ_Packer::Pack_Result packed = Pack(R"(
block mesh ABCD compress=yes
  link vertices
  link indices
  patch 0x12345678 stored=5
  mixed 400 1
block plain ABCD
  patch 0x0BADF00D stored=5
  link vertices
block vertices DATA
  text "vertex bytes"
block indices DATA compress=yes
  fill 500 1
  depends vertices
)");
    Streamer& s = Open();
    Resource_Handle mesh, plain;
    Get_Typed_Block(s, mesh, packed.m_blocks[0].m_id, Tag_ABCD);
    Get_Typed_Block(s, plain, packed.m_blocks[1].m_id, Tag_ABCD);
    // Only mesh and plain are asked for. Their links bring in vertices and indices, whose payloads
    // are read below without more pumping, so a block must not get its object before its
    // dependencies are finished.
    ASSERT_TRUE(Pump(s, [&] { return mesh.Value() && plain.Value(); }));
    const Block_Payload vertices = s.Get_Block_Payload(packed.m_blocks[2].m_id);
    const Block_Payload indices = s.Get_Block_Payload(packed.m_blocks[3].m_id);
    ASSERT_NE(nullptr, vertices.m_begin);
    ASSERT_NE(nullptr, indices.m_begin);
    const u8* m = mesh.Get<u8>();
    EXPECT_EQ(Stream_Ref_Of(vertices.m_begin), Get_U32(m));
    EXPECT_EQ(Stream_Ref_Of(indices.m_begin), Get_U32(m + 4));
    EXPECT_EQ(0x12345678u, Get_U32(m + 8)); // compressed: patched
    EXPECT_EQ(5u, Get_U32(plain.Get<u8>())); // stored: patches are not applied
    EXPECT_EQ(Stream_Ref_Of(vertices.m_begin), Get_U32(plain.Get<u8>() + 4));

    // Dependencies stay while a dependent holds them, and go with the last holder.
    Streamer_Statistics stats;
    s.Get_Statistics(stats);
    EXPECT_EQ(4u, stats.m_live_records);
    EXPECT_EQ(2u, stats.m_referenced);
    // Only mesh links indices, so a single collection has to remove both, while vertices stays.
    mesh.Reset();
    s.Garbage_Collect();
    EXPECT_EQ(Block_State_Unknown, s.Get_Block_State(packed.m_blocks[0].m_id));
    EXPECT_EQ(Block_State_Unknown, s.Get_Block_State(packed.m_blocks[3].m_id));
    EXPECT_EQ(Block_State_Ready, s.Get_Block_State(packed.m_blocks[2].m_id)); // plain still links it
    plain.Reset();
    s.Garbage_Collect();
    s.Get_Statistics(stats);
    EXPECT_EQ(0u, stats.m_live_records);
}

TEST_F(Streamer_Test, Requests_In_Any_Order_Twice_And_After_Release)
{
    std::string text;
    // Sizes run from 100 bytes for b0 to 100 + 977 * 39 = 38203 for b39, and the odd-numbered
    // blocks are compressed.
    for (int i = 0; i < 40; ++i)
        text += "block b" + std::to_string(i) + " DATA compress=" + (i % 2 ? "yes" : "no") + "\n  mixed " +
                std::to_string(100 + 977 * i) + " " + std::to_string(i) + "\n";
    const JQZ_Packer::Pack_Result packed = Pack(text);
    Streamer& s = Open();
    std::vector<u32> ids;
    for (const auto& b : packed.m_blocks)
        ids.push_back(b.m_id);
    u32 state = 99;
    // Each step swaps the last open place with one at or below it, and the fixed seed gives the
    // same order in each run. In the first step state becomes 23718298, its upper part is 361, and
    // 361 % 40 = 1, so ids[39] and ids[1] change places.
    for (size_t i = ids.size(); i > 1; --i) { // a fixed shuffle
        state = state * 214013u + 2531011u;
        std::swap(ids[i - 1], ids[(state >> 16) % i]);
    }
    std::vector<Resource_Handle> handles, again;
    ASSERT_TRUE(Load(ids, handles));
    ASSERT_TRUE(Load(ids, again)); // a second request adds no reference and no record
    Streamer_Statistics stats;
    s.Get_Statistics(stats);
    EXPECT_EQ(40u, stats.m_live_records);
    EXPECT_EQ(40u, stats.m_referenced);
    for (const auto& b : packed.m_blocks)
        EXPECT_EQ(0, std::memcmp(s.Get_Block_Payload(b.m_id).m_begin, b.m_payload.data(), b.m_payload.size()));

    handles.clear();
    s.Garbage_Collect();
    EXPECT_EQ(Block_State_Ready, s.Get_Block_State(ids[0])); // still watched by the second handles
    again.clear();
    s.Garbage_Collect();
    EXPECT_EQ(Block_State_Unknown, s.Get_Block_State(ids[0]));
    ASSERT_TRUE(Load(ids, handles)); // and once more after release
    for (const auto& b : packed.m_blocks)
        EXPECT_EQ(0, std::memcmp(s.Get_Block_Payload(b.m_id).m_begin, b.m_payload.data(), b.m_payload.size()));
}

TEST_F(Streamer_Test, Block_States_And_Published_Tag)
{
    const JQZ_Packer::Pack_Result packed = Pack("block a DATA\n  u32 1 2 3\n");
    Streamer& s = Open();
    auto abcd = std::make_unique<JQZ_ORVO::Id_Binding_Map>(16, nullptr);
    JQZ_ORVO::Id_Binding_Map* abcd_map = abcd.get();
    auto data = std::make_unique<JQZ_ORVO::Id_Binding_Map>(16, nullptr);
    JQZ_ORVO::Id_Binding_Map* data_map = data.get();
    s.Install_Listener(Tag_ABCD, Owner_Ptr<JQZ_ORVO::Id_Binding_Map>(abcd.release()));
    s.Install_Listener(Tag_DATA, Owner_Ptr<JQZ_ORVO::Id_Binding_Map>(data.release()));
    // A block id is the number of the unit where its header starts, so the first block of a file
    // has id 0.
    EXPECT_EQ(Block_State_Unknown, s.Get_Block_State(0));
    // Asked for as 'ABCD', the block is published under its own tag 'DATA'.
    EXPECT_EQ(abcd_map, &s.Get_Block(0, Tag_ABCD));
    // This handle is linked straight to the 'DATA' map and makes no request of its own, so it
    // fills only if the block requested under 'ABCD' is published there.
    Resource_Handle watch;
    watch.Link(*data_map, 0);
    ASSERT_TRUE(Pump(s, [&] { return watch.Value() != nullptr; }));
    EXPECT_EQ(Block_State_Ready, s.Get_Block_State(0));
    EXPECT_EQ(3u, Get_U32(watch.Get<u8>() + 8));
}

TEST_F(Streamer_Test, A_Block_Keeps_Its_Own_Tag_Whatever_A_Request_Asks)
{
    const JQZ_Packer::Pack_Result packed = Pack("block holder DATA\n  depends a\nblock a DATA\n  u32 1 2 3\n");
    const u32 a = packed.m_blocks[1].m_id;
    Streamer& s = Open();
    s.Install_Listener(Tag_ABCD, Owner_Ptr<JQZ_ORVO::Id_Binding_Map>(new JQZ_ORVO::Id_Binding_Map(16, nullptr)));
    s.Install_Listener(Tag_DATA, Owner_Ptr<JQZ_ORVO::Id_Binding_Map>(new JQZ_ORVO::Id_Binding_Map(16, nullptr)));
    // No tag is known before the block has been read, and the answer is then 0.
    EXPECT_EQ(0u, s.Get_Block_Tag(a));
    std::vector<Resource_Handle> holder;
    ASSERT_TRUE(Load({packed.m_blocks[0].m_id}, holder, Tag_DATA));
    ASSERT_NE(nullptr, s.Get_Block_Payload(a).m_begin); // finished as a dependency, never requested

    // Asked for as 'ABCD' once it exists: the tag stays its own, and the object is not handed out
    // under a tag it does not have (that map would keep it after the block is released).
    Resource_Handle wrong, own;
    Get_Typed_Block(s, wrong, a, Tag_ABCD);
    Get_Typed_Block(s, own, a, Tag_DATA);
    EXPECT_EQ(Tag_DATA, s.Get_Block_Tag(a));
    EXPECT_EQ(nullptr, wrong.Value());
    EXPECT_EQ(s.Get_Block_Payload(a).m_begin, own.Value());
}

TEST_F(Streamer_Test, Installed_Manager_Sees_Each_Block_Once_By_Key)
{
    // Notes each call and passes it on to the stock behaviour. Declaring a Release here would hide
    // the inherited overloads of that name, so the using line brings them back.
    struct Recording_Manager : New_Delete_Block_Manager {
        using Block_Manager::Release;
        std::vector<std::string> calls;
        Block_Payload Allocate(const Stream_File_Header& h, u32 size) override
        {
            calls.push_back("allocate " + std::to_string(h.m_key) + " " + std::to_string(size));
            return New_Delete_Block_Manager::Allocate(h, size);
        }
        void* Create_Object(const Stream_File_Header& h, u8* b, u8* e) override
        {
            calls.push_back("create " + std::to_string(h.m_key));
            return Block_Manager::Create_Object(h, b, e);
        }
        void Release(const Stream_File_Header& h, u8* b, u8* e, void* o) override
        {
            calls.push_back("release " + std::to_string(h.m_key) + (o ? " object" : " null"));
            New_Delete_Block_Manager::Release(h, b, e, o);
        }
    };
    const JQZ_Packer::Pack_Result packed = Pack("block a ABCD key=77 compress=yes\n  fill 100 3\nblock b DATA\n  u8 1\n");
    Streamer& s = Open();
    Ref_Ptr<Recording_Manager> manager(new Recording_Manager);
    s.Install_Block_Manager(Tag_ABCD, manager);
    std::vector<Resource_Handle> handles;
    ASSERT_TRUE(Load({packed.m_blocks[0].m_id, packed.m_blocks[1].m_id}, handles));
    handles.clear();
    s.Garbage_Collect();
    // Block b is absent because its tag leaves it with the default manager. The calls carry the
    // key 77 from the description, not the block id, and Allocate is given the unpacked 100 bytes
    // although the block is stored compressed.
    EXPECT_EQ((std::vector<std::string>{"allocate 77 100", "create 77", "release 77 object"}), manager->calls);
}

// Device managers free the payload once their object exists: the freed range is never reported.
TEST_F(Streamer_Test, A_Payload_Is_Reported_Only_While_It_Is_The_Object)
{
    // Frees the payload as soon as the object exists and hands out its own member as the object.
    // Release is empty because the range it is given is already freed and the object belongs to
    // the manager.
    struct Freeing_Manager : New_Delete_Block_Manager {
        using Block_Manager::Release;
        int object = 0;
        void* Create_Object(const Stream_File_Header&, u8* b, u8*) override
        {
            JQZ_ORVO::Stream_Arena_Free(b);
            return &object;
        }
        void Release(const Stream_File_Header&, u8*, u8*, void*) override {}
    };
    const JQZ_Packer::Pack_Result packed = Pack("block a ABCD\n  fill 100 3\nblock b DATA\n  fill 100 4\n");
    Streamer& s = Open();
    Ref_Ptr<Freeing_Manager> manager(new Freeing_Manager);
    s.Install_Block_Manager(Tag_ABCD, manager);
    std::vector<Resource_Handle> handles;
    ASSERT_TRUE(Load({packed.m_blocks[0].m_id, packed.m_blocks[1].m_id}, handles));
    ASSERT_EQ(Block_State_Ready, s.Get_Block_State(packed.m_blocks[0].m_id));
    // Ready does not imply a payload: the object here is not the payload, so both ends come back
    // null and a caller has to test m_begin.
    const Block_Payload freed = s.Get_Block_Payload(packed.m_blocks[0].m_id);
    EXPECT_EQ(nullptr, freed.m_begin);
    EXPECT_EQ(nullptr, freed.m_end);
    const Block_Payload kept = s.Get_Block_Payload(packed.m_blocks[1].m_id);
    ASSERT_NE(nullptr, kept.m_begin);
    EXPECT_EQ(100, kept.m_end - kept.m_begin);
}

TEST_F(Streamer_Test, Missing_File_Fails_Then_Retries_On_Wake)
{
    Streamer& s = Open("later.dat");
    Resource_Handle h;
    Get_Typed_Block(s, h, 0, Tag_DATA);
    ASSERT_TRUE(Pump(s, [&] { return s.Get_Loader_State() == Streamer_Loader_Failed; }));
    // A loader failure is not a block failure: the request stays open, which is what lets the wake
    // below finish it without a second request.
    EXPECT_EQ(Block_State_Loading, s.Get_Block_State(0));
    Pack("block a DATA\n  text \"late\"\n", "later.dat");
    s.Wake_Loader();
    ASSERT_TRUE(Pump(s, [&] { return h.Value() != nullptr; }));
    EXPECT_EQ(0, std::memcmp(h.Value(), "late", 4));
    EXPECT_NE(Streamer_Loader_Failed, s.Get_Loader_State());
}

TEST_F(Streamer_Test, Invalid_File_Size_Is_Reported_And_Nothing_Is_Read)
{
    // A unit is 64 bytes, so 100 bytes are one unit and 36 bytes over, and 0 bytes hold no unit at
    // all.
    for (size_t size : {0u, 100u}) {
        Write(std::vector<u8>(size, 0));
        Streamer& s = Open();
        Resource_Handle h;
        Get_Typed_Block(s, h, 0, Tag_DATA);
        ASSERT_TRUE(Pump(s, [&] { return s.Get_Loader_State() == Streamer_Loader_Failed; }));
        for (int i = 0; i < 20; ++i)
            s.Update();
        EXPECT_EQ(Block_State_Loading, s.Get_Block_State(0));
        EXPECT_EQ(nullptr, h.Value());
        h.Reset();
        m_streamer.Reset();
    }
    EXPECT_TRUE(m_log->Contains("Invalid looking stream file!"));
}

TEST_F(Streamer_Test, Destroying_While_Unpacking_Is_Safe)
{
    Pack("block a DATA compress=yes\n  mixed 3000000 5\nblock b DATA compress=yes\n  mixed 2000000 6\n");
    Streamer& s = Open();
    Resource_Handle a, b;
    Get_Typed_Block(s, a, 0, Tag_DATA);
    // Waiting is a state before the block is finished; with 3000000 bytes to inflate, the work is
    // likely to be still running at the reset.
    ASSERT_TRUE(Pump(s, [&] { return s.Get_Block_State(0) == Block_State_Waiting; }));
    m_streamer.Reset(); // the worker may be inflating into the block's memory right now
    EXPECT_EQ(nullptr, a.Value());
}

// Damaged files ---------------------------------------------------------------------------------

namespace {

// The victim has one entry in each table. Its payload is 3012 bytes: the pointer at 0, the link at
// 4, the patch at 8, then 3000 bytes from the label at 12. Being compressed, it also has its patch
// applied.
const char* const g_victim_description = R"(
block good DATA
  text "fine"
block victim ABCD compress=yes
  pointer here
  link good
  patch 9
  label here
  mixed 3000 2
block dependent DATA
  link victim
)";

struct Damage {
    const char* name;
    // Changes the packed file; victim is the damaged block.
    void (*apply)(std::vector<u8>& file, const JQZ_Packer::Packed_Block& victim);
};

// Ids count units of 64 bytes, so block 3 starts at byte 192. The cast comes first so that the
// product is formed in size_t, not in 32 bits.
size_t Header_At(const JQZ_Packer::Packed_Block& b) { return size_t(b.m_id) * 64; }
// The victim's tables: 1 dependency, 1 relocation, 1 link, 1 patch.
size_t Dependency_At(const JQZ_Packer::Packed_Block& b) { return Header_At(b) + 40; }
// The tables follow the 40 fixed bytes and the one 4-byte dependency: 44 for the relocation, 48
// for the link, 56 for the patch, with the payload at 64. A link is a block id and then an offset;
// the offset in a patch is also its second word.
size_t Relocation_At(const JQZ_Packer::Packed_Block& b) { return Header_At(b) + 44; }
size_t Link_At(const JQZ_Packer::Packed_Block& b) { return Header_At(b) + 48; }
size_t Patch_At(const JQZ_Packer::Packed_Block& b) { return Header_At(b) + 56; }
size_t Payload_At(const JQZ_Packer::Packed_Block& b) { return Header_At(b) + b.m_header_size; }

// Each case breaks one rule for the 3012-byte payload. Relocation offset 3010 leaves 2 bytes for a
// 4-byte slot, and link offset 3012 is just past the end. Offsets 0xFFFFFFFE and 0xFFFFFFFD become
// 2 and 1 when 4 is added in 32 bits, so a plain sum would pass a range check. In the header,
// offset 8 holds the unpacked size, 12 the length in units and 32 the patch count. The last stored
// byte belongs to the checksum, so flipping it leaves the data itself intact.
const Damage g_damages[] = {
    {"length_short", [](std::vector<u8>& f, const auto& v) { Put_U32(f, Header_At(v) + 12, v.m_units - 1); }},
    {"length_zero", [](std::vector<u8>& f, const auto& v) { Put_U32(f, Header_At(v) + 12, 0); }},
    {"stored_above_unpacked",
     [](std::vector<u8>& f, const auto& v) { Put_U32(f, Header_At(v) + 8, v.m_stored_size - 1); }},
    {"huge_unpacked", [](std::vector<u8>& f, const auto& v) { Put_U32(f, Header_At(v) + 8, 0xFFFFFFF0u); }},
    {"huge_patch_count", [](std::vector<u8>& f, const auto& v) { Put_U32(f, Header_At(v) + 32, 0x7FFFFFFFu); }},
    {"relocation_outside", [](std::vector<u8>& f, const auto& v) { Put_U32(f, Relocation_At(v), 2998 + 12); }},
    {"relocation_offset_huge", [](std::vector<u8>& f, const auto& v) { Put_U32(f, Relocation_At(v), 0xFFFFFFFEu); }},
    {"link_offset_outside", [](std::vector<u8>& f, const auto& v) { Put_U32(f, Link_At(v) + 4, 3012); }},
    {"link_not_a_dependency", [](std::vector<u8>& f, const auto& v) { Put_U32(f, Link_At(v), v.m_id + v.m_units); }},
    {"patch_outside", [](std::vector<u8>& f, const auto& v) { Put_U32(f, Patch_At(v) + 4, 0xFFFFFFFDu); }},
    {"depends_on_itself", [](std::vector<u8>& f, const auto& v) { Put_U32(f, Dependency_At(v), v.m_id); }},
    {"depends_beyond_end", [](std::vector<u8>& f, const auto& v) { Put_U32(f, Dependency_At(v), 1u << 30); }},
    {"payload_corrupt", [](std::vector<u8>& f, const auto& v) { f[Payload_At(v) + v.m_stored_size / 2] ^= 0x5A; }},
    {"adler_corrupt", [](std::vector<u8>& f, const auto& v) { f[Payload_At(v) + v.m_stored_size - 1] ^= 1; }},
};

} // namespace

class Streamer_Damage_Test : public Streamer_Test, public ::testing::WithParamInterface<Damage> {};

TEST_P(Streamer_Damage_Test, Damaged_Block_And_Its_Dependents_Are_Refused)
{
    JQZ_Packer::Pack_Result packed = Pack(g_victim_description);
    const JQZ_Packer::Packed_Block& good = packed.m_blocks[0];
    const JQZ_Packer::Packed_Block& victim = packed.m_blocks[1];
    const JQZ_Packer::Packed_Block& dependent = packed.m_blocks[2];
    // The offsets above hold only for this header size; a change of layout stops the test here
    // before it damages the wrong bytes.
    ASSERT_EQ(40u + 4 + 4 + 8 + 8, victim.m_header_size);
    GetParam().apply(packed.m_file, victim);
    Write(packed.m_file);
    Streamer& s = Open();
    std::vector<Resource_Handle> handles;
    ASSERT_TRUE(Load({dependent.m_id, victim.m_id, good.m_id}, handles));
    EXPECT_EQ(Block_State_Failed, s.Get_Block_State(victim.m_id));
    EXPECT_EQ(Block_State_Failed, s.Get_Block_State(dependent.m_id));
    EXPECT_EQ(nullptr, handles[0].Value());
    EXPECT_EQ(nullptr, handles[1].Value());
    EXPECT_EQ(0, std::memcmp(handles[2].Value(), "fine", 4)); // the undamaged block is served
    EXPECT_TRUE(m_log->Contains("is refused"));
    handles.clear();
    s.Garbage_Collect();
    Streamer_Statistics stats;
    s.Get_Statistics(stats);
    EXPECT_EQ(0u, stats.m_live_records);
}

// GoogleTest builds the test names from these, so each name has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, Streamer_Damage_Test, ::testing::ValuesIn(g_damages),
                         [](const auto& info) { return std::string(info.param.name); });

class Streamer_Cycle_Test : public Streamer_Test, public ::testing::WithParamInterface<u32> {};

TEST_P(Streamer_Cycle_Test, Blocks_That_Depend_On_Each_Other_Are_Refused)
{
    // A ring of blocks, each depending on the next and the last on the first; a block outside that
    // links the ring and one that does not. The packer refuses to write a cycle, so the last
    // dependency is written as a far block id and turned into the first block's afterwards.
    const u32 length = GetParam();
    std::string text = "block outside DATA\n  link r0\nblock free DATA\n  text \"free\"\n";
    // For length 3 the text leads from r0 to r1, from r1 to r2 and from r2 to @1000000; the write
    // below turns that last one into r0.
    for (u32 i = 0; i < length; ++i)
        text += "block r" + std::to_string(i) + " DATA\n  u32 " + std::to_string(i) + "\n  depends " +
                (i + 1 < length ? "r" + std::to_string(i + 1) : std::string("@1000000")) + "\n";
    JQZ_Packer::Pack_Result packed = Pack(text);
    const u32 first = packed.m_blocks[2].m_id;
    const JQZ_Packer::Packed_Block& last = packed.m_blocks.back();
    Put_U32(packed.m_file, size_t(last.m_id) * 64 + 40, first);
    Write(packed.m_file);

    Streamer& s = Open();
    std::vector<u32> ids;
    for (const auto& b : packed.m_blocks)
        ids.push_back(b.m_id);
    std::vector<Resource_Handle> handles;
    ASSERT_TRUE(Load(ids, handles, Tag_DATA, std::chrono::minutes(2)));
    EXPECT_EQ(Block_State_Failed, s.Get_Block_State(ids[0]));
    EXPECT_EQ(Block_State_Ready, s.Get_Block_State(ids[1]));
    EXPECT_EQ(0, std::memcmp(handles[1].Value(), "free", 4));
    for (size_t i = 2; i < ids.size(); ++i) {
        EXPECT_EQ(Block_State_Failed, s.Get_Block_State(ids[i]));
        EXPECT_TRUE(m_log->Contains("Streamer: block " + std::to_string(ids[i]) +
                                    " is refused: it is part of a dependency cycle"))
            << ids[i];
    }
    // The outside block links r0 but nothing in the ring leads back to it, so it is refused for
    // its dependency and not as part of the cycle.
    EXPECT_TRUE(m_log->Contains("Streamer: block " + std::to_string(ids[0]) +
                                " is refused: a block it depends on was refused"));

    // Refused blocks of a ring go with their last handle like any other.
    handles.clear();
    // Inside the ring each block has a dependent, so the collection cannot wait for a block that
    // has none.
    s.Garbage_Collect();
    Streamer_Statistics stats;
    s.Get_Statistics(stats);
    EXPECT_EQ(0u, stats.m_live_records);
}

// 2 is the shortest ring of separate blocks; a block that depends on itself is covered by
// depends_on_itself. 2000 makes a long chain to follow.
INSTANTIATE_TEST_SUITE_P(Lengths, Streamer_Cycle_Test, ::testing::Values(2u, 3u, 2000u));

TEST_F(Streamer_Test, Unpack_Error_Is_Logged_With_The_Inflater_Text)
{
    JQZ_Packer::Pack_Result packed = Pack(g_victim_description);
    const JQZ_Packer::Packed_Block& victim = packed.m_blocks[1];
    packed.m_file[Payload_At(victim) + victim.m_stored_size - 1] ^= 1;
    Write(packed.m_file);
    Open();
    std::vector<Resource_Handle> handles;
    ASSERT_TRUE(Load({victim.m_id}, handles));
    EXPECT_TRUE(m_log->Contains("Streamer LZ unpack error: 'Adler32 checksum error!'"));
}

TEST_F(Streamer_Test, Truncated_File_Serves_Whole_Blocks_And_Refuses_The_Cut_One)
{
    JQZ_Packer::Pack_Result packed = Pack(g_mixed_description);
    const JQZ_Packer::Packed_Block& big = packed.m_blocks[3];
    // Cuts 100 units, or 6400 bytes, so the size stays a whole number of units and the file is
    // still accepted. All of the cut falls into big, the last block.
    packed.m_file.resize(packed.m_file.size() - 64 * 100);
    Write(packed.m_file);
    Streamer& s = Open();
    std::vector<Resource_Handle> handles;
    ASSERT_TRUE(Load({big.m_id, packed.m_blocks[0].m_id, big.m_id + big.m_units + 5}, handles));
    EXPECT_EQ(Block_State_Failed, s.Get_Block_State(big.m_id));
    EXPECT_EQ(Block_State_Ready, s.Get_Block_State(packed.m_blocks[0].m_id));
    EXPECT_EQ(Block_State_Failed, s.Get_Block_State(big.m_id + big.m_units + 5)); // past the end
}

TEST_F(Streamer_Test, Random_Corruption_Never_Crashes)
{
    const JQZ_Packer::Pack_Result packed = Pack(g_victim_description + std::string(g_mixed_description));
    // The sequence runs on through the rounds while each round starts from an intact copy, so the
    // damage differs between rounds but is the same in each run.
    u32 state = 2024;
    for (int round = 0; round < 12; ++round) {
        std::vector<u8> file = packed.m_file;
        for (int k = 0; k < 6; ++k) {
            state = state * 214013u + 2531011u;
            // Positions stay within the first 8192 bytes, or 128 units, where the first headers
            // and tables lie.
            const size_t at = (state >> 4) % std::min<size_t>(file.size(), 8192);
            // 1 + n % 255 lies between 1 and 255, so a hit changes the byte; XOR with 0 would
            // leave it as it was.
            file[at] ^= static_cast<u8>(1 + (state >> 24) % 255);
        }
        Write(file);
        Streamer& s = Open();
        std::vector<u32> ids;
        for (const auto& b : packed.m_blocks)
            ids.push_back(b.m_id);
        // Every block ends ready or refused, never waiting for ever (the guard is generous).
        std::vector<Resource_Handle> handles;
        EXPECT_TRUE(Load(ids, handles, Tag_DATA, std::chrono::minutes(2))) << "round " << round;
        for (size_t i = 0; i < ids.size(); ++i) {
            const u32 state = s.Get_Block_State(ids[i]);
            EXPECT_TRUE(state == Block_State_Ready || state == Block_State_Failed)
                << "round " << round << ": block " << ids[i] << " state " << state;
            EXPECT_EQ(state == Block_State_Ready, handles[i].Value() != nullptr) << "round " << round;
        }
        handles.clear();
        s.Garbage_Collect();
        m_streamer.Reset();
    }
}
