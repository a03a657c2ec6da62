// Stream references and the arena they name memory in: round trips, refusals, the allocator.
#include "Exceptions/Assertion.h"
#include "Mem/Stream_Arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using namespace JQZ_ORVO;

namespace {

// Checks that pointers into the stream arena turn into 32-bit references and back, that pointers
// from elsewhere are refused, and that the allocator aligns, separates, merges and reuses its
// blocks. Many blocks are held by the smart pointer built on this deleter, so a failed assertion
// still gives them back to the arena. Tests that need a set order of releases call the arena
// directly instead. Where references are plain addresses, the tests that depend on the arena's own
// limits or free space skip themselves.
struct Arena_Block {
    void operator()(void* p) const { Stream_Arena_Free(p); }
};
using Arena_Ptr = std::unique_ptr<u8, Arena_Block>;

// A refused request comes back as an empty pointer, for which unique_ptr does not call the
// deleter.
Arena_Ptr Allocate(std::size_t bytes, std::size_t alignment = 16)
{
    return Arena_Ptr(static_cast<u8*>(Stream_Arena_Allocate(bytes, alignment)));
}

} // namespace

TEST(Stream_Ref, Every_Byte_Of_A_Block_Round_Trips)
{
    const Arena_Ptr block = Allocate(100);
    ASSERT_NE(nullptr, block);
    // Offset 99 is the last byte and 100 the one past it; 1 and 99 show that a reference names
    // single bytes, not 16-byte steps.
    for (u32 offset : {0u, 1u, 4u, 99u, 100u}) {
        Stream_Ref ref = 0;
        ASSERT_TRUE(Try_Stream_Ref(block.get() + offset, ref)) << offset;
        EXPECT_NE(0u, ref) << offset;
        EXPECT_EQ(block.get() + offset, Stream_Pointer(ref)) << offset;
        EXPECT_EQ(ref, Stream_Ref_Of(block.get() + offset)) << offset;
    }
    // A payload's reference plus an offset inside it is the reference of that byte (the streamer's
    // relocations rely on it).
    EXPECT_EQ(Stream_Ref_Of(block.get()) + 40, Stream_Ref_Of(block.get() + 40));
}

TEST(Stream_Ref, Null_Is_Zero_Both_Ways)
{
    // Starts non-zero, so the check below proves that null was written as 0 and not merely left
    // alone.
    Stream_Ref ref = 123;
    EXPECT_TRUE(Try_Stream_Ref(nullptr, ref));
    EXPECT_EQ(0u, ref);
    EXPECT_EQ(nullptr, Stream_Pointer(0));
    Stream_Ptr<const int> field{};
    EXPECT_FALSE(field);
    EXPECT_EQ(nullptr, field.Get());
}

TEST(Stream_Ref, The_End_Of_Every_Block_Has_A_Reference)
{
    // Blocks of every size up to past a commit step: whatever falls on a boundary, the byte after
    // the block (an array's end word names it) converts both ways.
    std::vector<Arena_Ptr> blocks;
    // Runs from 16 bytes to 2 MiB, as the next size, 4 MiB, is past the limit. The vector keeps
    // the blocks alive, so a later one cannot reuse an earlier one's space.
    for (std::size_t bytes = 16; bytes <= (std::size_t(3) << 20); bytes *= 2) {
        blocks.push_back(Allocate(bytes));
        ASSERT_NE(nullptr, blocks.back());
        u8* end = blocks.back().get() + bytes;
        Stream_Ref ref = 0;
        ASSERT_TRUE(Try_Stream_Ref(end, ref)) << bytes;
        EXPECT_EQ(end, Stream_Pointer(ref)) << bytes;
    }
    // A block that ends on a 1 MiB boundary of the arena, where fresh memory is committed in steps.
    const Arena_Ptr probe = Allocate(16);
    // The boundary is met if the next block starts right here. The checks below hold wherever it
    // lands, since end_ref is taken from its real start.
    const Stream_Ref after_probe = Stream_Ref_Of(probe.get()) + 16;
    // With after_probe at 0x50 this is 0x100000 - 0x50 = 0xFFFB0. On a boundary it is a full 1
    // MiB, never 0.
    const std::size_t to_boundary = (1u << 20) - after_probe % (1u << 20);
    // A gap under 16 bytes gets another 1 MiB, which keeps the end on a boundary.
    const Arena_Ptr last = Allocate(to_boundary < 16 ? to_boundary + (1u << 20) : to_boundary);
    ASSERT_NE(nullptr, last);
    const Stream_Ref end_ref = Stream_Ref_Of(last.get()) + static_cast<Stream_Ref>(to_boundary < 16 ? to_boundary + (1u << 20) : to_boundary);
    EXPECT_NE(nullptr, Stream_Pointer(end_ref));
    // The size is 0 because the address is one past the block and no byte there belongs to it.
    EXPECT_TRUE(Stream_Arena_Contains(Stream_Pointer(end_ref), 0));
}

