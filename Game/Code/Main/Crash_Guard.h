// The crash guard around the game: fatal signals and escaping exceptions write a crash report.
#pragma once

#include "Base/Types.h"

/// Writes the crash report (comment: build text and system information; build number 113); returns 1.
int Write_Crash_Minidump(JQZ_ORVO::u32 error_code, void* exception_info);

/// Installs the guard: fatal signals (on an alternate stack) and uncaught exceptions write the crash
/// report, with every thread's stack (the crashed thread's first), and end the process with exit
/// code -1 (255).
void Install_Crash_Guard();

/// The comment the crash report carries, formatted into out (at most 2047 characters kept).
void Format_Crash_Comment(char (&out)[2048]);
/// The same with system_info in place of the system-information report.
void Format_Crash_Comment(char (&out)[2048], const char* system_info);
