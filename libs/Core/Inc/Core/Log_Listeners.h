// The standard log listeners: the console and a log file.
#pragma once

#include "Core/Log.h"
#include "String/String.h"

namespace JQZ_Core_Dec_2005 {

/// Prints each line and a newline to the standard output; errors bright red, warnings yellow
/// when the standard output is a terminal.
class Printf_Log_Listener : public Log_Listener {
public:
    /// Decides once whether colours are used (standard output is a terminal).
    Printf_Log_Listener();
    /// Prints line and a newline, coloured by channel.
    void Write(JQZ_ORVO::s32 channel, const char* line) override;

private:
    bool m_colours;
};

/// Appends each line and "\n" to a file, opening and closing it for every line so that the log
/// survives a crash; lines that cannot be written are dropped.
class File_Log_Listener : public Log_Listener {
public:
    /// Logs to the file at path (created when missing, never truncated).
    explicit File_Log_Listener(const char* path);
    /// Appends line and "\n" to the file.
    void Write(JQZ_ORVO::s32 channel, const char* line) override;

private:
    JQZ_ORVO::String m_path;
};

} // namespace JQZ_Core_Dec_2005
