// Aligned_Array: a heap array whose storage has an alignment chosen by its owner.
#pragma once

#include "Base/Types.h"
#include "Containers/Element_Storage.h"
#include "Exceptions/Assert.h"
#include "Mem/Aligned_Alloc.h"

#include <new>
#include <type_traits>
#include <utility>

namespace JQZ_ORVO {

/// {begin, end, alignment}. Indices are not checked. The storage is never less than 16-byte
/// aligned, whatever alignment is asked for.
template <class T>
class Aligned_Array {
public:
    Aligned_Array() noexcept = default;

    /// n elements (plain elements left as they are) aligned to alignment (a power of two);
    /// n = 0 gives null pointers.
    Aligned_Array(u32 n, u32 alignment) : m_alignment(alignment)
    {
        if (!n)
            return;
        m_begin = Allocate_Elements<T>(n, Storage_Alignment(alignment));
        if (!m_begin) {
            JQZ_ASSERT_MSG(m_begin, "JQM_ALIGNED_ALLOC: OUT OF MEMORY");
            throw std::bad_alloc();
        }
        m_end = m_begin + n;
        if constexpr (!std::is_trivially_default_constructible_v<T>)
            for (T* p = m_begin; p != m_end; ++p)
                new (p) T();
    }

    Aligned_Array(const Aligned_Array& other) : Aligned_Array()
    {
        m_alignment = other.m_alignment;
        Replace(other.Size(), other.m_alignment, other.m_begin, other.Size(), T{});
    }
    Aligned_Array(Aligned_Array&& other) noexcept
        : m_begin(std::exchange(other.m_begin, nullptr)),
          m_end(std::exchange(other.m_end, nullptr)),
          m_alignment(other.m_alignment) {}
    ~Aligned_Array() { Free(); }

    Aligned_Array& operator=(const Aligned_Array& other)
    {
        if (this != &other)
            Replace(other.Size(), other.m_alignment, other.m_begin, other.Size(), T{});
        return *this;
    }
    Aligned_Array& operator=(Aligned_Array&& other) noexcept
    {
        if (this != &other) {
            Free();
            m_begin = std::exchange(other.m_begin, nullptr);
            m_end = std::exchange(other.m_end, nullptr);
            m_alignment = other.m_alignment;
        }
        return *this;
    }

    /// Number of elements.
    u32 Size() const noexcept { return static_cast<u32>(m_end - m_begin); }
    /// True when there are no elements.
    bool Is_Empty() const noexcept { return m_begin == m_end; }
    /// The alignment asked for at construction or by the last resize.
    u32 Alignment() const noexcept { return m_alignment; }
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

    /// Nothing when the size and the alignment are unchanged; otherwise new storage of n
    /// elements with the alignment: the first min(old, n) elements copied, the rest set to fill.
    void Resize(u32 n, u32 alignment, const T& fill = T{})
    {
        if (n == Size() && alignment == m_alignment)
            return;
        Replace(n, alignment, m_begin, Size() < n ? Size() : n, fill);
    }

    /// Releases the storage; both pointers become null (the alignment is kept).
    void Free() noexcept
    {
        if (!m_begin)
            return;
        Destroy_Range(m_begin, m_end);
        Aligned_Free(m_begin);
        m_begin = m_end = nullptr;
    }

private:
    static std::size_t Storage_Alignment(u32 alignment) noexcept
    {
        return alignment < Default_Alignment ? Default_Alignment : alignment;
    }

    // New storage of n elements: keep elements copied from source, the rest fill.
    void Replace(u32 n, u32 alignment, const T* source, u32 keep, const T& fill)
    {
        T* new_data = nullptr;
        if (n) {
            new_data = Allocate_Elements<T>(n, Storage_Alignment(alignment));
            if (!new_data) {
                JQZ_ASSERT_MSG(new_data, "JQM_ALIGNED_ALLOC: OUT OF MEMORY");
                throw std::bad_alloc();
            }
        }
        for (u32 i = 0; i < keep; ++i)
            new (new_data + i) T(source[i]);
        for (u32 i = keep; i < n; ++i)
            new (new_data + i) T(fill);
        Free();
        m_begin = new_data;
        m_end = new_data + n;
        m_alignment = alignment;
    }

    T* m_begin = nullptr;
    T* m_end = nullptr;
    u32 m_alignment = Default_Alignment;
};

static_assert(sizeof(Aligned_Array<u8>) == 3 * sizeof(void*), "an aligned array is {begin, end, alignment}");

} // namespace JQZ_ORVO
