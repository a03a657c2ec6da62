// Whether a debugger watches the process, and breaking into it.
#pragma once

namespace JQZ_ORVO {

/// True while a tracer (debugger) is attached to the process.
bool Is_Debugger_Attached() noexcept;

/// Stops in the attached debugger (SIGTRAP); only call it while one is attached.
void Break_Into_Debugger() noexcept;

} // namespace JQZ_ORVO
