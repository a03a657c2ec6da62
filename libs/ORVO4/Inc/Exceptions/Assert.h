// The engine's assertion entry point and the macros that call it.
#pragma once

namespace JQZ_ORVO {

/// Reports a failed assertion (console, debugger, dialog). Returns true when the program is to
/// go on past it; otherwise throws Assertion. expr is the condition's text followed by ". ".
bool Report_Assertion(const char* file, int line, const char* expr, const char* message);

} // namespace JQZ_ORVO

/// Programming errors only: untrusted input is checked and reported, never asserted.
#define JQZ_ASSERT(cond) \
    ((cond) ? (void)0 : (void)::JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, #cond ". ", nullptr))

#define JQZ_ASSERT_MSG(cond, msg) \
    ((cond) ? (void)0 : (void)::JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, #cond ". ", (msg)))
