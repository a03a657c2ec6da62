// Aligned heap blocks: every allocation of the program is at least 16-byte aligned.
#pragma once

#include <cstddef>

namespace JQZ_ORVO {

/// Alignment of every block from the global allocation operator and the containers.
constexpr std::size_t Default_Alignment = 16;

/// A block of at least size bytes aligned to alignment (a power of two); null when out of memory.
void* Aligned_Alloc(std::size_t size, std::size_t alignment = Default_Alignment) noexcept;

/// Frees a block from Aligned_Alloc; null is ignored.
void Aligned_Free(void* block) noexcept;

} // namespace JQZ_ORVO
