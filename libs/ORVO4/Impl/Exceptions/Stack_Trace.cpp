// Stack traces for assertion reports: glibc backtrace, symbols by dladdr, names demangled.
#include "Exceptions/Assertion_Report.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace JQZ_ORVO {

namespace {

constexpr int Max_Frames = 32;

// The first backtrace loads the unwinder; one walk at a time keeps that and dladdr serialised.
std::mutex g_stack_trace_lock;

void Append_Symbol(Report_Buffer& report, void* pc)
{
    Dl_info info;
    if (!dladdr(pc, &info) || !info.dli_sname) {
        report.Append("(unknown)");
        return;
    }
    int status = -1;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    const char* name = status == 0 && demangled ? demangled : info.dli_sname;
    const int displacement = static_cast<int>(reinterpret_cast<std::uintptr_t>(pc) -
                                              reinterpret_cast<std::uintptr_t>(info.dli_saddr));
    report.Append_Format("%.512s +%d", name, displacement);
    std::free(demangled);
}

} // namespace

void Capture_Stack_Trace(Report_Buffer& report)
{
    std::lock_guard<std::mutex> guard(g_stack_trace_lock);
    void* frames[Max_Frames];
    const int count = backtrace(frames, Max_Frames);
    if (count <= 0) {
        report.Append("  <stack trace unavailable; backtrace found no frames>\n");
        return;
    }
    for (int i = 0; i < count && frames[i]; ++i) {
        report.Append_Format("  [0x%x] ", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(frames[i])));
        Append_Symbol(report, frames[i]);
        report.Append("\n");
    }
}

} // namespace JQZ_ORVO
