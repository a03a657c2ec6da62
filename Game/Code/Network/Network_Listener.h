// Network_Listener: base of the objects that receive the peer's messages under a listener id.
#pragma once

#include "Base/Types.h"
#include "Containers/Non_Copyable.h"

class Network;

/// Registers with a network while it lives. The listener id (NLID) is the message type it accepts.
class Network_Listener : private JQZ_ORVO::Non_Copyable {
public:
    /// Registers with the given network, or with the game's network when none is given (and none
    /// when no network exists).
    explicit Network_Listener(JQZ_ORVO::u32 nlid, Network* network = nullptr);
    /// Unregisters from the network it registered with.
    virtual ~Network_Listener();

    /// Called for every message the network receives: type, payload, payload size in bytes.
    virtual void Receive(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size) = 0;

    /// The listener id given at construction.
    JQZ_ORVO::u32 Get_NLID() const { return m_nlid; }
    /// The network this listener is registered with, or null.
    Network* Get_Listener_Network() const { return m_network; }

private:
    JQZ_ORVO::u32 m_nlid;
    Network* m_network;
};
