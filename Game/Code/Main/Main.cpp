// The program's entry: the command line as one text, the game run inside the crash guard.
#include "Exceptions/Debugger.h"
#include "Main/Crash_Guard.h"
#include "Main/Run_Game.h"
#include "SDL_Platform/SDL_Platform.h"

#include <string>

int main(int argc, char** argv)
{
    // The runner takes the command line as one text of words separated by single spaces.
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            command_line += ' ';
        command_line += argv[i];
    }
    // Failed assertions ask in a message box where a display exists.
    vzn::Install_Assertion_Dialog();
    // Under a debugger the fault reaches the debugger instead of the guard.
    if (!JQZ_ORVO::Is_Debugger_Attached())
        Install_Crash_Guard();
    return Run_Game(nullptr, nullptr, command_line.c_str(), 1);
}