TEST(Stream_Ref, A_Field_Names_What_It_Was_Set_To)
{
    const Arena_Ptr block = Allocate(sizeof(int) * 4);
    int* values = reinterpret_cast<int*>(block.get());
    values[2] = 42;
    Stream_Ptr<int> field{};
    field.Set(values + 2);
    EXPECT_TRUE(field);
    EXPECT_EQ(42, *field);
    EXPECT_EQ(values + 2, field.Get());
    static_assert(sizeof(field) == 4);
}

TEST(Stream_Ref, Memory_Outside_The_Arena_Is_Refused_Never_Truncated)
{
    if (Stream_Refs_Are_Addresses)
        GTEST_SKIP() << "references are addresses in this build: every address below 4 GiB is one";
    int on_stack = 0;
    const auto on_heap = std::make_unique<int>(0);
    for (const void* outside : {static_cast<const void*>(&on_stack), static_cast<const void*>(on_heap.get())}) {
        Stream_Ref ref = 77;
        EXPECT_FALSE(Try_Stream_Ref(outside, ref));
        EXPECT_EQ(77u, ref) << "a refused conversion leaves the reference alone";
        EXPECT_FALSE(Stream_Arena_Contains(outside));
        // Where Try_Stream_Ref returns false, the form that returns the reference directly throws.
        EXPECT_THROW(Stream_Ref_Of(outside), Assertion);
    }
}

TEST(Stream_Ref, Values_Past_The_Arena_In_Use_Give_Null)
{
    if (Stream_Refs_Are_Addresses)
        GTEST_SKIP() << "references are addresses in this build";
    const Arena_Ptr block = Allocate(16);
    ASSERT_NE(nullptr, block);
    // The top of the reference range lies far past anything this test program allocates.
    EXPECT_EQ(nullptr, Stream_Pointer(0xFFFFFFFFu));
    EXPECT_EQ(nullptr, Stream_Pointer(0xF0000000u));
    // A field that tests true can still give a null pointer, so code that takes words it did not
    // set itself must check Get as well.
    Stream_Ptr<const u8> field{0xFFFFFFF0u};
    EXPECT_TRUE(field) << "the word is not null";
    EXPECT_EQ(nullptr, field.Get()) << "but names nothing";
}

TEST(Stream_Arena, Blocks_Keep_Their_Alignment_And_Do_Not_Overlap)
{
    struct Case {
        std::size_t bytes, alignment;
    };
    // The second case asks for no bytes and must still get a block of its own; the last asks for
    // less than the 16-byte minimum alignment.
    const Case cases[] = {{1, 16}, {0, 16}, {17, 16}, {100, 64}, {3000, 4096}, {5, 8}};
    std::vector<Arena_Ptr> blocks;
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    for (const Case& c : cases) {
        blocks.push_back(Allocate(c.bytes, c.alignment));
        ASSERT_NE(nullptr, blocks.back()) << c.bytes;
        const uintptr_t a = reinterpret_cast<uintptr_t>(blocks.back().get());
        EXPECT_EQ(0u, a % std::max<std::size_t>(c.alignment, 16)) << c.bytes << " at " << c.alignment;
        EXPECT_TRUE(Stream_Arena_Contains(blocks.back().get(), c.bytes ? c.bytes : 1));
        std::memset(blocks.back().get(), 0xAB, c.bytes ? c.bytes : 1);
        // A request for 0 bytes counts as one, so its range is not empty and a neighbour starting
        // at the same address shows up as an overlap.
        ranges.push_back({a, a + (c.bytes ? c.bytes : 1)});
    }
    // Once the ranges are sorted by start, comparing each with the next is enough to find an
    // overlap.
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i)
        EXPECT_LE(ranges[i - 1].second, ranges[i].first);
}

TEST(Stream_Arena, Alignments_It_Cannot_Give_Are_Refused)
{
    if (Stream_Refs_Are_Addresses)
        GTEST_SKIP() << "the heap gives this build's blocks";
    // 8192 is a power of two but too large, while 48 is a multiple of 16 but no power of two.
    EXPECT_EQ(nullptr, Stream_Arena_Allocate(16, 8192));
    EXPECT_EQ(nullptr, Stream_Arena_Allocate(16, 48));
}

