// Vector: a growable array that grows to 2n + 1 elements when full.
#pragma once

#include "Base/Types.h"
#include "Exceptions/Assert.h"
#include "Mem/Aligned_Alloc.h"

#include <new>
#include <type_traits>
#include <utility>

namespace JQZ_ORVO {

/// Elements are copied with their own copy operation (move-only elements such as Owner_Ptr are
/// moved); clearing destroys them from the last to the first, so vectors of Ref_Ptr release and
/// vectors of Owner_Ptr delete in that order.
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

    u32 Size() const noexcept { return static_cast<u32>(m_end - m_begin); }
    u32 Capacity() const noexcept { return static_cast<u32>(m_capacity_end - m_begin); }
    bool Is_Empty() const noexcept { return m_begin == m_end; }
    T& operator[](u32 i) noexcept { return m_begin[i]; }
    const T& operator[](u32 i) const noexcept { return m_begin[i]; }
    T& Back() noexcept { return m_end[-1]; }
    const T& Back() const noexcept { return m_end[-1]; }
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
        if (n < Size())
            n = Size();
        T* data = n ? static_cast<T*>(Aligned_Alloc(sizeof(T) * n)) : nullptr;
        JQZ_ASSERT_MSG(!n || data, "Vector: OUT OF MEMORY");
        if (n && !data)
            return;
        T* out = data;
        for (T* p = m_begin; p != m_end; ++p, ++out) {
            if constexpr (std::is_copy_constructible_v<T>)
                new (out) T(*p);
            else
                new (out) T(std::move(*p));
        }
        const u32 size = Size();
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
            Reserve(2 * Capacity() + 1);
            return *new (m_end++) T(std::move(copy));
        }
        return *new (m_end++) T(value);
    }

    T& Append(T&& value)
    {
        if (m_end == m_capacity_end) {
            T moved(std::move(value));
            Reserve(2 * Capacity() + 1);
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

    /// Sets the size to n; new elements are copies of fill.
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

    /// Destroys the elements and releases the storage; the three pointers become null.
    void Free() noexcept
    {
        Clear();
        Aligned_Free(m_begin);
        m_begin = m_end = m_capacity_end = nullptr;
    }

private:
    void Copy_From(const Vector& other)
    {
        const u32 n = other.Size();
        if (!n)
            return;
        Reserve(n);
        for (const T& v : other)
            new (m_end++) T(v);
    }
    static void Destroy_Range(T* first, T* last) noexcept
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            while (last != first)
                (--last)->~T();
    }

    T* m_begin = nullptr;
    T* m_end = nullptr;
    T* m_capacity_end = nullptr;
};

} // namespace JQZ_ORVO
