// The block inflater: zlib-format payloads inflated in place, every failure a fixed text.
#pragma once

#include "Base/Types.h"

namespace JQZ_Streamer_Nov_2004 {

/// Decoding tables of the fixed code plus room for the dynamic code of one block; one set is
/// used by one call at a time.
struct Inflate_Tables;

/// New tables with the fixed code built, or null when out of memory.
Inflate_Tables* Create_Inflate_Tables();

/// Frees tables from Create_Inflate_Tables; null is ignored.
void Free_Inflate_Tables(Inflate_Tables* tables);

/// Inflates a zlib stream of source_length bytes into *destination, whose capacity is
/// *destination_length on entry. Returns null on success (the length then holds the bytes
/// produced) or one of the fixed error texts (the length is then 0). A destination that does
/// not overlap the source grows when needed (16-byte aligned; *destination must then come from
/// Aligned_Alloc and is replaced), at least doubling each time. With null tables temporary ones
/// are made for the call.
const char* Inflate_Block(const void* source, JQZ_ORVO::s32 source_length, void** destination,
                          JQZ_ORVO::s32* destination_length, Inflate_Tables* tables);

/// How many times calls on this thread have grown a destination, for checking the growth.
JQZ_ORVO::u32 Inflate_Destination_Growths();

} // namespace JQZ_Streamer_Nov_2004
