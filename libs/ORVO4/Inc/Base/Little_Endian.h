// Little_Endian: 32-bit words in the byte order every file and message of the game uses.
#pragma once

#include "Base/Types.h"

namespace JQZ_ORVO {

/// The little-endian word at `at` (any alignment).
inline u32 Get_Le_U32(const u8* at)
{
    return static_cast<u32>(at[0]) | static_cast<u32>(at[1]) << 8 | static_cast<u32>(at[2]) << 16 |
           static_cast<u32>(at[3]) << 24;
}

/// Writes value at `at` as a little-endian word (any alignment).
inline void Put_Le_U32(u8* at, u32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<u8>(value >> (8 * i));
}

} // namespace JQZ_ORVO
