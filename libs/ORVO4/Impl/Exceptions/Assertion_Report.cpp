// Handle_Assertion_Failure: the report text, where it goes, the answer and the ignore registry.
#include "Exceptions/Assertion_Report.h"

#include "DS/Id_Hash_Map.h"
#include "Exceptions/Debugger.h"
#include "Mem/Aligned_Alloc.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace JQZ_ORVO {

// Turns a failed assertion into a printed report, obtains an answer and tells the caller whether
// to go on. Handle_Assertion_Failure first consults the registry of ignored places, then fills a
// Report_Buffer, which cuts text short rather than overflow. The answer comes from the override if
// one is set, else from the environment variable, else from the dialog. The registry, the override
// and the sink are shared by the whole process: the first two have a lock each, the sink is an
// atomic pointer.
Report_Buffer::Report_Buffer(char* storage, u32 size) noexcept : m_storage(storage), m_size(size), m_length(0)
{
    // Terminated at once, so the storage holds a valid empty string before the first append; size
    // must be at least 1.
    m_storage[0] = '\0';
}

void Report_Buffer::Append(const char* text) noexcept
{
    if (text)
        Append_Format("%s", text);
}

void Report_Buffer::Append_Format(const char* format, ...) noexcept
{
    // m_length leaves out the terminator, so room includes the byte it needs, and a room of 1
    // means the buffer is full.
    const u32 room = m_size - m_length;
    if (room <= 1)
        return;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(m_storage + m_length, room, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had. With a room of 10, a result of 4
    // adds 4, but 25 adds 9, as only 9 characters and the terminator were stored. After an error
    // the text is cut back to what it was before this call.
    if (written < 0)
        m_storage[m_length] = '\0';
    else
        m_length += static_cast<u32>(written) < room ? static_cast<u32>(written) : room - 1;
}

// Matches whole names, case included. Null or unknown text gives -1, which makes Choose_Answer
// move on to the dialog.
int Parse_Assertion_Answer(const char* text) noexcept
{
    if (!text)
        return -1;
    static const struct {
        const char* m_name;
        int m_answer;
    } names[] = {
        {"fail", Assertion_Answer_Fail},
        {"break", Assertion_Answer_Break},
        {"ignore", Assertion_Answer_Ignore_Now},
        {"ignore_always", Assertion_Answer_Ignore_Always},
    };
    for (const auto& n : names)
        if (std::strcmp(text, n.m_name) == 0)
            return n.m_answer;
    return -1;
}

namespace {

constexpr u32 Registry_Buckets = 50;

using Line_Map = Id_Hash_Map<u8>;
using File_Map = Id_Hash_Map<Line_Map*>;

// Recursive: growing a bucket may itself assert (out of memory) while the lock is held.
std::recursive_mutex& Registry_Lock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex; // outlives every static destructor
    return *lock;
}

// Maps a file key to a line map that the registry owns. It is null until the first Is_Ignored
// call, and again once the exit handler has run.
File_Map* g_ignored_assertions = nullptr;

void Destroy_Ignored_Assertions()
{
    std::lock_guard<std::recursive_mutex> guard(Registry_Lock());
    if (!g_ignored_assertions)
        return;
    g_ignored_assertions->For_Each([](File_Map::Entry& e) { delete e.m_value; });
    delete g_ignored_assertions;
    // Nulled so that an assertion failing later during exit builds a new registry instead of
    // reading freed memory.
    g_ignored_assertions = nullptr;
}

// Keyed by the address of the file text, as every assertion of one source file passes the same one.
u32 File_Key(const char* file) noexcept
{
    return static_cast<u32>(reinterpret_cast<std::uintptr_t>(file));
}

bool Is_Ignored(const char* file, int line)
{
    std::lock_guard<std::recursive_mutex> guard(Registry_Lock());
    if (!g_ignored_assertions) {
        g_ignored_assertions = new File_Map(Registry_Buckets);
        std::atexit(Destroy_Ignored_Assertions);
    }
    Line_Map* const* lines = g_ignored_assertions->Find(File_Key(file));
    // Only the presence of the line counts, not the value stored with it.
    return lines && (*lines)->Find(static_cast<u32>(line));
}

void Ignore_Always(const char* file, int line)
{
    std::lock_guard<std::recursive_mutex> guard(Registry_Lock());
    // Is_Ignored has already created the registry for this same failure, so null here means that
    // the exit handler has destroyed it since.
    if (!g_ignored_assertions)
        return;
    Line_Map*& lines = g_ignored_assertions->Insert(File_Key(file), nullptr);
    if (!lines)
        lines = new Line_Map(Registry_Buckets);
    lines->Insert(static_cast<u32>(line), 0) = 1;
}

std::mutex g_override_lock;
Assertion_Answer_Override g_override = nullptr;
void* g_override_context = nullptr;

std::atomic<Assertion_Report_Sink> g_report_sink{nullptr};

int Choose_Answer(const char* report)
{
    Assertion_Answer_Override override;
    void* context;
    {
        // The function and its context are copied as a pair under the lock, but called after it is
        // released, so an override may itself install another one without deadlock. A replaced
        // override can therefore still be running, and its context must outlive that call.
        std::lock_guard<std::mutex> guard(g_override_lock);
        override = g_override;
        context = g_override_context;
    }
    if (override)
        return override(report, context);
    const int preset = Parse_Assertion_Answer(std::getenv("TESSERY_ASSERT_ANSWER"));
    if (preset >= 0)
        return preset;
    return Show_Assertion_Dialog(report);
}

void Write_All(std::FILE* out, const char* first, const char* report, const char* last)
{
    // One locked stream: reports of threads failing together never interleave.
    flockfile(out);
    std::fputs(first, out);
    std::fputs(report, out);
    std::fputs(last, out);
    std::fflush(out);
    funlockfile(out);
}

} // namespace

