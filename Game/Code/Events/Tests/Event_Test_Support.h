// Helpers of the game tests: a recording event listener and payload bytes.
#pragma once

#include "Events/Event_Listener.h"

#include <cstring>
#include <functional>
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

/// The bytes of a u32 payload value.
inline std::vector<JQZ_ORVO::u8> Bytes_Of(JQZ_ORVO::u32 value)
{
    std::vector<JQZ_ORVO::u8> b(4);
    std::memcpy(b.data(), &value, 4);
    return b;
}
