// The stream arena: on a 64-bit program one reserved range, committed as it fills, with a best-fit
// free list kept outside it (so that AddressSanitizer can poison every byte not handed out); on a
// 32-bit program the heap.
#include "Mem/Stream_Arena.h"

#include "Exceptions/Assert.h"
#include "Mem/Aligned_Alloc.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define TESSERY_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TESSERY_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
// Arena objects hold pointers to heap blocks: leak detection must look through them.
#define TESSERY_SCAN_FOR_POINTERS(p, n) __lsan_register_root_region((p), (n))
#else
#define TESSERY_POISON(p, n) ((void)(p), (void)(n))
#define TESSERY_UNPOISON(p, n) ((void)(p), (void)(n))
#define TESSERY_SCAN_FOR_POINTERS(p, n) ((void)(p), (void)(n))
#endif

namespace JQZ_ORVO {

namespace Stream_Arena_Detail {
std::atomic<u8*> g_base{nullptr};
std::atomic<u64> g_size{0};
} // namespace Stream_Arena_Detail

namespace {

using namespace Stream_Arena_Detail;

/// Memory is committed (made readable and writable) in steps of this many bytes.
constexpr u64 Commit_Step = u64(1) << 20;
/// Nothing is handed out below this offset: reference 0 is null.
constexpr u64 First_Offset = 4096;
/// Every block's size is a multiple of this, and every block starts on it at least.
constexpr u64 Granule = 16;

class Arena {
public:
    void* Allocate(std::size_t bytes, std::size_t alignment)
    {
        if (alignment < Granule)
            alignment = Granule;
        if (alignment > 4096 || (alignment & (alignment - 1)))
            return nullptr;
        const u64 size = (u64(bytes ? bytes : 1) + Granule - 1) & ~(Granule - 1);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Reserve())
            return nullptr;
        // Best fit: the smallest free run that holds the block at its alignment.
        for (auto it = m_by_size.lower_bound({size, 0}); it != m_by_size.end(); ++it) {
            const u64 run_start = it->second, run_size = it->first;
            const u64 start = (run_start + alignment - 1) & ~u64(alignment - 1);
            if (start + size > run_start + run_size)
                continue;
            Take_Free(run_start, run_size);
            if (start > run_start)
                Put_Free(run_start, start - run_start);
            if (start + size < run_start + run_size)
                Put_Free(start + size, run_start + run_size - (start + size));
            return Hand_Out(start, size, bytes);
        }
        // Fresh space at the top, committed as needed.
        const u64 start = (m_top + alignment - 1) & ~u64(alignment - 1);
        if (start + size >= Stream_Arena_Reserved_Bytes)
            return nullptr;
        if (!Commit(start + size))
            return nullptr;
        if (start > m_top)
            Put_Free(m_top, start - m_top);
        m_top = start + size;
        return Hand_Out(start, size, bytes);
    }

    void Free(void* memory)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        u8* base = g_base.load(std::memory_order_relaxed);
        const u8* p = static_cast<const u8*>(memory);
        auto found = base && p >= base ? m_used.find(u64(p - base)) : m_used.end();
        if (found == m_used.end()) {
            JQZ_ASSERT_MSG(false, "Stream_Arena_Free: the memory is not a block of the stream arena");
            return;
        }
        u64 start = found->first, size = found->second;
        m_used.erase(found);
        m_in_use -= size;
        TESSERY_POISON(base + start, size);
        // Merge with the free runs on either side.
        auto next = m_by_start.find(start + size);
        if (next != m_by_start.end()) {
            const u64 next_size = next->second;
            Take_Free(next->first, next_size);
            size += next_size;
        }
        auto after = m_by_start.lower_bound(start);
        if (after != m_by_start.begin()) {
            auto before = std::prev(after);
            if (before->first + before->second == start) {
                const u64 before_start = before->first, before_size = before->second;
                Take_Free(before_start, before_size);
                start = before_start;
                size += before_size;
            }
        }
        Put_Free(start, size);
    }

    std::size_t In_Use()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<std::size_t>(m_in_use);
    }