void Set_Assertion_Report_Sink(Assertion_Report_Sink sink) noexcept
{
    g_report_sink.store(sink);
}

void Set_Assertion_Answer_Override(Assertion_Answer_Override override, void* context) noexcept
{
    std::lock_guard<std::mutex> guard(g_override_lock);
    g_override = override;
    g_override_context = context;
}

bool Handle_Assertion_Failure(const char* file, int line, const char* expr, const char* message)
{
    if (Is_Ignored(file, line))
        return true;

    // The registry goes by address, so the pointer is kept as it was passed. Storing the address
    // of the substituted "" would not match the next Is_Ignored call, which again gets null.
    const char* const file_key = file;
    if (!file)
        file = "";
    if (!expr)
        expr = "";
    if (!message)
        message = "";

    // Each failure has a buffer of its own; without memory the report is shortened, not skipped.
    char fallback[1024];
    char* storage = static_cast<char*>(Aligned_Alloc(Report_Buffer::Full_Size));
    Report_Buffer report = storage ? Report_Buffer(storage, Report_Buffer::Full_Size)
                                   : Report_Buffer(fallback, sizeof fallback);

    report.Append_Format("File: %s\nLine: %i\nExpr: '%s'\nMessage: '%s'\nStack trace:\n", file, line, expr, message);
    Capture_Stack_Trace(report);
    report.Append_Format("Brief: %s(%i) Expr: '%s'\nMessage: '%s'\n", file, line, expr, message);

    Write_All(stdout, "******** Assert failed: ********\n", report.Text(), "");
    // Asked once for the output: the -1 case below uses the same result to avoid writing the
    // report to stderr twice.
    const bool debugger = Is_Debugger_Attached();
    if (debugger)
        Write_All(stderr, "Assertion!\n", report.Text(), "\n");

    bool go_on = false;
    switch (Choose_Answer(report.Text())) {
    case Assertion_Answer_Break:
        // Without a debugger the trap would end the process; go on as "Ignore now" instead.
        if (Is_Debugger_Attached())
            Break_Into_Debugger();
        go_on = true;
        break;
    case Assertion_Answer_Ignore_Now:
        go_on = true;
        break;
    case Assertion_Answer_Ignore_Always:
        Ignore_Always(file_key, line);
        go_on = true;
        break;
    case -1:
        // No display to ask on: the report goes to the log and the error stream, and the answer
        // is "Fail".
        if (const Assertion_Report_Sink sink = g_report_sink.load())
            sink(report.Text());
        if (!debugger)
            Write_All(stderr, "Assertion failure (no dialog available):\n", report.Text(), "");
        break;
    // "Fail", like any answer not listed above, leaves go_on false.
    default:
        break;
    }

    // storage is null when the fallback buffer was used, and freeing null does nothing.
    Aligned_Free(storage);
    return go_on;
}

} // namespace JQZ_ORVO
