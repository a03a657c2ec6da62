// Log_Capture: a test listener that keeps logged lines for assertions, and its scoped installer.
#pragma once

#include "Base/Types.h"
#include "Containers/Non_Copyable.h"
#include "Containers/Ref_Counted.h"
#include "Core/Log.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace JQZ_Core_Dec_2005 {

/// One captured line and the channel it came on.
struct Captured_Log_Line {
    JQZ_ORVO::s32 m_channel;
    std::string m_text;

    bool operator==(const Captured_Log_Line&) const = default;
};

/// What a Log_Capture removes from each line before keeping it (flags, combined with |).
enum Log_Capture_Flags : JQZ_ORVO::u32 {
    Log_Capture_Keep_Lines = 0,           // every line as logged
    Log_Capture_Strip_Time = 1u << 0,     // the "%5d: " milliseconds prefix
    Log_Capture_Strip_Newlines = 1u << 1, // newlines at the end of the line
};

/// Keeps every line it receives; safe to query while other threads log.
class Log_Capture : public Log_Listener {
public:
    /// Captures with the given Log_Capture_Flags.
    explicit Log_Capture(JQZ_ORVO::u32 flags = Log_Capture_Keep_Lines) : m_flags(flags) {}

    /// Keeps line (trimmed as the flags say) with its channel.
    void Write(JQZ_ORVO::s32 channel, const char* line) override
    {
        const char* begin = line;
        if (m_flags & Log_Capture_Strip_Time)
            begin = After_Time_Prefix(line);
        std::size_t length = std::strlen(begin);
        if (m_flags & Log_Capture_Strip_Newlines)
            while (length > 0 && begin[length - 1] == '\n')
                --length;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back({channel, std::string(begin, length)});
    }

    /// Every captured line, oldest first.
    std::vector<Captured_Log_Line> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    /// The texts of every captured line, oldest first.
    std::vector<std::string> Texts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> texts;
        for (const Captured_Log_Line& l : m_lines)
            texts.push_back(l.m_text);
        return texts;
    }
    /// The texts of the lines on channel, oldest first.
    std::vector<std::string> Texts_Of(JQZ_ORVO::s32 channel) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> texts;
        for (const Captured_Log_Line& l : m_lines)
            if (l.m_channel == channel)
                texts.push_back(l.m_text);
        return texts;
    }
    /// The lines whose text contains part, oldest first.
    std::vector<Captured_Log_Line> Find(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Captured_Log_Line> found;
        for (const Captured_Log_Line& l : m_lines)
            if (l.m_text.find(part) != std::string::npos)
                found.push_back(l);
        return found;
    }
    /// Number of lines, on any channel, whose text contains part.
    int Count(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const Captured_Log_Line& l : m_lines)
            n += l.m_text.find(part) != std::string::npos;
        return n;
    }
    /// Number of lines on channel whose text contains part.
    int Count(JQZ_ORVO::s32 channel, const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const Captured_Log_Line& l : m_lines)
            n += l.m_channel == channel && l.m_text.find(part) != std::string::npos;
        return n;
    }
    /// True when a line on any channel contains part.
    bool Contains(const std::string& part) const { return Count(part) > 0; }
    /// True when a line on channel contains part.
    bool Contains(JQZ_ORVO::s32 channel, const std::string& part) const { return Count(channel, part) > 0; }
    /// True when a line's whole text is text.
    bool Has_Line(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Captured_Log_Line& l : m_lines)
            if (l.m_text == text)
                return true;
        return false;
    }
    /// Forgets every line captured so far.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

    /// The rest of line after its "%5d: " time prefix; all of line when it has none (as
    /// Log_Error_Line arrives).
    static const char* After_Time_Prefix(const char* line)
    {
        const char* p = line;
        while (*p == ' ')
            ++p;
        if (*p == '-')
            ++p;
        const char* digits = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (p == digits || p[0] != ':' || p[1] != ' ')
            return line;
        return p + 2;
    }

private:
    const JQZ_ORVO::u32 m_flags;
    mutable std::mutex m_mutex;
    std::vector<Captured_Log_Line> m_lines;
};

/// Installs a new Log_Capture in a listener slot for its lifetime and empties the slot at the end.
class Scoped_Log_Capture : JQZ_ORVO::Non_Copyable {
public:
    /// Captures slot (0 to 9) with the given Log_Capture_Flags.
    explicit Scoped_Log_Capture(JQZ_ORVO::u32 slot, JQZ_ORVO::u32 flags = Log_Capture_Keep_Lines)
        : m_slot(slot), m_capture(new Log_Capture(flags))
    {
        Set_Log_Listener(m_slot, m_capture);
    }
    ~Scoped_Log_Capture() { Set_Log_Listener(m_slot, JQZ_ORVO::Ref_Ptr<Log_Listener>()); }

    /// The capture installed.
    Log_Capture& operator*() const { return *m_capture; }
    /// Calls on the capture installed.
    Log_Capture* operator->() const { return m_capture.Get(); }

private:
    JQZ_ORVO::u32 m_slot;
    JQZ_ORVO::Ref_Ptr<Log_Capture> m_capture;
};

} // namespace JQZ_Core_Dec_2005
