// The console and file log listeners.
#include "Core/Log_Listeners.h"

#include <cstdio>
#include <unistd.h>

namespace JQZ_Core_Dec_2005 {

using JQZ_ORVO::s32;

// Checked once, at construction: escape codes go out only when standard output is a terminal, so
// piped or redirected output stays plain text.
Printf_Log_Listener::Printf_Log_Listener() : m_colours(isatty(STDOUT_FILENO) == 1) {}

void Printf_Log_Listener::Write(s32 channel, const char* line)
{
    const char* colour = nullptr;
    if (m_colours) {
        if (channel == Log_Channel_Error)
            colour = "\x1b[91m"; // bright red
        else if (channel == Log_Channel_Warning)
            colour = "\x1b[93m"; // yellow
    }
    // Holds the stream across the separate writes, so another thread's output cannot land between
    // the colour, the text and the reset.
    flockfile(stdout);
    if (colour)
        std::fputs(colour, stdout);
    std::fputs(line, stdout);
    if (colour)
        std::fputs("\x1b[0m", stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

File_Log_Listener::File_Log_Listener(const char* path) : m_path(path) {}

// Opens and closes the file for each line, so no handle stays open between calls; if neither open
// succeeds, the line is dropped silently.
void File_Log_Listener::Write(s32, const char* line)
{
    std::FILE* file = std::fopen(m_path.C_Str(), "ab");
    if (!file)
        file = std::fopen(m_path.C_Str(), "wb");
    if (!file)
        return;
    std::fputs(line, file);
    std::fputs("\n", file);
    std::fflush(file);
    std::fclose(file);
}

} // namespace JQZ_Core_Dec_2005
