// What a crash report holds beyond its comment, build number, code and backtrace.
#pragma once

/// Has each crash report (SteamAPI_WriteMiniDump), after its own backtrace, add what write puts in
/// its open file (fd); null: nothing more. write must be safe inside a signal handler.
void Online_Set_Crash_Report_Appendix(void (*write)(int fd));
