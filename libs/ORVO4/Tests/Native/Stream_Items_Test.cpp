// The one check of an array a block names by its two ends: what it takes, what it refuses.
#include "Mem/Stream_Items.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

using namespace JQZ_ORVO;

namespace {

struct Arena_Free {
    void operator()(void* p) const { Stream_Arena_Free(p); }
};

struct Items_Case {
    const char* what;
    long first; // offset from the block's start; Null names no memory, Wild names none in the arena
    long last;
    u32 item_bytes;
    u32 align;
    bool taken;
    u32 count;
};

constexpr long Null = -1000;
constexpr long Wild = -2000;
constexpr long Block_Bytes = 64;

const Items_Case Items_Cases[] = {
    {"a null pair names none", Null, Null, 8, 4, true, 0},
    {"an equal pair inside names none", 16, 16, 8, 4, true, 0},
    {"an equal pair at the end names none", 64, 64, 8, 4, true, 0},
    {"whole items inside", 8, 40, 8, 4, true, 4},
    {"the whole block", 0, 64, 16, 4, true, 4},
    {"an equal pair outside the block", 80, 80, 8, 4, false, 0},
    {"a null first", Null, 16, 8, 4, false, 0},
    {"a null last", 0, Null, 8, 4, false, 0},
    {"a reference outside the arena", 0, Wild, 8, 4, false, 0},
    {"past the end", 32, 72, 8, 4, false, 0},
    {"before the start", -8, 16, 8, 4, false, 0},
    {"backwards", 32, 16, 8, 4, false, 0},
    {"a part of an item", 0, 20, 8, 4, false, 0},
    {"a first off its alignment", 2, 18, 8, 4, false, 0},
    {"the same unaligned where any alignment goes", 2, 18, 8, 1, true, 2},
    {"items of no size", 0, 16, 0, 4, false, 0},
};

class Stream_Items_Test : public ::testing::TestWithParam<Items_Case> {};

TEST_P(Stream_Items_Test, Takes_Whole_Items_Inside_The_Block_And_Refuses_The_Rest)
{
    const Items_Case& c = GetParam();
    // The block sits inside a larger arena allocation, so that references just outside it still
    // name arena memory and only the block's own bounds refuse them.
    const std::unique_ptr<u8, Arena_Free> arena(static_cast<u8*>(Stream_Arena_Allocate(256, 16)));
    ASSERT_NE(nullptr, arena);
    const u8* block = arena.get() + 64;
    const auto ref = [&](long at) -> Stream_Ref {
        if (at == Null)
            return 0;
        if (at == Wild)
            return 0xFFFFFFF0u;
        return Stream_Ref_Of(block + at);
    };
    Stream_Items items;
    items.count = 99;
    EXPECT_EQ(c.taken, Find_Stream_Items(ref(c.first), ref(c.last), block, block + Block_Bytes, c.item_bytes,
                                         c.align, items));
    EXPECT_EQ(c.count, items.count);
    EXPECT_EQ(c.count ? block + c.first : nullptr, items.begin);
}

INSTANTIATE_TEST_SUITE_P(Cases, Stream_Items_Test, ::testing::ValuesIn(Items_Cases),
                         [](const ::testing::TestParamInfo<Items_Case>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
