// Network: the interface through which the game talks to its co-op peer, and its global instance.
#pragma once

#include "Base/Types.h"

class Network_Listener;

/// Carries messages between the two machines of a co-op game. Messages are [u32 type][payload];
/// every registered listener receives every message and filters by type itself.
class Network {
public:
    virtual ~Network() = default;

    /// Registers a receiver; returns the new number of listeners.
    virtual JQZ_ORVO::u32 Add_Listener(Network_Listener* listener) = 0;
    /// Unregisters a receiver (nothing when it is not registered).
    virtual void Remove_Listener(Network_Listener* listener) = 0;
    /// The receive pass: hands every waiting message to the listeners.
    virtual void Update(float dt) = 0;
    /// The serializers' per-frame pass.
    virtual void Update_Serializers(float dt) = 0;
    /// Sends size bytes of data as a message of the type (a listener id); false when not sent.
    virtual bool Send(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size, bool reliable) = 0;
    /// True unless this machine is the client of a running online game (so a lone machine hosts).
    virtual bool Is_Host() const = 0;
    /// True only while an online game that the other machine hosts is running.
    virtual bool Is_Client() const = 0;
};

/// The game's network object, or null when none exists.
Network* Get_Network();
/// True unless this machine is the client of a running online game (also without a network object).
bool Is_Network_Host();
