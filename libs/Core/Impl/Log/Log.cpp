// Log_Printf: formatting, the time prefix and delivery to the listener slots under one lock.
#include "Core/Log.h"

#include "Core/Log_Listeners.h"
#include "Core/Timer.h"
#include "Exceptions/Assert.h"
#include "Exceptions/Assertion_Report.h"
#include "Mem/Aligned_Alloc.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace JQZ_Core_Dec_2005 {

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

bool g_log_normal_enabled = true;
bool g_log_warning_enabled = true;
bool g_log_error_enabled = true;

namespace {

constexpr u32 Prefix_Size = 16;

// Shared with listeners that log: the lock is recursive, so such a listener re-enters instead of
// deadlocking. Slots are read and changed under it, so a listener is never released mid-write.
struct Log_State {
    std::recursive_mutex m_lock;
    Ref_Ptr<Log_Listener> m_slots[Log_Listener_Slots];
    bool m_has_time_base = false;
    Timer_Reading m_timer_base = 0;
    Log_Clock m_clock = nullptr;
    double m_clock_base = 0.0;
};

void Log_Assertion_Report(const char* report);

// Never destroyed: static destructors may still log at exit. Once the log is in use, reports of
// assertions that have no dialog to ask reach its listeners too.
Log_State& State()
{
    static Log_State* state = [] {
        Log_State* created = new Log_State;
        JQZ_ORVO::Set_Assertion_Report_Sink(&Log_Assertion_Report);
        return created;
    }();
    return *state;
}

// A plain choice that other threads may overtake, as documented; atomic only to be well-defined.
std::atomic<s32> g_log_channel{Log_Channel_Normal};

s32 Milliseconds_Since_Base(Log_State& state)
{
    float seconds;
    if (state.m_clock) {
        const double now = state.m_clock();
        if (!state.m_has_time_base) {
            state.m_clock_base = now;
            state.m_has_time_base = true;
        }
        seconds = static_cast<float>(now - state.m_clock_base);
    } else {
        const Timer_Reading now = Read_Timer();
        if (!state.m_has_time_base) {
            state.m_timer_base = now;
            state.m_has_time_base = true;
        }
        seconds = Timer_Seconds_Between(now, state.m_timer_base);
    }
    const float ms = seconds * 1000.0f;
    if (ms >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (ms <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<s32>(ms);
}

void Deliver(Log_State& state, const char* line)
{
    const s32 channel = g_log_channel.load(std::memory_order_relaxed);
    for (u32 i = 0; i < Log_Listener_Slots; ++i) {
        // Held for the call: a listener may clear its own slot while it writes.
        const Ref_Ptr<Log_Listener> listener = state.m_slots[i];
        if (listener)
            listener->Write(channel, line);
    }
}

// One error line per report line, so a long report never becomes the too-long error line.
void Log_Assertion_Report(const char* report)
{
    // An assertion raised while this thread logs a report is not logged again (no endless loop).
    thread_local bool busy = false;
    if (busy || !report)
        return;
    struct Busy {
        Busy() { busy = true; }
        ~Busy() { busy = false; }
    } guard;
    Select_Log_Channel(Log_Channel_Error);
    while (*report) {
        const char* end = std::strchr(report, '\n');
        const int length = end ? static_cast<int>(end - report) : static_cast<int>(std::strlen(report));
        Log_Printf("%.*s", length, report);
        report += length + (end ? 1 : 0);
    }
}

} // namespace

void Select_Log_Channel(s32 channel) noexcept
{
    g_log_channel.store(channel, std::memory_order_relaxed);
}

s32 Current_Log_Channel() noexcept
{
    return g_log_channel.load(std::memory_order_relaxed);
}

void Log_Printf(const char* format, ...)
{
    Log_State& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.m_lock);

    char prefix[Prefix_Size];
    const int prefix_length = std::snprintf(prefix, sizeof prefix, "%5d: ", Milliseconds_Since_Base(state));

    // The prefix goes first in the same stack buffer; the message keeps its own 10,240 bytes.
    char line[Prefix_Size + Log_Message_Buffer_Size];
    std::memcpy(line, prefix, prefix_length + 1);
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(line + prefix_length, Log_Message_Buffer_Size, format, args);
    va_end(args);

    if (length < 0 || length > static_cast<int>(Log_Message_Buffer_Size)) {
        Deliver(state, Log_Error_Line);
    } else if (length < static_cast<int>(Log_Message_Buffer_Size)) {
        Deliver(state, line);
    } else {
        // Exactly filled: the terminator did not fit, so format once more on the heap.
        const std::size_t size = static_cast<std::size_t>(length) + Prefix_Size + 1;
        char* heap = static_cast<char*>(JQZ_ORVO::Aligned_Alloc(size));
        if (heap) {
            std::memcpy(heap, prefix, prefix_length + 1);
            std::vsnprintf(heap + prefix_length, size - prefix_length, format, again);
            Deliver(state, heap);
            JQZ_ORVO::Aligned_Free(heap);
        } else {
            Deliver(state, "");
        }
    }
    va_end(again);
}

void Set_Log_Listener(u32 slot, Ref_Ptr<Log_Listener> listener)
{
    JQZ_ASSERT(slot < Log_Listener_Slots);
    if (slot >= Log_Listener_Slots)
        return;
    Log_State& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.m_lock);
    state.m_slots[slot] = listener;
}

void Set_Printf_Log_Listener(u32 slot)
{
    Set_Log_Listener(slot, Ref_Ptr<Log_Listener>(new Printf_Log_Listener));
}

void Set_File_Dump_Log_Listener(const char* path, u32 slot)
{
    Set_Log_Listener(slot, Ref_Ptr<Log_Listener>(new File_Log_Listener(path)));
}

void Set_Log_Clock(Log_Clock clock) noexcept
{
    Log_State& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.m_lock);
    state.m_clock = clock;
    state.m_has_time_base = false;
}

} // namespace JQZ_Core_Dec_2005
