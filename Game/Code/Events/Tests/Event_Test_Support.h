// Helpers of the game tests: a recording event listener and a capture of log lines.
#pragma once

#include "Core/Log.h"
#include "Events/Event_Listener.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

/// One delivered event as a listener saw it.
struct Delivery {
    const void* m_listener;
    JQZ_ORVO::u32 m_id;
    std::vector<JQZ_ORVO::u8> m_payload;

    bool operator==(const Delivery&) const = default;
};

/// A listener of one id that appends what it receives to a shared journal and can run an action
/// inside its delivery.
class Recording_Listener : public Event_Listener {
public:
    Recording_Listener(JQZ_ORVO::u32 id, std::vector<Delivery>& journal) : m_id(id), m_journal(journal) {}

    void Handle_Event(JQZ_ORVO::u32 event_id, const Event_Payload_View& payload) override
    {
        m_journal.push_back({this, event_id, std::vector<JQZ_ORVO::u8>(payload.m_begin, payload.m_end)});
        if (m_action) {
            auto action = m_action;
            action();
        }
    }
    JQZ_ORVO::u32 Get_Event_Id() const override { return m_id; }

    JQZ_ORVO::u32 m_id;
    std::vector<Delivery>& m_journal;
    std::function<void()> m_action;
};

/// Collects the log lines of its lifetime (in the last listener slot).
class Log_Capture {
public:
    struct Line {
        JQZ_ORVO::s32 m_channel;
        std::string m_text; // without the time prefix
    };

    Log_Capture()
    {
        m_sink = new Sink;
        JQZ_Core_Dec_2005::Set_Log_Listener(slot, JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Log_Listener>(m_sink));
    }
    ~Log_Capture() { JQZ_Core_Dec_2005::Set_Log_Listener(slot, nullptr); }

    /// Lines whose text contains part.
    std::vector<Line> Find(const std::string& part) const
    {
        std::vector<Line> found;
        for (const Line& l : m_sink->m_lines)
            if (l.m_text.find(part) != std::string::npos)
                found.push_back(l);
        return found;
    }
    /// Every captured line.
    const std::vector<Line>& Lines() const { return m_sink->m_lines; }

private:
    static constexpr JQZ_ORVO::u32 slot = JQZ_Core_Dec_2005::Log_Listener_Slots - 1;
    struct Sink : JQZ_Core_Dec_2005::Log_Listener {
        void Write(JQZ_ORVO::s32 channel, const char* line) override
        {
            std::string text = line;
            const std::size_t colon = text.find(": ");
            if (colon != std::string::npos && colon < 8)
                text.erase(0, colon + 2);
            m_lines.push_back({channel, text});
        }
        std::vector<Line> m_lines;
    };
    Sink* m_sink;
};

/// The bytes of a u32 payload value.
inline std::vector<JQZ_ORVO::u8> Bytes_Of(JQZ_ORVO::u32 value)
{
    std::vector<JQZ_ORVO::u8> b(4);
    std::memcpy(b.data(), &value, 4);
    return b;
}
