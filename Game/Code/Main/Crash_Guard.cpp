// The crash guard: signal handlers and the terminate handler that write the crash report and exit.
#include "Main/Crash_Guard.h"

#include "Engine/Sys_Info.h"
#include "Online/Online_API.h"
#include "Online/Online_Crash_Report.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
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

// Each other thread's stack in a crash report: the crashing thread asks one thread at a time with
// this signal, and the thread asked writes its own backtrace into the report.
int Thread_Stack_Signal() { return SIGRTMIN + 3; }
std::atomic<long> g_asked_thread{0};
std::atomic<int> g_report_fd{-1};
std::atomic<bool> g_answered{false};

void Write_Text(int fd, const char* text)
{
    size_t length = strlen(text);
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// The decimal digits of value, into out (at least 24 characters).
const char* Decimal(long value, char* out)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && n < 23);
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = 0;
    return out;
}

// "--- thread <id> (<name>)" for the thread's stack that follows.
void Write_Thread_Head(int fd, long thread)
{
    char number[24];
    char path[64] = "/proc/self/task/";
    strcat(path, Decimal(thread, number));
    strcat(path, "/comm");
    char name[32] = {};
    const int comm = open(path, O_RDONLY | O_CLOEXEC);
    if (comm >= 0) {
        const ssize_t n = read(comm, name, sizeof(name) - 1);
        name[n > 0 ? n : 0] = 0;
        if (char* newline = strchr(name, '\n'))
            *newline = 0;
        close(comm);
    }
    Write_Text(fd, "--- thread ");
    Write_Text(fd, number);
    Write_Text(fd, " (");
    Write_Text(fd, name);
    Write_Text(fd, ")\n");
}

// Whether the thread blocks the signal (its "SigBlk" mask in /proc): such a thread (the driver's own
// threads block every signal) cannot answer, so it is not waited for.
bool Blocks_Signal(long thread, int signal_number)
{
    char number[24];
    char path[64] = "/proc/self/task/";
    strcat(path, Decimal(thread, number));
    strcat(path, "/status");
    char status[2048];
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const ssize_t n = read(file, status, sizeof(status) - 1);
    close(file);
    status[n > 0 ? n : 0] = 0;
    const char* mask = strstr(status, "SigBlk:");
    if (mask == nullptr)
        return false;
    mask += 7;
    while (*mask == ' ' || *mask == '\t')
        ++mask;
    // Hexadecimal, highest signal first: the signal's bit is (signal - 1) counted from the end.
    const char* end = mask;
    while ((*end >= '0' && *end <= '9') || (*end >= 'a' && *end <= 'f'))
        ++end;
    const int bit = signal_number - 1;
    const char* digit = end - 1 - bit / 4;
    if (digit < mask)
        return false;
    const int value = *digit <= '9' ? *digit - '0' : *digit - 'a' + 10;
    return (value >> (bit % 4) & 1) != 0;
}

CRASH_GUARD_HANDLER void On_Thread_Stack_Asked(int)
{
    const long self = syscall(SYS_gettid);
    const int fd = g_report_fd.load();
    if (self != g_asked_thread.load() || fd < 0)
        return;
    Write_Thread_Head(fd, self);
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    g_answered = true;
}

// Appended to the crash report: every other thread's stack, each thread asked in turn and given a
// second to answer (one that blocks the signal, or does not answer, is named without one).
void Write_Other_Thread_Stacks(int fd)
{
    const long self = syscall(SYS_gettid);
    char number[24];
    Write_Text(fd, "--- thread ");
    Write_Text(fd, Decimal(self, number));
    Write_Text(fd, ": the crashed thread, above\n");
    const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0)
        return;
    g_report_fd = fd;
    alignas(8) char entries[4096];
    for (;;) {
        const long bytes = syscall(SYS_getdents64, tasks, entries, sizeof(entries));
        if (bytes <= 0)
            break;
        for (long at = 0; at < bytes;) {
            // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
            unsigned short length;
            memcpy(&length, entries + at + 16, sizeof(length));
            const char* name = entries + at + 19;
            at += length;
            const long thread = strtol(name, nullptr, 10);
            if (thread <= 0 || thread == self)
                continue;
            if (Blocks_Signal(thread, Thread_Stack_Signal())) {
                Write_Thread_Head(fd, thread);
                Write_Text(fd, "(blocks signals: no stack)\n");
                continue;
            }
            g_answered = false;
            g_asked_thread = thread;
            if (syscall(SYS_tgkill, getpid(), thread, Thread_Stack_Signal()) != 0)
                continue;
            const timespec pause = {0, 1000000};
            for (int waited = 0; waited < 1000 && !g_answered.load(); ++waited)
                nanosleep(&pause, nullptr);
            if (!g_answered.load()) {
                Write_Thread_Head(fd, thread);
                Write_Text(fd, "(no answer)\n");
            }
        }
    }
    g_asked_thread = 0;
    g_report_fd = -1;
    close(tasks);
}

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

    // The first backtrace loads what it needs (which allocates): done here, not in a handler.
    void* frames[4];
    backtrace(frames, 4);
    struct sigaction answer = {};
    answer.sa_handler = On_Thread_Stack_Asked;
    answer.sa_flags = SA_RESTART | SA_ONSTACK;
    sigemptyset(&answer.sa_mask);
    // Only where the threads can answer: an unanswered real-time signal would end the process.
    if (sigaction(Thread_Stack_Signal(), &answer, nullptr) == 0)
        Online_Set_Crash_Report_Appendix(Write_Other_Thread_Stacks);
}
