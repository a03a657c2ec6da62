// Owner_Ptr: the sole owner of a heap object, deleted through its virtual destructor.
#pragma once

#include <utility>

namespace JQZ_ORVO {

/// {pointer}. Destroying or resetting it deletes the held object. Factories hand out new objects
/// by storing them into an Owner_Ptr that the caller passes.
template <class T>
class Owner_Ptr {
public:
    Owner_Ptr() noexcept = default;
    explicit Owner_Ptr(T* p) noexcept : m_ptr(p) {}
    Owner_Ptr(Owner_Ptr&& other) noexcept : m_ptr(other.Release()) {}
    template <class U>
    Owner_Ptr(Owner_Ptr<U>&& other) noexcept : m_ptr(other.Release()) {}
    Owner_Ptr(const Owner_Ptr&) = delete;
    Owner_Ptr& operator=(const Owner_Ptr&) = delete;
    ~Owner_Ptr() { Reset(); }

    Owner_Ptr& operator=(Owner_Ptr&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    template <class U>
    Owner_Ptr& operator=(Owner_Ptr<U>&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }

    /// Holds p and deletes the object held before (after the switch, so the old object may
    /// still reach this holder from its destructor).
    void Reset(T* p = nullptr) noexcept
    {
        T* old = std::exchange(m_ptr, p);
        delete old;
    }

    /// Gives up ownership: returns the object, which the caller must delete.
    T* Release() noexcept { return std::exchange(m_ptr, nullptr); }

    /// The object held (null when none).
    T* Get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    /// True when an object is held.
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
};

/// Wraps a new object in its owning pointer.
template <class T>
Owner_Ptr<T> Make_Owner_Ptr(T* object) noexcept
{
    return Owner_Ptr<T>(object);
}

static_assert(sizeof(Owner_Ptr<int>) == sizeof(void*), "an owning pointer is one pointer");

} // namespace JQZ_ORVO
