// Tests of the reference checks animation records share: words measured against one block, ranges
// whose end is computed from their begin.
#include "Animations/Stream_Range.h"

#include <gtest/gtest.h>

#include <vector>

using namespace JQZ_Core_Dec_2005;
using JQZ_ORVO::Stream_Ref;
using JQZ_ORVO::u32;
using JQZ_ORVO::u64;

namespace {

// A 64-byte block with arena memory on either side of it.
struct Block_Fixture {
    JQZ_ORVO::Stream_Bytes m_bytes = JQZ_ORVO::Stream_Bytes(128);
    const JQZ_ORVO::u8* m_block = m_bytes.data() + 32;
    Stream_Block_Extent m_extent{m_block, 64};
    Stream_Ref Ref_At(u32 offset) const { return JQZ_ORVO::Stream_Ref_Of(m_block) + offset; }
};

TEST(Stream_Block_Extent, Words_Name_Memory_Inside_The_Block_Only)
{
    Block_Fixture f;
    ASSERT_TRUE(f.m_extent.Is_Valid());
    struct Case {
        const char* m_name;
        Stream_Ref m_ref;
        u64 m_bytes;
        u32 m_align;
        int m_offset; ///< the offset named, -1 for refused
    } const cases[] = {
        {"first byte", f.Ref_At(0), 4, 4, 0},
        {"the whole block", f.Ref_At(0), 64, 16, 0},
        {"last word", f.Ref_At(60), 4, 4, 60},
        {"nothing at the very end", f.Ref_At(64), 0, 4, 64},
        {"one byte past the end", f.Ref_At(64), 1, 1, -1},
        {"a word over the end", f.Ref_At(62), 4, 1, -1},
        {"arena memory just below", f.Ref_At(0) - 4, 4, 4, -1},
        {"arena memory far below", f.Ref_At(0) - 0x10000, 4, 4, -1},
        {"a size that wraps", f.Ref_At(8), u64(1) << 32, 1, -1},
        {"misaligned", f.Ref_At(2), 4, 4, -1},
        {"unaligned wanted", f.Ref_At(2), 4, 1, 2},
        {"null", 0, 0, 1, -1},
        {"past the arena", 0xFFFFFFF0u, 4, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        const JQZ_ORVO::u8* p = f.m_extent.At(c.m_ref, c.m_bytes, c.m_align);
        if (c.m_offset < 0)
            EXPECT_EQ(p, nullptr);
        else
            EXPECT_EQ(p, f.m_block + c.m_offset);
    }
}

TEST(Stream_Block_Extent, A_Block_Outside_The_Arena_Names_Nothing)
{
    Stream_Block_Extent none(nullptr, 16);
    EXPECT_FALSE(none.Is_Valid());
    EXPECT_EQ(none.At(4096, 0, 1), nullptr);
    if constexpr (!JQZ_ORVO::Stream_Refs_Are_Addresses) {
        // Heap memory has no stream reference on a 64-bit program.
        std::vector<u32> heap(16);
        const Stream_Block_Extent outside(heap.data(), 64);
        EXPECT_FALSE(outside.Is_Valid());
        EXPECT_EQ(outside.At(0xFFFFFFF0u, 0, 1), nullptr);
    }
}

TEST(Stream_Range, The_End_Is_The_Begin_Plus_The_Distance_Of_The_Words)
{
    Block_Fixture f;
    JQZ_ORVO::Stream_Ptr<const u32> begin{f.Ref_At(8)}, end{f.Ref_At(20)};
    Stream_Range<u32> r = Stream_Range_Of(begin, end);
    EXPECT_EQ(reinterpret_cast<const JQZ_ORVO::u8*>(r.m_begin), f.m_block + 8);
    EXPECT_EQ(r.Size(), 3u);
    // Reversed, or a begin that names nothing: empty.
    EXPECT_EQ(Stream_Range_Of(end, begin).Size(), 0u);
    EXPECT_EQ(Stream_Range_Of(JQZ_ORVO::Stream_Ptr<const u32>{0}, end).m_begin, nullptr);
    if constexpr (!JQZ_ORVO::Stream_Refs_Are_Addresses) {
        // A range that ends at the arena's last committed byte: its end word names no memory of its
        // own, yet the range keeps its length.
        const Stream_Ref top = static_cast<Stream_Ref>(JQZ_ORVO::Stream_Arena_Detail::g_size.load());
        JQZ_ORVO::Stream_Ptr<const u32> last{top - 8}, after{top};
        ASSERT_EQ(after.Get(), nullptr);
        r = Stream_Range_Of(last, after);
        EXPECT_EQ(r.m_begin, last.Get());
        EXPECT_EQ(r.Size(), 2u);
    }
}

} // namespace
