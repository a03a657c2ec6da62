// Network_Synchronizer_Owner: each side tells the other the id it reached; the peer's message may
// come before this side starts, so early ids are kept (a few; more are dropped with a warning).
#include "Network/Network_Synchronizer.h"

#include "Core/Log.h"
#include "Network/Online_Matching.h"

Network_Synchronizer_Owner::Network_Synchronizer_Owner(JQZ_ORVO::u32 id_base)
    : Network_Synchronizer_Owner(id_base, Get_System_Event_Manager())
{
}

Network_Synchronizer_Owner::Network_Synchronizer_Owner(JQZ_ORVO::u32 id_base, Event_Manager* system_events)
    : Event_Handler(system_events), m_events(system_events), m_id_base(id_base)
{
}

Network_Synchronizer_Owner::~Network_Synchronizer_Owner() = default;

bool Network_Synchronizer_Owner::Peer_Needed() const
{
    const Online_Matching* matching = Get_Online_Matching();
    return matching != nullptr && matching->Get_Current_Player_Cnt() > 1;
}

void Network_Synchronizer_Owner::Synchronize(JQZ_ORVO::u32 n, JQZ_ORVO::s32 value, JQZ_ORVO::s32 limit)
{
    m_sync_id = m_id_base + n;
    m_started = true;
    m_peer_arrived = false;
    m_time = 0.0f;
    for (int i = 0; i < m_early_count; ++i)
        if (m_early[i] == m_sync_id) {
            m_peer_arrived = true;
            m_early[i] = m_early[--m_early_count];
            break;
        }
    if (Peer_Needed() && m_events != nullptr) {
        Synchronizer_Event event = {m_sync_id, value, limit, {0, 0}};
        m_events->Post(Event_Ids::synchronizer, &event, sizeof(event), Event_Post_Send);
    }
}

bool Network_Synchronizer_Owner::Poll()
{
    if (!m_started || (Peer_Needed() && !m_peer_arrived))
        return false;
    m_started = false;
    On_Synchronized(m_sync_id);
    return true;
}

void Network_Synchronizer_Owner::On_Event(const Synchronizer_Event* payload)
{
    // Other owners' ids arrive here too: only this owner's range counts.
    const JQZ_ORVO::u32 id = payload->m_sync_id;
    if (id < m_id_base || id - m_id_base >= Max_Early)
        return;
    if (m_started && id == m_sync_id) {
        m_peer_arrived = true;
        return;
    }
    for (int i = 0; i < m_early_count; ++i)
        if (m_early[i] == id)
            return;
    if (m_early_count == Max_Early) {
        JQZ_LOG_WARNING("Network_Synchronizer: too many early sync ids, %u dropped", id);
        return;
    }
    m_early[m_early_count++] = id;
}
