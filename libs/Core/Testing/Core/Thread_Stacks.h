// Every thread's stack of a program a test started, taken before a hung run is killed: the one
// piece of evidence that says where it waited.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

namespace Testing {

/// The most the debugger may take: gdb printed the running game's 17 stacks in 5 s on an idle
/// machine (most of it reading symbols), and a test that waits for the stacks must still end inside
/// its time-out (see Program_Run.h); past it the program's crash guard gives them instead.
inline constexpr std::chrono::milliseconds Stacks_Time_Out{30000};

/// The debugger that takes the stacks, when one is installed here ("" otherwise): gdb on the PATH.
std::string Stack_Debugger();

/// Every thread's backtrace of the running (or stopped) process pid, as the debugger prints it in
/// batch mode, also written to save_path (when not empty). False, with why in text, when no
/// debugger is installed, it could not attach (ptrace refused it: it then prints no frame), or it
/// did not finish within Stacks_Time_Out (it is then killed, and the program is left as it was).
bool Take_Thread_Stacks(pid_t pid, const std::string& save_path, std::string& text);

} // namespace Testing
