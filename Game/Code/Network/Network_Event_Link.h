// Network_Event_Link: an event manager's route to the co-op peer over the network and the
// online session.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Events/Event_Link.h"
#include "Events/Event_Manager.h"
#include "Network/Network_Listener.h"

struct Game_Context;
class Online_Matching;

/// Sends an event manager's messages through a network and hands it every message the network
/// receives (the manager keeps those of its own listener id). Registers with the network while
/// it lives, so create it where the manager used to register: just before the manager.
class Network_Event_Link final : public Event_Link, private Network_Listener {
public:
    /// Over network (default: the current game context's, at construction). The session is
    /// matching's; without one, the online matching of the game context current at construction,
    /// looked up at each use (the game creates its matching after its event managers).
    explicit Network_Event_Link(Network* network = nullptr, Online_Matching* matching = nullptr);

    bool Is_Multiplayer() const override;
    bool Is_Host() const override;
    bool Is_Client() const override;
    bool Can_Send() const override;
    bool Send(JQZ_ORVO::u32 nlid, const void* data, JQZ_ORVO::u32 size, bool reliable) override;
    void Set_Receiver(Event_Manager* manager) override { m_receiver = manager; }

    /// The network this link registered with, or null.
    Network* Get_Link_Network() const { return Get_Listener_Network(); }

private:
    void Receive(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size) override;

    Game_Context* m_context;
    Online_Matching* m_matching;
    Event_Manager* m_receiver = nullptr;
};

/// Holds a manager's link ahead of the manager (see Linked_Event_Manager).
struct Event_Link_Holder {
    Event_Link_Holder(Network* network, Online_Matching* matching) : m_held_link(network, matching) {}
    Network_Event_Link m_held_link;
};

/// An event manager with a link of its own over network and matching (defaults as the link's). The
/// link is a base ahead of the manager: it registers with the network first and goes only after
/// the manager has let go of it.
class Linked_Event_Manager final : private Event_Link_Holder, public Event_Manager {
public:
    explicit Linked_Event_Manager(bool allow_network, Network* network = nullptr, Online_Matching* matching = nullptr);
};

/// Creates a manager into holder (NLID 2 when allow_network, else 1) that owns a link over
/// network and matching (defaults as the link's), and logs its NLID.
void Create_Event_Manager(JQZ_ORVO::Owner_Ptr<Event_Manager>& holder, bool allow_network, Network* network,
                          Online_Matching* matching = nullptr);
