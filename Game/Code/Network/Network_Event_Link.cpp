// Network_Event_Link: the session questions go to the network and the online matching.
#include "Network/Network_Event_Link.h"

#include "Core/Log.h"
#include "Events/Event_Manager.h"
#include "Network/Network.h"
#include "Network/Session/Online_Matching.h"
#include "System/Game_Context.h"

// The network hands every message to every listener whatever its id; the manager filters by its own.
Network_Event_Link::Network_Event_Link(Network* network, Online_Matching* matching)
    : Network_Listener(Event_Manager::system_nlid, network), m_context(&Current_Game_Context()), m_matching(matching)
{
}

// A session that holds only this player is not multiplayer: a count of 1 answers false, a count of
// 2 answers true, and having no matching at all answers false.
bool Network_Event_Link::Is_Multiplayer() const
{
    const Online_Matching* matching = m_matching ? m_matching : m_context->m_online_matching;
    return matching && matching->Get_Current_Player_Cnt() > 1;
}

// Without a network this machine counts as host and Is_Client answers false, which agrees with
// what Is_Network_Host says in that case.
bool Network_Event_Link::Is_Host() const
{
    const Network* network = Get_Listener_Network();
    return network ? network->Is_Host() : true;
}

bool Network_Event_Link::Is_Client() const
{
    const Network* network = Get_Listener_Network();
    return network ? network->Is_Client() : false;
}

// Tells only that the link has a network. Send can still return false, for example while the
// network is not active or no partner is known.
bool Network_Event_Link::Can_Send() const { return Get_Listener_Network() != nullptr; }

bool Network_Event_Link::Send(JQZ_ORVO::u32 nlid, const void* data, JQZ_ORVO::u32 size, bool reliable)
{
    Network* network = Get_Listener_Network();
    return network && network->Send(nlid, data, size, reliable);
}

void Network_Event_Link::Receive(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size)
{
    // The link registers with the network before its manager is built, so m_receiver can still be
    // null here; a message that arrives then is dropped.
    if (m_receiver)
        m_receiver->On_Network_Message(type, data, size);
}

Linked_Event_Manager::Linked_Event_Manager(bool allow_network, Network* network, Online_Matching* matching)
    : Event_Link_Holder(network, matching), Event_Manager(allow_network, &m_held_link)
{
}

void Create_Event_Manager(JQZ_ORVO::Owner_Ptr<Event_Manager>& holder, bool allow_network, Network* network,
                          Online_Matching* matching)
{
    holder.Reset(new Linked_Event_Manager(allow_network, network, matching));
    JQZ_LOG("Event_Manager NLID: %u", holder->Get_NLID());
}
