// Stream_Items: the one check of an array that a block names by a {first, last} pair of references.
#pragma once

#include "Base/Types.h"
#include "Mem/Stream_Arena.h"

#include <cstdint>

namespace JQZ_ORVO {

/// Whole items a block names: begin is null and count 0 when the pair names none.
struct Stream_Items {
    const u8* begin = nullptr;
    u32 count = 0;
};

/// Checks [first, last), an array that block data names by its two ends: true when the two are
/// equal and null (no items), or equal and inside the block (no items either), or when
/// first < last lie inside [block_begin, block_end), hold a whole number of item_bytes items and
/// first stands a multiple of align bytes past block_begin; out then holds the items. Anything else
/// is false, with out empty. Block data is untrusted: this is the only way its ranges are followed.
inline bool Find_Block_Items(const void* first, const void* last, const u8* block_begin, const u8* block_end,
                             u32 item_bytes, u32 align, Stream_Items& out)
{
    out = {};
    const uintptr_t f = reinterpret_cast<uintptr_t>(first), l = reinterpret_cast<uintptr_t>(last);
    const uintptr_t b = reinterpret_cast<uintptr_t>(block_begin), e = reinterpret_cast<uintptr_t>(block_end);
    if (f == l)
        return f == 0 || (f >= b && f <= e);
    if (f == 0 || f < b || l > e || l < f || item_bytes == 0 || (l - f) % item_bytes != 0)
        return false;
    if (align > 1 && (f - b) % align != 0)
        return false;
    out.begin = reinterpret_cast<const u8*>(f);
    out.count = static_cast<u32>((l - f) / item_bytes);
    return true;
}

/// The same for a pair of stream references read from the block: a reference that names no arena
/// memory is refused before any comparison.
inline bool Find_Stream_Items(Stream_Ref first, Stream_Ref last, const u8* block_begin, const u8* block_end,
                              u32 item_bytes, u32 align, Stream_Items& out)
{
    out = {};
    if (first == 0 && last == 0)
        return true;
    const void* f = Stream_Pointer(first);
    const void* l = Stream_Pointer(last);
    if (f == nullptr || l == nullptr)
        return false;
    return Find_Block_Items(f, l, block_begin, block_end, item_bytes, align, out);
}

} // namespace JQZ_ORVO
