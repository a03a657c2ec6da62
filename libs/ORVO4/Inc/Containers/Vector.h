// Vector: a growable array that grows to 2n + 1 elements when full.
#pragma once

#include "Base/Types.h"
#include "Containers/Element_Storage.h"
#include "Exceptions/Assert.h"
#include "Mem/Aligned_Alloc.h"

#include <new>
#include <type_traits>
#include <utility>

namespace JQZ_ORVO {

/// Elements are carried over on growth with their own copy or move; clearing destroys them from
/// the last to the first, so vectors of Ref_Ptr release and vectors of Owner_Ptr delete in that
/// order. Indices are not checked. An out-of-memory report answered with "go on" throws
/// std::bad_alloc.
template <class T>
class Vector {
public:
    Vector() noexcept = default;
    Vector(const Vector& other) { Copy_From(other); }
    Vector(Vector&& other) noexcept
        : m_begin(std::exchange(other.m_begin, nullptr)),
          m_end(std::exchange(other.m_end, nullptr)),
          m_capacity_end(std::exchange(other.m_capacity_end, nullptr)) {}
    ~Vector() { Free(); }

    Vector& operator=(const Vector& other)
    {
        if (this != &other) {
            Free();
            Copy_From(other);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other) {
            Free();
            m_begin = std::exchange(other.m_begin, nullptr);
            m_end = std::exchange(other.m_end, nullptr);
            m_capacity_end = std::exchange(other.m_capacity_end, nullptr);
        }
        return *this;
    }

    /// Number of elements.
    u32 Size() const noexcept { return static_cast<u32>(m_end - m_begin); }
    /// Number of elements that fit without growing.
    u32 Capacity() const noexcept { return static_cast<u32>(m_capacity_end - m_begin); }
    /// True when there are no elements.
    bool Is_Empty() const noexcept { return m_begin == m_end; }
    /// Element i (not checked).
    T& operator[](u32 i) noexcept { return m_begin[i]; }
    const T& operator[](u32 i) const noexcept { return m_begin[i]; }
    /// The last element (the vector must not be empty).
    T& Back() noexcept { return m_end[-1]; }
    const T& Back() const noexcept { return m_end[-1]; }
    /// The range {begin, end}.
    T* Begin() noexcept { return m_begin; }
    T* End() noexcept { return m_end; }
    const T* Begin() const noexcept { return m_begin; }
    const T* End() const noexcept { return m_end; }
    T* begin() noexcept { return m_begin; }
    T* end() noexcept { return m_end; }
    const T* begin() const noexcept { return m_begin; }
    const T* end() const noexcept { return m_end; }

    /// Unless forced, nothing when the capacity is already n or more; otherwise new storage of
    /// exactly n elements receives the elements (the size is kept; never below the size).
    void Reserve(u32 n, bool force = false)
    {
        if (!force && Capacity() >= n)
            return;
        const u32 size = Size();
        if (n < size)
            n = size;
        T* data = nullptr;
        if (n) {
            data = Allocate_Elements<T>(n);
            if (!data) {
                JQZ_ASSERT_MSG(data, "Vector: OUT OF MEMORY");
                throw std::bad_alloc();
            }
        }
        T* out = data;
        for (T* p = m_begin; p != m_end; ++p, ++out)
            new (out) T(std::move_if_noexcept(*p));
        Destroy_Range(m_begin, m_end);
        Aligned_Free(m_begin);
        m_begin = data;
        m_end = data + size;
        m_capacity_end = data + n;
    }

    /// Appends a copy; a full vector first grows to 2 x capacity + 1.
    T& Append(const T& value)
    {
        if (m_end == m_capacity_end) {
            T copy(value); // value may live in this vector
            Grow();
            return *new (m_end++) T(std::move(copy));
        }
        return *new (m_end++) T(value);
    }

    /// Appends by moving; a full vector first grows to 2 x capacity + 1.
    T& Append(T&& value)
    {
        if (m_end == m_capacity_end) {
            T moved(std::move(value));
            Grow();
            return *new (m_end++) T(std::move(moved));
        }
        return *new (m_end++) T(std::move(value));
    }

    /// Removes the last element.
    void Pop_Back() noexcept { (--m_end)->~T(); }

    /// Removes element i, moving the later ones down (order kept).
    void Remove_At(u32 i)
    {
        for (T* p = m_begin + i; p + 1 != m_end; ++p)
            *p = std::move(p[1]);
        Pop_Back();
    }

    /// Sets the size to n; new elements are copies of fill. Growing past the capacity reserves
    /// exactly n.
    void Resize(u32 n, const T& fill = T{})
    {
        if (n < Size()) {
            T* new_end = m_begin + n;
            Destroy_Range(new_end, m_end);
            m_end = new_end;
            return;
        }
        if (n > Capacity()) {
            T copy(fill);
            Reserve(n);
            while (Size() < n)
                new (m_end++) T(copy);
            return;
        }
        while (Size() < n)
            new (m_end++) T(fill);
    }

    /// Destroys the elements (last to first); the storage is kept.
    void Clear() noexcept
    {
        Destroy_Range(m_begin, m_end);
        m_end = m_begin;
    }

    /// Destroys the elements (last to first) and releases the storage; the three pointers
    /// become null.
    void Free() noexcept
    {
        Clear();
        Aligned_Free(m_begin);
        m_begin = m_end = m_capacity_end = nullptr;
    }

private:
    void Grow() { Reserve(2 * Capacity() + 1); }
    void Copy_From(const Vector& other)
    {
        const u32 n = other.Size();
        if (!n)
            return;
        Reserve(n);
        for (const T& v : other)
            new (m_end++) T(v);
    }

    T* m_begin = nullptr;
    T* m_end = nullptr;
    T* m_capacity_end = nullptr;
};

static_assert(sizeof(Vector<u8>) == 3 * sizeof(void*), "a vector is {begin, end, capacity end}");

} // namespace JQZ_ORVO
