// Static grid blocks: the cell table's payload offsets become stream references once the block is
// fixed up.
#include "Block_Managers/Static_Grid_Block_Manager.h"

#include "Core/Log.h"
#include "Mem/Stream_Arena.h"

#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using namespace JQZ_ORVO;
using JQZ_Streamer_Nov_2004::Block_Payload;
using JQZ_Streamer_Nov_2004::Stream_File_Header;

namespace {

u32 Grid_Read_U32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

Block_Payload Static_Grid_Block_Manager::Allocate(const Stream_File_Header&, u32 unpacked_size)
{
    // Arena memory: the cell words become stream references into the payload.
    u8* begin = static_cast<u8*>(Stream_Arena_Allocate(unpacked_size ? unpacked_size : 1));
    return {begin, begin ? begin + unpacked_size : nullptr};
}

void* Static_Grid_Block_Manager::Create_Object(const Stream_File_Header& header, u8* begin, u8* end)
{
    const u32 size = static_cast<u32>(end - begin);
    if (size < 32) {
        JQZ_LOG_ERROR("Static grid block (key %u) is too small for its cell table", header.m_key);
        return nullptr;
    }
    Stream_Ref base;
    if (!Try_Stream_Ref(begin, base)) {
        JQZ_LOG_ERROR("Static grid block (key %u) lies outside the stream arena", header.m_key);
        return nullptr;
    }
    // The table references were relocated by the streamer; they must still name the payload.
    const void* first = Stream_Pointer(Grid_Read_U32(begin + 24));
    const void* last = Stream_Pointer(Grid_Read_U32(begin + 28));
    const uintptr_t b = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t f = reinterpret_cast<uintptr_t>(first), l = reinterpret_cast<uintptr_t>(last);
    if (!first || !last || f < b || l < f || l - b > size || (l - f) % 16 != 0) {
        JQZ_LOG_ERROR("Static grid block (key %u) has a cell table outside its payload", header.m_key);
        return nullptr;
    }
    for (u8* p = begin + (f - b); p < begin + (l - b); p += 16) {
        for (u32 word = 2; word < 4; ++word) {
            const u32 offset = Grid_Read_U32(p + 4 * word);
            if (offset > size) {
                JQZ_LOG_ERROR("Static grid block (key %u) has a cell offset outside its payload", header.m_key);
                return nullptr;
            }
            // The payload's reference plus an offset inside it stays below 2^32 (the arena's range).
            const Stream_Ref reference = base + offset;
            std::memcpy(p + 4 * word, &reference, 4);
        }
    }
    return begin;
}

void Static_Grid_Block_Manager::Release(const Stream_File_Header&, u8* begin, u8*, void*)
{
    // Freed through the payload even when the object was never made, so nothing leaks.
    Stream_Arena_Free(begin);
}

} // namespace JQZ_Ombrelite_Jul_2007
