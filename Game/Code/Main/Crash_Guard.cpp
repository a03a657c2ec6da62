// The crash guard: signal handlers and the terminate handler that write the crash report and exit.
#include "Main/Crash_Guard.h"

#include "Engine/Sys_Info.h"
#include "Online/Online_API.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unistd.h>

namespace {

constexpr int Crash_Exit_Code = 255; // -1 as the shell sees it

// Fixed storage: the handlers run where nothing may allocate.
char g_comment[2048];
alignas(16) char g_signal_stack[64 * 1024];

// Emulators enter signal handlers with the stack off the i386 ABI's 16-byte alignment; the
// handler realigns it so that SSE stores in what it calls do not fault a second time.
#if defined(__i386__)
#define CRASH_GUARD_HANDLER __attribute__((force_align_arg_pointer))
#else
#define CRASH_GUARD_HANDLER
#endif

[[noreturn]] CRASH_GUARD_HANDLER void On_Fatal_Signal(int signal_number, siginfo_t* info, void*)
{
    Write_Crash_Minidump(static_cast<JQZ_ORVO::u32>(signal_number), info);
    _exit(Crash_Exit_Code);
}

[[noreturn]] void On_Terminate()
{
    Write_Crash_Minidump(0, nullptr);
    _exit(Crash_Exit_Code);
}

} // namespace

void Format_Crash_Comment(char (&out)[2048])
{
    Format_Crash_Comment(out, JQZ_Ombrelite_Jul_2007::Peek_System_Info());
}

void Format_Crash_Comment(char (&out)[2048], const char* system_info)
{
    snprintf(out, sizeof(out), "Quillometra Umbrane: %s\n%s\n", JQZ_Ombrelite_Jul_2007::Get_Build_Text(),
             system_info);
}

int Write_Crash_Minidump(JQZ_ORVO::u32 error_code, void* exception_info)
{
    Format_Crash_Comment(g_comment);
    SteamAPI_SetMiniDumpComment(g_comment);
    SteamAPI_WriteMiniDump(error_code, exception_info, JQZ_Ombrelite_Jul_2007::Build_Number);
    return 1;
}

void Install_Crash_Guard()
{
    stack_t stack = {};
    stack.ss_sp = g_signal_stack;
    stack.ss_size = sizeof(g_signal_stack);
    sigaltstack(&stack, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = On_Fatal_Signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal_number, &action, nullptr);
    std::set_terminate(On_Terminate);
}
