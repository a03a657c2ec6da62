// Raw storage for container elements: aligned blocks sized for n elements, overflow-safe.
#pragma once

#include "Base/Types.h"
#include "Mem/Aligned_Alloc.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace JQZ_ORVO {

/// Storage for n elements of T aligned to alignment; null when out of memory or when n elements
/// would not fit in the address space (a wrapped size must never become a small block).
template <class T>
T* Allocate_Elements(u32 n, std::size_t alignment = Default_Alignment) noexcept
{
    if (n > SIZE_MAX / sizeof(T))
        return nullptr;
    return static_cast<T*>(Aligned_Alloc(sizeof(T) * n, alignment));
}

/// Destroys the elements of [first, last) from the last to the first (counted pointers release
/// and owned pointers delete in that order).
template <class T>
void Destroy_Range(T* first, T* last) noexcept
{
    if constexpr (!std::is_trivially_destructible_v<T>)
        while (last != first)
            (--last)->~T();
}

} // namespace JQZ_ORVO
