// Smear_Bits: sets every bit below the highest set bit (bucket counts of 2^k - 1).
#pragma once

#include "Base/Types.h"

namespace JQZ_ORVO {

/// x with every bit below its highest set bit also set: 100 gives 127, 64 gives 127, 0 gives 0.
constexpr u32 Smear_Bits(u32 x) noexcept
{
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x;
}

} // namespace JQZ_ORVO
