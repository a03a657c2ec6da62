// Network_Impl: listener bookkeeping and the closed network's behaviour (no peer, no messages).
#include "Network/Network_Impl.h"

#include "Core/Log.h"
#include "Network/Network_Listener.h"

using namespace JQZ_ORVO;

namespace {
Network* g_network = nullptr;
} // namespace

Network* Get_Network()
{
    return g_network;
}

bool Is_Network_Host()
{
    return g_network == nullptr || g_network->Is_Host();
}

Network_Impl::Network_Impl()
{
    g_network = this;
}

Network_Impl::~Network_Impl()
{
    if (g_network == this)
        g_network = nullptr;
}

u32 Network_Impl::Add_Listener(Network_Listener* listener)
{
    m_listeners.Append(listener);
    return m_listeners.Size();
}

void Network_Impl::Remove_Listener(Network_Listener* listener)
{
    for (u32 i = 0; i < m_listeners.Size(); ++i) {
        if (m_listeners[i] == listener) {
            m_listeners[i] = m_listeners.Back();
            m_listeners.Pop_Back();
            return;
        }
    }
}

void Network_Impl::Update(float)
{
    // No session: no packet is ever waiting.
}

void Network_Impl::Update_Serializers(float)
{
}

bool Network_Impl::Send(u32 type, const void*, u32 size, bool)
{
    JQZ_LOG_WARNING("Network: Ignored message(%X, %u) as we're not active.", type, size);
    return false;
}

bool Network_Impl::Is_Host() const
{
    return !Is_Client();
}

bool Network_Impl::Is_Client() const
{
    return false;
}

void Create_Network(Owner_Ptr<Network>& holder)
{
    holder.Reset(new Network_Impl);
}
