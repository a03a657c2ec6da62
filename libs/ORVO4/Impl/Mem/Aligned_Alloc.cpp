// Aligned allocation and the program's global allocation operators (16-byte aligned).
#include "Mem/Aligned_Alloc.h"

#include <cstdlib>
#include <new>

namespace JQZ_ORVO {

// Supplies aligned memory and routes the program's global new and delete through it. The throwing
// operators use Allocate_Or_Throw, while the nothrow ones try once and return null on failure.
// Blocks come from posix_memalign, so one plain free releases them whatever their size or
// alignment. An alignment must be a power of two, and one below the size of a pointer is raised to
// it, as posix_memalign accepts nothing smaller.
void* Aligned_Alloc(std::size_t size, std::size_t alignment) noexcept
{
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* block = nullptr;
    // A zero-byte request still returns a unique block, as operator new must.
    if (posix_memalign(&block, alignment, size ? size : 1) != 0)
        return nullptr;
    return block;
}

void Aligned_Free(void* block) noexcept
{
    std::free(block);
}

} // namespace JQZ_ORVO

namespace {

void* Allocate_Or_Throw(std::size_t size, std::size_t alignment)
{
    for (;;) {
        if (void* block = JQZ_ORVO::Aligned_Alloc(size, alignment))
            return block;
        // Fetched again on each pass, because a handler may replace or remove itself. A handler
        // that returns without making memory available is simply called again.
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

std::size_t At_Least_Default(std::align_val_t alignment)
{
    const std::size_t a = static_cast<std::size_t>(alignment);
    // Raises small alignments and keeps large ones: 8 becomes 16, 64 stays 64.
    return a < JQZ_ORVO::Default_Alignment ? JQZ_ORVO::Default_Alignment : a;
}

} // namespace

void* operator new(std::size_t size) { return Allocate_Or_Throw(size, JQZ_ORVO::Default_Alignment); }
void* operator new[](std::size_t size) { return Allocate_Or_Throw(size, JQZ_ORVO::Default_Alignment); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate_Or_Throw(size, At_Least_Default(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate_Or_Throw(size, At_Least_Default(a)); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Does not use Allocate_Or_Throw, since an exception leaving a noexcept operator would end the
    // program.
    return JQZ_ORVO::Aligned_Alloc(size, JQZ_ORVO::Default_Alignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return JQZ_ORVO::Aligned_Alloc(size, JQZ_ORVO::Default_Alignment);
}

// The size and alignment passed to the forms below are ignored, since free needs only the pointer.
void operator delete(void* p) noexcept { JQZ_ORVO::Aligned_Free(p); }
void operator delete[](void* p) noexcept { JQZ_ORVO::Aligned_Free(p); }
void operator delete(void* p, std::size_t) noexcept { JQZ_ORVO::Aligned_Free(p); }
void operator delete[](void* p, std::size_t) noexcept { JQZ_ORVO::Aligned_Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { JQZ_ORVO::Aligned_Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { JQZ_ORVO::Aligned_Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { JQZ_ORVO::Aligned_Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { JQZ_ORVO::Aligned_Free(p); }
// The language calls the nothrow forms when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept { JQZ_ORVO::Aligned_Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { JQZ_ORVO::Aligned_Free(p); }
