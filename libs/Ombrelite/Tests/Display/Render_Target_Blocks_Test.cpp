// 'RDTG' blocks: targets found or made by name, shared between blocks, deleted by the block that made them.
#include "Block_Managers/Render_Target_Block_Manager.h"
#include "Render/D3D9_Resource_Collector.h"

#include "Engine/Component_Id_Registry.h"
#include "Mem/Stream_Arena.h"
#include "Recording_Fixture.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;
using JQZ_Streamer_Nov_2004::Stream_File_Header;

class Target_Blocks_Test : public JQZ_D3D9_Test::Recording_Test {
protected:
    void SetUp() override
    {
        // The base has to go first, because the collector is created on the device it provides.
        Recording_Test::SetUp();
        Create_Collector(m_device);
        m_manager = JQZ_ORVO::Ref_Ptr<Render_Target_Block_Manager>(new Render_Target_Block_Manager);
    }
    void TearDown() override
    {
        // Taken down in the reverse of SetUp: the manager may still hold targets, which need the
        // collector, which in turn needs the device.
        m_manager.Reset();
        Destroy_Collector();
        Recording_Test::TearDown();
    }
    // Streams a block under key as the streamer would: side, a word, the fixed-up name reference, the name.
    void* Load(u32 key, u32 side, const char* name, bool bad_pointer = false)
    {
        const size_t name_bytes = name ? std::strlen(name) + 1 : 0;
        Stream_File_Header header{};
        header.m_key = key;
        // The fixed part is 12 bytes: the side at 0, a word at 4 that is left unwritten, and the
        // name reference at 8. The name follows with its terminator, so "reflection" makes a block
        // of 12 + 11 = 23 bytes.
        const auto payload = m_manager->Allocate(header, u32(12 + name_bytes));
        std::memcpy(payload.m_begin, &side, 4);
        JQZ_ORVO::Stream_Ref name_ref = 0;
        if (name) {
            std::memcpy(payload.m_begin + 12, name, name_bytes);
            name_ref = JQZ_ORVO::Stream_Ref_Of(payload.m_begin + 12);
        }
        // Aims the reference 64 bytes past the block's end, while the name itself still lies in
        // place at offset 12.
        if (bad_pointer)
            name_ref = JQZ_ORVO::Stream_Ref_Of(payload.m_end) + 64;
        std::memcpy(payload.m_begin + 8, &name_ref, sizeof name_ref);
        // Remembered by key, because Unload has to hand the manager the same range again.
        m_blocks[key] = payload;
        return m_manager->Create_Object(header, payload.m_begin, payload.m_end);
    }
    void Unload(u32 key, void* object)
    {
        Stream_File_Header header{};
        header.m_key = key;
        // Only for keys that went through Load: looking up another one would add an empty payload
        // to the map and release that.
        m_manager->Release(header, m_blocks[key].m_begin, m_blocks[key].m_end, object);
    }
    static Render_Target* Find(const char* name)
    {
        Weak_Handle<Render_Target> handle;
        Find_Render_Target_Handle(name, handle);
        return handle.Get();
    }

    JQZ_ORVO::Ref_Ptr<Render_Target_Block_Manager> m_manager;
    std::map<u32, JQZ_Streamer_Nov_2004::Block_Payload> m_blocks;
};

TEST_F(Target_Blocks_Test, Blocks_Of_One_Name_Share_A_Target_That_Only_The_First_Owns)
{
    void* first = Load(1, 512, "reflection");
    void* second = Load(2, 512, "reflection");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second) << "both blocks' objects are the one target's texture cell";
    Render_Target* target = Find("reflection");
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(first, target->Get_Texture_Cell());
    EXPECT_EQ(512, target->Get_Size().height);
    // The second block only found the target, so its release must leave it standing; releasing the
    // first, which made it, removes the name and the device objects.
    Unload(2, second);
    EXPECT_EQ(target, Find("reflection"));
    Unload(1, first);
    EXPECT_EQ(nullptr, Find("reflection"));
    EXPECT_TRUE(m_recorder.Live_Objects().empty()) << m_recorder.Live_Objects().front();
}

TEST_F(Target_Blocks_Test, Alpha_Depth_Is_Ssao_Depth_And_Nameless_Blocks_Get_Their_Own_Target)
{
    // The target is registered under "ssao_depth" alone, so the name in the block is replaced and
    // not kept as a second one.
    void* renamed = Load(1, 64, "alpha_depth");
    ASSERT_NE(nullptr, Find("ssao_depth"));
    EXPECT_EQ(nullptr, Find("alpha_depth"));
    // Without a name the reference stays 0. Two such blocks of equal size must still get different
    // cells, as there is no name to share them by.
    void* a = Load(2, 32, nullptr);
    void* b = Load(3, 32, nullptr);
    EXPECT_NE(nullptr, a);
    EXPECT_NE(a, b);
    Unload(1, renamed);
    Unload(2, a);
    Unload(3, b);
}

TEST_F(Target_Blocks_Test, Damaged_Blocks_Are_Refused)
{
    EXPECT_EQ(nullptr, Load(1, 64, "outside", true)) << "a name pointer outside the block";
    // The side is checked at both ends: 0 and 0x7FFFFFFF are each refused with null, although the
    // rest of the block is sound.
    EXPECT_EQ(nullptr, Load(2, 0, "empty"));
    EXPECT_EQ(nullptr, Load(3, 0x7FFFFFFF, "huge"));
    Stream_File_Header header{};
    header.m_key = 4;
    // Built by hand, because Load never makes a block shorter than 12 bytes. With 4 bytes there is
    // room for the side but not for the name reference.
    const auto payload = m_manager->Allocate(header, 4);
    EXPECT_EQ(nullptr, m_manager->Create_Object(header, payload.m_begin, payload.m_end)) << "too short";
    // A refused block has no object, yet its memory must still be given back, so Release is called
    // with null here.
    m_manager->Release(header, payload.m_begin, payload.m_end, nullptr);
    EXPECT_EQ(nullptr, Find("outside"));
    // A refused block must not leave a half-made texture or surface behind on the device.
    EXPECT_TRUE(m_recorder.Live_Objects().empty());
}

} // namespace
