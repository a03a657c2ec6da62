// Fixed_Vector: a vector with N bytes of in-place storage, for small lists kept off the heap.
#pragma once

#include "Base/Types.h"

#include <new>
#include <type_traits>
#include <utility>

namespace JQZ_ORVO {

/// {N bytes of storage, 32-bit count}: the elements occupy the first count slots. Neither the
/// capacity nor indices are checked: callers stay within Capacity().
template <class T, u32 N>
class Fixed_Vector {
    static_assert(N >= sizeof(T), "the storage must hold at least one element");

public:
    /// Elements that fit: N / element size.
    static constexpr u32 Max_Count = N / sizeof(T);

    Fixed_Vector() noexcept {}
    Fixed_Vector(const Fixed_Vector& other) : m_count(0)
    {
        for (const T& v : other)
            Append(v);
    }
    Fixed_Vector& operator=(const Fixed_Vector& other)
    {
        if (this != &other) {
            Clear();
            for (const T& v : other)
                Append(v);
        }
        return *this;
    }
    ~Fixed_Vector() { Clear(); }

    /// Number of elements.
    u32 Size() const noexcept { return m_count; }
    /// Elements that fit: N / element size.
    static constexpr u32 Capacity() noexcept { return Max_Count; }
    /// True when there are no elements.
    bool Is_Empty() const noexcept { return m_count == 0; }
    /// True when Capacity() elements are held.
    bool Is_Full() const noexcept { return m_count == Max_Count; }
    /// Element i (not checked).
    T& operator[](u32 i) noexcept { return Data()[i]; }
    const T& operator[](u32 i) const noexcept { return Data()[i]; }
    /// The last element (must not be empty).
    T& Back() noexcept { return Data()[m_count - 1]; }
    const T& Back() const noexcept { return Data()[m_count - 1]; }
    T* begin() noexcept { return Data(); }
    T* end() noexcept { return Data() + m_count; }
    const T* begin() const noexcept { return Data(); }
    const T* end() const noexcept { return Data() + m_count; }

    /// Copies value into the next slot (there must be room).
    T& Append(const T& value) { return *new (Data() + m_count++) T(value); }
    /// Moves value into the next slot (there must be room).
    T& Append(T&& value) { return *new (Data() + m_count++) T(std::move(value)); }

    /// Removes the last element.
    void Pop_Back() noexcept { Data()[--m_count].~T(); }

    /// Count 0; elements that need it are destroyed from the last to the first.
    void Clear() noexcept
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            while (m_count)
                Data()[--m_count].~T();
        m_count = 0;
    }

private:
    T* Data() noexcept { return std::launder(reinterpret_cast<T*>(m_storage)); }
    const T* Data() const noexcept { return std::launder(reinterpret_cast<const T*>(m_storage)); }

    alignas(T) u8 m_storage[N];
    u32 m_count = 0;
};

} // namespace JQZ_ORVO
