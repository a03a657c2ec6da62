// The assertion dialog as an SDL message box; "Copy to clipboard " keeps it open.
#include "SDL_Platform/SDL_Platform.h"

#include "Exceptions/Assertion_Report.h"
#include "Exceptions/Debugger.h"

namespace vzn {

using namespace JQZ_ORVO;

namespace {

void Copy_To_Clipboard(const char* report)
{
    // The clipboard needs the video subsystem; it stays up so the clipboard keeps its owner.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    SDL_SetClipboardText(report);
}

} // namespace

void Install_Assertion_Dialog()
{
    Set_Assertion_Dialog_Hook(&Show_SDL_Assertion_Dialog);
}

int Show_SDL_Assertion_Dialog(const char* report)
{
    Assertion_Dialog_Button buttons[5];
    const u32 count = Assertion_Dialog_Buttons(Is_Debugger_Attached(), buttons);
    SDL_MessageBoxButtonData data[5];
    for (u32 i = 0; i < count; ++i) {
        const bool is_fail = buttons[i].m_answer == Assertion_Answer_Fail;
        data[i].flags = is_fail ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0;
        data[i].buttonid = buttons[i].m_answer;
        data[i].text = buttons[i].m_label;
    }
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = nullptr;
    box.title = "Assertion failure";
    box.message = report;
    box.numbuttons = static_cast<int>(count);
    box.buttons = data;

    for (;;) {
        int chosen = -1;
        if (SDL_ShowMessageBox(&box, &chosen) != 0)
            return -1;
        if (chosen == Assertion_Answer_Copy_To_Clipboard) {
            Copy_To_Clipboard(report);
            continue;
        }
        // Closing the box without a button is the cancel command: "Fail".
        return chosen >= Assertion_Answer_Fail && chosen <= Assertion_Answer_Ignore_Always ? chosen : 0;
    }
}

} // namespace vzn
