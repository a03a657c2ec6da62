// The sound layer's log seam: lines go to the installed sink, the engine's log by default.
#pragma once

namespace JQZ_Sound_AL {

/// Log levels, as the engine's log channels: 4 error, 5 warning, 0 normal.
enum Sound_Log_Level { SOUND_LOG_ERROR = 4, SOUND_LOG_WARNING = 5, SOUND_LOG_INFO = 0 };

/// Receives each finished line (no newline).
typedef void (*Sound_Log_Sink)(int level, const char* line);

/// Installs the sink (null restores the engine's log); returns the previous one (null for the log).
Sound_Log_Sink Set_Sound_Log_Sink(Sound_Log_Sink sink);

/// Formats one line and hands it to the sink.
void Sound_Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace JQZ_Sound_AL
