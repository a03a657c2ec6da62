// Shared objects: Ref_Counted, the counted pointer Ref_Ptr and Ref_Block_Ptr for plain counted blocks.
#pragma once

#include "Base/Types.h"
#include "Mem/Aligned_Alloc.h"

#include <atomic>
#include <utility>

namespace JQZ_ORVO {

/// Base of shared objects: the count follows the virtual-table pointer. Objects start at 0;
/// the creator's first Ref_Ptr makes it 1. The count is atomic so that objects may be shared
/// between threads (same size and place as a plain 32-bit count).
class Ref_Counted {
public:
    virtual ~Ref_Counted() = default;

    /// Adds one reference.
    void Add_Ref() const noexcept { m_ref_count.fetch_add(1, std::memory_order_relaxed); }

    /// Drops one reference; at zero the object is deleted through its virtual destructor.
    void Release() const noexcept
    {
        if (m_ref_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    /// The current number of references.
    u32 Ref_Count() const noexcept { return m_ref_count.load(std::memory_order_relaxed); }

protected:
    Ref_Counted() = default;
    Ref_Counted(const Ref_Counted&) : m_ref_count(0) {}
    Ref_Counted& operator=(const Ref_Counted&) { return *this; }

private:
    mutable std::atomic<u32> m_ref_count{0};
};

static_assert(sizeof(Ref_Counted) == By_Pointer_Size(8, 16), "the count sits right after the virtual-table pointer");

/// Counted reference to a Ref_Counted T.
template <class T>
class Ref_Ptr {
public:
    Ref_Ptr() noexcept = default;
    Ref_Ptr(T* p) noexcept : m_ptr(p) { if (m_ptr) m_ptr->Add_Ref(); }
    Ref_Ptr(const Ref_Ptr& other) noexcept : Ref_Ptr(other.m_ptr) {}
    template <class U>
    Ref_Ptr(const Ref_Ptr<U>& other) noexcept : Ref_Ptr(other.Get()) {}
    Ref_Ptr(Ref_Ptr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    ~Ref_Ptr() { Reset(); }

    Ref_Ptr& operator=(const Ref_Ptr& other) noexcept { Reset(other.m_ptr); return *this; }
    Ref_Ptr& operator=(Ref_Ptr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_ptr, std::exchange(other.m_ptr, nullptr));
            if (old) old->Release();
        }
        return *this;
    }
    Ref_Ptr& operator=(T* p) noexcept { Reset(p); return *this; }

    /// Points at p (adding a reference) and drops the old reference.
    void Reset(T* p = nullptr) noexcept
    {
        if (p) p->Add_Ref();
        T* old = std::exchange(m_ptr, p);
        if (old) old->Release();
    }

    /// The object held (null when none).
    T* Get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    /// True when an object is held.
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
};

/// Counted reference to a plain block whose first word is its count (T must start with a u32
/// count). At zero the block goes through T::Last_Release(T*) when T declares one, else it is
/// freed with Aligned_Free, without a destructor. The count is plain: a block and its holders
/// are used by one thread at a time.
template <class T>
class Ref_Block_Ptr {
public:
    Ref_Block_Ptr() noexcept = default;
    explicit Ref_Block_Ptr(T* p) noexcept : m_ptr(p) { if (m_ptr) ++Count(m_ptr); }
    Ref_Block_Ptr(const Ref_Block_Ptr& other) noexcept : Ref_Block_Ptr(other.m_ptr) {}
    Ref_Block_Ptr(Ref_Block_Ptr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    ~Ref_Block_Ptr() { Reset(); }
    Ref_Block_Ptr& operator=(const Ref_Block_Ptr& other) noexcept { Reset(other.m_ptr); return *this; }
    Ref_Block_Ptr& operator=(Ref_Block_Ptr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_ptr, std::exchange(other.m_ptr, nullptr));
            Release(old);
        }
        return *this;
    }

    /// Points at p (adding a reference) and drops the old reference.
    void Reset(T* p = nullptr) noexcept
    {
        if (p) ++Count(p);
        Release(std::exchange(m_ptr, p));
    }

    /// The block held (null when none).
    T* Get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    /// True when a block is held.
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    /// The count of the block held (0 when none).
    u32 Ref_Count() const noexcept { return m_ptr ? Count(m_ptr) : 0; }

private:
    static u32& Count(T* p) noexcept { return *reinterpret_cast<u32*>(p); }
    static void Release(T* p) noexcept
    {
        if (!p || --Count(p) != 0)
            return;
        if constexpr (requires { T::Last_Release(p); })
            T::Last_Release(p);
        else
            Aligned_Free(p);
    }

    T* m_ptr = nullptr;
};

static_assert(sizeof(Ref_Ptr<Ref_Counted>) == sizeof(void*), "a counted reference is one pointer");
static_assert(sizeof(Ref_Block_Ptr<u32>) == sizeof(void*), "a counted block reference is one pointer");

} // namespace JQZ_ORVO
