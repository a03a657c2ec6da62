// Allocation_Limit: makes large allocations fail for one test, in every build, so that tests of
// out-of-memory paths do not depend on the size of the address space or of the machine.
#pragma once

#include <cstddef>
#include <sys/resource.h>

namespace Testing {

/// While one lives, an allocation of more than Bytes fails: without a sanitizer the process's address
/// space is capped at what it uses now plus Bytes (restored afterwards); with AddressSanitizer or
/// ThreadSanitizer, the test program's sanitizer options (set by this file for any program that uses
/// it) refuse such blocks and make the allocator return null instead of ending the program.
class Allocation_Limit {
public:
    static constexpr std::size_t Bytes = std::size_t(1) << 30;

    Allocation_Limit();
    ~Allocation_Limit();
    Allocation_Limit(const Allocation_Limit&) = delete;
    Allocation_Limit& operator=(const Allocation_Limit&) = delete;

private:
    rlimit m_old{};
    bool m_set = false;
};

} // namespace Testing
