// Array: a heap array whose size is set at construction or by resizing; no spare capacity.
#pragma once

#include "Base/Types.h"
#include "Containers/Element_Storage.h"
#include "Exceptions/Assert.h"
#include "Mem/Aligned_Alloc.h"

#include <new>
#include <type_traits>
#include <utility>

namespace JQZ_ORVO {

/// Tag for constructors that fill every element with zero (or null).
struct Zero_Fill_Tag {};
inline constexpr Zero_Fill_Tag Zero_Fill{};

/// Indices are not checked. An out-of-memory report that is answered with "go on" throws
/// std::bad_alloc: no operation continues on storage it does not have.
template <class T>
class Array {
public:
    Array() noexcept = default;

    /// n elements; plain elements are left as they are, others default-constructed.
    explicit Array(u32 n) { Allocate(n); Construct_Range(m_begin, m_end); }

    /// n elements, every one zero (or null).
    Array(u32 n, Zero_Fill_Tag) { Allocate(n); Fill_Range(m_begin, m_end, T{}); }

    /// n copies of fill.
    Array(u32 n, const T& fill) { Allocate(n); Fill_Range(m_begin, m_end, fill); }

    Array(const Array& other) { Assign(other.m_begin, other.m_end); }
    Array(Array&& other) noexcept
        : m_begin(std::exchange(other.m_begin, nullptr)), m_end(std::exchange(other.m_end, nullptr)) {}
    ~Array() { Free(); }

    Array& operator=(const Array& other)
    {
        if (this != &other)
            Assign(other.m_begin, other.m_end);
        return *this;
    }
    Array& operator=(Array&& other) noexcept
    {
        if (this != &other) {
            Free();
            m_begin = std::exchange(other.m_begin, nullptr);
            m_end = std::exchange(other.m_end, nullptr);
        }
        return *this;
    }

    /// Number of elements.
    u32 Size() const noexcept { return static_cast<u32>(m_end - m_begin); }
    /// True when there are no elements.
    bool Is_Empty() const noexcept { return m_begin == m_end; }
    /// Element i (not checked).
    T& operator[](u32 i) noexcept { return m_begin[i]; }
    const T& operator[](u32 i) const noexcept { return m_begin[i]; }
    /// The range {begin, end}.
    T* Begin() noexcept { return m_begin; }
    T* End() noexcept { return m_end; }
    const T* Begin() const noexcept { return m_begin; }
    const T* End() const noexcept { return m_end; }
    T* begin() noexcept { return m_begin; }
    T* end() noexcept { return m_end; }
    const T* begin() const noexcept { return m_begin; }
    const T* end() const noexcept { return m_end; }

    /// Exactly n elements: the first min(old, n) kept, new ones set to fill. Same size: nothing.
    void Resize(u32 n, const T& fill = T{})
    {
        const u32 old_size = Size();
        if (n == old_size)
            return;
        T* data = New_Storage(n);
        const u32 keep = old_size < n ? old_size : n;
        for (u32 i = 0; i < keep; ++i)
            new (data + i) T(std::move(m_begin[i]));
        Fill_Range(data + keep, data + n, fill);
        Free();
        m_begin = data;
        m_end = data + n;
    }

    /// Copies the range [first, last) in place of the contents (the range may lie in this array).
    void Assign(const T* first, const T* last)
    {
        const u32 n = static_cast<u32>(last - first);
        T* data = New_Storage(n);
        for (u32 i = 0; i < n; ++i)
            new (data + i) T(first[i]);
        Free();
        m_begin = data;
        m_end = data + n;
    }

    /// Releases the storage; both pointers become null.
    void Free() noexcept
    {
        if (!m_begin)
            return;
        Destroy_Range(m_begin, m_end);
        Aligned_Free(m_begin);
        m_begin = m_end = nullptr;
    }

private:
    static T* New_Storage(u32 n)
    {
        if (!n)
            return nullptr;
        T* data = Allocate_Elements<T>(n);
        if (!data) {
            JQZ_ASSERT_MSG(data, "Array: OUT OF MEMORY");
            throw std::bad_alloc();
        }
        return data;
    }
    void Allocate(u32 n)
    {
        m_begin = New_Storage(n);
        m_end = m_begin + n;
    }
    static void Construct_Range(T* first, T* last)
    {
        if constexpr (!std::is_trivially_default_constructible_v<T>)
            for (; first != last; ++first)
                new (first) T();
    }
    static void Fill_Range(T* first, T* last, const T& fill)
    {
        for (; first != last; ++first)
            new (first) T(fill);
    }

    T* m_begin = nullptr;
    T* m_end = nullptr;
};

using Byte_Array = Array<u8>;

static_assert(sizeof(Array<u8>) == 2 * sizeof(void*), "an array is {begin, end}");

} // namespace JQZ_ORVO