private:
    bool Reserve()
    {
        if (g_base.load(std::memory_order_relaxed))
            return true;
        // Address space only: pages are committed as the arena fills.
        void* p = mmap(nullptr, Stream_Arena_Reserved_Bytes, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            return false;
        g_base.store(static_cast<u8*>(p), std::memory_order_relaxed);
        m_top = First_Offset;
        return true;
    }

    /// Commits past end: the byte after a block is always inside, so a reference to a block's end
    /// (an array's end word) names memory like any other.
    bool Commit(u64 end)
    {
        if (end < m_committed)
            return true;
        const u64 target = std::min((end + Commit_Step) & ~(Commit_Step - 1), Stream_Arena_Reserved_Bytes);
        if (target <= end)
            return false;
        u8* base = g_base.load(std::memory_order_relaxed);
        if (mprotect(base + m_committed, target - m_committed, PROT_READ | PROT_WRITE) != 0)
            return false;
        TESSERY_POISON(base + m_committed, target - m_committed);
        TESSERY_SCAN_FOR_POINTERS(base + m_committed, target - m_committed);
        m_committed = target;
        g_size.store(m_committed, std::memory_order_release);
        return true;
    }

    void* Hand_Out(u64 start, u64 size, std::size_t bytes)
    {
        m_used.emplace(start, size);
        m_in_use += size;
        u8* p = g_base.load(std::memory_order_relaxed) + start;
        // Only the bytes asked for: a read or write past them is an overrun.
        TESSERY_UNPOISON(p, bytes ? bytes : 1);
        return p;
    }

    void Put_Free(u64 start, u64 size)
    {
        m_by_start.emplace(start, size);
        m_by_size.emplace(size, start);
    }

    void Take_Free(u64 start, u64 size)
    {
        m_by_start.erase(start);
        m_by_size.erase({size, start});
    }

    std::mutex m_mutex;
    u64 m_top = 0;       ///< offset of the first byte never handed out
    u64 m_committed = 0; ///< offset of the first byte not yet committed
    u64 m_in_use = 0;
    std::map<u64, u64> m_by_start;          ///< free runs: start -> size
    std::set<std::pair<u64, u64>> m_by_size; ///< free runs: {size, start}
    std::unordered_map<u64, u64> m_used;     ///< blocks handed out: start -> size
};

Arena& The_Arena()
{
    // Never destroyed: blocks may be freed by static destructors that run after this one would.
    static Arena* arena = new Arena;
    return *arena;
}

} // namespace

void* Stream_Arena_Allocate(std::size_t bytes, std::size_t alignment) noexcept
{
    if constexpr (Stream_Refs_Are_Addresses) {
        return Aligned_Alloc(bytes, alignment < Default_Alignment ? Default_Alignment : alignment);
    } else {
        try {
            return The_Arena().Allocate(bytes, alignment);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
}

void Stream_Arena_Free(void* memory) noexcept
{
    if (!memory)
        return;
    if constexpr (Stream_Refs_Are_Addresses) {
        Aligned_Free(memory);
    } else {
        try {
            The_Arena().Free(memory);
        } catch (const std::bad_alloc&) {
            // The free list could not grow: the block stays taken, never handed out twice.
        }
    }
}

std::size_t Stream_Arena_Bytes_In_Use() noexcept
{
    if constexpr (Stream_Refs_Are_Addresses)
        return 0;
    else
        return The_Arena().In_Use();
}

Stream_Ref Stream_Ref_Of(const void* p)
{
    Stream_Ref ref = 0;
    if (!Try_Stream_Ref(p, ref))
        JQZ_ASSERT_MSG(false, "a stream reference was asked of memory outside the stream arena");
    return ref;
}

void* Stream_Arena_Object::operator new(std::size_t bytes)
{
    if (void* p = Stream_Arena_Allocate(bytes))
        return p;
    throw std::bad_alloc();
}

void Stream_Arena_Object::operator delete(void* memory) noexcept
{
    Stream_Arena_Free(memory);
}

} // namespace JQZ_ORVO
