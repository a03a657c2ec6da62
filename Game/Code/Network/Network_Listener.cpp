// Network_Listener: registration with the network for the listener's lifetime.
#include "Network/Network_Listener.h"

#include "Network/Network.h"

Network_Listener::Network_Listener(JQZ_ORVO::u32 nlid, Network* network)
    : m_nlid(nlid), m_network(network ? network : Get_Network())
{
    if (m_network)
        m_network->Add_Listener(this);
}

Network_Listener::~Network_Listener()
{
    if (m_network)
        m_network->Remove_Listener(this);
}
