// Allocation_Limit: an address-space cap, or the sanitizer's allocation limit.
#include "Core/Allocation_Limit.h"

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocators stand in for the cap (their shadow memory leaves no room for one).
#define SANITIZER_ALLOCATOR 1
#endif

#if defined(__SANITIZE_ADDRESS__)
// Read by AddressSanitizer at start-up (ASAN_OPTIONS still wins): blocks over Allocation_Limit::Bytes
// are refused with null, as an allocator without the sanitizer would refuse them under the cap.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}
#endif
#if defined(__SANITIZE_THREAD__)
// The same for ThreadSanitizer (TSAN_OPTIONS still wins).
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}
#endif

namespace Testing {

#if !defined(SANITIZER_ALLOCATOR)
namespace {

/// Bytes of address space the process has mapped, from /proc/self/statm; 0 when unknown.
std::size_t Address_Space_In_Use()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long pages = 0;
    const int read = std::fscanf(f, "%lu", &pages);
    std::fclose(f);
    return read == 1 ? pages * 4096 : 0;
}

} // namespace
#endif

Allocation_Limit::Allocation_Limit()
{
#if !defined(SANITIZER_ALLOCATOR)
    const std::size_t in_use = Address_Space_In_Use();
    if (in_use && getrlimit(RLIMIT_AS, &m_old) == 0) {
        rlimit capped = m_old;
        const rlim_t cap = static_cast<rlim_t>(in_use) + Bytes;
        if (capped.rlim_cur == RLIM_INFINITY || capped.rlim_cur > cap) {
            capped.rlim_cur = cap;
            m_set = setrlimit(RLIMIT_AS, &capped) == 0;
        }
    }
#endif
}

Allocation_Limit::~Allocation_Limit()
{
    if (m_set)
        setrlimit(RLIMIT_AS, &m_old);
}

} // namespace Testing
