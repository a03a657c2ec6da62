// Stream references: the 4-byte words that stream records hold in place of pointers, and the arena
// they name memory in.
//
// Stream files store 32-bit addresses in place: the streamer adds a payload's address into u32
// fields, and several records are laid out with 4-byte pointers. On a 32-bit program a reference
// is the address itself. On a 64-bit program it is an offset into the stream arena, one reserved
// range from which every payload and every object a link can name is allocated; 0 is null either
// way. Every conversion between such a word and a pointer goes through the functions below, so
// that a value outside the arena is refused (null, or false), never truncated.
#pragma once

#include "Base/Types.h"

#include <atomic>
#include <new>
#include <vector>

namespace JQZ_ORVO {

/// A 4-byte reference to arena memory, as a stream record holds it.
using Stream_Ref = u32;

/// True when references are addresses (the 32-bit program); false when they are arena offsets.
constexpr bool Stream_Refs_Are_Addresses = sizeof(void*) == 4;

/// Bytes of the arena's range on a 64-bit program: references cannot reach further, and a payload's
/// reference plus any offset inside it stays below 2^32.
constexpr u64 Stream_Arena_Reserved_Bytes = (u64(1) << 32) - 65536;

/// Memory for bytes from the arena, aligned to alignment (a power of two of at most 4096); null
/// when the arena is full. On a 32-bit program this is the heap, where addresses fit a reference.
void* Stream_Arena_Allocate(std::size_t bytes, std::size_t alignment = 16) noexcept;

/// Frees memory from Stream_Arena_Allocate; null is ignored.
void Stream_Arena_Free(void* memory) noexcept;

/// Bytes of arena memory handed out and not freed (0 on a 32-bit program, which uses the heap).
std::size_t Stream_Arena_Bytes_In_Use() noexcept;

namespace Stream_Arena_Detail {
/// The arena's first byte on a 64-bit program (null until first use) and the bytes in use from it
/// so far (only grows): references at or past it are refused, never followed into unmapped space.
extern std::atomic<u8*> g_base;
extern std::atomic<u64> g_size;
} // namespace Stream_Arena_Detail

/// True when [p, p + bytes) lies inside the arena (always, on a 32-bit program, for an address
/// range below 4 GiB).
inline bool Stream_Arena_Contains(const void* p, std::size_t bytes = 1) noexcept
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if constexpr (Stream_Refs_Are_Addresses) {
        return u64(a) + bytes <= Stream_Arena_Reserved_Bytes;
    } else {
        const uintptr_t b = reinterpret_cast<uintptr_t>(Stream_Arena_Detail::g_base.load(std::memory_order_relaxed));
        const u64 size = Stream_Arena_Detail::g_size.load(std::memory_order_relaxed);
        return b && a >= b && a - b <= size && bytes <= size - (a - b);
    }
}

/// The memory a reference names: null for 0 and for a value outside the arena.
inline void* Stream_Pointer(Stream_Ref ref) noexcept
{
    if constexpr (Stream_Refs_Are_Addresses) {
        return reinterpret_cast<void*>(uintptr_t(ref));
    } else {
        if (ref == 0 || u64(ref) >= Stream_Arena_Detail::g_size.load(std::memory_order_relaxed))
            return nullptr;
        return Stream_Arena_Detail::g_base.load(std::memory_order_relaxed) + ref;
    }
}

/// Typed: the memory a reference names, as T (null for 0 and outside the arena).
template <class T>
inline T* Stream_Pointer_As(Stream_Ref ref) noexcept
{
    return static_cast<T*>(Stream_Pointer(ref));
}

/// The reference of p into out: true for null (0) and for memory inside the arena; false, with
/// out untouched, for anything else.
inline bool Try_Stream_Ref(const void* p, Stream_Ref& out) noexcept
{
    if (!p) {
        out = 0;
        return true;
    }
    if (!Stream_Arena_Contains(p))
        return false;
    if constexpr (Stream_Refs_Are_Addresses)
        out = static_cast<Stream_Ref>(reinterpret_cast<uintptr_t>(p));
    else
        out = static_cast<Stream_Ref>(static_cast<const u8*>(p) -
                                      Stream_Arena_Detail::g_base.load(std::memory_order_relaxed));
    return true;
}

/// The reference of p, which must be null or arena memory: anything else is a programming error,
/// reported as an assertion, and gives 0.
Stream_Ref Stream_Ref_Of(const void* p);

/// A record field holding a 4-byte reference to a T, laid out as the u32 the file holds.
template <class T>
class Stream_Ptr {
public:
    /// The object named (null for 0 and outside the arena).
    T* Get() const noexcept { return Stream_Pointer_As<T>(m_ref); }
    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return *Get(); }
    explicit operator bool() const noexcept { return m_ref != 0; }
    /// The stored word.
    Stream_Ref Ref() const noexcept { return m_ref; }
    /// Names p, which must be null or arena memory (see Stream_Ref_Of).
    void Set(T* p) { m_ref = Stream_Ref_Of(p); }

    /// Two fields are equal when they hold the same word; a field equals a pointer it names.
    friend bool operator==(const Stream_Ptr& a, const Stream_Ptr& b) noexcept { return a.m_ref == b.m_ref; }
    friend bool operator==(const Stream_Ptr& a, const T* p) noexcept { return a.Get() == p; }
    friend bool operator==(const Stream_Ptr& a, std::nullptr_t) noexcept { return a.m_ref == 0; }

    Stream_Ref m_ref; ///< the word as stored
};

static_assert(sizeof(Stream_Ptr<int>) == 4, "a stream reference is 4 bytes in every build");

/// Objects that links can name, made with new, live in the arena: a class derives from this to
/// have its new and delete use it.
struct Stream_Arena_Object {
    static void* operator new(std::size_t bytes);
    static void operator delete(void* memory) noexcept;
};

/// A standard allocator over the arena, for containers whose elements stream references name.
template <class T>
struct Stream_Arena_Allocator {
    using value_type = T;
    Stream_Arena_Allocator() noexcept = default;
    template <class U>
    Stream_Arena_Allocator(const Stream_Arena_Allocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        if (void* p = Stream_Arena_Allocate(n * sizeof(T), alignof(T) < 16 ? 16 : alignof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) noexcept { Stream_Arena_Free(p); }
    template <class U>
    bool operator==(const Stream_Arena_Allocator<U>&) const noexcept { return true; }
};

/// Bytes in the arena: a payload a manager keeps, or a record a test builds.
using Stream_Bytes = std::vector<u8, Stream_Arena_Allocator<u8>>;

} // namespace JQZ_ORVO
