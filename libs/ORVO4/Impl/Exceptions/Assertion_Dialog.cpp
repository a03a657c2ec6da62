// The assertion dialog's buttons, and the hook through which a platform layer shows it.
#include "Exceptions/Assertion_Report.h"

#include <atomic>

namespace JQZ_ORVO {

// Builds the list of answers an assertion dialog offers and passes a report to whichever hook is
// installed. The hook lives in one atomic pointer, so threads can set, read and call it without a
// lock. With no hook set the result is -1, which the failure handler treats as having no dialog.
u32 Assertion_Dialog_Buttons(bool debugger_attached, Assertion_Dialog_Button (&out)[5]) noexcept
{
    u32 count = 0;
    out[count++] = {Assertion_Answer_Copy_To_Clipboard, "Copy to clipboard "};
    out[count++] = {Assertion_Answer_Ignore_Always, "Ignore always "};
    out[count++] = {Assertion_Answer_Ignore_Now, "Ignore now"};
    // Four entries of out are filled without a debugger and five with one; the count returned
    // tells the caller where to stop.
    if (debugger_attached)
        out[count++] = {Assertion_Answer_Break, "Break "};
    out[count++] = {Assertion_Answer_Fail, "Fail"};
    return count;
}

namespace {

std::atomic<Assertion_Dialog_Hook> g_dialog_hook{nullptr};

} // namespace

void Set_Assertion_Dialog_Hook(Assertion_Dialog_Hook hook) noexcept
{
    g_dialog_hook.store(hook);
}

Assertion_Dialog_Hook Get_Assertion_Dialog_Hook() noexcept
{
    return g_dialog_hook.load();
}

int Show_Assertion_Dialog(const char* report)
{
    // Loaded once, so the pointer tested is the pointer called even if another thread changes the
    // hook in between.
    const Assertion_Dialog_Hook hook = g_dialog_hook.load();
    return hook ? hook(report) : -1;
}

} // namespace JQZ_ORVO
