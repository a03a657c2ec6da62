// Formats the sound layer's log lines and hands them to the sink.
#include "Sound_Log.h"

#include "Core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace JQZ_Sound_AL {

namespace {

void Engine_Log_Sink(int level, const char* line)
{
    // The loader thread logs too; the channel is process-wide, so a line may rarely take
    // another thread's channel, never its text.
    JQZ_Core_Dec_2005::Select_Log_Channel(level);
    JQZ_Core_Dec_2005::Log_Printf("%s", line);
}

// Written from the main thread, read by the loader thread too.
std::atomic<Sound_Log_Sink> g_sound_log_sink{&Engine_Log_Sink};

} // namespace

Sound_Log_Sink Set_Sound_Log_Sink(Sound_Log_Sink sink)
{
    Sound_Log_Sink previous = g_sound_log_sink.exchange(sink ? sink : &Engine_Log_Sink);
    return previous == &Engine_Log_Sink ? nullptr : previous;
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
