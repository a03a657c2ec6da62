// The report of a failed assertion: text buffer, stack trace, dialog and the ignore registry.
#pragma once

#include "Base/Types.h"

namespace JQZ_ORVO {

/// A text buffer that never overflows: an append that does not fit is cut and terminated.
class Report_Buffer {
public:
    /// Size of a full report buffer, terminator included.
    static constexpr u32 Full_Size = 32768;

    /// Writes into storage of size bytes (size >= 1); starts empty.
    Report_Buffer(char* storage, u32 size) noexcept;

    /// Appends text (null appends nothing).
    void Append(const char* text) noexcept;
    /// Appends printf-style text.
    void Append_Format(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));

    /// The text so far, always terminated.
    const char* Text() const noexcept { return m_storage; }
    /// Characters held, at most size - 1.
    u32 Length() const noexcept { return m_length; }

private:
    char* m_storage;
    u32 m_size;
    u32 m_length;
};

/// The dialog's answers; Copy_To_Clipboard never leaves the dialog.
enum Assertion_Answer : int {
    Assertion_Answer_Fail = 0,
    Assertion_Answer_Break = 1,
    Assertion_Answer_Ignore_Now = 2,
    Assertion_Answer_Ignore_Always = 3,
    Assertion_Answer_Copy_To_Clipboard = 4,
};

/// One button of the assertion dialog.
struct Assertion_Dialog_Button {
    Assertion_Answer m_answer;
    const char* m_label;
};

/// Fills out with the dialog's buttons from left to right ("Break " only with a debugger
/// attached); returns their count.
u32 Assertion_Dialog_Buttons(bool debugger_attached, Assertion_Dialog_Button (&out)[5]) noexcept;

/// Reports a failure unless (file address, line) was ignored always: standard output, debugger
/// output, then the answer. True when the program is to go on past the assertion.
bool Handle_Assertion_Failure(const char* file, int line, const char* expr, const char* message);

/// Shows report in a modal dialog with the buttons of Assertion_Dialog_Buttons: 0 to 3 as chosen
/// (0 also when cancelled), -1 when it cannot be shown (no display).
using Assertion_Dialog_Hook = int (*)(const char* report);

/// Installs the dialog (null removes it). The platform layer that can show one installs it at
/// start-up; without one every report is answered as where no display exists.
void Set_Assertion_Dialog_Hook(Assertion_Dialog_Hook hook) noexcept;

/// The dialog installed, or null.
Assertion_Dialog_Hook Get_Assertion_Dialog_Hook() noexcept;

/// The modal dialog showing report through the installed hook: 0 to 3 as chosen (0 also when
/// cancelled), -1 when there is no hook or it cannot be shown (no display).
int Show_Assertion_Dialog(const char* report);

/// Appends the calling thread's stack, one "  [0x...] symbol +offset" line per frame (at most 32).
void Capture_Stack_Trace(Report_Buffer& report);

/// The answer named by a TESSERY_ASSERT_ANSWER value (fail, break, ignore, ignore_always);
/// -1 for null or any other text.
int Parse_Assertion_Answer(const char* text) noexcept;

/// Answers in place of the dialog (for tests): gets the report and returns an Assertion_Answer.
using Assertion_Answer_Override = int (*)(const char* report, void* context);

/// Installs an override (null removes it); it wins over TESSERY_ASSERT_ANSWER and the dialog.
void Set_Assertion_Answer_Override(Assertion_Answer_Override override, void* context) noexcept;

/// Receives the report of an assertion that found no dialog to ask (no display); the log
/// installs one so such reports reach its listeners.
using Assertion_Report_Sink = void (*)(const char* report);

/// Installs the sink for reports without a dialog (null removes it).
void Set_Assertion_Report_Sink(Assertion_Report_Sink sink) noexcept;

} // namespace JQZ_ORVO