TEST(Stream_Arena, Freed_Space_Is_Merged_And_Given_Again)
{
    if (Stream_Refs_Are_Addresses)
        GTEST_SKIP() << "the heap gives this build's blocks";
    // Only differences from this value are compared, so space held from before does not matter.
    const std::size_t before = Stream_Arena_Bytes_In_Use();
    u8* a = static_cast<u8*>(Stream_Arena_Allocate(4096));
    u8* b = static_cast<u8*>(Stream_Arena_Allocate(4096));
    u8* c = static_cast<u8*>(Stream_Arena_Allocate(4096));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(before + 3 * 4096, Stream_Arena_Bytes_In_Use());
    // Free out of order: the three runs must merge into one that holds a block of all three.
    Stream_Arena_Free(b);
    // If the blocks lie in the order a, b, c, this joins a to the free run after it, and the next
    // call joins c to the run before it.
    Stream_Arena_Free(a);
    Stream_Arena_Free(c);
    EXPECT_EQ(before, Stream_Arena_Bytes_In_Use());
    u8* whole = static_cast<u8*>(Stream_Arena_Allocate(3 * 4096));
    // Unmerged runs of 4096 bytes could not hold 12288, so the block would start elsewhere. The
    // minimum is used because the address order of the three is not assumed.
    EXPECT_EQ(std::min({a, b, c}), whole);
    Stream_Arena_Free(whole);
}

TEST(Stream_Arena, Objects_Made_With_New_Live_In_It)
{
    struct Linked : Stream_Arena_Object {
        u32 value = 9;
    };
    const std::unique_ptr<Linked> object(new Linked);
    EXPECT_TRUE(Stream_Arena_Contains(object.get(), sizeof(Linked)));
    EXPECT_EQ(object.get(), Stream_Pointer(Stream_Ref_Of(object.get())));

    // The elements must lie in the arena; the container object itself is on the stack.
    Stream_Bytes bytes(64, 1);
    EXPECT_TRUE(Stream_Arena_Contains(bytes.data(), bytes.size()));
}

TEST(Stream_Arena, Threads_Allocating_At_Once_Get_Distinct_Blocks)
{
    constexpr int Threads = 4, Rounds = 300;
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([t, &overlap] {
            std::vector<u8*> held;
            for (int i = 0; i < Rounds; ++i) {
                // Sizes run from 16 to 515 bytes, and t shifts the sequence: round 1 of thread 2
                // asks for 16 + 59 = 75.
                const std::size_t bytes = 16 + (i * 37 + t * 11) % 500;
                u8* p = static_cast<u8*>(Stream_Arena_Allocate(bytes));
                // A failed allocation uses the same flag, so a failure of this test need not mean
                // an overlap.
                if (!p) {
                    overlap = true;
                    return;
                }
                // The mark is t + 1 so that zeroed memory is not taken for thread 0's own.
                std::memset(p, t + 1, bytes);
                held.push_back(p);
                // Every third round frees the oldest block, so releases mix with allocations while
                // the thread's holdings still grow to 200.
                if (i % 3 == 2) {
                    // A block written by this thread alone still holds what it wrote.
                    u8* q = held.front();
                    if (q[0] != t + 1)
                        overlap = true;
                    Stream_Arena_Free(q);
                    held.erase(held.begin());
                }
            }
            for (u8* p : held) {
                if (p[0] != t + 1)
                    overlap = true;
                Stream_Arena_Free(p);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(overlap);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(Stream_Arena, Space_Not_Handed_Out_Is_Poisoned)
{
    if (Stream_Refs_Are_Addresses)
        GTEST_SKIP() << "the heap gives this build's blocks; ASan guards them itself";
    u8* p = static_cast<u8*>(Stream_Arena_Allocate(40));
    ASSERT_NE(nullptr, p);
    EXPECT_FALSE(__asan_address_is_poisoned(p));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 39));
    // Blocks start on multiples of 16, so bytes 40 to 47 can belong to no other block, yet they
    // must be poisoned too.
    EXPECT_TRUE(__asan_address_is_poisoned(p + 40)) << "a payload overrun must be caught";
    Stream_Arena_Free(p);
    // This asks ASan about the address without reading through p, which would stop the program.
    EXPECT_TRUE(__asan_address_is_poisoned(p)) << "a use after release must be caught";
}
#endif
