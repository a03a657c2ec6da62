// Link_Faults: a seeded generator decides each packet's fate; held packets wait in due order.
#include "Link_Faults.h"

#include <algorithm>

using namespace JQZ_ORVO;

Link_Faults::Link_Faults() : Link_Faults(Settings()) {}

Link_Faults::Link_Faults(const Settings& settings) : m_settings(settings), m_state(settings.m_seed)
{
    m_settings.m_loss_percent = std::min<u32>(m_settings.m_loss_percent, 100);
    m_settings.m_reorder_percent = std::min<u32>(m_settings.m_reorder_percent, 100);
}

bool Link_Faults::Is_Active() const
{
    return m_settings.m_loss_percent > 0 || m_settings.m_delay_ms > 0 || m_settings.m_reorder_percent > 0;
}

u32 Link_Faults::Roll()
{
    m_state = m_state * 214013u + 2531011u;
    return ((m_state >> 16) & 0x7FFFu) % 100u;
}

bool Link_Faults::Decide(bool reliable, u64 now_ms, u64& due)
{
    if (!reliable && Roll() < m_settings.m_loss_percent)
        return false;
    due = now_ms + m_settings.m_delay_ms;
    if (reliable) {
        // Never before an earlier reliable packet: their order is part of the promise.
        due = std::max(due, m_last_reliable_due);
        m_last_reliable_due = due;
    } else if (Roll() < m_settings.m_reorder_percent) {
        // Long enough for the next few packets to overtake it.
        due += m_settings.m_delay_ms + 50;
    }
    return true;
}
