// Static grid blocks: the cell table's payload offsets become addresses once the block is fixed up.
#include "Block_Managers/Static_Grid_Block_Manager.h"

#include "Core/Log.h"
#include "Mem/Aligned_Alloc.h"

#include <cstdint>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using namespace JQZ_ORVO;
using JQZ_Streamer_Nov_2004::Block_Payload;
using JQZ_Streamer_Nov_2004::Stream_File_Header;

namespace {

u32 Read_U32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

Block_Payload Static_Grid_Block_Manager::Allocate(const Stream_File_Header&, u32 unpacked_size)
{
    u8* begin = static_cast<u8*>(Aligned_Alloc(unpacked_size ? unpacked_size : 1));
    return {begin, begin ? begin + unpacked_size : nullptr};
}

void* Static_Grid_Block_Manager::Create_Object(const Stream_File_Header& header, u8* begin, u8* end)
{
    const uintptr_t base = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t size = static_cast<uintptr_t>(end - begin);
    if (size < 32) {
        JQZ_LOG_ERROR("Static grid block (key %u) is too small for its cell table", header.m_key);
        return nullptr;
    }
    // The table pointers were relocated by the streamer; they must still point into the payload.
    const uintptr_t first = Read_U32(begin + 24), last = Read_U32(begin + 28);
    if (first < base || last < first || last > base + size || (last - first) % 16 != 0) {
        JQZ_LOG_ERROR("Static grid block (key %u) has a cell table outside its payload", header.m_key);
        return nullptr;
    }
    for (uintptr_t cell = first; cell < last; cell += 16) {
        u8* p = reinterpret_cast<u8*>(cell);
        for (u32 word = 2; word < 4; ++word) {
            const u32 offset = Read_U32(p + 4 * word);
            if (offset > size) {
                JQZ_LOG_ERROR("Static grid block (key %u) has a cell offset outside its payload", header.m_key);
                return nullptr;
            }
            const u32 address = static_cast<u32>(base + offset);
            std::memcpy(p + 4 * word, &address, 4);
        }
    }
    return begin;
}

void Static_Grid_Block_Manager::Release(const Stream_File_Header&, u8* begin, u8*, void*)
{
    // Freed through the payload even when the object was never made, so nothing leaks.
    Aligned_Free(begin);
}

} // namespace JQZ_Ombrelite_Jul_2007
