// Memory_Report: the allocator's own count of the bytes in use.
#include "Game/Memory_Report.h"

#include "Core/Log.h"

#include <malloc.h>

// Samples malloc's bytes in use, arena blocks plus separately mapped ones, and logs that single
// sample as whole kilobytes and bytes, skipping the sampling when normal logging is off.
int Memory_Heap_Total()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int>(info.uordblks + info.hblkhd);
}

void Memory_Report(const char* stage)
{
    if (!JQZ_Core_Dec_2005::g_log_normal_enabled)
        return;
    const int total = Memory_Heap_Total();
    JQZ_LOG("## Memory (malloc heap) report at: '%s'", stage);
    JQZ_LOG("## Total heap allocations: %dkb\t(%d bytes).", total / 1024, total);
}
