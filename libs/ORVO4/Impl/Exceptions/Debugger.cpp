// Debugger detection through the tracer pid the kernel reports for the process.
#include "Exceptions/Debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace JQZ_ORVO {

bool Is_Debugger_Attached() noexcept
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    bool attached = false;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            attached = std::strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    std::fclose(status);
    return attached;
}

void Break_Into_Debugger() noexcept
{
    std::raise(SIGTRAP);
}

} // namespace JQZ_ORVO
