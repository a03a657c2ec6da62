// Network_Synchronizer_Owner: agrees with the co-op peer that both machines reached a point.
#pragma once

#include "Base/Types.h"
#include "Events/Event_Handler.h"
#include "Events/Event_Ids.h"

/// Payload of the synchronizer event (20 bytes).
struct Synchronizer_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::synchronizer;
    JQZ_ORVO::u32 m_sync_id;
    JQZ_ORVO::s32 m_value;
    JQZ_ORVO::s32 m_limit;
    JQZ_ORVO::u32 m_reserved[2];
};
static_assert(sizeof(Synchronizer_Event) == 20, "synchronizer payload");

/// Owns the sync ids id base + n. A synchronization completes when this machine has started it
/// and, in an online game of two players, the peer has too; Poll then reports it once through
/// On_Synchronized. Outside such a game it completes at the next Poll.
class Network_Synchronizer_Owner : public Event_Handler<Synchronizer_Event, &Get_System_Event_Manager> {
public:
    explicit Network_Synchronizer_Owner(JQZ_ORVO::u32 id_base);
    /// With a given system event manager (a second machine's in loopback tests).
    Network_Synchronizer_Owner(JQZ_ORVO::u32 id_base, Event_Manager* system_events);
    ~Network_Synchronizer_Owner() override;

    /// Starts agreeing on sync id base + n (replacing any synchronization not yet reported).
    void Synchronize(JQZ_ORVO::u32 n, JQZ_ORVO::s32 value, JQZ_ORVO::s32 limit);
    /// Reports a completed synchronization; true when it did.
    bool Poll();
    /// Seconds between the start and the completion of the last synchronization (in polls of
    /// the caller's steps, counted by Add_Time).
    float Get_Synchronized_Time() const { return m_time; }
    void Add_Time(float dt) { m_time += m_started ? dt : 0.0f; }

    void On_Event(const Synchronizer_Event* payload) override;

protected:
    /// Called once when the synchronization of sync_id completes.
    virtual void On_Synchronized(JQZ_ORVO::u32 sync_id) = 0;

private:
    static constexpr int Max_Early = 8;

    bool Peer_Needed() const;

    Event_Manager* m_events;
    JQZ_ORVO::u32 m_id_base;
    JQZ_ORVO::u32 m_sync_id = 0;
    bool m_started = false;
    bool m_peer_arrived = false;
    float m_time = 0.0f;
    // Ids the peer reached before this machine started them.
    JQZ_ORVO::u32 m_early[Max_Early] = {};
    int m_early_count = 0;
};
