// Event_Link: what an event manager needs of the co-op session, owned by Events so that the
// network layer depends on events and not the other way round.
#pragma once

#include "Base/Types.h"

class Event_Manager;

/// The route between an event manager and the co-op peer. The network layer implements it; a
/// manager without a link is a lone machine's (the host, never in a two-player game).
class Event_Link {
public:
    virtual ~Event_Link() = default;

    /// True while an online game of more than one player runs.
    virtual bool Is_Multiplayer() const = 0;
    /// True unless this machine is the client of a running online game.
    virtual bool Is_Host() const = 0;
    /// True only while an online game that the other machine hosts is running.
    virtual bool Is_Client() const = 0;
    /// Whether there is a network to send through at all.
    virtual bool Can_Send() const = 0;
    /// Sends size bytes as a message of the listener id nlid; false when not sent.
    virtual bool Send(JQZ_ORVO::u32 nlid, const void* data, JQZ_ORVO::u32 size, bool reliable) = 0;
    /// The manager that receives the peer's messages (Event_Manager::On_Network_Message); the
    /// manager sets itself while it lives, and null when it goes.
    virtual void Set_Receiver(Event_Manager* manager) = 0;
};
