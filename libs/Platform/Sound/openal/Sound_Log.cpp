// Formats the sound layer's log lines and hands them to the sink.
#include "Sound_Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace JQZ_Sound_AL {

namespace {

void Stderr_Sink(int level, const char* line)
{
    std::fprintf(stderr, "[sound %d] %s\n", level, line);
}

// Written from the main thread, read by the loader thread too.
std::atomic<Sound_Log_Sink> g_sound_log_sink{&Stderr_Sink};

} // namespace

Sound_Log_Sink Set_Sound_Log_Sink(Sound_Log_Sink sink)
{
    Sound_Log_Sink previous = g_sound_log_sink.exchange(sink ? sink : &Stderr_Sink);
    return previous == &Stderr_Sink ? nullptr : previous;
}

void Sound_Log(int level, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    g_sound_log_sink.load()(level, line);
}

} // namespace JQZ_Sound_AL
