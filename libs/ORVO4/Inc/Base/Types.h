// Fixed-size integer names used throughout the engine and the game.
#pragma once

#include <cstddef>
#include <cstdint>

namespace JQZ_ORVO {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

/// An in-memory shape's size on the 32-bit program and on the 64-bit one, for the asserts of
/// layouts that no file or peer sees (those hold one size in every build).
constexpr std::size_t By_Pointer_Size(std::size_t on_32_bit, std::size_t on_64_bit) noexcept
{
    return sizeof(void*) == 4 ? on_32_bit : on_64_bit;
}

} // namespace JQZ_ORVO
